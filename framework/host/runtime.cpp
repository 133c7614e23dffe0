/*
 * Carries work between threads: a queue drained on the GLib main loop, and a run time with fixed
 * workers plus blocking threads started on demand. A blocking job hands its result to a worker as
 * a task, and code on any thread can post to the main queue. Each class guards its state with one
 * mutex, which is released while queued functions run, so these may post or spawn again.
 */
#include "runtime.hpp"

#include <glib.h>

#include <algorithm>
#include <system_error>

namespace fw {

// --- main-loop queue ----------------------------------------------------------

namespace {

// One drain handles a bounded batch, so a flood of events from a worker never
// keeps the main loop from input and drawing.
constexpr std::size_t kDrainBatch = 256;

gboolean drain_source(gpointer data) {
  return static_cast<MainQueue*>(data)->drain(kDrainBatch) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

// scheduled_ changes under the same lock as the queue, so of several threads posting at once only
// one attaches a source.
void MainQueue::post(std::function<void()> fn) {
  bool attach = false;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(fn));
    if (!scheduled_) scheduled_ = attach = true;
  }
  if (attach) {
    GSource* source = g_idle_source_new();
    // Idle sources default to a lower priority, at which steady main-loop activity could hold back
    // the queue.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, drain_source, this, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
  }
}

bool MainQueue::drain(std::size_t limit) {
  for (std::size_t n = 0; n < limit; ++n) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty()) {
        // Cleared under the lock that saw the queue empty. A post after this attaches a new
        // source; clearing it later could leave an item with nothing to drain it.
        scheduled_ = false;
        return false;
      }
      fn = std::move(items_.front());
      items_.pop_front();
    }
    // The queue's order is the page's order: one failing item must not stop the rest.
    try {
      fn();
    } catch (...) {
    }
  }
  // The batch may have ended exactly on the last item. With 300 items and a limit of 256, the
  // first call returns true and the second runs the other 44 and returns false.
  std::lock_guard lock(mutex_);
  if (items_.empty()) {
    scheduled_ = false;
    return false;
  }
  return true;
}

std::size_t MainQueue::pending() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

MainQueue& main_queue() {
  static MainQueue* queue = new MainQueue;
  return *queue;
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

// --- run time -------------------------------------------------------------------

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options) : options_(options) {
  unsigned n = options_.workers;
  // hardware_concurrency may return 0 when unknown, which gives 2 workers; 3 cores give 3 and 16
  // give 4.
  if (n == 0) n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  std::lock_guard lock(mutex_);
  for (unsigned i = 0; i < n; ++i) {
    try {
      std::thread([this] { worker_loop(); }).detach();
      ++workers_alive_;
    } catch (const std::system_error&) {
      // Fewer workers than wanted are enough to run tasks; with none at all, spawned tasks would
      // never run.
      if (workers_alive_ > 0) break;
      throw;
    }
  }
}

// The threads are detached and cannot be joined, so the counters stand in for joining. Jobs and
// tasks already queued are still run before this returns.
Runtime::~Runtime() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  work_ready_.notify_all();
  blocking_ready_.notify_all();
  all_ended_.wait(lock, [this] { return workers_alive_ == 0 && blocking_threads_ == 0; });
}

void Runtime::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  work_ready_.notify_one();
}

void Runtime::worker_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Workers outlive the blocking threads, which hand them the jobs' results.
    work_ready_.wait(lock, [this] { return !tasks_.empty() || (stopping_ && blocking_threads_ == 0); });
    if (tasks_.empty()) break;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
    }
    // Destroyed before locking again, since destructors of captured objects may be slow or call
    // spawn, which takes the same mutex.
    task = nullptr;
    lock.lock();
  }
  --workers_alive_;
  all_ended_.notify_all();
}

bool Runtime::start_blocking(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  // A notified thread counts as idle until it wakes, so idle threads are compared with all queued
  // jobs: with one idle thread and two jobs, a second thread is started.
  if (blocking_idle_ >= jobs_.size()) {
    blocking_ready_.notify_one();
    return true;
  }
  if (blocking_threads_ < options_.max_blocking) {
    try {
      std::thread([this] { blocking_loop(); }).detach();
      ++blocking_threads_;
      return true;
    } catch (const std::system_error&) {
    }
  }
  // No new thread: the job waits for a busy one, unless there is none.
  if (blocking_threads_ > 0) return true;
  // The lock has been held since the push, so the last element is still this job.
  jobs_.pop_back();
  return false;
}

void Runtime::blocking_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++blocking_idle_;
    bool got = blocking_ready_.wait_for(lock, options_.keep_alive, [this] { return !jobs_.empty() || stopping_; });
    --blocking_idle_;
    // Ends on an idle timeout, or when stopping with no jobs left.
    if (!got || jobs_.empty()) break;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();  // wrapped by spawn_blocking: never throws
    job = nullptr;
    lock.lock();
  }
  --blocking_threads_;
  // Stopping workers wait for the blocking count to reach zero, so they must be woken as well as
  // the destructor.
  work_ready_.notify_all();
  all_ended_.notify_all();
}

std::size_t Runtime::blocking_threads() const {
  std::lock_guard lock(mutex_);
  return blocking_threads_;
}

Runtime& runtime() {
  static Runtime* rt = new Runtime;
  return *rt;
}

}  // namespace fw
