#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "acl.hpp"
#include "app_impl.hpp"
#include "bridge_js.hpp"
#include "protocol.hpp"
#include "updater/updater.hpp"

namespace fw {

void install_bench_probe(WebKitUserContentManager* ucm, App& app);
void install_drag_drop(AppImpl& app, WebKitWebView* view, const std::string& label);

struct Builder::Parts {
  std::vector<std::unique_ptr<Plugin>> plugins;
  SetupHook setup;
  WindowEventHook window_event;
  CommandHandler handler;
  RunOptions options;
};

Builder::Builder() : parts_(std::make_unique<Parts>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> p) {
  parts_->plugins.push_back(std::move(p));
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  parts_->setup = std::move(hook);
  return *this;
}
Builder& Builder::on_window_event(WindowEventHook hook) {
  parts_->window_event = std::move(hook);
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
  parts_->handler = std::move(handler);
  return *this;
}
Builder& Builder::options(RunOptions opts) {
  parts_->options = opts;
  return *this;
}

std::expected<std::unique_ptr<App>, std::string> Builder::build(Context ctx) {
  if (!parts_) return std::unexpected("builder already used");
  if (sodium_init() < 0) return std::unexpected("failed to initialise the random number generator");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* d = g_getenv("DISPLAY");
    const char* w = g_getenv("WAYLAND_DISPLAY");
    std::string where = d ? std::string("DISPLAY=") + d : (w ? std::string("WAYLAND_DISPLAY=") + w : "未设置 DISPLAY");
    return std::unexpected("无法打开图形显示（" + where + "）");
  }
  if (ctx.config.windows.empty()) return std::unexpected("the configuration declares no window");
  return std::make_unique<AppImpl>(std::move(ctx), std::move(parts_));
}

int run(App& app, int argc, char** argv) { return static_cast<AppImpl&>(app).run(argc, argv); }

// ---------------------------------------------------------------------------

static std::string random_key() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

AppImpl::AppImpl(Context ctx, std::unique_ptr<Builder::Parts> parts)
    : ctx_(std::move(ctx)), parts_(std::move(parts)), invoke_key_(random_key()) {
  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_SEND_ENVIRONMENT);
  // A WebDriver session must get a process of its own, so automation runs
  // are not unique. A test of the hand-over itself sets
  // VELMORA_AUTOMATION_SINGLE_INSTANCE=1 in the driver's environment to keep
  // it: that only restores the ordinary mode, in which second launches come
  // over the user's own D-Bus session bus (the bus admits no other user).
  if (parts_->options.automation && g_strcmp0(g_getenv("VELMORA_AUTOMATION_SINGLE_INSTANCE"), "1") != 0)
    flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  gapp_ = gtk_application_new(ctx_.config.identity.identifier.c_str(), flags);
  g_signal_connect(gapp_, "command-line",
                   G_CALLBACK(+[](GApplication*, GApplicationCommandLine* cl, gpointer self) -> int {
                     static_cast<AppImpl*>(self)->on_command_line(cl);
                     return 0;
                   }),
                   this);
}

AppImpl::~AppImpl() {
  windows_.clear();
  if (web_context_) g_object_unref(web_context_);
  if (gapp_) g_object_unref(gapp_);
}

bool AppImpl::automation() const { return parts_->options.automation; }

