// Internal: the GTK/WebKit application behind fw::App. Plugins of the framework
// itself include this; the host does not.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "acl.hpp"
#include "fw.hpp"

namespace fw {

class WindowImpl;

// What the builder collected; the application owns it once built.
struct Builder::Parts {
  std::vector<std::unique_ptr<Plugin>> plugins;
  SetupHook setup;
  WindowEventHook window_event;
  CommandHandler handler;
  RunOptions options;
};

struct Listener {
  std::uint64_t id;
  std::uint64_t handler;  // page callback id
  std::string target;     // window label or "" for any
};

// How long the end of the program waits for the engine's processes to write
// what they hold and end.
inline constexpr std::chrono::milliseconds kEngineFinishLimit{5000};

class AppImpl final : public App {
 public:
  AppImpl(Context ctx, std::unique_ptr<Builder::Parts> parts);
  ~AppImpl() override;

  const Context& context() const override { return ctx_; }
  Window* get_window(std::string_view label) override;
  void emit(std::string_view event, const json& payload) override;
  void emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) override;
  void emit_ordered_batch(std::string_view event, std::vector<nlohmann::ordered_json> payloads,
                          std::function<void()> delivered) override;
  bool has_listener(std::string_view event) const override;
  void exit(int code) override;
  void restart() override;
  Plugin* plugin(std::string_view name) override;
  void run_on_main(std::function<void()> fn) override;

  int run(int argc, char** argv);

  // Event registry used by the event service.
  std::uint64_t listen(const std::string& event, std::uint64_t handler, std::string target);
  void unlisten(const std::string& event, std::uint64_t id);
  void emit_to(std::string_view target, std::string_view event, const json& payload);

  void dispatch(Invocation inv, const CallOrigin& origin);
  WindowImpl* window_for_view(WebKitWebView* view);
  const std::string& invoke_key() const { return invoke_key_; }
  // Carried by every script that delivers host events to the page.
  const std::string& event_key() const { return event_key_; }
  WebKitWebContext* web_context() const { return web_context_; }
  bool automation() const;
  void window_destroyed(WindowImpl* w);
  void send_window_event(WindowImpl& w, WindowEvent& ev);

 private:
  friend class WindowImpl;
  void on_command_line(GApplicationCommandLine* cl);
  void create_windows();
  void setup_web_context();
  void end();
  void let_engine_finish();
  bool handle_core(std::string_view plugin, std::string_view command, Invocation& inv);
  template <class Json>
  void deliver_event(std::string_view target, std::string_view event, const Json& payload);

  Context ctx_;
  std::unique_ptr<Builder::Parts> parts_;
  // A plain GApplication: the single-instance hand-over is all the program
  // needs of it. GTK's application class would, at its start-up, look for a
  // session manager and, finding none, start the desktop portal and wait
  // for it (a second at a first start on a loaded machine) before the first
  // window could be made. Each window holds the application while it exists.
  GApplication* gapp_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<WindowImpl>> windows_;
  std::map<std::string, std::vector<Listener>> listeners_;
  std::uint64_t next_listener_ = 1;
  std::string invoke_key_;
  std::string event_key_;
  bool started_ = false;
  int exit_code_ = 0;
  bool restart_requested_ = false;
  bool ending_ = false;
  std::optional<SecondLaunch> launch_while_ending_;
  std::vector<std::string> argv_;
};

class WindowImpl final : public Window {
 public:
  WindowImpl(AppImpl& app, const WindowConfig& cfg);
  ~WindowImpl() override;

  const std::string& label() const override { return label_; }
  void show() override;
  void unminimize() override;
  void set_focus() override;
  void set_title(std::string_view title) override;
  std::string title() const override;
  void close() override;
  void destroy() override;
  double scale_factor() const override;
  std::pair<int, int> inner_size() const override;
  std::pair<int, int> outer_position() const override;
  bool is_minimized() const override;
  bool is_maximized() const override;
  bool is_focused() const override;
  bool is_visible() const override;
  bool page_alive() const override { return page_alive_; }
  void* native_window() const override { return window_; }
  void set_print_name(std::string_view name) override;

  WebKitWebView* view() const { return view_; }
  void evaluate(const std::string& script);
  // The same; `done` runs on the main loop once the page has run the script
  // (or failed to).
  void evaluate(const std::string& script, std::function<void()> done);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self);

  AppImpl& app_;
  std::string label_;
  std::string start_url_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool page_alive_ = true;
  bool minimized_ = false;
  bool maximized_ = false;
  std::string print_name_;
};

}  // namespace fw
