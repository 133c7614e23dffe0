#include "../fw.hpp"

namespace fw {

namespace {
// Registered in its place; its commands answer "not found" until they are built.
class OpenerService final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  bool handle(std::string_view, Invocation&) override { return false; }
};
}  // namespace

std::unique_ptr<Plugin> opener_plugin() { return std::make_unique<OpenerService>(); }

}  // namespace fw
