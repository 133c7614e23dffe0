// The framework's narrow interface: build an application from a context, run
// it, answer the page's command calls and send it events.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config.hpp"

namespace fw {

using json = nlohmann::json;

// Answers one command call exactly once; later answers are dropped. Safe to
// use from any thread: the answer is delivered on the main loop.
class Responder {
 public:
  using Sink = std::function<void(bool ok, std::string body)>;  // body: JSON text
  Responder() = default;
  explicit Responder(Sink sink);

  void resolve(const json& value) const;
  // For records whose keys keep their declared order.
  void resolve_ordered(const nlohmann::ordered_json& value) const;
  void reject(std::string_view message) const;
  bool answered() const;

 private:
  struct State {
    Sink sink;
    std::atomic<bool> done{false};
  };
  void deliver(bool ok, std::string body) const;
  std::shared_ptr<State> state_;
};

class App;
class Window;
struct SecondLaunch;

struct Invocation {
  std::string cmd;
  json args;  // always an object
  // The request's bytes as they came, when the page sent them raw (the
  // arguments then travel in a header): large binary values skip base64 and
  // JSON both ways. Shared so that copies of the call stay cheap.
  std::shared_ptr<const std::string> body;
  Responder responder;
  std::string window_label;
  App* app = nullptr;
};

// The framework's argument errors, shared by every command reader.
std::string invalid_args(std::string_view cmd, std::string_view key, std::string_view fault);

// Reads one argument by key. Required: a missing key or null is an error.
std::expected<bool, std::string> arg_bool(const Invocation& inv, std::string_view key);
std::expected<std::string, std::string> arg_string(const Invocation& inv, std::string_view key);
std::expected<std::uint64_t, std::string> arg_u64(const Invocation& inv, std::string_view key);
std::expected<std::vector<std::string>, std::string> arg_strings(const Invocation& inv, std::string_view key);
// Optional: a missing key and null both give no value.
std::expected<std::optional<std::string>, std::string> opt_string(const Invocation& inv, std::string_view key);
std::expected<std::optional<std::uint64_t>, std::string> opt_u64(const Invocation& inv, std::string_view key);
std::expected<std::optional<json>, std::string> opt_json(const Invocation& inv, std::string_view key);

// A framework service: owns the commands "plugin:<name>|<command>".
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  virtual void setup(App&) {}
  // Returns false when the service has no such command.
  virtual bool handle(std::string_view command, Invocation& inv) = 0;
  // A second launch of the program, handed over by the running instance.
  virtual void on_second_launch(App&, const SecondLaunch&) {}
};

struct WindowEvent {
  enum class Kind { CloseRequested, Destroyed, Focused, Unfocused, Resized, Moved };
  Kind kind;
  // Set by a close-request handler to keep the window open.
  bool prevent_close = false;
};

// The view of one window that hooks and commands get; valid while the window lives.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual void show() = 0;
  virtual void unminimize() = 0;
  virtual void set_focus() = 0;
  virtual void set_title(std::string_view title) = 0;
  virtual std::string title() const = 0;
  virtual void close() = 0;    // asks to close; the close-request hook may hold it back
  virtual void destroy() = 0;  // closes without asking
  virtual double scale_factor() const = 0;
  virtual std::pair<int, int> inner_size() const = 0;   // physical pixels
  virtual std::pair<int, int> outer_position() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool page_alive() const = 0;  // false once the web process has ended
  virtual void* native_window() const = 0;   // GtkWindow*
  // The file name (without extension) the print dialog proposes when it
  // prints to a file, for the prints that follow; empty: the toolkit's own.
  virtual void set_print_name(std::string_view name) = 0;
};

using SetupHook = std::function<void(App&)>;
using WindowEventHook = std::function<void(Window&, WindowEvent&)>;
using CommandHandler = std::function<bool(Invocation&)>;

struct SecondLaunch {
  std::vector<std::string> args;  // the second process's argv, program path first
  std::string cwd;
};
using SecondInstanceCallback = std::function<void(App&, const SecondLaunch&)>;

class App {
 public:
  virtual ~App() = default;
  virtual const Context& context() const = 0;
  virtual Window* get_window(std::string_view label) = 0;
  // Sends an event to every listener of the page (payload: any JSON value).
  virtual void emit(std::string_view event, const json& payload) = 0;
  // The same with a payload whose keys keep their declared order. Like emit,
  // callable from any thread: from another thread it goes through the main
  // queue, behind everything posted before it.
  virtual void emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) {
    emit(event, json::parse(payload.dump()));
  }
  // Many events of one name at once: each listener hears every payload, in
  // order, as from emit_ordered, but the page gets them in one script per
  // listener instead of one per payload. `delivered` runs (on the main thread,
  // or at once where there is no page) when the page has run them, so a
  // sender can hold back its next batch while the page is still busy.
  virtual void emit_ordered_batch(std::string_view event, std::vector<nlohmann::ordered_json> payloads,
                                  std::function<void()> delivered = {}) {
    for (const auto& p : payloads) emit_ordered(event, p);
    if (delivered) delivered();
  }
  // Whether the page listens to the event now (main thread). An event sent
  // with no listener is lost, so a sender that must not lose it keeps it
  // for the page to ask for. Assumed true where the app cannot tell.
  virtual bool has_listener(std::string_view) const { return true; }
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
  virtual Plugin* plugin(std::string_view name) = 0;
  // Runs fn on the main loop (from any thread).
  virtual void run_on_main(std::function<void()> fn) = 0;
};

struct RunOptions {
  bool automation = false;  // driven by WebDriver: automation allowed, no single-instance hand-over
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;

  Builder& plugin(std::unique_ptr<Plugin> p);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHook hook);
  Builder& invoke_handler(CommandHandler handler);
  Builder& options(RunOptions opts);

  // Builds the application; the error is the framework's description of what failed.
  std::expected<std::unique_ptr<App>, std::string> build(Context ctx);

  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Runs the event loop until the application exits; the process's exit status.
int run(App& app, int argc, char** argv);

// The single-instance service: hands second launches to `callback`.
std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback callback);
// The other services, registered by name; each answers the commands it has built.
std::unique_ptr<Plugin> updater_plugin();
std::unique_ptr<Plugin> process_plugin();
std::unique_ptr<Plugin> dialog_plugin();
std::unique_ptr<Plugin> fs_plugin();
std::unique_ptr<Plugin> opener_plugin();
std::unique_ptr<Plugin> clipboard_plugin();
// The base name a print to a file is offered under: no separators or control
// characters, trimmed, at most 200 bytes of UTF-8; empty when nothing is left.
std::string print_file_name(std::string_view name);
// The clipboard's HTML flavour as UTF-8 (a byte order mark of UTF-16 or UTF-8 honoured, trailing NULs dropped).
std::string clipboard_html_text(std::string_view bytes);

}  // namespace fw
