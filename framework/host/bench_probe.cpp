// Start-up measurement: with VELMORA_BENCH_FIRST_PAINT set, the page reports its
// first contentful paint, the program prints its epoch time and exits (unless
// BENCH_STAY is set, so that memory can be read afterwards). With
// VELMORA_BENCH_PAINT_TEXT the moment is the document's text painted instead.
// Off otherwise.
#include <cstdio>

#include "app_impl.hpp"
#include "bench_probe.hpp"

namespace fw {

void install_bench_probe(WebKitUserContentManager* ucm, App& app) {
  if (!g_getenv("VELMORA_BENCH_FIRST_PAINT")) return;
  webkit_user_content_manager_register_script_message_handler(ucm, "bench");
  g_signal_connect(ucm, "script-message-received::bench",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer data) {
                     char* s = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
                     std::printf("first-paint %s\n", s);
                     std::fflush(stdout);
                     g_free(s);
                     if (!g_getenv("BENCH_STAY")) static_cast<App*>(data)->exit(0);
                   }),
                   &app);
  const char* marker = g_getenv("VELMORA_BENCH_PAINT_TEXT");
  const std::string probe = marker ? text_paint_probe(marker) : std::string(kFirstPaintProbe);
  WebKitUserScript* script = webkit_user_script_new(probe.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
}

}  // namespace fw
