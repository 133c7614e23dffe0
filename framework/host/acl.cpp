/*
 * Decides whether a command call may run, from who sent it and which window it concerns. The
 * Referer check and the Origin and key check settle whether a caller is local, and admission then
 * reads that flag along with the grant table, matching window labels by pattern. The functions
 * keep no state between calls.
 */
#include "acl.hpp"

namespace fw {

CallOrigin classify_origin(std::string_view origin_header, bool invoke_key_ok, bool top_document) {
  CallOrigin o;
  o.url = std::string(origin_header);
  o.local = invoke_key_ok && top_document && origin_header == kAppOrigin;
  return o;
}

bool sent_by_top_document(std::string_view referer, std::string_view view_uri) {
  view_uri = view_uri.substr(0, view_uri.find('#'));
  const bool app_page = view_uri == kAppOrigin || (view_uri.starts_with(kAppOrigin) && view_uri[kAppOrigin.size()] == '/');
  return app_page && referer == view_uri;
}

bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with backtracking on the last '*'.
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
      ++p;
      ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Lets the star match nothing at first, remembering where to resume.
      star = p++;
      mark = l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      // Makes the last star take one more character. For a*c against abc, c fails on b, so mark
      // moves from 1 to 2 and c then matches.
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

static std::string refused(std::string_view cmd) { return "Command " + std::string(cmd) + " not allowed by ACL"; }

std::string not_found_text(std::string_view cmd) { return "Command " + std::string(cmd) + " not found"; }

std::expected<void, std::string> admit(const Acl& acl, std::string_view cmd, const CallOrigin& origin,
                                       std::string_view window_label) {
  auto granted = [&] {
    auto it = acl.commands.find(std::string(cmd));
    if (it == acl.commands.end()) return false;
    for (const auto& g : it->second) {
      // A grant serves only its own kind of caller, local or remote.
      if (g.local != origin.local) continue;
      for (const auto& w : g.windows)
        if (label_matches(w, window_label)) return true;
    }
    return false;
  };
  // Must stay ahead of the local shortcut below, since plugin commands need a grant even from the
  // local page.
  if (cmd.starts_with("plugin:")) {
    if (!granted()) return std::unexpected(refused(cmd));
    return {};
  }
  // Application commands need no grant from the local page; the table holds none
  // for remote callers, so they are refused.
  if (origin.local) return {};
  if (!granted()) return std::unexpected(refused(cmd));
  return {};
}

}  // namespace fw
