// One window: the GTK window, its web view with the bridge script, and the
// navigation policy that keeps the top frame on the app.
#include <cstdio>
#include <cstring>

#include "acl.hpp"
#include "app_impl.hpp"
#include "bridge_js.hpp"

namespace fw {

void install_bench_probe(WebKitUserContentManager* ucm, App& app);
void install_drag_drop(AppImpl& app, WebKitWebView* view, const std::string& label);

// The page draws its own tooltips from its elements' titles, where they cover
// no neighbouring control. The toolkit's would stand just below the pointer,
// over the control the pointer moves to next.
static gboolean no_toolkit_tooltip(GtkWidget* widget, gint, gint, gboolean, GtkTooltip*, gpointer) {
  g_signal_stop_emission_by_name(widget, "query-tooltip");
  return FALSE;
}

WindowImpl::WindowImpl(AppImpl& app, const WindowConfig& cfg) : app_(app), label_(cfg.label) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // Released when the window is gone (AppImpl::window_destroyed).
  g_application_hold(app.gapp_);
  gtk_window_set_title(window_, cfg.title.c_str());
  gtk_window_set_default_size(window_, cfg.width, cfg.height);
  GdkGeometry geom{};
  int hints = 0;
  if (cfg.min_width || cfg.min_height) {
    geom.min_width = cfg.min_width.value_or(0);
    geom.min_height = cfg.min_height.value_or(0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (cfg.max_width || cfg.max_height) {
    geom.max_width = cfg.max_width.value_or(G_MAXINT);
    geom.max_height = cfg.max_height.value_or(G_MAXINT);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window_, nullptr, &geom, static_cast<GdkWindowHints>(hints));
  if (cfg.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window_, cfg.resizable);
  gtk_window_set_decorated(window_, cfg.decorations);
  gtk_window_set_deletable(window_, cfg.closable);

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(
      bridge_script(app.invoke_key(), app.event_key(), label_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  install_bench_probe(ucm, app);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(),
                                       "user-content-manager", ucm, "is-controlled-by-automation",
                                       app.automation() ? TRUE : FALSE, nullptr));
  g_object_unref(ucm);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, app.automation() || g_getenv("VELMORA_DEVTOOLS") != nullptr);
  if (g_getenv("VELMORA_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "query-tooltip", G_CALLBACK(no_toolkit_tooltip), nullptr);
  g_signal_connect(view_, "print", G_CALLBACK(on_print), this);
  if (cfg.drag_drop_enabled) install_drag_drop(app, view_, label_);

  start_url_ = cfg.url;
  if (start_url_.find("://") == std::string::npos) start_url_ = std::string(kAppOrigin) + "/" + start_url_;
  webkit_web_view_load_uri(view_, start_url_.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  if (cfg.maximized) gtk_window_maximize(window_);
  if (cfg.fullscreen) gtk_window_fullscreen(window_);
  if (cfg.focus) gtk_window_present(window_);
}

WindowImpl::~WindowImpl() = default;

void WindowImpl::show() { gtk_widget_show(GTK_WIDGET(window_)); }
void WindowImpl::unminimize() { gtk_window_deiconify(window_); }
void WindowImpl::set_focus() { gtk_window_present(window_); }
void WindowImpl::set_title(std::string_view title) { gtk_window_set_title(window_, std::string(title).c_str()); }
std::string WindowImpl::title() const {
  const char* t = gtk_window_get_title(window_);
  return t ? t : "";
}
void WindowImpl::close() { gtk_window_close(window_); }
void WindowImpl::destroy() { gtk_widget_destroy(GTK_WIDGET(window_)); }
double WindowImpl::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }
std::pair<int, int> WindowImpl::inner_size() const {
  int s = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
  return {a.width * s, a.height * s};
}
std::pair<int, int> WindowImpl::outer_position() const {
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  int s = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return {x * s, y * s};
}
bool WindowImpl::is_minimized() const { return minimized_; }
bool WindowImpl::is_maximized() const { return maximized_; }
bool WindowImpl::is_focused() const { return gtk_window_is_active(window_); }
bool WindowImpl::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

void WindowImpl::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WindowImpl::evaluate(const std::string& script, std::function<void()> done) {
  auto* held = new std::function<void()>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        if (*fn) (*fn)();
      },
      held);
}

gboolean WindowImpl::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<WindowImpl*>(self);
  WindowEvent ev{WindowEvent::Kind::CloseRequested};
  w->app_.send_window_event(*w, ev);
  return ev.prevent_close ? TRUE : FALSE;
}

