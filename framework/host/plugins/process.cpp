#include "../fw.hpp"

namespace fw {

namespace {
// Registered in its place; its commands answer "not found" until they are built.
class ProcessService final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  bool handle(std::string_view, Invocation&) override { return false; }
};
}  // namespace

std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessService>(); }

}  // namespace fw
