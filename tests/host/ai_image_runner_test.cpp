// The pipeline job runner against children written by the tests (sh scripts).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "ai_image_support.hpp"

namespace ai = velmora::ai_image;
using Clock = std::chrono::steady_clock;
using test::RecordingApp;
using test::TempDir;

namespace {

struct Run {
  std::expected<ai::RunResult, std::string> result;
  std::vector<RecordingApp::Event> events;
  double seconds = 0;
};

// Runs `script` (sh) as the pipeline with the given arguments.
Run run_script(const TempDir& dir, std::string_view script, std::vector<std::string> args = {},
               std::uint64_t limit = 30, const ai::RunnerSetup& setup = {}, RecordingApp* app = nullptr) {
  RecordingApp own;
  if (!app) app = &own;
  std::string path = test::write_script(dir.path / "pipeline.py", script);
  ai::PipelineJob job;
  job.app = app;
  job.program = "/bin/sh";
  job.script_path = path;
  job.args = std::move(args);
  job.root_dir = dir.path.string();
  job.time_limit = limit;
  auto t0 = Clock::now();
  Run r{ai::run_pipeline_job(std::move(job), setup), {}, 0};
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.events = app->events();
  return r;
}

std::string payload(std::string_view stream, std::string_view line) {
  return ai::to_json(ai::LogLine{std::string(stream), std::string(line)}).dump();
}

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

TEST(Runner, LinesAsTheyArriveAndAsTheResultJoinsThem) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::pair<const char*, std::string>> events;
    std::string out, err;
  };
  const Case cases[] = {
      {"nothing", "exit 0\n", {}, "", ""},
      {"CR LF ends a line like LF", "printf 'a\\r\\nb\\n'\n", {{"out", "a"}, {"out", "b"}}, "a\nb", ""},
      {"a CR at the end of the stream stays", "printf 'c\\r'\n", {{"out", "c\r"}}, "c\r", ""},
      {"a CR inside a line stays", "printf 'x\\ry\\n'\n", {{"out", "x\ry"}}, "x\ry", ""},
      {"empty lines are lines", "printf 'a\\n\\nb\\n'\n", {{"out", "a"}, {"out", ""}, {"out", "b"}}, "a\n\nb", ""},
      {"a bad byte becomes U+FFFD and reading goes on",
       "printf 'bad\\377\\nnext\\n'\n",
       {{"out", "bad\xEF\xBF\xBD"}, {"out", "next"}},
       "bad\xEF\xBF\xBD\nnext",
       ""},
      {"standard error is its own stream",
       "echo oops >&2\nprintf 'tail'\n",
       {{"err", "oops"}, {"out", "tail"}},
       "tail",
       "oops"},
      {"quotes, backslashes and control characters",
       "printf '\"q\" \\\\ \\001\\t end\\n'\n",
       {{"out", "\"q\" \\ \x01\t end"}},
       "\"q\" \\ \x01\t end",
       ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto r = run_script(dir, c.script);
    ASSERT_TRUE(r.result.has_value()) << c.name << ": " << r.result.error();
    std::vector<std::string> want, got_out, got_err;
    for (const auto& [s, l] : c.events) want.push_back(payload(s, l));
    // Lines of one stream keep their order; the two streams may interleave.
    auto of = [&](std::string_view stream, const std::vector<std::string>& all) {
      std::vector<std::string> v;
      for (const auto& p : all)
        if (nlohmann::json::parse(p).at("stream") == stream) v.push_back(p);
      return v;
    };
    std::vector<std::string> got;
    for (const auto& e : r.events) {
      EXPECT_EQ(e.name, "ai-image-log") << c.name;
      got.push_back(e.payload);
    }
    EXPECT_EQ(of("out", got), of("out", want)) << c.name;
    EXPECT_EQ(of("err", got), of("err", want)) << c.name;
    EXPECT_EQ(r.result->stdout_text, c.out) << c.name;
    EXPECT_EQ(r.result->stderr_text, c.err) << c.name;
    EXPECT_TRUE(r.result->ok) << c.name;
    EXPECT_FALSE(r.result->timed_out) << c.name;
  }
}

TEST(Runner, ExitCodesAndSignals) {
  struct Case {
    const char* script;
    bool ok;
    int code;
  };
  const Case cases[] = {
      {"exit 0\n", true, 0},
      {"exit 3\n", false, 3},
      {"exit 255\n", false, 255},
      // Killed by a signal: 128 + the signal, as shells report it.
      {"ulimit -c 0\nkill -SEGV $$\n", false, 128 + SIGSEGV},
      {"kill -KILL $$\n", false, 128 + SIGKILL},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto r = run_script(dir, c.script);
    ASSERT_TRUE(r.result.has_value()) << c.script;
    EXPECT_EQ(r.result->ok, c.ok) << c.script;
    EXPECT_EQ(r.result->code, c.code) << c.script;
    EXPECT_FALSE(r.result->timed_out) << c.script;
  }
}

