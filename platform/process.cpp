/*
 * Starts child programs through posix_spawn and gives back an object that owns the child until it
 * is reaped. A spawn finds the program, makes two pipes, builds the argument and environment
 * arrays, and hands the read ends to a PosixChild. From then on, polling, killing and waiting
 * share one mutex and one reaped flag, so that no signal goes to a number the system may have
 * given away. The end status is stored at the reaping, and later questions are answered from it. A
 * wrapper with the same interface makes polling fail on demand, for tests.
 */
#include "process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

extern char** environ;

namespace platform {

std::string os_error_text(int error) {
  char buf[256];
  // The GNU strerror_r returns the text, which may or may not be in buf.
  const char* text = strerror_r(error, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(error) + ")";
}

// Setting -1 makes a second reset, or the destructor after it, do nothing; otherwise a number
// reused in the meantime would be closed.
void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

// Folders usually pass the X_OK test as well, so the regular-file test keeps a folder with the
// program's name from being chosen.
bool executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// The fallback list serves only when PATH is unset; a PATH set to empty text has no folder to
// search. With "/opt/x::bin:/bin" the empty entry and "bin" are skipped, leaving /opt/x and then
// /bin. A name with "/" is not checked here, so a missing file shows up only as a posix_spawn
// error.
std::optional<std::string> find_program(std::string_view name, const Env& env) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) return std::string(name);
  std::string path;
  if (auto v = env.get("PATH"))
    path = *v;
  else
    path = "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = path.find(':', start);
    std::string_view dir = std::string_view(path).substr(start, colon == std::string::npos ? colon : colon - start);
    // A relative entry means the working folder or something below it.
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate(dir);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      if (executable_file(candidate)) return candidate;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::nullopt;
}

namespace {

// A child ended by SIGKILL (9) gives code 137 and signal 9; one that exits with 3 gives code 3 and
// signal 0.
ExitStatus status_of(int raw) {
  if (WIFSIGNALED(raw)) return ExitStatus{128 + WTERMSIG(raw), WTERMSIG(raw)};
  return ExitStatus{WEXITSTATUS(raw), 0};
}

class PosixChild final : public Child {
 public:
  PosixChild(pid_t pid, Fd out, Fd err, bool own_group)
      : pid_(pid), out_(std::move(out)), err_(std::move(err)), own_group_(own_group) {}
  // The kill has to come first, since waitpid without WNOHANG would otherwise block until the
  // child ended by itself.
  ~PosixChild() override {
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    int raw;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
  }

  pid_t pid() const override { return pid_; }
  // The descriptor moves to the caller, so a second call returns an empty Fd.
  Fd take_stdout() override { return std::move(out_); }
  Fd take_stderr() override { return std::move(err_); }

  std::expected<std::optional<ExitStatus>, int> try_wait() override {
    std::lock_guard lock(mutex_);
    return reap(WNOHANG);
  }

  std::expected<void, int> kill() override {
    std::lock_guard lock(mutex_);
    // Once reaped the pid may belong to another process.
    if (reaped_) return {};
    if (::kill(pid_, SIGKILL) < 0) return std::unexpected(errno);
    return {};
  }

  std::expected<void, int> kill_group() override {
    std::lock_guard lock(mutex_);
    // Until the leader is reaped its number cannot name another group.
    if (reaped_) return {};
    // A negative number addresses a whole group: child 4321 leading its own group is signalled as
    // -4321.
    if (::kill(own_group_ ? -pid_ : pid_, SIGKILL) < 0) return std::unexpected(errno);
    return {};
  }

  std::expected<ExitStatus, int> wait() override {
    // Waits for the end without reaping, so that kill_group may still run
    // meanwhile; the reaping itself then takes no time.
    siginfo_t info;
    // A failure other than EINTR also ends the loop, such as ECHILD when try_wait has already
    // reaped the child; reap then returns the stored status.
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    auto status = reap(0);
    if (!status) return std::unexpected(status.error());
    // With flags 0 waitpid never returns 0, so a successful reap always holds a status here.
    return **status;
  }

 private:
  // The caller must hold mutex_. Zero from waitpid occurs only with WNOHANG and means the child is
  // still running; on an error reaped_ stays false, so the destructor still kills and waits.
  std::expected<std::optional<ExitStatus>, int> reap(int flags) {
    if (reaped_) return status_;
    int raw = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &raw, flags)) < 0 && errno == EINTR) {
    }
    if (r < 0) return std::unexpected(errno);
    if (r == 0) return std::optional<ExitStatus>{};
    reaped_ = true;
    status_ = status_of(raw);
    return status_;
  }

  pid_t pid_;
  Fd out_, err_;
  bool own_group_;
  std::mutex mutex_;
  bool reaped_ = false;
  std::optional<ExitStatus> status_;
};

