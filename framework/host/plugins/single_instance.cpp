#include "../fw.hpp"

namespace fw {

namespace {
// Second launches reach the running instance over the user's own D-Bus session:
// the bus accepts only connections of the same user, so no other account can
// hand us a command line.
class SingleInstance final : public Plugin {
 public:
  explicit SingleInstance(SecondInstanceCallback cb) : cb_(std::move(cb)) {}
  std::string_view name() const override { return "single-instance"; }
  bool handle(std::string_view command, Invocation& inv) override {
    if (command != "__second_instance" || !inv.app) return false;
    SecondLaunch launch;
    for (const auto& a : inv.args.at("args")) launch.args.push_back(a.get<std::string>());
    launch.cwd = inv.args.at("cwd").get<std::string>();
    if (cb_) cb_(*inv.app, launch);
    return true;
  }

 private:
  SecondInstanceCallback cb_;
};
}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstance>(std::move(callback));
}

}  // namespace fw
