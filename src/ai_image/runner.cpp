// One pipeline run: the child, its two reader threads, the relay of its lines
// as events every poll, the time limit and the result.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include "ai_image.hpp"
#include "host.hpp"

namespace velmora::ai_image {

using Clock = std::chrono::steady_clock;

std::string dropped_lines_text(std::uint64_t count) {
  return "…… 另有 " + std::to_string(count) + " 行输出没有显示 ……";
}

// The readers' lines on their way to the job thread. A reader never waits for
// the job: each stream keeps at most its newest kBacklogLines lines (and
// kBacklogBytes) waiting, counting the older ones it lets go; plus the stop
// signal that ends a reader whose stream stays open after the child has gone.
class LineChannel {
 public:
  LineChannel() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!stop_) throw std::system_error(errno, std::generic_category(), "cannot create the readers' stop signal");
  }

  void send(std::vector<LogLine>&& lines) {
    std::lock_guard lock(mutex_);
    for (auto& l : lines) {
      Waiting& w = l.stream == "err" ? err_ : out_;
      w.bytes += l.line.size();
      w.lines.push_back({next_++, std::move(l)});
      while (w.lines.size() > 1 && (w.lines.size() > kBacklogLines || w.bytes > kBacklogBytes)) {
        w.bytes -= w.lines.front().second.line.size();
        w.lines.pop_front();
        ++w.dropped;
      }
    }
  }
  // Every waiting line in the order the readers sent them; a stream that let
  // lines go starts with the line that counts them.
  std::vector<LogLine> take() {
    std::lock_guard lock(mutex_);
    std::vector<LogLine> batch;
    batch.reserve(out_.lines.size() + err_.lines.size() + 2);
    for (Waiting* w : {&out_, &err_}) {
      if (w->dropped == 0) continue;
      batch.push_back(LogLine{w == &err_ ? "err" : "out", dropped_lines_text(w->dropped)});
      w->dropped = 0;
    }
    auto o = out_.lines.begin(), e = err_.lines.begin();
    while (o != out_.lines.end() || e != err_.lines.end()) {
      bool take_out = e == err_.lines.end() || (o != out_.lines.end() && o->first < e->first);
      batch.push_back(std::move((take_out ? o++ : e++)->second));
    }
    out_ = {};
    err_ = {};
    return batch;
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
  struct Waiting {
    std::deque<std::pair<std::uint64_t, LogLine>> lines;
    std::size_t bytes = 0;
    std::uint64_t dropped = 0;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  Waiting out_, err_;
  std::uint64_t next_ = 0;
  int ended_ = 0;
  platform::Fd stop_;
};

namespace {

// The longest start of `text` within `limit` bytes that does not end inside a
// UTF-8 sequence.
std::size_t utf8_cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t cut = limit;
  // Back over continuation bytes to the lead byte of the sequence that the
  // limit splits, and leave that sequence out.
  for (std::size_t back = 0; back < 4 && cut > 0; ++back) {
    auto c = static_cast<unsigned char>(text[cut]);
    if ((c & 0xC0) != 0x80) break;
    --cut;
  }
  return cut;
}

// One line of a stream being put together from reads: at most kMaxLineBytes
// are kept; the rest of an overlong line is dropped up to its line feed.
class LineBuilder {
 public:
  void append(const char* data, std::size_t size) {
    if (cut_) return;
    if (text_.size() + size <= kMaxLineBytes) {
      text_.append(data, size);
      return;
    }
    text_.append(data, size);
    text_.resize(utf8_cut(text_, kMaxLineBytes));
    cut_ = true;
  }
  bool empty() const { return text_.empty() && !cut_; }
  // The line as it goes out; `ended_by_lf`: a CR before the LF is removed.
  std::string finish(bool ended_by_lf) {
    std::string line = std::exchange(text_, {});
    if (ended_by_lf && !cut_ && !line.empty() && line.back() == '\r') line.pop_back();
    // A bad byte becomes U+FFFD; the stream goes on.
    line = lossy_utf8(line);
    if (std::exchange(cut_, false)) line += kCutLineMark;
    return line;
  }

 private:
  std::string text_;
  bool cut_ = false;
};

}  // namespace