TEST(Runner, TimeLimits) {
  {
    // Zero seconds: a child still running at the first poll is stopped.
    TempDir dir;
    auto r = run_script(dir, "sleep 10\n", {}, 0);
    ASSERT_TRUE(r.result.has_value());
    EXPECT_FALSE(r.result->ok);
    EXPECT_EQ(r.result->code, -1);
    EXPECT_TRUE(r.result->timed_out);
    EXPECT_EQ(r.result->stderr_text, "超过 0 秒没跑完，已中止。");
    EXPECT_LT(r.seconds, 8.0);
  }
  {
    // One second, with lines on both streams: standard error keeps its own
    // lines instead of the time-out text; output written before is all there.
    TempDir dir;
    auto r = run_script(dir, "echo started\necho warn >&2\nsleep 10\n", {}, 1);
    ASSERT_TRUE(r.result.has_value());
    EXPECT_TRUE(r.result->timed_out);
    EXPECT_EQ(r.result->code, -1);
    EXPECT_EQ(r.result->stdout_text, "started");
    EXPECT_EQ(r.result->stderr_text, "warn");
    EXPECT_GE(r.seconds, 1.0);
    EXPECT_LT(r.seconds, 8.0);
  }
  {
    // A limit the clock cannot hold is no limit at all.
    TempDir dir;
    auto r = run_script(dir, "echo fine\n", {}, UINT64_MAX);
    ASSERT_TRUE(r.result.has_value());
    EXPECT_TRUE(r.result->ok);
    EXPECT_FALSE(r.result->timed_out);
  }
}

TEST(Runner, ArgumentsEnvironmentInputAndFolderReachTheChild) {
  TempDir dir;
  // No shell sees them: a command substitution stays text and runs nothing.
  const std::vector<std::string> args = {"two words", "line\nfeed", "\"quoted\" 'single'", "-leading", "",
                                         "$HOME",     "中文",       "$(touch ran)", "`touch ran2`;touch ran3"};
  // Each argument framed, so empty ones and line feeds show.
  auto r = run_script(dir,
                      "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n"
                      "echo \"$PYTHONIOENCODING|$NO_PROXY|$no_proxy\"\n"
                      "cat; echo \"stdin:$?\"\n"
                      "pwd\n",
                      args);
  ASSERT_TRUE(r.result.has_value()) << r.result.error();
  std::string framed;
  for (const auto& a : args) framed += "[" + a + "]";
  EXPECT_EQ(r.result->stdout_text, framed + "\nutf-8|127.0.0.1,localhost,::1|127.0.0.1,localhost,::1\nstdin:0\n" +
                                       std::filesystem::canonical(dir.path).string());
  for (const char* name : {"ran", "ran2", "ran3"}) EXPECT_FALSE(std::filesystem::exists(dir.path / name)) << name;
}

TEST(Runner, ManyLinesInBurstsAllBecomeEventsAndTheResultKeepsTheNewest) {
  TempDir dir;
  // 700 lines, a pause over several polls (the lists are cut to 600), then 300 more.
  auto r = run_script(dir,
                      "i=1; while [ $i -le 700 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                      "sleep 0.7\n"
                      "while [ $i -le 1000 ]; do echo \"line $i\"; i=$((i+1)); done\n");
  ASSERT_TRUE(r.result.has_value());
  ASSERT_EQ(r.events.size(), 1000u);
  for (std::size_t i = 0; i < r.events.size(); ++i)
    ASSERT_EQ(r.events[i].payload, payload("out", "line " + std::to_string(i + 1))) << i;
  // The newest 600 of the last poll plus everything after it: lines 101..1000
  // (or, should a poll fall between the last burst and the end, 401..1000).
  std::vector<std::string> kept;
  std::string s = r.result->stdout_text;
  for (std::size_t p = 0;;) {
    auto nl = s.find('\n', p);
    kept.push_back(s.substr(p, nl - p));
    if (nl == std::string::npos) break;
    p = nl + 1;
  }
  ASSERT_TRUE(kept.size() == 900 || kept.size() == 600) << kept.size();
  EXPECT_EQ(kept.front(), "line " + std::to_string(1001 - kept.size()));
  EXPECT_EQ(kept.back(), "line 1000");
}