// The host's environment with the command's variables set over it.
std::vector<std::string> child_environment(const Command& c) {
  std::set<std::string> replaced;
  for (const auto& [name, _] : c.env) replaced.insert(name);
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::string name(entry.substr(0, entry.find('=')));
    if (!replaced.contains(name)) out.emplace_back(entry);
  }
  // A name given twice keeps its last value.
  for (std::size_t i = 0; i < c.env.size(); ++i) {
    bool later = false;
    // A=1, B=2, A=3 comes out as B=2, A=3.
    for (std::size_t j = i + 1; j < c.env.size(); ++j) later = later || c.env[j].first == c.env[i].first;
    if (!later) out.push_back(c.env[i].first + "=" + c.env[i].second);
  }
  return out;
}

class PosixSpawner final : public Spawner {
 public:
  std::expected<std::unique_ptr<Child>, std::string> spawn(const Command& c) override {
    auto path = find_program(c.program, c.search_env ? *c.search_env : process_env());
    if (!path) return std::unexpected(std::string(kProgramNotFound));

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) < 0) return std::unexpected(os_error_text(errno));
    // Wrapped at once, so that every early return below closes the pipe ends.
    Fd out_read(out[0]), out_write(out[1]);
    if (::pipe2(err, O_CLOEXEC) < 0) return std::unexpected(os_error_text(errno));
    Fd err_read(err[0]), err_write(err[1]);

    std::vector<std::string> argv_text{c.program};
    argv_text.insert(argv_text.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // These pointers lead into argv_text, which must not change or go away before posix_spawn
    // returns; envp depends on env_text in the same way.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_text = child_environment(c);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on the copies the child keeps.
    posix_spawn_file_actions_adddup2(&fa, out_write.get(), 1);
    posix_spawn_file_actions_adddup2(&fa, err_write.get(), 2);
    // The child changes folder before it executes the program, so a relative program path
    // containing "/" is resolved from c.cwd.
    if (!c.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, c.cwd.c_str());
    // Nothing else of the host's: a descriptor some library left inheritable
    // would keep another run's pipe open.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals survive an exec, so without these two sets the child would
    // inherit the host's.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
      sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (c.own_process_group) {
      // Group 0 means a new group numbered like the child's pid, which kill_group relies on.
      posix_spawnattr_setpgroup(&attr, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = 0;
    // posix_spawn returns the error number itself, so rc is reported and not errno.
    int rc = ::posix_spawn(&pid, path->c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return std::unexpected(os_error_text(rc));
    // The write ends close here: from now on only the child holds them, and
    // the readers see the end of the streams when it (and whatever it started
    // with them) is gone.
    return std::make_unique<PosixChild>(pid, std::move(out_read), std::move(err_read), c.own_process_group);
  }
};

// With fail_at 3 the first two polls reach the real child, and the third and later ones return the
// error without asking it. Everything else is passed on, and dropping the wrapper drops the inner
// child, which kills and reaps it if needed.
class PollFailingChild final : public Child {
 public:
  PollFailingChild(std::unique_ptr<Child> inner, int fail_at, int error)
      : inner_(std::move(inner)), fail_at_(fail_at), error_(error) {}
  pid_t pid() const override { return inner_->pid(); }
  Fd take_stdout() override { return inner_->take_stdout(); }
  Fd take_stderr() override { return inner_->take_stderr(); }
  std::expected<std::optional<ExitStatus>, int> try_wait() override {
    if (++polls_ >= fail_at_) return std::unexpected(error_);
    return inner_->try_wait();
  }
  std::expected<void, int> kill() override { return inner_->kill(); }
  std::expected<void, int> kill_group() override { return inner_->kill_group(); }
  std::expected<ExitStatus, int> wait() override { return inner_->wait(); }

 private:
  std::unique_ptr<Child> inner_;
  int fail_at_, error_, polls_ = 0;
};

}  // namespace

Spawner& system_spawner() {
  static PosixSpawner spawner;
  return spawner;
}

// A failed start is returned as it is and leaves last_pid at its earlier value.
std::expected<std::unique_ptr<Child>, std::string> PollFailingSpawner::spawn(const Command& command) {
  auto child = system_spawner().spawn(command);
  if (!child) return child;
  last_pid = (*child)->pid();
  return std::make_unique<PollFailingChild>(std::move(*child), fail_at_, error_);
}

}  // namespace platform
