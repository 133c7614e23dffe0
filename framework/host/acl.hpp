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
// frame: the request's Origin is exactly the app origin, it carries this
// start's invoke key and it was sent by the document the view's top frame shows
// (`sent_by_top_document`). Sandboxed frames ("null"), other frames, pages of
// the asset protocol and anything navigated elsewhere are remote.
CallOrigin classify_origin(std::string_view origin_header, bool invoke_key_ok, bool top_document);

// The engine tells a scheme handler nothing of the frame a request came from
// but what the request carries. Its Referer names the sending document: a
// frame's own request says "about:srcdoc", a data: or blob: frame's says that
// or nothing, while the top frame's names the app's page, which is also the
// view's address. So a request whose Referer is not exactly the view's address
// (its fragment aside), or a view that shows anything but the app, was not sent
// by the app's top frame. What this cannot tell: a same-origin frame may name
// the top document in fetch's `referrer` member, or send through the top
// frame's own fetch, and then its request is the top frame's in every byte; the
// page's bridge refuses those callers.
bool sent_by_top_document(std::string_view referer, std::string_view view_uri);

// Matches a window label against a grant pattern ('*' and '?' wildcards).
bool label_matches(std::string_view pattern, std::string_view label);

// Decides whether a call may run. On refusal, the text for the caller.
std::expected<void, std::string> admit(const Acl& acl, std::string_view cmd, const CallOrigin& origin,
                                       std::string_view window_label);

std::string not_found_text(std::string_view cmd);

}  // namespace fw
