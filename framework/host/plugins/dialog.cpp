#include "../fw.hpp"

namespace fw {

namespace {
// Registered in its place; its commands answer "not found" until they are built.
class DialogService final : public Plugin {
 public:
  std::string_view name() const override { return "dialog"; }
  bool handle(std::string_view, Invocation&) override { return false; }
};
}  // namespace

std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<DialogService>(); }

}  // namespace fw
