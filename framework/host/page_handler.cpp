// The page scheme: velmora://app/… answered from the embedded files.
#include "app_impl.hpp"
#include "scheme_handlers.hpp"

namespace fw {

// The body is copied into the GBytes, so `r` may go as soon as this returns, even if the engine
// reads the stream later.
void finish_response(WebKitURISchemeRequest* req, const Response& r) {
  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(resp, r.status, nullptr);
  webkit_uri_scheme_response_set_content_type(resp, r.mime.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [k, v] : r.headers) soup_message_headers_append(h, k.c_str(), v.c_str());
  // The response takes ownership of `h`, which is why it is not released below with the other
  // objects.
  webkit_uri_scheme_response_set_http_headers(resp, h);
  webkit_uri_scheme_request_finish_with_response(req, resp);
  g_object_unref(resp);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// `self` must be the AppImpl, as the cast is unchecked; a null path is served as an empty one.
void on_page_request(WebKitURISchemeRequest* req, gpointer self) {
  auto* app = static_cast<AppImpl*>(self);
  const char* path = webkit_uri_scheme_request_get_path(req);
  const auto& ctx = app->context();
  finish_response(req, serve_page_request(ctx.assets, ctx.config.security, path ? path : ""));
}

}  // namespace fw