void WindowImpl::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<WindowImpl*>(self);
  WindowEvent ev{WindowEvent::Kind::Destroyed};
  w->app_.send_window_event(*w, ev);
  w->app_.window_destroyed(w);
}

void WindowImpl::on_view_close(WebKitWebView*, gpointer self) {
  gtk_widget_destroy(GTK_WIDGET(static_cast<WindowImpl*>(self)->window_));
}

gboolean WindowImpl::on_window_state(GtkWidget*, GdkEventWindowState* ev, gpointer self) {
  auto* w = static_cast<WindowImpl*>(self);
  w->minimized_ = ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  w->maximized_ = ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  return FALSE;
}

std::string print_file_name(std::string_view name) {
  // A base name, not a path: separators and control characters go, the
  // ends are trimmed, and the name is cut (whole characters) at 200 bytes.
  std::string out;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) out += ' ';
    else out += static_cast<char>(c);
  }
  gchar* valid = g_utf8_make_valid(out.data(), static_cast<gssize>(out.size()));
  std::string text(valid);
  g_free(valid);
  while (text.size() > 200) {
    const gchar* last = g_utf8_find_prev_char(text.data(), text.data() + text.size());
    text.resize(last ? static_cast<std::size_t>(last - text.data()) : 0);
  }
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // A name of dots alone would name a folder.
  return text.find_first_not_of('.') == std::string::npos ? std::string{} : text;
}

void WindowImpl::set_print_name(std::string_view name) { print_name_ = print_file_name(name); }

// Printing is the page's own (a frame's print()); the dialog it opens offers
// the article's name, not "output", when it saves to a file.
gboolean WindowImpl::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
  auto* w = static_cast<WindowImpl*>(self);
  if (w->print_name_.empty()) return FALSE;
  GtkPrintSettings* given = webkit_print_operation_get_print_settings(operation);
  GtkPrintSettings* settings = given ? gtk_print_settings_copy(given) : gtk_print_settings_new();
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, w->print_name_.c_str());
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
#ifdef VELMORA_TEST_DOUBLES
  // Test builds say what the dialog was given, for the desktop test of the
  // undriven print (the dialog's own fields cannot be read from outside).
  if (FILE* log = std::fopen((std::string(g_get_user_runtime_dir()) + "/velmora-print-double.log").c_str(), "a")) {
    std::fprintf(log, "%s\n", w->print_name_.c_str());
    std::fclose(log);
  }
#endif
  // On to the print dialog, with these settings as its defaults.
  return FALSE;
}

static bool external_scheme(const char* uri) {
  return g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "mailto:") ||
         g_str_has_prefix(uri, "tel:");
}

static bool app_uri(const char* uri) {
  return g_str_has_prefix(uri, "velmora://app/") || std::strcmp(uri, "velmora://app") == 0;
}

gboolean WindowImpl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
  // The top frame only ever shows the app. A navigation decision does not say
  // which frame it is for, so frames may load the inert contents they need
  // (srcdoc, data:, blob:), and the main frame is held at its response: every
  // load with a response asks there, and about: (which has none) is refused
  // outright but for the srcdoc of a frame.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (uri && app_uri(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri) uri = "";
  // "about:srcdoc#…" is an in-page link of a frame's inline document (the
  // preview's): the engine scrolls that document to its target.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (app_uri(uri) || std::strcmp(uri, "about:srcdoc") == 0 || g_str_has_prefix(uri, "about:srcdoc#") ||
       g_str_has_prefix(uri, "data:") || g_str_has_prefix(uri, "blob:")))
    return FALSE;
  // A link the user follows to the web or to mail opens with the system's handler instead.
  if (external_scheme(uri) && webkit_navigation_action_is_user_gesture(action))
    g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The last guard: a main-frame load that commits to anything but the app (a
// top-level about:srcdoc, which no decision can tell from a frame's) puts
// the app back.
void WindowImpl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && !app_uri(uri)) webkit_web_view_load_uri(view, static_cast<WindowImpl*>(self)->start_url_.c_str());
}

void WindowImpl::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<WindowImpl*>(self)->page_alive_ = false;
}

}  // namespace fw
