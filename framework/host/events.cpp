// Events: the page's listeners and the scripts that deliver an event to them.
#include "app_impl.hpp"
#include "bridge_js.hpp"
#include "runtime.hpp"

namespace fw {

// Keeps the page's listeners by event name and turns each event into scripts that call their
// handlers in the targeted windows. Listener ids come from one counter shared by all event names.
// The emit variants deliver at once on the main thread and otherwise post to its queue, which lets
// the listener and window lists go without a lock. emit_to makes no such check, so it must be
// called on the main thread.
std::uint64_t AppImpl::listen(const std::string& event, std::uint64_t handler, std::string target) {
  std::uint64_t id = next_listener_++;
  listeners_[event].push_back(Listener{id, handler, std::move(target)});
  return id;
}

// Removing the last listener leaves an empty list under the event's name, so finding the entry is
// not enough.
bool AppImpl::has_listener(std::string_view event) const {
  auto it = listeners_.find(std::string(event));
  return it != listeners_.end() && !it->second.empty();
}

// Searches only under the given event: a valid id paired with another event's name removes
// nothing.
void AppImpl::unlisten(const std::string& event, std::uint64_t id) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  std::erase_if(it->second, [&](const Listener& l) { return l.id == id; });
}

template <class Json>
void AppImpl::deliver_event(std::string_view target, std::string_view event, const Json& payload) {
  auto it = listeners_.find(std::string(event));
  if (it == listeners_.end()) return;
  // Payloads go in as JSON with every non-ASCII character escaped: never as raw text.
  for (const auto& l : it->second) {
    // An event for "main" reaches listeners bound to "main" or to no target and skips those bound
    // elsewhere; an event without a target skips none.
    if (!target.empty() && !l.target.empty() && l.target != target) continue;
    // A single event still travels as a one-element array, the same shape a batch uses.
    Json messages = Json::array({Json{{"event", std::string(event)}, {"id", l.id}, {"payload", payload}}});
    // Invalid UTF-8 in a payload is replaced instead of making dump throw.
    std::string script =
        callback_script(event_key_, l.handler, messages.dump(-1, ' ', true, Json::error_handler_t::replace));
    for (auto& w : windows_)
      if (target.empty() || w->label() == target) w->evaluate(script);
  }
}

// One script per listener and window for the whole batch; `delivered` runs
// when the last of them has run.
void AppImpl::emit_ordered_batch(std::string_view event, std::vector<nlohmann::ordered_json> payloads,
                                 std::function<void()> delivered) {
  // The closure owns its data because it may run after the caller has returned.
  auto deliver = [this, event = std::string(event), payloads = std::move(payloads),
                  delivered = std::move(delivered)]() mutable {
    // Collected before any is run, so the countdown below starts from the full total: two
    // listeners and three windows make six scripts.
    std::vector<std::pair<WindowImpl*, std::string>> scripts;
    if (auto it = listeners_.find(event); it != listeners_.end() && !payloads.empty()) {
      for (const auto& l : it->second) {
        nlohmann::ordered_json messages = nlohmann::ordered_json::array();
        for (auto& p : payloads) messages.push_back({{"event", event}, {"id", l.id}, {"payload", p}});
        std::string script = callback_script(
            event_key_, l.handler, messages.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace));
        for (auto& w : windows_) scripts.emplace_back(w.get(), script);
      }
    }
    // With no listener, payload or window nothing will report back, so the sender is released here
    // instead of waiting forever.
    if (scripts.empty()) {
      if (delivered) delivered();
      return;
    }
    // Shared, since the callbacks outlive this function. The plain counter relies on them all
    // running on one thread.
    auto left = std::make_shared<std::size_t>(scripts.size());
    auto done = std::make_shared<std::function<void()>>(std::move(delivered));
    for (auto& [w, script] : scripts)
      w->evaluate(script, [left, done] {
        if (--*left == 0 && *done) (*done)();
      });
  };
  if (on_main_thread()) return deliver();
  main_queue().post(std::move(deliver));
}

void AppImpl::emit_to(std::string_view target, std::string_view event, const json& payload) {
  deliver_event(target, event, payload);
}

// From another thread an event joins the main queue behind everything sent before it.
void AppImpl::emit(std::string_view event, const json& payload) {
  if (on_main_thread()) return deliver_event("", event, payload);
  // Copies the name and payload, as the caller's view and reference may be gone when the queue
  // gets to them.
  main_queue().post([this, event = std::string(event), payload] { deliver_event("", event, payload); });
}

void AppImpl::emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) {
  if (on_main_thread()) return deliver_event("", event, payload);
  main_queue().post([this, event = std::string(event), payload] { deliver_event("", event, payload); });
}

}  // namespace fw
