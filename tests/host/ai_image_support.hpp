// What the image-pipeline tests share: an application that records the events
// it is asked to send, an answer that may arrive from another thread, and
// small executable scripts written by the test.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ai_image.hpp"
#include "support.hpp"

namespace test {

// Records every event with its payload text as the page would get it.
class RecordingApp final : public fw::App {
 public:
  struct Event {
    std::string name;
    std::string payload;  // compact JSON, keys in order
  };
  bool emit_throws = false;

  const fw::Context& context() const override { throw std::logic_error("unused"); }
  fw::Window* get_window(std::string_view) override { return nullptr; }
  void emit(std::string_view event, const fw::json& payload) override { record(event, payload.dump()); }
  void emit_ordered(std::string_view event, const nlohmann::ordered_json& payload) override {
    record(event, payload.dump());
  }
  void exit(int) override {}
  void restart() override {}
  fw::Plugin* plugin(std::string_view) override { return nullptr; }
  void run_on_main(std::function<void()> fn) override { fn(); }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The `line` of every event, in order.
  std::vector<std::string> lines() const { return lines_of(events()); }
  static std::vector<std::string> lines_of(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(nlohmann::json::parse(e.payload).at("line").get<std::string>());
    return out;
  }
  std::size_t attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
  }

 private:
  void record(std::string_view event, std::string payload) {
    std::lock_guard lock(mutex_);
    ++attempts_;
    if (emit_throws) throw std::runtime_error("the page is gone");
    events_.push_back({std::string(event), std::move(payload)});
  }
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::size_t attempts_ = 0;
};

// An answer that comes from any thread.
struct AsyncAnswer {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
  bool ok = false;
  std::string body;
  std::chrono::steady_clock::time_point at;
  std::thread::id thread;  // the thread that answered

  fw::Responder responder() {
    return fw::Responder([this](bool k, std::string b) {
      std::lock_guard lock(mutex);
      ++count;
      ok = k;
      body = std::move(b);
      at = std::chrono::steady_clock::now();
      thread = std::this_thread::get_id();
      cv.notify_all();
    });
  }
  bool wait(std::chrono::milliseconds limit = std::chrono::milliseconds(20'000)) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, [&] { return count > 0; });
  }
};

inline fw::Invocation async_call(std::string cmd, fw::json args, AsyncAnswer& answer, fw::App* app) {
  fw::Invocation inv;
  inv.cmd = std::move(cmd);
  inv.args = std::move(args);
  inv.window_label = "main";
  inv.app = app;
  inv.responder = answer.responder();
  return inv;
}

inline std::string write_script(const std::filesystem::path& path, std::string_view body) {
  write_file(path, body);
  ::chmod(path.c_str(), 0755);
  return path.string();
}

}  // namespace test
