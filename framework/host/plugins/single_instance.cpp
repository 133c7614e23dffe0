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
  bool handle(std::string_view, Invocation&) override { return false; }
  void on_second_launch(App& app, const SecondLaunch& launch) override {
    if (cb_) cb_(app, launch);
  }

 private:
  SecondInstanceCallback cb_;
};
}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstance>(std::move(callback));
}

}  // namespace fw
