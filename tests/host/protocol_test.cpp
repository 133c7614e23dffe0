/*
 * Checks the page built into the program, the way it is served, and two text helpers for requests.
 * The Page tests read the embedded asset table and configuration and compare them with the built
 * files under VELMORA_DIST_DIR, so the binary and that directory must come from the same build.
 * Script hashes run through all of them: they are recomputed from the plain bytes, counted against
 * the table and looked for in the served policy. The Protocol tests call pure functions and need
 * no fixture.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "embedded.hpp"
#include "protocol.hpp"

namespace {

// Opened in binary mode because the result is compared byte for byte. A file that cannot be opened
// reads as an empty string, so the comparison fails rather than the helper.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the first header with exactly this name, case included. A missing header and an empty
// one look the same to the caller.
std::string header(const fw::Response& r, const std::string& name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return {};
}

// Builds a Content-Security-Policy source as the header spells it, single quotes included. The
// original base64 variant uses the standard alphabet with padding, which browsers expect in a hash
// source.
std::string sha256_source(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The length macro counts the terminating zero, so b64 can be appended as a C string.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

struct Page : ::testing::Test {
  fw::Assets assets = embedded::assets();
  // value() throws if the embedded configuration or access list does not parse, so the tests of
  // this fixture then fail before their bodies run.
  fw::Context ctx = fw::parse_context(embedded::config_json(), embedded::acl_json(), embedded::assets()).value();
  std::filesystem::path dist = VELMORA_DIST_DIR;
};

}  // namespace

TEST_F(Page, TableHoldsThePageTheScriptsAndTheStyleSheet) {
  // The page, one style sheet and scripts only: one main script (all the
  // start runs), the framework's on-demand modules, the preview's conversion
  // worker and the scripts of the views that load at first use (the board's
  // among them); the webview module is a file of its own as soon as a feature
  // imports it (the canvas's file drop).
  int scripts = 0, sheets = 0;
  // Each ends_with result adds 0 or 1 to its count.
  for (const auto& f : assets.files) {
    scripts += f.key.ends_with(".js");
    sheets += f.key.ends_with(".css");
    EXPECT_TRUE(f.key == "/index.html" || (f.key.starts_with("/assets/") && (f.key.ends_with(".js") || f.key.ends_with(".css"))))
        << "unexpected file " << f.key;
  }
  ASSERT_TRUE(assets.find("/index.html"));
  EXPECT_GE(scripts, 5);
  EXPECT_EQ(sheets, 1);
  EXPECT_EQ(assets.global_script_hashes.size(), static_cast<std::size_t>(scripts));
  // The page must have an entry whose list is empty; a missing entry would not show that the page
  // was looked at.
  ASSERT_EQ(assets.page_hashes.count("/index.html"), 1u);
  EXPECT_TRUE(assets.page_hashes.at("/index.html").empty()) << "the page has no inline script";
  for (const char* chunk : {"/assets/main-", "/assets/event-", "/assets/window-", "/assets/previewWorker-", "/assets/WorkspaceCanvas-"}) {
    bool found = false;
    // Only the start and the extension are compared, so whatever the build puts between them may
    // change freely.
    for (const auto& f : assets.files) found |= f.key.starts_with(chunk) && f.key.ends_with(".js");
    EXPECT_TRUE(found) << chunk;
  }
  // The start fetches the main script alone: the page names no other script and preloads none.
  const std::string page = fw::decompress(*assets.find("/index.html")).value();
  std::size_t named = 0;
  // Stepping on by one character finds the next opening tag. A closing tag does not match, because
  // a slash follows its angle bracket.
  for (auto at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++named;
  EXPECT_EQ(named, 1u);
  EXPECT_NE(page.find("src=\"/assets/main-"), std::string::npos);
  EXPECT_EQ(page.find("modulepreload"), std::string::npos);
}

TEST_F(Page, EveryHashIsTheDigestOfTheScriptsPlainBytes) {
  std::vector<std::string> digests;
  for (const auto& f : assets.files)
    if (f.key.ends_with(".js")) {
      auto plain = fw::decompress(f).value();
      // The leading slash has to go: joining dist with an absolute path would discard dist and
      // look in the file system root.
      EXPECT_EQ(plain, read_file(dist / std::string(f.key.substr(1)))) << f.key;
      digests.push_back(sha256_source(plain));
    }
  // The vectors are compared in order, so the hashes must follow the order of the scripts in the
  // table.
  EXPECT_EQ(digests, assets.global_script_hashes);
  // A SHA-256 digest has 32 bytes, which makes 44 base64 characters; with the 8 of 'sha256- and
  // the closing quote that is 53.
  for (const auto& h : assets.global_script_hashes) EXPECT_EQ(h.size(), 53u);
}

TEST_F(Page, PathsServeTheRightFile) {
  struct Case {
    std::string path;
    bool page;
  };
  std::string script;
  for (const auto& f : assets.files)
    if (f.key.starts_with("/assets/main-") && f.key.ends_with(".js")) script = std::string(f.key);
  // An unknown path gets the page with status 200, not an error. A trailing slash, a percent
  // escape or a dot segment does not change that, and a query string does not keep a script from
  // being found.
  const Case cases[] = {
      {"", true},          {"/", true},        {"/index.html", true}, {"/index.html/", true},
      {"/nothing/here", true}, {"/a%20b", true}, {"/index", true},    {script, false},
      {script + "?v=1", false}, {"/assets/../index.html", true},
  };
  const std::string page = read_file(dist / "index.html");
  std::vector<std::string> sources = assets.global_script_hashes;
  std::string policy = fw::csp_header(ctx.config.security, sources);
  for (const auto& c : cases) {
    auto r = fw::serve_page_request(assets, ctx.config.security, c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    if (c.page) {
      EXPECT_EQ(r.body, page) << "the served page is the stored page, byte for byte: " << c.path;
      EXPECT_EQ(r.mime, "text/html; charset=utf-8");
      EXPECT_EQ(header(r, "Content-Security-Policy"), policy) << c.path;
    } else {
      EXPECT_EQ(r.mime, "text/javascript; charset=utf-8");
      EXPECT_TRUE(header(r, "Content-Security-Policy").empty()) << "scripts carry no policy of their own";
    }
  }
}

TEST_F(Page, PolicyExtendsOnlyScriptSrc) {
  auto r = fw::serve_page_request(assets, ctx.config.security, "/");
  std::string policy = header(r, "Content-Security-Policy");
  // Rebuilds the directive from the table. The search below includes the style-src that follows,
  // so an extra source after the last hash would make it fail.
  std::string script_src = "script-src 'self'";
  for (const auto& h : assets.global_script_hashes) script_src += " " + h;
  EXPECT_NE(policy.find(script_src + "; style-src 'self' 'unsafe-inline'; "), std::string::npos) << policy;
  EXPECT_TRUE(policy.starts_with("default-src 'self'; script-src 'self' 'sha256-"));
  EXPECT_TRUE(policy.ends_with("; frame-src 'self'; worker-src 'self' blob:"));
}

// Valid escapes become single bytes, so three of them can form one UTF-8 character. Anything
// malformed stays as it was: a percent sign at the end, non-hex digits, or one digit where two are
// needed.
TEST(Protocol, PercentDecoding) {
  EXPECT_EQ(fw::percent_decode("/a%20b"), "/a b");
  EXPECT_EQ(fw::percent_decode("/%E4%B8%AD"), "/中");
  EXPECT_EQ(fw::percent_decode("/100%"), "/100%");
  EXPECT_EQ(fw::percent_decode("/%zz%4"), "/%zz%4");
}

TEST(Protocol, NestingDepthIsCountedOutsideStringsOnly) {
  // Gives depth openers followed by as many closers: 3 with square brackets is [[[]]].
  auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  struct Case {
    std::string text;
    std::size_t limit;
    bool exceeds;
  };
  // The limit itself is still allowed: 512 levels pass at 512 and 513 do not. Objects and arrays
  // count together, so an array inside an object is depth 2. In the case with the doubled
  // backslash the string ends at the next quote, so its brackets count: 1 + 3 = 4 levels against a
  // limit of 2.
  const Case cases[] = {
      {"{}", 1, false},
      {"{\"a\":[]}", 1, true},
      {nested(512, '[', ']'), 512, false},
      {nested(513, '[', ']'), 512, true},
      {"{\"p\":" + nested(513, '{', '}') + "}", 512, true},
      // Brackets inside strings, escaped quotes included, are text.
      {"{\"p\":\"" + std::string(2000, '[') + "\"}", 2, false},
      {"{\"p\":\"\\\"[[[[\"}", 2, false},
      {"{\"p\":\"\\\\\",\"q\":[[[]]]}", 2, true},
      // Closers that match nothing cannot lower the count below zero.
      {"]]]]" + nested(3, '[', ']'), 2, true},
      // Deep but unfinished: refused before the parser sees it.
      {std::string(1'000'000, '['), 512, true},
  };
  // The message shows only the first 40 characters, as one of the inputs is a million long.
  for (const auto& c : cases)
    EXPECT_EQ(fw::json_nesting_exceeds(c.text, c.limit), c.exceeds) << c.text.substr(0, 40) << " limit " << c.limit;
}
