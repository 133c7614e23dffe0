// The bridge's records as the page receives them, and its path clean-up.
#include <gtest/gtest.h>

#include "ai_image_support.hpp"

namespace ai = velmora::ai_image;

TEST(Records, ExactTextWithKeysInOrder) {
  // Quotes, backslashes, control characters, U+2028 and an astral character,
  // as they reach the page (every non-ASCII character escaped).
  const std::string odd = "\"q\" \\ \x01\x1f\t\n \xE2\x80\xA8 \xF0\x9F\x98\x80 中";
  const std::string odd_json = "\\\"q\\\" \\\\ \\u0001\\u001f\\t\\n \\u2028 \\ud83d\\ude00 \\u4e2d";
  struct Case {
    nlohmann::ordered_json value;
    std::string text;
  };
  const Case cases[] = {
      {ai::to_json(ai::DetectResult{"py", odd, "/p", true, false, true, false, "h", "slow"}),
       "{\"python\":\"py\",\"python_version\":\"" + odd_json +
           "\",\"root\":\"/p\",\"pipeline\":true,\"comfy\":false,\"ollama\":true,\"ready\":false,\"hint\":\"h\","
           "\"python_slow\":\"slow\"}"},
      {ai::to_json(ai::FileEntry{odd, "/p/jobs/a.json", "jobs/a.json", "", UINT64_MAX, 0}),
       "{\"name\":\"" + odd_json +
           "\",\"path\":\"/p/jobs/a.json\",\"rel\":\"jobs/a.json\",\"title\":\"\",\"size\":18446744073709551615,"
           "\"modified\":0}"},
      {ai::to_json(ai::RunResult{false, -1, "", odd, true}),
       "{\"ok\":false,\"code\":-1,\"stdout\":\"\",\"stderr\":\"" + odd_json + "\",\"timed_out\":true}"},
      {ai::to_json(ai::RunResult{false, INT32_MIN, "a\nb", "", false}),
       "{\"ok\":false,\"code\":-2147483648,\"stdout\":\"a\\nb\",\"stderr\":\"\",\"timed_out\":false}"},
      {ai::to_json(ai::LogLine{"err", odd}), "{\"stream\":\"err\",\"line\":\"" + odd_json + "\"}"},
      {ai::to_json(std::vector<ai::FileEntry>{}), "[]"},
  };
  for (const auto& c : cases) {
    test::Answer a;
    auto inv = test::call("x", fw::json::object(), a);
    inv.responder.resolve_ordered(c.value);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.body, c.text);
    // And read back, the texts are unchanged.
    EXPECT_EQ(nlohmann::ordered_json::parse(a.body), c.value);
  }
}

TEST(Paths, NormalizeIsLexical) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"/a/./b/../c/", "/a/c"},
      {"../x", "../x"},
      {"a/../../b", "../b"},
      {"/../x", "/../x"},  // a ".." right after the root stays
      {"", ""},
      {"/", "/"},
      {"//a//b//", "/a/b"},
      {"./", ""},
      {"a/..", ""},
      {"/a/..", "/"},
      {"../../a/../b", "../../b"},
      {"a/b/../../..", ".."},
      {"C:\\tools\\pipe", "C:\\tools\\pipe"},  // a backslash is a name character here
      {"/tmp/\xFF/x/..", "/tmp/\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(ai::normalize_path(c.in), c.out) << "'" << c.in << "'";
}

TEST(Paths, TrimRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {" /tools/pipe/ ", "/tools/pipe/"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\xE3\x80\x80"
       "python\xC2\xA0",
       "python"},  // U+3000, U+00A0
      {"\xC2\x85"
       "a\xE2\x80\xA8\xE2\x80\xA9",
       "a"},  // U+0085, U+2028, U+2029
      {"\xE2\x80\x8B"
       "a",
       "\xE2\x80\x8B"
       "a"},  // U+200B is not white space
      {"\xEF\xBB\xBF"
       "a",
       "\xEF\xBB\xBF"
       "a"},  // neither is U+FEFF
      {"  ", ""},
      {"\xFF a \xFF", "\xFF a \xFF"},  // bytes that are not UTF-8 stop the trim
      {"\xE3\x80", "\xE3\x80"},        // a cut-off sequence is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(ai::trim_space(c.in), c.out);
}
