// The engine's helper processes of this program (its web and network
// processes), and a bounded wait for them to end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct HelperProcess {
  pid_t pid = 0;
  std::string name;  // the process's own short name ("WebKitNetworkPr", ...)
  int pidfd = -1;    // names this process even once its number is reused; -1 where the system offers none
};

// The descendants of `root` (this process when 0) whose short name starts with
// `prefix`, read from /proc. Let them go with `forget`.
std::vector<HelperProcess> helper_processes(std::string_view prefix, pid_t root = 0);
void forget(std::vector<HelperProcess>& helpers);

// Those of `helpers` whose name starts with `prefix`, and those still running.
std::vector<HelperProcess> named(const std::vector<HelperProcess>& helpers, std::string_view prefix);
std::vector<HelperProcess> still_running(const std::vector<HelperProcess>& helpers);

// Runs the default main context (the engine tears its objects down there)
// until every one of `helpers` has ended or the deadline has passed; answers
// whether they all ended.
bool wait_until_ended(const std::vector<HelperProcess>& helpers, std::chrono::steady_clock::time_point deadline);

}  // namespace fw