TEST(Runner, ALongLineArrivesWhole) {
  TempDir dir;
  auto r = run_script(dir, "head -c 100000 /dev/zero | tr '\\0' a; echo; echo next\n");
  ASSERT_TRUE(r.result.has_value());
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[0].payload, payload("out", std::string(100000, 'a')));
  EXPECT_EQ(r.result->stdout_text, std::string(100000, 'a') + "\nnext");
}

TEST(Runner, FailingEmitsStillGiveACompleteResult) {
  TempDir dir;
  RecordingApp app;
  app.emit_throws = true;
  auto r = run_script(dir, "echo a\necho b >&2\necho c\n", {}, 30, {}, &app);
  ASSERT_TRUE(r.result.has_value());
  EXPECT_EQ(app.attempts(), 3u);
  EXPECT_TRUE(app.events().empty());
  EXPECT_EQ(r.result->stdout_text, "a\nc");
  EXPECT_EQ(r.result->stderr_text, "b");
}

TEST(Runner, AProcessLeftHoldingThePipesDoesNotHangTheRun) {
  TempDir dir;
  std::string pidfile = dir / "sleeper.pid";
  // The background sleep inherits both pipes and outlives the script.
  auto r = run_script(dir, "sleep 30 &\necho $! > '" + pidfile + "'\necho done\n");
  ASSERT_TRUE(r.result.has_value());
  EXPECT_TRUE(r.result->ok);
  EXPECT_EQ(r.result->stdout_text, "done");
  EXPECT_LT(r.seconds, 10.0) << "bounded, not the sleeper's 30 s";
  pid_t sleeper = std::stoi(test::read_file(pidfile));
  EXPECT_FALSE(process_gone(sleeper)) << "only the child is ended, not what it started";
  ::kill(sleeper, SIGKILL);

  // The same after a time-out.
  TempDir dir2;
  std::string pidfile2 = dir2 / "sleeper.pid";
  auto t = run_script(dir2, "sleep 30 &\necho $! > '" + pidfile2 + "'\nsleep 30\n", {}, 1);
  ASSERT_TRUE(t.result.has_value());
  EXPECT_TRUE(t.result->timed_out);
  EXPECT_LT(t.seconds, 10.0);
  ::kill(std::stoi(test::read_file(pidfile2)), SIGKILL);
}

TEST(Runner, StartFailures) {
  TempDir dir;
  platform::MapEnv path{{"PATH", dir.path.string()}};
  struct Case {
    std::string program;
    std::string cwd;
    std::string error;
  };
  const Case cases[] = {
      {"no-such-python-here", dir.path.string(), "启动失败：program not found（python：no-such-python-here）"},
      {"/nonexistent/python", dir.path.string(),
       "启动失败：No such file or directory (os error 2)（python：/nonexistent/python）"},
      {"/bin/sh", (dir.path / "gone").string(), "启动失败：No such file or directory (os error 2)（python：/bin/sh）"},
  };
  for (const auto& c : cases) {
    RecordingApp app;
    ai::PipelineJob job;
    job.app = &app;
    job.program = c.program;
    job.script_path = dir / "pipeline.py";
    job.root_dir = c.cwd;
    ai::RunnerSetup setup;
    setup.search_env = &path;
    auto r = ai::run_pipeline_job(job, setup);
    ASSERT_FALSE(r.has_value()) << c.program;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_TRUE(app.events().empty());
  }
}

TEST(Runner, AFailedPollKillsAndReapsTheChildBeforeAnswering) {
  TempDir dir;
  platform::PollFailingSpawner spawner(2, ECHILD);
  ai::RunnerSetup setup;
  setup.spawner = &spawner;
  auto r = run_script(dir, "echo before\nsleep 30\n", {}, 60, setup);
  ASSERT_FALSE(r.result.has_value());
  EXPECT_EQ(r.result.error(), "等待子进程失败：No child processes (os error 10)");
  EXPECT_TRUE(process_gone(spawner.last_pid)) << "killed and reaped, not left running or as a zombie";
  EXPECT_LT(r.seconds, 10.0);
}

TEST(Runner, AReaderThatCannotStartEndsTheRunAndTheChild) {
  TempDir dir;
  platform::PollFailingSpawner spawner(1000000, 0);  // only to learn the pid
  ai::RunnerSetup setup;
  setup.spawner = &spawner;
  int started = 0;
  setup.start_thread = [&](std::function<void()> body) {
    if (++started == 2) throw std::system_error(EAGAIN, std::generic_category(), "cannot start a reader thread");
    return std::thread(std::move(body));
  };
  EXPECT_THROW(run_script(dir, "sleep 30\n", {}, 60, setup), std::system_error);
  EXPECT_TRUE(process_gone(spawner.last_pid));
}
