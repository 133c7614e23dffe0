// The page protocol: how a request path becomes one of the embedded files.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config.hpp"

namespace fw {

struct Response {
  int status = 200;
  std::string mime;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

std::string percent_decode(std::string_view s);

// The deepest nesting of arrays and objects a request body may have. Copying
// and writing a JSON value recurse once per level, so a body nested without
// bound would run the stack out; no argument object of ours comes near this.
inline constexpr std::size_t kMaxJsonDepth = 512;
// True when the JSON text nests arrays and objects deeper than `limit`. Reads
// the text once, without recursion, and without judging whether it is valid.
bool json_nesting_exceeds(std::string_view text, std::size_t limit);
std::string mime_for_key(std::string_view key);

// The policy text sent with a page: the configured directives, with script-src
// extended by the given sources.
std::string csp_header(const SecurityConfig& security, const std::vector<std::string>& extra_script_sources);

// Serves one request of the page protocol. Every path that names no file is
// answered with the page.
Response serve_page_request(const Assets& assets, const SecurityConfig& security, std::string_view path);

}  // namespace fw
