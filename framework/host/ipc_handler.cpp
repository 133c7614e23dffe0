// The ipc scheme: one POST per command call, admitted by origin, invoke key,
// sending document and capability table, then dispatched to the core, a service or the host.
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "acl.hpp"
#include "app_impl.hpp"
#include "scheme_handlers.hpp"

namespace fw {

static std::string read_body(WebKitURISchemeRequest* req) {
  std::string body;
  GInputStream* in = webkit_uri_scheme_request_get_http_body(req);
  if (!in) return body;
  // Read straight into the string, growing it in large steps: a long image's
  // pixels are a body of a hundred megabytes and more.
  std::size_t used = 0;
  gssize n;
  do {
    if (body.size() - used < (1u << 20)) body.resize(std::max<std::size_t>(body.size() * 2, used + (4u << 20)));
    n = g_input_stream_read(in, body.data() + used, body.size() - used, nullptr, nullptr);
    if (n > 0) used += static_cast<std::size_t>(n);
  } while (n > 0);
  body.resize(used);
  g_object_unref(in);
  return body;
}

void on_ipc_request(WebKitURISchemeRequest* req, gpointer self) {
  auto* app = static_cast<AppImpl*>(self);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(req);
  const char* method = webkit_uri_scheme_request_get_http_method(req);
  Response cors;
  cors.headers = {{"Access-Control-Allow-Origin", std::string(kAppOrigin)},
                  {"Access-Control-Allow-Headers", "Content-Type, Velmora-Invoke-Key, Velmora-Invoke-Args"},
                  {"Access-Control-Allow-Methods", "POST"},
                  {"Cache-Control", "no-store"}};
  if (method && std::strcmp(method, "OPTIONS") == 0) {
    cors.mime = "text/plain";
    finish_response(req, cors);
    return;
  }
  if (!method || std::strcmp(method, "POST") != 0) {
    cors.status = 405;
    cors.mime = "text/plain";
    finish_response(req, cors);
    return;
  }
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const char* key = headers ? soup_message_headers_get_one(headers, "Velmora-Invoke-Key") : nullptr;
  const std::string& expected = app->invoke_key();
  bool key_ok = key && std::strlen(key) == expected.size() && sodium_memcmp(key, expected.data(), expected.size()) == 0;

  const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const char* view_uri = webkit_web_view_get_uri(webkit_uri_scheme_request_get_web_view(req));
  bool top_document = referer && view_uri && sent_by_top_document(referer, view_uri);

  const char* raw_path = webkit_uri_scheme_request_get_path(req);
  std::string cmd = percent_decode(raw_path && raw_path[0] == '/' ? raw_path + 1 : (raw_path ? raw_path : ""));

  Invocation inv;
  inv.cmd = cmd;
  inv.app = app;
  WindowImpl* win = app->window_for_view(webkit_uri_scheme_request_get_web_view(req));
  inv.window_label = win ? win->label() : std::string();

  // Held until the answer is delivered, or until the last copy of the
  // responder goes unanswered (exit and restart never answer): a request left
  // held keeps the engine's objects, and so its network process, alive. The
  // engine's objects are let go on the main thread only.
  std::shared_ptr<WebKitURISchemeRequest> held(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(req)),
                                               [app](WebKitURISchemeRequest* r) {
                                                 if (g_main_context_is_owner(g_main_context_default())) g_object_unref(r);
                                                 else app->run_on_main([r] { g_object_unref(r); });
                                               });
  inv.responder = Responder([held, cors, app](bool ok, std::string body) mutable {
    auto finish = [held, cors, ok, body = std::move(body)]() mutable {
      Response r = cors;
      r.status = ok ? 200 : 400;
      r.mime = "application/json";
      r.body = std::move(body);
      finish_response(held.get(), r);
    };
    if (g_main_context_is_owner(g_main_context_default()))
      finish();
    else
      app->run_on_main(std::move(finish));
  });

  std::string body = read_body(req);
  // A raw body carries bytes; its arguments come percent-encoded in a header.
  const char* type = headers ? soup_message_headers_get_one(headers, "Content-Type") : nullptr;
  if (type && std::string_view(type).starts_with("application/octet-stream")) {
    inv.body = std::make_shared<const std::string>(std::move(body));
    const char* raw_args = soup_message_headers_get_one(headers, "Velmora-Invoke-Args");
    body = raw_args ? percent_decode(raw_args) : std::string();
  }
  if (body.empty()) {
    inv.args = json::object();
  } else {
    // Checked before anything parses, copies or writes the value: each of
    // those recurses once per level.
    std::string fault;
    if (json_nesting_exceeds(body, kMaxJsonDepth)) {
      fault = "the argument object is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    } else {
      inv.args = json::parse(body, nullptr, false);
      if (inv.args.is_discarded() || !inv.args.is_object()) fault = "the argument object is not a JSON object";
    }
    if (!fault.empty()) {
      // Admission comes first so that a refused caller learns nothing more.
      auto origin_info = classify_origin(origin ? origin : "", key_ok, top_document);
      if (auto a = admit(app->context().acl, cmd, origin_info, inv.window_label); !a) {
        inv.responder.reject(a.error());
        return;
      }
      inv.responder.reject(invalid_args(cmd, "", fault));
      return;
    }
  }
  app->dispatch(std::move(inv), classify_origin(origin ? origin : "", key_ok, top_document));
}

void AppImpl::dispatch(Invocation inv, const CallOrigin& origin) {
  if (auto a = admit(ctx_.acl, inv.cmd, origin, inv.window_label); !a) {
    inv.responder.reject(a.error());
    return;
  }
  Responder responder = inv.responder;
  std::string cmd = inv.cmd;
  bool handled = false;
  if (std::string_view name = cmd; name.starts_with("plugin:")) {
    name.remove_prefix(7);
    auto bar = name.find('|');
    if (bar != std::string_view::npos) {
      std::string_view plugin_name = name.substr(0, bar), command = name.substr(bar + 1);
      handled = handle_core(plugin_name, command, inv);
      if (!handled)
        if (Plugin* p = plugin(plugin_name)) handled = p->handle(command, inv);
    }
  } else if (parts_->handler) {
    handled = parts_->handler(inv);
  }
  if (!handled) responder.reject(not_found_text(cmd));
}

}  // namespace fw
