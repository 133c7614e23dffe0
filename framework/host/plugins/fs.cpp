#include "../fw.hpp"

namespace fw {

namespace {
// Registered in its place; its commands answer "not found" until they are built.
class FsService final : public Plugin {
 public:
  std::string_view name() const override { return "fs"; }
  bool handle(std::string_view, Invocation&) override { return false; }
};
}  // namespace

std::unique_ptr<Plugin> fs_plugin() { return std::make_unique<FsService>(); }

}  // namespace fw
