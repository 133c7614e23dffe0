// The end of the program waits for the engine's helper processes: found among
// all descendants by name, waited for on the main loop, and never past the
// deadline however long a helper hangs.
#include "helper_processes.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A shell that starts a "sleep" of its own and waits for it: the sleep is a
// grandchild, behind a parent of another name.
pid_t start_shell_with_sleep() {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", "sleep 60 & wait", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

std::vector<fw::HelperProcess> wait_for_sleep(pid_t root) {
  for (int i = 0; i < 500; ++i) {
    auto found = fw::helper_processes("sleep", root);
    if (!found.empty()) return found;
    std::this_thread::sleep_for(10ms);
  }
  return {};
}

TEST(HelperProcesses, AHungHelperCostsNoMoreThanTheDeadlineAndOneThatEndsIsSeenAtOnce) {
  pid_t shell = start_shell_with_sleep();
  ASSERT_GT(shell, 0);
  auto helpers = wait_for_sleep(shell);
  ASSERT_EQ(helpers.size(), 1u);
  EXPECT_EQ(helpers[0].name, "sleep");
  EXPECT_GE(helpers[0].pidfd, 0);
  EXPECT_TRUE(fw::helper_processes("sleep", getpid()).size() >= 1) << "found from this process down";
  EXPECT_TRUE(fw::helper_processes("no-such-name", shell).empty());
  EXPECT_EQ(fw::named(helpers, "sle").size(), 1u);
  EXPECT_TRUE(fw::named(helpers, "sh").empty());

  // Still running: the wait gives up at its deadline.
  auto started = Clock::now();
  EXPECT_FALSE(fw::wait_until_ended(helpers, started + 300ms));
  auto took = Clock::now() - started;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 5s) << "the wait ends at its deadline, not when the helper does";
  EXPECT_EQ(fw::still_running(helpers).size(), 1u);

  // The same process judged without a pidfd, from /proc.
  std::vector<fw::HelperProcess> by_number{{helpers[0].pid, helpers[0].name, -1}};
  EXPECT_EQ(fw::still_running(by_number).size(), 1u);
  EXPECT_TRUE(fw::still_running({{helpers[0].pid, "another-name", -1}}).empty())
      << "a number now naming another program is not the helper";

  kill(helpers[0].pid, SIGKILL);
  started = Clock::now();
  EXPECT_TRUE(fw::wait_until_ended(helpers, started + 30s));
  EXPECT_LT(Clock::now() - started, 10s);
  EXPECT_TRUE(fw::still_running(helpers).empty());
  EXPECT_TRUE(fw::still_running(by_number).empty());

  fw::forget(helpers);
  EXPECT_TRUE(helpers.empty());
  int status = 0;
  waitpid(shell, &status, 0);
}

TEST(HelperProcesses, NothingToWaitForAnswersAtOnce) {
  auto started = Clock::now();
  EXPECT_TRUE(fw::wait_until_ended({}, started + 10s));
  EXPECT_LT(Clock::now() - started, 1s);
}

}  // namespace
