// Child processes: start a program with its output on two pipes, ask without
// waiting whether it has ended, kill it, wait for it. The system implementation
// is posix_spawn; PollFailingSpawner stands in for a system whose wait fails.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "env.hpp"

namespace platform {

// The system's message for an error number, then " (os error N)".
std::string os_error_text(int error);

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// The text a program-name search failure reads as.
inline constexpr std::string_view kProgramNotFound = "program not found";

// A bare name (no "/") is looked up in the folders of PATH; entries that are
// not absolute paths (empty ones and "." included) are skipped, so the working
// folder is never searched. A name with a "/" names the file itself and is
// returned unchanged. Nothing when no executable regular file is found.
std::optional<std::string> find_program(std::string_view name, const Env& env);

struct Command {
  std::string program;            // a bare name (searched on PATH) or a path
  std::vector<std::string> args;  // after the program, each one argument, unchanged
  std::string cwd;                // the child's working folder; empty: the host's
  // Set over the host's environment, in this order, each replacing a variable
  // of the same name.
  std::vector<std::pair<std::string, std::string>> env;
  // Where the PATH for the search comes from; nullptr: the process's own.
  const Env* search_env = nullptr;
  // The child leads a process group of its own, so that it can be ended
  // together with everything it started (Child::kill_group).
  bool own_process_group = false;
};

struct ExitStatus {
  int code = 0;    // the exit code, or 128 + the signal that ended the child
  int signal = 0;  // that signal; 0 when the child exited by itself
};

// A started child: standard input is the null device; standard output and
// standard error are pipes whose read ends the host holds. A child that is
// dropped before it was waited for is killed and reaped, so none is left
// behind as a zombie or running on after an error.
class Child {
 public:
  virtual ~Child() = default;
  virtual pid_t pid() const = 0;
  virtual Fd take_stdout() = 0;
  virtual Fd take_stderr() = 0;
  // The status when the child has ended (it is then reaped); nothing while it
  // runs; the error number when asking failed.
  virtual std::expected<std::optional<ExitStatus>, int> try_wait() = 0;
  // SIGKILL; a child already reaped counts as killed.
  virtual std::expected<void, int> kill() = 0;
  // SIGKILL to the child's process group (the child alone when it has none of
  // its own). Callable from any thread while another one polls or waits.
  virtual std::expected<void, int> kill_group() { return kill(); }
  // Waits without a time limit.
  virtual std::expected<ExitStatus, int> wait() = 0;
};

class Spawner {
 public:
  virtual ~Spawner() = default;
  // The error is kProgramNotFound or os_error_text of the failure.
  virtual std::expected<std::unique_ptr<Child>, std::string> spawn(const Command& command) = 0;
};

// posix_spawn with pipe2(O_CLOEXEC) pipes; the child gets no other descriptor
// of the host, an empty signal mask and default signal handling.
Spawner& system_spawner();

// Test double: children are real (started by the system spawner), but from
// the `fail_at`-th try_wait on (1 = the first) asking fails with `error`.
class PollFailingSpawner final : public Spawner {
 public:
  PollFailingSpawner(int fail_at, int error) : fail_at_(fail_at), error_(error) {}
  std::expected<std::unique_ptr<Child>, std::string> spawn(const Command& command) override;
  // The pid of the last child started, so a test can check it was reaped.
  std::atomic<pid_t> last_pid{0};

 private:
  int fail_at_;
  int error_;
};

}  // namespace platform
