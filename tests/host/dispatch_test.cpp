/*
 * Checks the path of a command from its name to its answer: the handler looks the name up, readers
 * take typed arguments out of the JSON, and the responder turns the result into JSON text for the
 * page. Calls are built with the shared `call` helper, and an `Answer` records how often and with
 * what the responder was used. The home folder test changes environment variables of the whole
 * process, so it must not run beside other threads that read them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "host.hpp"
#include "support.hpp"

using test::Answer;
using test::call;

TEST(Dispatch, NamesMatchExactly) {
  // Near misses of a real name: other case, a missing suffix, a space at either end, and the empty
  // string. The lookup neither trims nor folds case.
  const char* unknown[] = {"Home_dir_cmd", "home_dir", "home_dir_cmd ", " home_dir_cmd", "HOME_DIR_CMD", ""};
  for (const char* name : unknown) {
    Answer a;
    auto inv = call(name, fw::json::object(), a);
    EXPECT_FALSE(velmora::command_handler(inv)) << name;
    // False together with no answer leaves the caller free to answer the request itself; an answer
    // here would use up the responder.
    EXPECT_EQ(a.count, 0) << "an unknown name leaves the responder alone: " << name;
  }
  Answer a;
  // Arguments that the command does not know are ignored, not refused.
  auto inv = call("home_dir_cmd", {{"extra", 1}, {"more", "ignored"}}, a);
  EXPECT_TRUE(velmora::command_handler(inv));
  EXPECT_EQ(a.count, 1);
  EXPECT_TRUE(a.ok);
}

TEST(Dispatch, HomeDirPrefersUserProfileThenHome) {
  const char* saved_home = std::getenv("HOME");
  // Copied before the variable is changed, because the pointer from getenv may become invalid
  // after setenv or unsetenv.
  std::string home = saved_home ? saved_home : "";
  ::unsetenv("USERPROFILE");
  ::setenv("HOME", "/home/tester", 1);
  EXPECT_EQ(velmora::home_dir_cmd(), "/home/tester");
  ::setenv("USERPROFILE", "/profile", 1);
  EXPECT_EQ(velmora::home_dir_cmd(), "/profile");
  ::unsetenv("USERPROFILE");
  ::unsetenv("HOME");
  // With both variables gone there is no value, and through the handler that becomes a successful
  // answer of JSON null, not an error.
  EXPECT_EQ(velmora::home_dir_cmd(), std::nullopt);
  Answer a;
  auto inv = call("home_dir_cmd", fw::json::object(), a);
  velmora::command_handler(inv);
  EXPECT_EQ(a.body, "null");
  // When HOME was not set at the start, the unsetenv above already restored that state.
  if (saved_home) ::setenv("HOME", home.c_str(), 1);
}

TEST(Arguments, ReadersFollowTheFrameworkRules) {
  struct Case {
    fw::json args;
    const char* key;
    const char* want;  // "bool", "string", "optstring", "u64", "strings"
    bool ok;
    std::string error;
  };
  const std::string missing = "invalid args `unsaved` for command `c`: command c missing required key unsaved";
  // A braced list of name and value pairs becomes a JSON object, while a list such as {"a", true}
  // becomes an array. That is how the last row gets a wrong element inside an otherwise valid
  // list; the error then names the element's type, not the array's.
  const Case cases[] = {
      {{{"unsaved", true}}, "unsaved", "bool", true, ""},
      {{{"unsaved", "true"}}, "unsaved", "bool", false,
       "invalid args `unsaved` for command `c`: invalid type: string \"true\", expected a boolean"},
      {fw::json::object(), "unsaved", "bool", false, missing},
      // Null is a value: for a required argument it is of the wrong type, not missing.
      {{{"unsaved", nullptr}}, "unsaved", "bool", false,
       "invalid args `unsaved` for command `c`: invalid type: null, expected a boolean"},
      {{{"path", nullptr}}, "path", "string", false,
       "invalid args `path` for command `c`: invalid type: null, expected a string"},
      {{{"path", 3}}, "path", "string", false, "invalid args `path` for command `c`: invalid type: integer `3`, expected a string"},
      {{{"path", "a.md"}, {"other", 1}}, "path", "string", true, ""},
      {{{"root", nullptr}}, "root", "optstring", true, ""},
      {fw::json::object(), "root", "optstring", true, ""},
      {{{"root", false}}, "root", "optstring", false,
       "invalid args `root` for command `c`: invalid type: boolean `false`, expected a string"},
      {{{"timeoutSecs", 30}}, "timeoutSecs", "u64", true, ""},
      {{{"timeoutSecs", -1}}, "timeoutSecs", "u64", false,
       "invalid args `timeoutSecs` for command `c`: invalid type: integer `-1`, expected u64"},
      {{{"args", {"a", "b"}}}, "args", "strings", true, ""},
      {{{"args", {"a", true}}}, "args", "strings", false,
       "invalid args `args` for command `c`: invalid type: boolean `true`, expected a string"},
  };
  for (const auto& c : cases) {
    Answer a;
    auto inv = call("c", c.args, a);
    // Held as a std::string so that the comparisons below look at the text and not at pointers.
    std::string want = c.want;
    std::expected<void, std::string> r;
    // The readers return different value types. This drops the value and keeps success or the
    // error text, so that one result type serves every row.
    auto keep = [&](auto v) { r = v ? std::expected<void, std::string>{} : std::unexpected(v.error()); };
    if (want == "bool") keep(fw::arg_bool(inv, c.key));
    if (want == "string") keep(fw::arg_string(inv, c.key));
    if (want == "optstring") keep(fw::opt_string(inv, c.key));
    if (want == "u64") keep(fw::arg_u64(inv, c.key));
    if (want == "strings") keep(fw::arg_strings(inv, c.key));
    EXPECT_EQ(r.has_value(), c.ok) << c.args.dump() << " " << want;
    // The error is looked at just for failing rows, since calling error() on a success is
    // undefined.
    if (!c.ok) {
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(Responder, AnswersOnceAndRejectsUnwritableValues) {
  Answer a;
  auto inv = call("x", fw::json::object(), a);
  inv.responder.resolve("first");
  inv.responder.reject("second");
  inv.responder.resolve(3);
  // The first answer wins: the later reject and resolve are dropped silently, and neither the
  // count nor the body changes.
  EXPECT_EQ(a.count, 1);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.body, "\"first\"");

  Answer b;
  auto bad = call("x", fw::json::object(), b);
  bad.responder.resolve(std::string("\xFF\xFE"));  // not UTF-8: the JSON writer refuses it
  EXPECT_EQ(b.count, 1);
  // The failure to write the value is turned into a rejection, so the page still gets exactly one
  // answer instead of waiting for none.
  EXPECT_FALSE(b.ok);
  EXPECT_NE(b.body.find("UTF-8"), std::string::npos) << b.body;

  Answer c;
  auto text = call("x", fw::json::object(), c);
  text.responder.resolve("中文 </script>");
  // The body is JSON text, hence the quotes around it. The closing script tag passes through as it
  // is, because the escaping covers non-ASCII characters and not markup.
  EXPECT_EQ(c.body, "\"\\u4e2d\\u6587 </script>\"") << "non-ASCII is escaped on the way to the page";
}
