// The update service: "check" fetches the update manifest, and an offered
// update is kept under a handle; "download_and_install" downloads it with
// progress on the caller's channel, verifies it and installs it. Network work
// runs on threads of its own; answers and channel messages reach the page
// through the main loop.
#include <charconv>
#include <map>
#include <mutex>
#include <thread>

#include "../app_impl.hpp"
#include "../bridge_js.hpp"
#include "../updater/updater.hpp"

namespace fw {

namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
// Upper bound on remembered offers, so repeated checks cannot grow the map without end.
constexpr std::size_t kKeptOffers = 8;

// Everything after the prefix must be one decimal number that fits 64 bits: "__CHANNEL__:42" gives
// 42, while "__CHANNEL__:", "__CHANNEL__:42x" and an overflowing number give nullopt.
std::optional<std::uint64_t> channel_id(std::string_view text) {
  if (!text.starts_with(kChannelPrefix)) return std::nullopt;
  text.remove_prefix(kChannelPrefix.size());
  std::uint64_t id = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return id;
}

class UpdaterService final : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }

  // A configuration error is not reported here. It is stored in settings, and each later "check"
  // or install is rejected with its text.
  void setup(App& app) override {
    const Context& ctx = app.context();
    auto it = ctx.config.plugins.find("updater");
    auto settings = update::settings_from_config(it != ctx.config.plugins.end() ? *it : nlohmann::ordered_json());
    if (settings) {
      settings->target = update::executable_path();
      settings->http.user_agent = ctx.config.identity.main_binary_name + "/" + ctx.package.version.to_string();
    }
    std::lock_guard lock(state_->mutex);
    state_->settings = std::move(settings);
    state_->current = ctx.package.version;
  }

  bool handle(std::string_view command, Invocation& inv) override {
    if (command == "check") {
      // The thread is detached and holds its own shared_ptr to the state, so the state stays valid
      // even if the service is destroyed first.
      std::thread([state = state_, responder = inv.responder] { run_check(*state, responder); }).detach();
      return true;
    }
    if (command == "download_and_install") {
      start_install(inv);
      return true;
    }
    return false;
  }

 private:
  // Shared between the service and its detached threads; the mutex guards every field.
  struct State {
    std::mutex mutex;
    std::expected<update::Settings, std::string> settings = std::unexpected("未配置更新服务");
    SemVer current;
    std::map<std::uint64_t, update::Offer> offers;  // by handle
    std::uint64_t next_rid = 1;
    bool installing = false;
  };

  static void run_check(State& state, const Responder& responder) {
    std::expected<update::Settings, std::string> settings = std::unexpected("");
    SemVer current;
    {
      // Settings and version are copied under the lock, so the network request below runs without
      // blocking other commands.
      std::lock_guard lock(state.mutex);
      settings = state.settings;
      current = state.current;
    }
    if (!settings) return responder.reject(settings.error());
    auto offered = update::check(*settings, current);
    if (!offered) return responder.reject(offered.error());
    // A successful check without an offer resolves with null, which the page can tell apart from a
    // rejection.
    if (!*offered) return responder.resolve(nullptr);
    std::uint64_t rid;
    {
      std::lock_guard lock(state.mutex);
      rid = state.next_rid++;
      // Handles only grow and the map is sorted by them, so begin() is the oldest offer: with 1 to
      // 8 kept, storing 9 drops 1, and a later install of 1 is refused.
      state.offers[rid] = **offered;
      while (state.offers.size() > kKeptOffers) state.offers.erase(state.offers.begin());
    }
    responder.resolve(update::offer_json(**offered, rid));
  }

  // Arguments are checked before the state is touched, and installing is set only after the last
  // check that can reject. An early return therefore never leaves the flag set and blocks later
  // installs.
  void start_install(Invocation& inv) {
    const Responder& r = inv.responder;
    auto channel = arg_string(inv, "onEvent");
    if (!channel) return r.reject(channel.error());
    auto id = channel_id(*channel);
    if (!id) return r.reject(invalid_args(inv.cmd, "onEvent", "invalid channel value `" + *channel + "`"));
    auto rid = arg_u64(inv, "rid");
    if (!rid) return r.reject(rid.error());

    update::Settings settings;
    update::Offer offer;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->settings) return r.reject(state_->settings.error());
      auto it = state_->offers.find(*rid);
      if (it == state_->offers.end()) return r.reject("找不到这个更新，请重新检查更新");
      if (state_->installing) return r.reject("更新正在进行中");
      state_->installing = true;
      settings = *state_->settings;
      // A copy, so a check that drops this offer from the map does not affect the running install.
      offer = it->second;
    }

    // Null when there is no application or it is of another type; the sink then drops its
    // messages, but the install still runs and answers.
    auto* app = dynamic_cast<AppImpl*>(inv.app);
    update::EventSink sink = [app, label = inv.window_label, id = *id](const json& message) {
      if (!app) return;
      // Non-ASCII characters are escaped and invalid UTF-8 is replaced instead of throwing.
      std::string script = callback_script(app->event_key(), static_cast<std::uint64_t>(id),
                                           json::array({message}).dump(-1, ' ', true, json::error_handler_t::replace));
      app->run_on_main([app, label, script = std::move(script)] {
        // The window is looked up by label only on the main thread, since it may have closed while
        // the download ran; the message is then dropped.
        if (auto* w = static_cast<WindowImpl*>(app->get_window(label))) w->evaluate(script);
      });
    };
    std::thread([state = state_, responder = inv.responder, settings = std::move(settings), offer = std::move(offer),
                 sink = std::move(sink)] {
      auto done = update::download_and_install(settings, offer, sink);
      {
        // The flag is cleared before the answer goes out, so a page that retries on receiving it
        // is not told that an install is still running.
        std::lock_guard lock(state->mutex);
        state->installing = false;
      }
      if (done)
        responder.resolve(nullptr);
      else
        responder.reject(done.error());
    }).detach();
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

std::unique_ptr<Plugin> updater_plugin() { return std::make_unique<UpdaterService>(); }

}  // namespace fw