Window* AppImpl::get_window(std::string_view label) {
  for (auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

WindowImpl* AppImpl::window_for_view(WebKitWebView* view) {
  for (auto& w : windows_)
    if (w->view() == view) return w.get();
  return nullptr;
}

Plugin* AppImpl::plugin(std::string_view name) {
  for (auto& p : parts_->plugins)
    if (p->name() == name) return p.get();
  return nullptr;
}

void AppImpl::run_on_main(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void AppImpl::exit(int code) {
  exit_code_ = code;
  // Destroying a window removes it from windows_, so walk a copy.
  std::vector<GtkWidget*> widgets;
  for (auto& w : windows_) widgets.push_back(GTK_WIDGET(w->native_window()));
  for (GtkWidget* w : widgets) gtk_widget_destroy(w);
  g_application_quit(G_APPLICATION(gapp_));
}

void AppImpl::restart() {
  restart_requested_ = true;
  exit(0);
}

int AppImpl::run(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) argv_.emplace_back(argv[i]);
  // Named now: an update may replace the file before a restart, and the
  // restart must start the new file, not the old one still mapped.
  std::string exe = update::executable_path();
  int status = g_application_run(G_APPLICATION(gapp_), argc, argv);
  if (restart_requested_) {
    std::vector<char*> args;
    for (auto& a : argv_) args.push_back(a.data());
    args.push_back(nullptr);
    execv(exe.empty() ? "/proc/self/exe" : exe.c_str(), args.data());
    std::perror("restart");
  }
  return exit_code_ ? exit_code_ : status;
}

void AppImpl::on_command_line(GApplicationCommandLine* cl) {
  if (!g_application_command_line_get_is_remote(cl)) {
    if (started_) return;
    started_ = true;
    setup_web_context();
    for (auto& p : parts_->plugins) p->setup(*this);
    create_windows();
    if (parts_->setup) parts_->setup(*this);
    return;
  }
  // A second launch: hand its arguments to the single-instance service.
  SecondLaunch launch;
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(cl, &argc);
  for (int i = 0; i < argc; ++i) launch.args.emplace_back(argv[i]);
  g_strfreev(argv);
  if (const char* cwd = g_application_command_line_get_cwd(cl)) launch.cwd = cwd;
  for (auto& p : parts_->plugins) p->on_second_launch(*this, launch);
}

// --- protocols --------------------------------------------------------------

static void finish_response(WebKitURISchemeRequest* req, const Response& r) {
  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(resp, r.status, nullptr);
  webkit_uri_scheme_response_set_content_type(resp, r.mime.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [k, v] : r.headers) soup_message_headers_append(h, k.c_str(), v.c_str());
  webkit_uri_scheme_response_set_http_headers(resp, h);
  webkit_uri_scheme_request_finish_with_response(req, resp);
  g_object_unref(resp);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

static void on_page_request(WebKitURISchemeRequest* req, gpointer self) {
  auto* app = static_cast<AppImpl*>(self);
  const char* path = webkit_uri_scheme_request_get_path(req);
  const auto& ctx = app->context();
  finish_response(req, serve_page_request(ctx.assets, ctx.config.security, path ? path : ""));
}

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

static void on_asset_request(WebKitURISchemeRequest* req, gpointer self) {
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

static std::string read_body(WebKitURISchemeRequest* req) {
  std::string body;
  GInputStream* in = webkit_uri_scheme_request_get_http_body(req);
  if (!in) return body;
  char buf[65536];
  gssize n;
  while ((n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr)) > 0) body.append(buf, static_cast<size_t>(n));
  g_object_unref(in);
  return body;
}

static void on_ipc_request(WebKitURISchemeRequest* req, gpointer self) {
  auto* app = static_cast<AppImpl*>(self);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(req);
  const char* method = webkit_uri_scheme_request_get_http_method(req);
  Response cors;
  cors.headers = {{"Access-Control-Allow-Origin", std::string(kAppOrigin)},
                  {"Access-Control-Allow-Headers", "Content-Type, Velmora-Invoke-Key"},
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

  const char* raw_path = webkit_uri_scheme_request_get_path(req);
  std::string cmd = percent_decode(raw_path && raw_path[0] == '/' ? raw_path + 1 : (raw_path ? raw_path : ""));

  Invocation inv;
  inv.cmd = cmd;
  inv.app = app;
  WindowImpl* win = app->window_for_view(webkit_uri_scheme_request_get_web_view(req));
  inv.window_label = win ? win->label() : std::string();

  g_object_ref(req);
  inv.responder = Responder([req, cors, app](bool ok, std::string body) mutable {
    auto finish = [req, cors, ok, body = std::move(body)]() mutable {
      Response r = cors;
      r.status = ok ? 200 : 400;
      r.mime = "application/json";
      r.body = std::move(body);
      finish_response(req, r);
      g_object_unref(req);
    };
    if (g_main_context_is_owner(g_main_context_default()))
      finish();
    else
      app->run_on_main(std::move(finish));
  });

  std::string body = read_body(req);
  if (body.empty()) {
    inv.args = json::object();
  } else {
    inv.args = json::parse(body, nullptr, false);
    if (inv.args.is_discarded() || !inv.args.is_object()) {
      // Admission comes first so that a refused caller learns nothing more.
      auto origin_info = classify_origin(origin ? origin : "", key_ok);
      if (auto a = admit(app->context().acl, cmd, origin_info, inv.window_label); !a) {
        inv.responder.reject(a.error());
        return;
      }
      inv.responder.reject(invalid_args(cmd, "", "the argument object is not a JSON object"));
      return;
    }
  }
  app->dispatch(std::move(inv), origin ? origin : "", key_ok);
}

void AppImpl::dispatch(Invocation inv, const std::string& origin_header, bool key_ok) {
  auto origin = classify_origin(origin_header, key_ok);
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

void AppImpl::setup_web_context() {
  const auto& id = ctx_.config.identity.identifier;
  std::string data = std::string(g_get_user_data_dir()) + "/" + id;
  std::string cache = std::string(g_get_user_cache_dir()) + "/" + id;
  WebKitWebsiteDataManager* dm = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                 "base-cache-directory", cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(dm);
  g_object_unref(dm);
  webkit_web_context_register_uri_scheme(web_context_, std::string(kAppScheme).c_str(), on_page_request, this, nullptr);
  webkit_web_context_register_uri_scheme(web_context_, std::string(kIpcScheme).c_str(), on_ipc_request, this, nullptr);
  if (ctx_.config.security.asset_protocol_enabled)
    webkit_web_context_register_uri_scheme(web_context_, std::string(kAssetScheme).c_str(), on_asset_request, this,
                                           nullptr);
  auto* sm = webkit_web_context_get_security_manager(web_context_);
  for (auto scheme : {kAppScheme, kIpcScheme, kAssetScheme}) {
    std::string s(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(sm, s.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, s.c_str());
  }
  if (automation()) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* s, gpointer self) {
                       auto* app = static_cast<AppImpl*>(self);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, app->context().config.identity.main_binary_name.c_str());
                       const auto& v = app->context().package.version;
                       webkit_application_info_set_version(info, v.major, v.minor, v.patch);
                       webkit_automation_session_set_application_info(s, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(s, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                                          auto* app = static_cast<AppImpl*>(self);
                                          auto* w = static_cast<WindowImpl*>(app->get_window("main"));
                                          return w ? w->view() : nullptr;
                                        }),
                                        self);
                     }),
                     this);
  }
}

