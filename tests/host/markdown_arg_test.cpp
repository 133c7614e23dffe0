#include <gtest/gtest.h>

#include "host.hpp"

using velmora::find_markdown_arg;
using velmora::is_markdown_arg;

TEST(MarkdownArg, Test) {
  struct Case {
    std::string arg;
    bool markdown;
  };
  const Case cases[] = {
      {"NOTES.MD", true},
      {"b.Markdown", true},
      {".md", true},
      {".markdown", true},
      {"dir/x.mD", true},
      {"md", false},
      {"x.mdx", false},
      {"x.markdo", false},
      {"x.md ", false},
      {" x.md", true},
      {"x.txt", false},
      {"", false},
      {"\xED\xA0\x80.md", true},      // an unpaired surrogate, as a Windows name would carry it
      {"\xFF\xFE.md", true},          // bytes that are no UTF-8 at all
      {"x.\xC3\x8D" "D", false},      // non-ASCII capitals are not folded
      {"x.m\xFF" "d", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_markdown_arg(c.arg), c.markdown) << '"' << c.arg << '"';
}

TEST(MarkdownArg, FirstMatchWinsAndTheArgumentIsKeptAsIs) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {{"a.txt", "b.Markdown", "c.md"}, "b.Markdown"},
      {{"NOTES.MD"}, "NOTES.MD"},
      {{"--automation", "rel/dir/Doc.md"}, "rel/dir/Doc.md"},
      {{"\xED\xA0\x80.md"}, "\xED\xA0\x80.md"},  // raw bytes queued, not the converted text
      {{}, std::nullopt},
      {{"a.txt", "md"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_markdown_arg(c.args), c.found);
}
