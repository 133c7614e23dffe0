// Finding a Python that answers "--version".
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ai_image.hpp"
#include "host.hpp"

namespace velmora::ai_image {

namespace {

using Clock = std::chrono::steady_clock;

struct Captured {
  enum class End { not_started, timed_out, ended } end = End::not_started;
  int code = 0;
  std::string out, err;
};

// What a version query prints is a line; anything past this is read and dropped.
constexpr std::size_t kCaptureLimit = 64 * 1024;

// Runs the command to its end with both outputs captured. `not_started` when
// it cannot be started (or asking about it fails), `timed_out` when it has not
// ended, with both outputs closed, by the limit (it is then killed and reaped).
Captured run_captured(platform::Spawner& spawner, const platform::Command& command, std::chrono::milliseconds limit) {
  Captured got;
  auto started = spawner.spawn(command);
  if (!started) return got;
  auto& child = *started;
  const auto deadline = Clock::now() + limit;
  platform::Fd fds[2] = {child->take_stdout(), child->take_stderr()};
  std::string* sinks[2] = {&got.out, &got.err};
  for (auto& fd : fds) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);

  while (fds[0] || fds[1]) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      got.end = Captured::End::timed_out;
      return got;
    }
    pollfd p[2];
    int n = 0;
    int which[2];
    for (int i = 0; i < 2; ++i)
      if (fds[i]) {
        p[n] = {fds[i].get(), POLLIN, 0};
        which[n++] = i;
      }
    int r = ::poll(p, n, static_cast<int>(left));
    if (r < 0 && errno != EINTR) return got;
    for (int k = 0; k < n && r > 0; ++k) {
      if (!p[k].revents) continue;
      char buf[4096];
      ssize_t got_bytes = ::read(p[k].fd, buf, sizeof buf);
      if (got_bytes > 0) {
        std::string& sink = *sinks[which[k]];
        if (sink.size() < kCaptureLimit)
          sink.append(buf, std::min<std::size_t>(got_bytes, kCaptureLimit - sink.size()));
      } else if (got_bytes == 0 || (errno != EAGAIN && errno != EINTR)) {
        fds[which[k]].reset();
      }
    }
  }
  // Both outputs are closed: the child is ending, or has handed them away.
  for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(20))) {
    auto status = child->try_wait();
    if (!status) return got;
    if (*status) {
      got.end = Captured::End::ended;
      got.code = (*status)->code;
      return got;
    }
    if (Clock::now() + pause > deadline) {
      got.end = Captured::End::timed_out;
      return got;
    }
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace

PythonLookup find_python(const std::optional<std::string>& given, const PythonSearch& search) {
  struct Candidate {
    std::string program;
    std::vector<std::string> extra;
    bool chosen = false;  // named by the writer
  };
  std::vector<Candidate> candidates;
  if (given) {
    std::string trimmed = trim_space(*given);
    // Cut at a NUL, the name would start another program: never tried.
    if (!trimmed.empty() && trimmed.find('\0') == std::string::npos) candidates.push_back({trimmed, {}, true});
  }
  candidates.push_back({"python", {}});
  candidates.push_back({"python3", {}});
  candidates.push_back({"py", {"-3"}});

  PythonLookup lookup;
  lookup.limit = search.limit;
  platform::Spawner& spawner = search.spawner ? *search.spawner : platform::system_spawner();
  for (auto& c : candidates) {
    platform::Command command;
    command.program = c.program;
    command.args = c.extra;
    command.args.push_back("--version");
    command.search_env = search.env;
    auto result = run_captured(spawner, command, search.limit);
    if (result.end == Captured::End::timed_out) {
      if (lookup.slow.empty()) lookup.slow = c.program;
      // The writer's own choice is slow, not missing: another Python in its
      // place would run the pipeline with other packages.
      if (c.chosen) return lookup;
      continue;
    }
    if (result.end != Captured::End::ended || result.code != 0) continue;
    std::string version = trim_space(lossy_utf8(result.out));
    if (version.empty()) version = trim_space(lossy_utf8(result.err));
    lookup.found = DetectedPython{c.program, version};
    lookup.slow.clear();
    return lookup;
  }
  return lookup;
}

std::optional<DetectedPython> detect_python(const std::optional<std::string>& given, const PythonSearch& search) {
  return find_python(given, search).found;
}

std::string slow_python_text(const std::string& program, std::chrono::milliseconds limit) {
  const auto seconds = std::max<std::int64_t>(1, (limit.count() + 999) / 1000);
  return "Python 回得太慢：" + program + " 超过 " + std::to_string(seconds) + " 秒没回版本号（版本管理器的垫片初次启动常这样），不是没装。再体检一次试试。";
}

}  // namespace velmora::ai_image
