/*
 * Checks who may call which command, against fw's admission functions and the application's own
 * access list. Two tests settle where a call comes from: classify_origin weighs the origin text,
 * the key and the top-document flag, and sent_by_top_document compares the request's referer with
 * the address the view shows. The rule test feeds two such origins, one local and one remote, into
 * admit together with the list from velmora::application_context(), so a change to that list shows
 * up there as a changed refusal. The last test covers the wildcard matching of window labels. The
 * tables hold expected results as literals, and the tests share no state.
 */
#include <gtest/gtest.h>

#include "acl.hpp"
#include "host.hpp"

using fw::admit;
using fw::classify_origin;

TEST(Admission, OriginIsLocalOnlyForTheAppsTopFrame) {
  struct Case {
    const char* origin;
    bool key;
    bool top_document;
    bool local;
  };
  const Case cases[] = {
      {"velmora://app", true, true, true},
      {"velmora://app", false, true, false},  // a frame of our origin without the key
      {"velmora://app", true, false, false},  // a frame of our origin that holds the key
      {"null", true, true, false},            // sandboxed frame
      {"null", false, true, false},
      {"https://example.com", true, true, false},
      {"asset://localhost", true, true, false},  // a file shown through the asset protocol
      {"http://ipc.localhost", true, true, false},
      {"velmora://app.evil", true, true, false},
      {"", true, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classify_origin(c.origin, c.key, c.top_document).local, c.local)
        << c.origin << " " << c.key << " " << c.top_document;
}

TEST(Admission, OnlyTheViewsTopDocumentSendsAsIt) {
  struct Case {
    const char* referer;
    const char* view;
    bool top;
  };
  // A jump to "#second" changes the view's address but not the referer, so the fragment is dropped
  // from the view alone. A query is kept: "?x" on one side is a mismatch. Equal addresses do not
  // suffice either, as the example.com row shows.
  const Case cases[] = {
      {"velmora://app/index.html", "velmora://app/index.html", true},
      {"velmora://app/index.html", "velmora://app/index.html#second", true},  // an in-page jump of the top
      {"velmora://app", "velmora://app", true},
      {"about:srcdoc", "velmora://app/index.html", false},  // a frame's own request
      {"", "velmora://app/index.html", false},
      {"blob:velmora://app/5f0c", "velmora://app/index.html", false},
      {"data:text/html,x", "velmora://app/index.html", false},
      {"velmora://app/other.html", "velmora://app/index.html", false},  // a frame of the app's origin elsewhere
      {"velmora://app/index.html#second", "velmora://app/index.html", false},  // no request names a fragment
      {"velmora://app/index.html", "velmora://app/index.html?x", false},
      {"https://example.com/", "https://example.com/", false},  // the top frame is not the app
      {"velmora://app.evil/", "velmora://app.evil/", false},
      {"velmora://app/index.html", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fw::sent_by_top_document(c.referer, c.view), c.top) << c.referer << " from " << c.view;
}

TEST(Admission, Rule) {
  const fw::Context ctx = velmora::application_context();
  const auto local = classify_origin("velmora://app", true, true);
  // Passes the top-document flag but fails on both origin and key.
  const auto remote = classify_origin("null", false, true);
  struct Case {
    const char* cmd;
    const fw::CallOrigin* origin;
    const char* window;
    // Empty means admitted; otherwise the exact error text, since callers receive it word for
    // word.
    std::optional<std::string> refusal;
  };
  const std::string acl_home = "Command home_dir_cmd not allowed by ACL";
  const Case cases[] = {
      {"home_dir_cmd", &local, "main", std::nullopt},
      {"no_such_cmd", &local, "main", std::nullopt},  // admitted; the handler then says "not found"
      {"home_dir_cmd", &remote, "main", acl_home},
      {"plugin:dialog|open", &local, "main", std::nullopt},
      {"plugin:dialog|open", &remote, "main", "Command plugin:dialog|open not allowed by ACL"},
      {"plugin:dialog|open", &local, "second", "Command plugin:dialog|open not allowed by ACL"},
      {"plugin:clipboard-manager|read_text", &local, "main", std::nullopt},
      {"plugin:clipboard-manager|read_image", &local, "main",
       "Command plugin:clipboard-manager|read_image not allowed by ACL"},
      // The HTML flavour beside the text: a rich-text editor pastes the article.
      {"plugin:clipboard-manager|write_html", &local, "main", std::nullopt},
      {"plugin:clipboard-manager|write_html", &remote, "main",
       "Command plugin:clipboard-manager|write_html not allowed by ACL"},
      {"plugin:clipboard-manager|write_image", &local, "main",
       "Command plugin:clipboard-manager|write_image not allowed by ACL"},
      {"plugin:window|set_title", &local, "main", std::nullopt},
      {"plugin:window|start_dragging", &local, "main", std::nullopt},
      {"plugin:window|maximize", &local, "main", "Command plugin:window|maximize not allowed by ACL"},
      {"plugin:window|close", &local, "main", "Command plugin:window|close not allowed by ACL"},
      {"plugin:updater|download_and_install", &local, "main", std::nullopt},
      {"plugin:nope|x", &local, "main", "Command plugin:nope|x not allowed by ACL"},
  };
  for (const auto& c : cases) {
    auto r = admit(ctx.acl, c.cmd, *c.origin, c.window);
    if (c.refusal) {
      // The assertion leaves the test before error() is read on a result that holds none.
      ASSERT_FALSE(r.has_value()) << c.cmd;
      EXPECT_EQ(r.error(), *c.refusal);
    } else {
      EXPECT_TRUE(r.has_value()) << c.cmd << ": " << (r ? "" : r.error());
    }
  }
  // An unknown plain command passes admission from the local origin, so this text is the answer
  // for it.
  EXPECT_EQ(fw::not_found_text("no_such_cmd"), "Command no_such_cmd not found");
}

TEST(Admission, LabelPatterns) {
  EXPECT_TRUE(fw::label_matches("main", "main"));
  EXPECT_FALSE(fw::label_matches("main", "main2"));
  EXPECT_TRUE(fw::label_matches("ma*", "main"));
  // A star also matches nothing at all, whereas a question mark needs exactly one character:
  // "m?in" fits "main" but not "mn".
  EXPECT_TRUE(fw::label_matches("*", ""));
  EXPECT_TRUE(fw::label_matches("m?in", "main"));
  EXPECT_FALSE(fw::label_matches("m?in", "mn"));
}
