#include <gdk/gdkx.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>

#include "acl.hpp"
#include "app_impl.hpp"
#include "helper_processes.hpp"
#include "painting.hpp"
#include "runtime.hpp"
#include "scheme_handlers.hpp"
#include "updater/updater.hpp"

namespace fw {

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
  // Before the toolkit starts any thread: the choice goes to the engine's processes through the environment.
  choose_painting();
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

#ifdef VELMORA_TEST_DOUBLES
// Test builds only: the desktop test of the host's own refusals plays a frame
// that got hold of the key, which no page script can read. Written beside the
// other doubles' files, for this user only.
static void expose_invoke_key_for_tests(const std::string& key) {
  std::string path = std::string(g_get_user_runtime_dir()) + "/velmora-invoke-key.test";
  GError* error = nullptr;
  if (!g_file_set_contents_full(path.c_str(), key.data(), static_cast<gssize>(key.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    std::fprintf(stderr, "velmora: the test key was not written: %s\n", error->message);
    g_error_free(error);
  }
}
#endif

AppImpl::AppImpl(Context ctx, std::unique_ptr<Builder::Parts> parts)
    : ctx_(std::move(ctx)), parts_(std::move(parts)), invoke_key_(random_key()), event_key_(random_key()) {
  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_SEND_ENVIRONMENT);
  // A WebDriver session must get a process of its own, so automation runs
  // are not unique. A test of the hand-over itself sets
  // VELMORA_AUTOMATION_SINGLE_INSTANCE=1 in the driver's environment to keep
  // it: that only restores the ordinary mode, in which second launches come
  // over the user's own D-Bus session bus (the bus admits no other user).
  if (parts_->options.automation && g_strcmp0(g_getenv("VELMORA_AUTOMATION_SINGLE_INSTANCE"), "1") != 0)
    flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
#ifdef VELMORA_TEST_DOUBLES
  expose_invoke_key_for_tests(invoke_key_);
#endif
  gapp_ = g_application_new(ctx_.config.identity.identifier.c_str(), flags);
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
  // From other threads everything goes through the one queue, so answers and
  // events keep the order in which they were sent.
  if (on_main_thread()) fn();
  else main_queue().post(std::move(fn));
}

void AppImpl::exit(int code) {
  exit_code_ = code;
  end();
}

void AppImpl::end() {
  if (ending_) return;
  ending_ = true;
  // Held while the engine finishes: the loop goes on (second launches still
  // reach us), and so does our name on the session bus, so that a launch now
  // comes to us instead of starting a program beside the one still writing.
  g_application_hold(gapp_);
  g_idle_add(
      +[](gpointer self) -> gboolean {
        auto* app = static_cast<AppImpl*>(self);
        app->let_engine_finish();
        g_application_release(app->gapp_);
        g_application_quit(app->gapp_);
        return G_SOURCE_REMOVE;
      },
      this);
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
  int status = g_application_run(gapp_, argc, argv);
  let_engine_finish();  // when the loop ended some other way
  if (launch_while_ending_) {
    // Started again as that launch would have started on its own: its
    // arguments, from its folder.
    if (chdir(launch_while_ending_->cwd.c_str()) != 0) std::perror("chdir");
    argv_ = std::move(launch_while_ending_->args);
    restart_requested_ = true;
  }
  if (restart_requested_ && !argv_.empty()) {
    std::vector<char*> args;
    for (auto& a : argv_) args.push_back(a.data());
    args.push_back(nullptr);
    execv(exe.empty() ? "/proc/self/exe" : exe.c_str(), args.data());
    std::perror("restart");
  }
  return exit_code_ ? exit_code_ : status;
}

// The engine writes local storage (the page's drafts, workspace and settings)
// from its network process, some time after the page's writes, and that
// process writes what it still holds once this program lets it go. Ending
// first would leave the last values to a process that a session's end does not
// wait for, and that a restart or the next start reads past (it sees the old
// state). So the views go first and their web processes end (what they sent
// the network process has then all reached it), then the web context, and the
// program waits for the network process to end. The wait is bounded, so that
// a hung helper cannot keep the program from ending.
void AppImpl::let_engine_finish() {
  if (!web_context_) return;  // a second launch, or done already
  auto deadline = std::chrono::steady_clock::now() + kEngineFinishLimit;
  auto helpers = helper_processes("WebKit");
  // Destroying a window removes it from windows_, so walk a copy.
  std::vector<GtkWidget*> widgets;
  for (auto& w : windows_) widgets.push_back(GTK_WIDGET(w->native_window()));
  for (GtkWidget* w : widgets) gtk_widget_destroy(w);
  wait_until_ended(named(helpers, "WebKitWeb"), deadline);
  g_object_unref(web_context_);
  web_context_ = nullptr;
  wait_until_ended(helpers, deadline);
  for (const auto& h : still_running(helpers))
    std::fprintf(stderr, "Vel Velmora: %s (%d) had not ended %lld s after the window closed; not waiting longer\n",
                 h.name.c_str(), static_cast<int>(h.pid), static_cast<long long>(kEngineFinishLimit.count() / 1000));
  forget(helpers);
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
  // The launch's startup notification: the window it brings forward is then
  // raised as the user's own action, not held back as a stray one.
  if (const char* id = g_application_command_line_getenv(cl, "DESKTOP_STARTUP_ID"))
    if (GdkDisplay* display = gdk_display_get_default(); display && GDK_IS_X11_DISPLAY(display))
      gdk_x11_display_set_startup_notification_id(display, id);
  // Our window has gone and the program is ending: the launch would find
  // nothing to open its file in, so the program starts again with it once it
  // has ended (the latest launch if several arrive).
  if (ending_) {
    launch_while_ending_ = std::move(launch);
    return;
  }
  for (auto& p : parts_->plugins) p->on_second_launch(*this, launch);
}

void AppImpl::setup_web_context() {
  const auto& id = ctx_.config.identity.identifier;
  std::string data = std::string(g_get_user_data_dir()) + "/" + id;
  std::string cache = std::string(g_get_user_cache_dir()) + "/" + id;
  WebKitWebsiteDataManager* dm = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                 "base-cache-directory", cache.c_str(), nullptr);
  // The engine's memory policy works against a limit of at most 3 GB and
  // releases memory, a full collection and its caches on the page's thread,
  // from a third of it on, harder from half: a long paste with the preview open
  // takes the web process to 1.6-1.9 GB for a while, and each release stopped
  // the page drawing for up to a second. It starts releasing only nearer the
  // limit now, which stays the engine's own.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_strict_threshold(memory, 0.9);
  webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.7);
  web_context_ = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dm, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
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
  if (windows_.empty()) end();
  g_application_release(gapp_);  // the window's hold, after end() has taken its own
}

void AppImpl::send_window_event(WindowImpl& w, WindowEvent& ev) {
  if (parts_->window_event) parts_->window_event(w, ev);
}

}  // namespace fw