void AppImpl::create_windows() {
  for (const auto& cfg : ctx_.config.windows) windows_.push_back(std::make_unique<WindowImpl>(*this, cfg));
}

void AppImpl::window_destroyed(WindowImpl* w) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it)
    if (it->get() == w) {
      it->release();  // the widget is gone; the object is freed below
      windows_.erase(it);
      break;
    }
  delete w;
  if (windows_.empty()) g_application_quit(G_APPLICATION(gapp_));
}

void AppImpl::send_window_event(WindowImpl& w, WindowEvent& ev) {
  if (parts_->window_event) parts_->window_event(w, ev);
}

// --- events -----------------------------------------------------------------

std::uint64_t AppImpl::listen(const std::string& event, std::uint64_t handler, std::string target) {
  std::uint64_t id = next_listener_++;
  listeners_[event].push_back(Listener{id, handler, std::move(target)});
  return id;
}

void AppImpl::unlisten(const std::string& event, std::uint64_t id) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  std::erase_if(it->second, [&](const Listener& l) { return l.id == id; });
}

void AppImpl::emit_to(std::string_view target, std::string_view event, const json& payload) {
  auto it = listeners_.find(std::string(event));
  if (it == listeners_.end()) return;
  // Payloads go in as JSON with every non-ASCII character escaped: never as raw text.
  for (const auto& l : it->second) {
    if (!target.empty() && !l.target.empty() && l.target != target) continue;
    json message = {{"event", std::string(event)}, {"id", l.id}, {"payload", payload}};
    std::string script = "window.__VELMORA_IPC__&&window.__VELMORA_IPC__.runCallback(" + std::to_string(l.handler) +
                         "," + message.dump(-1, ' ', true, json::error_handler_t::replace) + ")";
    for (auto& w : windows_)
      if (target.empty() || w->label() == target) w->evaluate(script);
  }
}

void AppImpl::emit(std::string_view event, const json& payload) { emit_to("", event, payload); }

// --- windows ----------------------------------------------------------------

WindowImpl::WindowImpl(AppImpl& app, const WindowConfig& cfg) : app_(app), label_(cfg.label) {
  window_ = GTK_WINDOW(gtk_application_window_new(app.gapp_));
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
      bridge_script(app.invoke_key(), label_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  if (cfg.drag_drop_enabled) install_drag_drop(app, view_, label_);

  std::string url = cfg.url;
  if (url.find("://") == std::string::npos) url = std::string(kAppOrigin) + "/" + url;
  webkit_web_view_load_uri(view_, url.c_str());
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

static bool external_scheme(const char* uri) {
  return g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "mailto:") ||
         g_str_has_prefix(uri, "tel:");
}

gboolean WindowImpl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri) uri = "";
  // The app's own pages and the inert contents of frames stay in the view;
  // nothing else is ever loaded into it. A link the user follows to the web
  // or to mail opens with the system's handler instead.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (g_str_has_prefix(uri, "velmora://app/") || std::strcmp(uri, "velmora://app") == 0 ||
       g_str_has_prefix(uri, "about:") || g_str_has_prefix(uri, "data:") || g_str_has_prefix(uri, "blob:")))
    return FALSE;
  if (external_scheme(uri) && webkit_navigation_action_is_user_gesture(action))
    g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void WindowImpl::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<WindowImpl*>(self)->page_alive_ = false;
}

}  // namespace fw
