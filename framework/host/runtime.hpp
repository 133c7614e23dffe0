// The framework's async run time and the main-loop queue.
//
// Work that must not hold the main thread runs here: tasks on a few worker
// threads, and jobs that block for long (a child process, a download) on a pool
// of threads started on demand. Whatever such work sends back to the page goes
// through one first-in-first-out queue drained on the main loop, so events and
// answers from other threads reach the page in the order they were sent: a
// command that emits events and then answers has its events seen first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace fw {

// The queue of work for the main loop (the GLib default context). post() may
// be called from any thread; the functions run on the main loop in the order
// they were posted.
class MainQueue {
 public:
  void post(std::function<void()> fn);
  // Runs at most `limit` queued functions on the calling thread; true when
  // some are left. The main loop's drain calls this; tests without a main loop
  // may call it themselves.
  bool drain(std::size_t limit);
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> items_;
  bool scheduled_ = false;  // a drain source is attached to the main context
};

// The process's queue. Never destroyed: a thread may still post while the
// process ends.
MainQueue& main_queue();

// True on the thread that runs the main loop (owns the GLib default context).
bool on_main_thread();

// Why a blocking job gave no result.
struct JoinError {
  std::string description;
};

class Runtime {
 public:
  struct Options {
    unsigned workers = 0;  // 0: by the machine, 2 to 4
    std::size_t max_blocking = 512;
    std::chrono::milliseconds keep_alive{10'000};  // an idle blocking thread ends after this
  };
  Runtime();
  explicit Runtime(Options options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a worker thread. A task that throws is ended there; nobody
  // is told (a task answers its own caller).
  void spawn(std::function<void()> task);

  // Runs `job` on a thread of the blocking pool; when it has ended, `then`
  // runs on a worker thread with its value, or with a JoinError when the job
  // threw or could not be started. No thread waits for the job meanwhile.
  template <class T>
  void spawn_blocking(std::function<T()> job, std::function<void(std::expected<T, JoinError>)> then) {
    auto after = std::make_shared<std::function<void(std::expected<T, JoinError>)>>(std::move(then));
    bool started = start_blocking([this, job = std::move(job), after]() mutable {
      std::expected<T, JoinError> result = std::unexpected(JoinError{});
      try {
        result = job();
      } catch (const std::exception& e) {
        result = std::unexpected(JoinError{std::string("the job ended abnormally: ") + e.what()});
      } catch (...) {
        result = std::unexpected(JoinError{"the job ended abnormally"});
      }
      spawn([after, result = std::move(result)]() mutable { (*after)(std::move(result)); });
    });
    if (!started)
      spawn([after] { (*after)(std::unexpected(JoinError{"the job was cancelled: no thread could take it"})); });
  }

  std::size_t blocking_threads() const;

 private:
  bool start_blocking(std::function<void()> job);
  void worker_loop();
  void blocking_loop();

  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable blocking_ready_;
  std::condition_variable all_ended_;
  std::deque<std::function<void()>> tasks_;
  std::deque<std::function<void()>> jobs_;
  std::size_t blocking_threads_ = 0;
  std::size_t blocking_idle_ = 0;
  std::size_t workers_alive_ = 0;
  bool stopping_ = false;
};

// The process's run time. Never destroyed: a long job may outlive the window.
Runtime& runtime();

}  // namespace fw
