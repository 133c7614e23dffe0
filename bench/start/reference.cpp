// The reference for the start-up benchmark: the least a WebKitGTK program needs
// to show a page — one window, one view, one custom scheme — with no
// configuration, policy, bridge or services. Given a file, the page is a bare
// text area holding the file's text; else the same embedded page as korvelle's.
// It prints the epoch time of the paint and exits, like korvelle in bench mode.
// With --paint-probe it prints the page-side probe instead, for the Chromium
// reference of the same benchmark.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_probe.hpp"
#include "embedded.hpp"


static fw::Assets assets;
static std::string text_page;  // set when a file is given

static std::string escape_html(const std::string& s) {
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

static void finish(WebKitURISchemeRequest* req, const std::string& body, const char* mime) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_content_type(resp, mime);
  webkit_uri_scheme_request_finish_with_response(req, resp);
  g_object_unref(resp);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

static void serve(WebKitURISchemeRequest* req, gpointer) {
  if (!text_page.empty()) return finish(req, text_page, "text/html");
  std::string path = webkit_uri_scheme_request_get_path(req);
  if (path.empty() || path == "/") path = "/index.html";
  const fw::EmbeddedFile* f = assets.find(path);
  if (!f) f = assets.find("/index.html");
  std::string body = fw::decompress(*f).value();
  std::string key(f->key);
  const char* mime = key.ends_with(".html") ? "text/html" : key.ends_with(".css") ? "text/css" : "text/javascript";
  finish(req, body, mime);
}

int main(int argc, char** argv) {
  // The page-side probe alone, for a reference that runs in another browser.
  if (argc > 1 && std::string(argv[1]) == "--paint-probe") {
    const char* marker = g_getenv("VELMORA_BENCH_PAINT_TEXT");
    std::fputs((marker ? fw::text_paint_probe(marker) : std::string(fw::kFirstPaintProbe)).c_str(), stdout);
    return 0;
  }
  gtk_init(&argc, &argv);
  assets = embedded::assets();
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    text_page = "<!doctype html><meta charset=\"utf-8\"><body style=\"margin:0\"><textarea "
                "style=\"box-sizing:border-box;width:100%;height:100vh\">" +
                escape_html(text.str()) + "</textarea>";
  }
  WebKitWebContext* ctx = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(ctx, "velmora", serve, nullptr, nullptr);
  auto* sm = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(sm, "velmora");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, "velmora");
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(ucm, "bench");
  g_signal_connect(ucm, "script-message-received::bench",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
                     char* s = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
                     std::printf("first-paint %s\n", s);
                     std::fflush(stdout);
                     g_free(s);
                     if (!g_getenv("BENCH_STAY")) gtk_main_quit();
                   }),
                   nullptr);
  const char* marker = g_getenv("VELMORA_BENCH_PAINT_TEXT");
  const std::string script = marker ? fw::text_paint_probe(marker) : std::string(fw::kFirstPaintProbe);
  WebKitUserScript* probe = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, probe);
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), 1400, 900);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, nullptr));
  gtk_container_add(GTK_CONTAINER(win), view);
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "velmora://app/index.html");
  gtk_widget_show_all(win);
  gtk_main();
  return 0;
}