void read_stream_lines(platform::Fd pipe, std::shared_ptr<LineChannel> channel, std::string stream) {
  struct Ended {
    LineChannel& c;
    ~Ended() { c.reader_ended(); }
  } ended{*channel};
  try {
    LineBuilder partial;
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
        if (!partial.empty()) channel->send({LogLine{stream, partial.finish(false)}});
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
        partial.append(buf + start, end - start);
        lines.push_back(LogLine{stream, partial.finish(true)});
        start = end + 1;
      }
      if (!lines.empty()) channel->send(std::move(lines));
    }
  } catch (...) {
    // A reader that fails is passed over; the run goes on with the other stream.
  }
}

namespace {

// The runs in progress, so that the end of the program can end them.
class RunningChildren {
 public:
  void add(platform::Child* c) {
    std::lock_guard lock(mutex_);
    children_.insert(c);
  }
  void remove(platform::Child* c) {
    std::lock_guard lock(mutex_);
    children_.erase(c);
    changed_.notify_all();
  }
  void end_all(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    for (auto* c : children_) [[maybe_unused]] auto killed = c->kill_group();
    changed_.wait_for(lock, limit, [&] { return children_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<platform::Child*> children_;
};

RunningChildren& running_children() {
  // Never destroyed: a job may still end while the process exits.
  static auto* children = new RunningChildren;
  return *children;
}

struct RunningEntry {
  platform::Child* child;
  explicit RunningEntry(platform::Child* c) : child(c) { running_children().add(c); }
  ~RunningEntry() { running_children().remove(child); }
  RunningEntry(const RunningEntry&) = delete;
  RunningEntry& operator=(const RunningEntry&) = delete;
};

// Takes the waiting lines into the result's lists and hands them to the page
// as one batch. While the page has not yet run the last batch, the lines wait
// in the channel (which keeps the newest), so a child that writes faster than
// the page can show costs neither the host's memory nor the page's time.
class Relay {
 public:
  Relay(LineChannel& channel, fw::App* app) : channel_(channel), app_(app) {}

  // `last`: the child has ended; everything left goes, whether or not the
  // page is still busy.
  void run(bool last) {
    if (!last && *busy_) return;
    auto batch = channel_.take();
    if (batch.empty()) return;
    std::vector<ojson> payloads;
    if (app_) payloads.reserve(batch.size());
    for (auto& m : batch) {
      if (app_) payloads.push_back(to_json(m));
      (m.stream == "err" ? err : out).push_back(std::move(m.line));
    }
    keep_newest(out);
    keep_newest(err);
    if (!app_) return;
    *busy_ = true;
    try {
      app_->emit_ordered_batch(kLogEvent, std::move(payloads), [busy = busy_] { *busy = false; });
    } catch (...) {
      // A failed emit loses the events, never the lines.
      *busy_ = false;
    }
  }

  std::deque<std::string> out, err;

 private:
  static void keep_newest(std::deque<std::string>& lines) {
    while (lines.size() > kKeptLines) lines.pop_front();
  }
  LineChannel& channel_;
  fw::App* app_;
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

void end_all_runs(std::chrono::milliseconds limit) { running_children().end_all(limit); }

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
  // So that the end of the program can end the run with whatever it started.
  command.own_process_group = true;

  platform::Spawner& spawner = setup.spawner ? *setup.spawner : platform::system_spawner();
  auto started = spawner.spawn(command);
  if (!started) return std::unexpected("启动失败：" + started.error() + "（python：" + job.program + "）");
  // From here on every way out, an exception included, kills and reaps the
  // child before it returns (the child's destructor), after the readers have
  // been stopped and joined (theirs, which runs first).
  std::unique_ptr<platform::Child> child = std::move(*started);
  RunningEntry running(child.get());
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

  Relay relay(*channel, job.app);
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
      relay.run(true);
      RunResult r;
      r.code = (*status)->code;
      r.ok = r.code == 0;
      r.stdout_text = joined(relay.out);
      r.stderr_text = joined(relay.err);
      return r;
    }
    relay.run(false);
    if (deadline && Clock::now() >= *deadline) break;
    std::this_thread::sleep_for(kPollPause);
  }

  // Time-out. Only the child itself is ended; what it started lives on.
  child->kill();
  child->wait();
  std::this_thread::sleep_for(kAfterKillPause);
  readers.finish(kDrainLimit);
  relay.run(true);
  RunResult r;
  r.ok = false;
  r.code = -1;
  r.stdout_text = joined(relay.out);
  r.stderr_text = relay.err.empty() ? "超过 " + std::to_string(job.time_limit) + " 秒没跑完，已中止。" : joined(relay.err);
  r.timed_out = true;
  return r;
}

}  // namespace velmora::ai_image
