/*
 * Takes a snapshot of /proc, indexes it by parent and walks down from a root process, so a helper
 * is found however deep it sits. The records carry a pidfd where the kernel gives one; later
 * checks poll that descriptor, or else compare /proc with the recorded name. Filtering copies
 * records without duplicating descriptors, so the lists share them and only one of them may go to
 * the function that closes them.
 */
#include "helper_processes.hpp"

#include <dirent.h>
#include <glib.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fw {

namespace {

struct Stat {
  pid_t ppid = 0;
  char state = '?';
  std::string name;
};

// "pid (name) state ppid …": the name may itself hold spaces and brackets.
bool read_stat(pid_t pid, Stat& out) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  // From "12 (a) b) S 7" the first opening and the last closing bracket give the name "a) b", and
  // then state S and parent 7.
  auto open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  out.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  return static_cast<bool>(rest >> out.state >> out.ppid);
}

// By the system call: the C library's declaration is missing or not ready for
// C++ on some systems. -1 where the kernel has none (before 5.3).
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

bool ended(const HelperProcess& h) {
  if (h.pidfd >= 0) {
    // A pidfd turns readable when its process terminates; the zero timeout keeps this check from
    // blocking.
    pollfd p{h.pidfd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }
  Stat s;
  // Without a pidfd, a zombie counts as ended, and a different name means the number now belongs
  // to another process.
  return !read_stat(h.pid, s) || s.state == 'Z' || s.state == 'X' || s.name != h.name;
}

}  // namespace

std::vector<HelperProcess> helper_processes(std::string_view prefix, pid_t root) {
  if (root == 0) root = getpid();
  std::multimap<pid_t, std::pair<pid_t, std::string>> children;  // parent → (pid, name)
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      char* end = nullptr;
      long pid = std::strtol(e->d_name, &end, 10);
      if (pid <= 0 || *end != '\0') continue;
      Stat s;
      if (read_stat(static_cast<pid_t>(pid), s)) children.emplace(s.ppid, std::pair{static_cast<pid_t>(pid), s.name});
    }
    closedir(d);
  }
  std::vector<HelperProcess> found;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    pid_t parent = todo.back();
    todo.pop_back();
    auto [from, to] = children.equal_range(parent);
    for (auto it = from; it != to; ++it) {
      const auto& [pid, name] = it->second;
      // Pushed whether or not the name matches, since a matching process may sit below one that
      // does not.
      todo.push_back(pid);
      if (name.starts_with(prefix)) found.push_back({pid, name, open_pidfd(pid)});
    }
  }
  return found;
}

void forget(std::vector<HelperProcess>& helpers) {
  for (auto& h : helpers)
    if (h.pidfd >= 0) close(h.pidfd);
  helpers.clear();
}

std::vector<HelperProcess> named(const std::vector<HelperProcess>& helpers, std::string_view prefix) {
  std::vector<HelperProcess> out;
  for (const auto& h : helpers)
    if (h.name.starts_with(prefix)) out.push_back(h);
  return out;
}

std::vector<HelperProcess> still_running(const std::vector<HelperProcess>& helpers) {
  std::vector<HelperProcess> out;
  for (const auto& h : helpers)
    if (!ended(h)) out.push_back(h);
  return out;
}

bool wait_until_ended(const std::vector<HelperProcess>& helpers, std::chrono::steady_clock::time_point deadline) {
  struct Wait {
    const std::vector<HelperProcess>& helpers;
    std::chrono::steady_clock::time_point deadline;
    GMainLoop* loop;
    bool all = false;
  } wait{helpers, deadline, g_main_loop_new(nullptr, FALSE)};
  auto check = +[](gpointer data) -> gboolean {
    auto* w = static_cast<Wait*>(data);
    w->all = still_running(w->helpers).empty();
    if (!w->all && std::chrono::steady_clock::now() < w->deadline) return G_SOURCE_CONTINUE;
    g_main_loop_quit(w->loop);
    return G_SOURCE_REMOVE;
  };
  // The first check is direct, so helpers already gone or a passed deadline return without running
  // the loop. Otherwise the check repeats about every 10 ms and removes its own source as it quits
  // the loop, so nothing points at `wait` after this returns.
  if (check(&wait) == G_SOURCE_CONTINUE) {
    g_timeout_add(10, check, &wait);
    g_main_loop_run(wait.loop);
  }
  g_main_loop_unref(wait.loop);
  return wait.all;
}

}  // namespace fw
