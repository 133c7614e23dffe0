/*
 * Turns a request path into a response: the path is cut, decoded and matched to an embedded file,
 * which is decompressed and given a MIME type, and HTML also gets a Content-Security-Policy
 * header. The functions keep no state and work only on the assets and configuration passed in. The
 * JSON nesting check stands apart from this path and can be run on a text before it is parsed.
 */
#include "protocol.hpp"

namespace fw {

// Decodes in one pass, so "%2F" becomes 2 * 16 + 15 = 47, a slash, and "%2541" becomes "%41", not
// "A". A percent sign without two hex digits after it is kept as it stands, and a plus sign is not
// turned into a space.
std::string percent_decode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hex(s[i + 1]), l = hex(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out.push_back(static_cast<char>(h * 16 + l));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// Suffixes are compared case-sensitively, so ".PNG" falls through to the generic binary type.
std::string mime_for_key(std::string_view key) {
  auto ends = [&](std::string_view ext) { return key.ends_with(ext); };
  if (ends(".html")) return "text/html";
  if (ends(".js") || ends(".mjs")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".json")) return "application/json";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".ico")) return "image/x-icon";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".wasm")) return "application/wasm";
  if (ends(".txt")) return "text/plain";
  return "application/octet-stream";
}

// With default-src 'self' and script-src 'self' configured and one extra source X, the result is
// "default-src 'self'; script-src 'self' X".
std::string csp_header(const SecurityConfig& security, const std::vector<std::string>& extra_script_sources) {
  std::string out;
  for (const auto& [name, sources] : security.csp) {
    if (!out.empty()) out += "; ";
    out += name;
    out += ' ';
    out += sources;
    if (name == "script-src")
      for (const auto& s : extra_script_sources) {
        out += ' ';
        out += s;
      }
  }
  return out;
}

// For "/docs" this tries "/docs", "/docs.html", "/docs/index.html" and last "/index.html". It
// returns null only when that last one is absent too.
static const EmbeddedFile* lookup(const Assets& assets, const std::string& key) {
  if (const auto* f = assets.find(key)) return f;
  if (const auto* f = assets.find(key + ".html")) return f;
  if (const auto* f = assets.find(key + "/index.html")) return f;
  return assets.find("/index.html");
}

Response serve_page_request(const Assets& assets, const SecurityConfig& security, std::string_view path) {
  // Cut before decoding, so an encoded "%3F" stays part of the file name.
  if (auto q = path.find_first_of("?#"); q != std::string_view::npos) path = path.substr(0, q);
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string key = percent_decode(path);
  if (key.empty()) key = "/index.html";
  if (key.front() != '/') key.insert(key.begin(), '/');

  Response r;
  const EmbeddedFile* file = lookup(assets, key);
  if (!file) {
    r.status = 404;
    r.mime = "text/plain";
    r.body = "not found";
    return r;
  }
  auto plain = decompress(*file);
  if (!plain) {
    r.status = 500;
    r.mime = "text/plain";
    r.body = plain.error();
    return r;
  }
  r.body = std::move(*plain);
  // Type and hashes come from the key of the file found, not the one requested: "/settings" may
  // have been answered with "/index.html".
  r.mime = mime_for_key(file->key);
  if (file->key.ends_with(".html")) {
    r.mime = "text/html; charset=utf-8";
    std::vector<std::string> sources = assets.global_script_hashes;
    if (auto it = assets.page_hashes.find(std::string(file->key)); it != assets.page_hashes.end())
      sources.insert(sources.end(), it->second.begin(), it->second.end());
    r.headers.emplace_back("Content-Security-Policy", csp_header(security, sources));
  } else if (r.mime.starts_with("text/")) {
    r.mime += "; charset=utf-8";
  }
  return r;
}

// Brackets inside strings do not count, and escapes are tracked so that \" does not end a string:
// [{"a":"[["}] has depth 2, which exceeds a limit of 1 but not 2. A closing bracket at depth 0 is
// ignored, which keeps the unsigned counter from wrapping.
bool json_nesting_exceeds(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace fw
