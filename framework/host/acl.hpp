// Who may call what: the origin test and the admission rule for command calls.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "config.hpp"

namespace fw {

// The one origin whose top frame may call the host.
inline constexpr std::string_view kAppScheme = "velmora";
inline constexpr std::string_view kAppHost = "app";
inline constexpr std::string_view kAppOrigin = "velmora://app";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kAssetScheme = "asset";

struct CallOrigin {
  bool local = false;
  std::string url;  // what the caller's origin said, for the record
};

// A call is local only when it comes from the application's own page in the top
// frame: the request's Origin is exactly the app origin and it carries this
// start's invoke key. Sandboxed frames ("null"), other frames, pages of the
// asset protocol and anything navigated elsewhere are remote.
CallOrigin classify_origin(std::string_view origin_header, bool invoke_key_ok);

// Matches a window label against a grant pattern ('*' and '?' wildcards).
bool label_matches(std::string_view pattern, std::string_view label);

// Decides whether a call may run. On refusal, the text for the caller.
std::expected<void, std::string> admit(const Acl& acl, std::string_view cmd, const CallOrigin& origin,
                                       std::string_view window_label);

std::string not_found_text(std::string_view cmd);

}  // namespace fw
