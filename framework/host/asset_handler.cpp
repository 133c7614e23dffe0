// The asset scheme: local files within the asset scope, streamed to the page.
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "acl.hpp"
#include "app_impl.hpp"
#include "scheme_handlers.hpp"

namespace fw {

static bool asset_allowed(const SecurityConfig& sec, const std::string& path) {
  if (!sec.asset_protocol_enabled) return false;
  auto match = [&](const std::string& pattern) {
    if (pattern == "**") return true;
    if (pattern.ends_with("/**")) return path.starts_with(pattern.substr(0, pattern.size() - 2));
    return pattern == path;
  };
  for (const auto& d : sec.asset_scope_deny)
    if (match(d)) return false;
  for (const auto& a : sec.asset_scope_allow)
    if (match(a)) return true;
  return false;
}

void on_asset_request(WebKitURISchemeRequest* req, gpointer self) {
  auto* app = static_cast<AppImpl*>(self);
  const char* raw = webkit_uri_scheme_request_get_path(req);
  std::string path = percent_decode(raw ? raw : "");
  // asset://localhost/<percent-encoded absolute path>: the path arrives with one
  // leading '/', and an encoded absolute path adds its own.
  if (path.starts_with("//")) path.erase(0, 1);
  // Failures are HTTP answers, not load errors, so that a page fetch sees the
  // status; the page's origin is named so that it may read them.
  auto fail = [req](int status, const char* text) {
    Response r;
    r.status = status;
    r.mime = "text/plain; charset=utf-8";
    r.body = text;
    r.headers = {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}, {"Cache-Control", "no-store"}};
    finish_response(req, r);
  };
  if (!asset_allowed(app->context().config.security, path)) return fail(403, "asset path not allowed");
  // Cut at a NUL, the path would name another file.
  if (path.find('\0') != std::string::npos) return fail(400, "bad asset path");
  // Opened without blocking and checked on the descriptor itself: a FIFO or a
  // device (no end to stream) is refused, and nothing can be swapped in
  // between the check and the read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EPERM ? fail(403, "permission denied") : fail(404, "not found");
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(404, "not found");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const goffset size = st.st_size;
  GInputStream* in = g_unix_input_stream_new(fd, TRUE);
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  gchar* mime = g_content_type_get_mime_type(type);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(in, size);
  const char* content_type = mime ? mime : "application/octet-stream";
  webkit_uri_scheme_response_set_status(resp, 200, "OK");
  webkit_uri_scheme_response_set_content_type(resp, content_type);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(h, "Content-Type", content_type);
  soup_message_headers_set_content_length(h, size);
  soup_message_headers_append(h, "Access-Control-Allow-Origin", std::string(kAppOrigin).c_str());
  // Local files change under the same address (an image re-exported in place).
  soup_message_headers_append(h, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(resp, h);
  webkit_uri_scheme_request_finish_with_response(req, resp);
  g_object_unref(resp);
  g_object_unref(in);
  g_free(mime);
  g_free(type);
}

}  // namespace fw
