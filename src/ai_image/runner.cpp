// One pipeline run: the child, its two reader threads, the relay of its lines
// as events every poll, the time limit and the result.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>

#include "ai_image.hpp"
#include "host.hpp"

namespace velmora::ai_image {

using Clock = std::chrono::steady_clock;

// The readers' lines on their way to the job thread: unbounded, so a reader
// never waits for the job; plus the stop signal that ends a reader whose
// stream stays open after the child has gone.
class LineChannel {
 public:
  LineChannel() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!stop_) throw std::system_error(errno, std::generic_category(), "cannot create the readers' stop signal");
  }

  void send(std::vector<LogLine>&& lines) {
    std::lock_guard lock(mutex_);
    for (auto& l : lines) queue_.push_back(std::move(l));
  }
  std::deque<LogLine> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(queue_, {});
  }
  void reader_ended() {
    std::lock_guard lock(mutex_);
    ++ended_;
    changed_.notify_all();
  }
  // True when `n` readers have ended by the deadline.
  bool wait_ended(int n, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return ended_ >= n; });
  }
  void stop() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(stop_.get(), &one, sizeof one);
  }
  int stop_fd() const { return stop_.get(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<LogLine> queue_;
  int ended_ = 0;
  platform::Fd stop_;
};

void read_stream_lines(platform::Fd pipe, std::shared_ptr<LineChannel> channel, std::string stream) {
  struct Ended {
    LineChannel& c;
    ~Ended() { c.reader_ended(); }
  } ended{*channel};
  try {
    std::string partial;
    char buf[8192];
    pollfd p[2] = {{pipe.get(), POLLIN, 0}, {channel->stop_fd(), POLLIN, 0}};
    for (;;) {
      int r = ::poll(p, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[1].revents) return;
      if (!p[0].revents) continue;
      ssize_t n = ::read(pipe.get(), buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return;  // a read error ends this stream only; its unfinished line is dropped
      }
      if (n == 0) {
        // The last line has no LF: it keeps all its bytes, a CR at its end included.
        if (!partial.empty()) channel->send({LogLine{stream, lossy_utf8(partial)}});
        return;
      }
      std::vector<LogLine> lines;
      std::size_t start = 0, size = static_cast<std::size_t>(n);
      while (start < size) {
        const void* nl = std::memchr(buf + start, '\n', size - start);
        if (!nl) {
          partial.append(buf + start, size - start);
          break;
        }
        std::size_t end = static_cast<const char*>(nl) - buf;
        std::string line = std::exchange(partial, {});
        line.append(buf + start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A bad byte becomes U+FFFD; the stream goes on.
        lines.push_back(LogLine{stream, lossy_utf8(line)});
        start = end + 1;
      }
      if (!lines.empty()) channel->send(std::move(lines));
    }
  } catch (...) {
    // A reader that fails is passed over; the run goes on with the other stream.
  }
}

void relay_log_lines(LineChannel& channel, fw::App* app, std::deque<std::string>& out, std::deque<std::string>& err) {
  for (auto& m : channel.take()) {
    (m.stream == "err" ? err : out).push_back(m.line);
    if (!app) continue;
    try {
      app->emit_ordered(kLogEvent, to_json(m));
    } catch (...) {
      // A failed emit loses the event, never the line.
    }
  }
}

namespace {

// The reader threads of one run. Ending them is bounded: a process the child
// started may keep a stream open for as long as it likes.
class Readers {
 public:
  Readers(std::shared_ptr<LineChannel> channel, const RunnerSetup& setup)
      : channel_(std::move(channel)), setup_(setup) {}
  ~Readers() {
    channel_->stop();
    join();
  }

  void start(platform::Fd pipe, std::string stream) {
    std::function<void()> body = [pipe = std::make_shared<platform::Fd>(std::move(pipe)), channel = channel_,
                                  stream = std::move(stream)]() mutable {
      read_stream_lines(std::move(*pipe), std::move(channel), std::move(stream));
    };
    if (setup_.start_thread)
      threads_.push_back(setup_.start_thread(std::move(body)));
    else
      threads_.emplace_back(std::move(body));
  }

  // Waits for the ends of the streams, at most `limit`, then stops whatever
  // still reads and joins.
  void finish(std::chrono::milliseconds limit) {
    channel_->wait_ended(static_cast<int>(threads_.size()), Clock::now() + limit);
    channel_->stop();
    join();
  }

 private:
  void join() {
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  std::shared_ptr<LineChannel> channel_;
  const RunnerSetup& setup_;
  std::vector<std::thread> threads_;
};

std::string joined(const std::deque<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) s += '\n';
    s += lines[i];
  }
  return s;
}

void keep_newest(std::deque<std::string>& lines) {
  while (lines.size() > kKeptLines) lines.pop_front();
}

}  // namespace

std::expected<RunResult, std::string> run_pipeline_job(PipelineJob job, const RunnerSetup& setup) {
  platform::Command command;
  command.program = job.program;
  command.args = job.extra_args;
  command.args.push_back(job.script_path);
  command.args.insert(command.args.end(), job.args.begin(), job.args.end());
  command.cwd = job.root_dir;
  command.env = {
      {"PYTHONIOENCODING", "utf-8"}, {"NO_PROXY", "127.0.0.1,localhost,::1"}, {"no_proxy", "127.0.0.1,localhost,::1"}};
  command.env.insert(command.env.end(), job.extra_env.begin(), job.extra_env.end());
  command.search_env = setup.search_env;

  platform::Spawner& spawner = setup.spawner ? *setup.spawner : platform::system_spawner();
  auto started = spawner.spawn(command);
  if (!started) return std::unexpected("启动失败：" + started.error() + "（python：" + job.program + "）");
  // From here on every way out, an exception included, kills and reaps the
  // child before it returns (the child's destructor), after the readers have
  // been stopped and joined (theirs, which runs first).
  std::unique_ptr<platform::Child> child = std::move(*started);
  auto channel = std::make_shared<LineChannel>();
  Readers readers(channel, setup);
  readers.start(child->take_stdout(), "out");
  readers.start(child->take_stderr(), "err");

  std::optional<Clock::time_point> deadline;
  {
    auto now = Clock::now();
    auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now).count();
    // A limit the clock cannot hold is no limit.
    if (job.time_limit < static_cast<std::uint64_t>(room))
      deadline = now + std::chrono::seconds(static_cast<std::int64_t>(job.time_limit));
  }

  std::deque<std::string> out, err;
  for (;;) {
    auto status = child->try_wait();
    if (!status) {
      int error = status.error();
      child->kill();
      child->wait();
      readers.finish(kDrainLimit);
      return std::unexpected("等待子进程失败：" + platform::os_error_text(error));
    }
    if (*status) {
      readers.finish(kDrainLimit);
      relay_log_lines(*channel, job.app, out, err);
      RunResult r;
      r.code = (*status)->code;
      r.ok = r.code == 0;
      r.stdout_text = joined(out);
      r.stderr_text = joined(err);
      return r;
    }
    relay_log_lines(*channel, job.app, out, err);
    keep_newest(out);
    keep_newest(err);
    if (deadline && Clock::now() >= *deadline) break;
    std::this_thread::sleep_for(kPollPause);
  }

  // Time-out. Only the child itself is ended; what it started lives on.
  child->kill();
  child->wait();
  std::this_thread::sleep_for(kAfterKillPause);
  readers.finish(kDrainLimit);
  relay_log_lines(*channel, job.app, out, err);
  RunResult r;
  r.ok = false;
  r.code = -1;
  r.stdout_text = joined(out);
  r.stderr_text = err.empty() ? "超过 " + std::to_string(job.time_limit) + " 秒没跑完，已中止。" : joined(err);
  r.timed_out = true;
  return r;
}

}  // namespace velmora::ai_image
