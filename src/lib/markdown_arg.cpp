/*
 * Decides by the ending alone whether an argument names a Markdown document, without touching the
 * disk. The test runs on a lowered copy, while the search returns the first match with its bytes
 * as given.
 */
#include "host.hpp"

namespace velmora {

// Lossy UTF-8 reading, ASCII case only: what the test compares is just the
// ending, and a broken byte sequence before it must not hide a ".md".
static std::string lower_ascii_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = p[i];
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII.
    if (ok && len == 2) ok = c >= 0xC2;
    if (ok && len == 3) {
      unsigned cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      ok = cp >= 0x800 && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok && len == 4) {
      unsigned cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
      ok = cp >= 0x10000 && cp <= 0x10FFFF;
    }
    if (!ok) {
      out += "\xEF\xBF\xBD";
      // Skips just the one byte, so what follows a broken lead is still read: 0xE4 before ".md"
      // gives U+FFFD, then ".md".
      ++i;
      continue;
    }
    if (len == 1) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
    else out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

bool is_markdown_arg(std::string_view arg) {
  std::string t = lower_ascii_lossy(arg);
  // A bare ".md" with no name before it passes too.
  return t.ends_with(".md") || t.ends_with(".markdown");
}

std::optional<std::string> find_markdown_arg(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (is_markdown_arg(a)) return a;
  return std::nullopt;
}

}  // namespace velmora
