#include "../fw.hpp"

namespace fw {

namespace {
// Registered in its place; its commands answer "not found" until they are built.
class ClipboardService final : public Plugin {
 public:
  std::string_view name() const override { return "clipboard-manager"; }
  bool handle(std::string_view, Invocation&) override { return false; }
};
}  // namespace

std::unique_ptr<Plugin> clipboard_plugin() { return std::make_unique<ClipboardService>(); }

}  // namespace fw
