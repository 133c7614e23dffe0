// The process service: end the program, or start it again.
#include <glib.h>

#include <climits>

#include "../fw.hpp"

namespace fw {

namespace {

// Run once the current request has been handled: the window that made the
// call is torn down by both.
void later(std::function<void()> fn) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

class ProcessService final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }

  bool handle(std::string_view command, Invocation& inv) override {
    if (command == "restart") {
      App* app = inv.app;
      if (!app) return inv.responder.reject("no application"), true;
      later([app] { app->restart(); });
      return true;
    }
    if (command == "exit") {
      std::int64_t code = 0;
      if (auto it = inv.args.find("code"); it != inv.args.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < INT_MIN || it->get<std::int64_t>() > INT_MAX)
          return inv.responder.reject(invalid_args(inv.cmd, "code", "invalid type: " + it->dump() + ", expected i32")),
                 true;
        code = it->get<std::int64_t>();
      }
      App* app = inv.app;
      if (!app) return inv.responder.reject("no application"), true;
      later([app, code] { app->exit(static_cast<int>(code)); });
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessService>(); }

}  // namespace fw
