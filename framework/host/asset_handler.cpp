// The asset scheme: local files within the asset scope, streamed to the page.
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
  GFile* file = g_file_new_for_path(path.c_str());
  GError* err = nullptr;
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                      G_FILE_QUERY_INFO_NONE, nullptr, &err);
  if (!info || g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR) {
    bool denied = err && g_error_matches(err, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED);
    g_clear_error(&err);
    if (info) g_object_unref(info);
    g_object_unref(file);
    return denied ? fail(403, "permission denied") : fail(404, "not found");
  }
  goffset size = g_file_info_get_size(info);
  g_object_unref(info);
  GFileInputStream* in = g_file_read(file, nullptr, &err);
  g_object_unref(file);
  if (!in) {
    bool denied = err && g_error_matches(err, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED);
    g_clear_error(&err);
    return denied ? fail(403, "permission denied") : fail(500, "read failed");
  }
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  gchar* mime = g_content_type_get_mime_type(type);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(G_INPUT_STREAM(in), size);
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
