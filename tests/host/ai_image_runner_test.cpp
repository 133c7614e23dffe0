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

// What one run gave: the result or the error text, a copy of the events, and the wall time that
// the tests hold against their bounds.
struct Run {
  std::expected<ai::RunResult, std::string> result;
  std::vector<RecordingApp::Event> events;
  double seconds = 0;
};

// Runs `script` (sh) as the pipeline with the given arguments.
Run run_script(const TempDir& dir, std::string_view script, std::vector<std::string> args = {},
               std::uint64_t limit = 30, const ai::RunnerSetup& setup = {}, RecordingApp* app = nullptr) {
  // Used when the caller has no app of its own. It may live on this stack frame because the runner
  // returns after the run is over, and the events are copied out before the frame ends.
  RecordingApp own;
  if (!app) app = &own;
  std::string path = test::write_script(dir.path / "pipeline.py", script);
  ai::PipelineJob job;
  job.app = app;
  // An absolute path, so no PATH search takes part; the script is plain sh in spite of its .py
  // name.
  job.program = "/bin/sh";
  job.script_path = path;
  job.args = std::move(args);
  job.root_dir = dir.path.string();
  job.time_limit = limit;
  // The clock starts after the script is written, so the time covers the runner alone.
  auto t0 = Clock::now();
  Run r{ai::run_pipeline_job(std::move(job), setup), {}, 0};
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.events = app->events();
  return r;
}

// Builds the expected text with the same to_json as the bridge, so these tests check which lines
// are sent and in what order, not how they are escaped.
std::string payload(std::string_view stream, std::string_view line) {
  return ai::to_json(ai::LogLine{std::string(stream), std::string(line)}).dump();
}

// Signal 0 delivers nothing and just asks whether the process exists. A zombie still exists, so
// for a direct child this is true only after it has been reaped as well.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Splits at each LF without dropping empty pieces: "a\n\nb" gives three lines, and an empty text
// gives one empty line. For the last piece the length computed from npos is huge, and substr cuts
// it to what is left.
std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t p = 0;;) {
    auto nl = s.find('\n', p);
    out.push_back(s.substr(p, nl - p));
    if (nl == std::string::npos) break;
    p = nl + 1;
  }
  return out;
}

}  // namespace

TEST(Runner, LinesAsTheyArriveAndAsTheResultJoinsThem) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::pair<const char*, std::string>> events;
    std::string out, err;
  };
  // The results join the lines with LF and have no LF at the end, so "a\r\nb\n" becomes "a\nb". A
  // CR is removed only directly before an LF. The byte written as octal 377 is 0xFF, which is
  // never valid in UTF-8.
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
    // The expected events are listed in one order for both streams, so they are filtered by stream
    // before the comparison, just like the received ones.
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
  // SIGSEGV is 11, so that row expects 139, and SIGKILL is 9, which gives 137. The kills aim at
  // $$, the shell that is the runner's direct child, and the ulimit keeps the crash from leaving a
  // core file.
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
    // The time-out text, with the limit in it, is put into standard error because the child wrote
    // nothing there.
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
    // A stopped run has the code -1, not 128 plus the signal that ended it, so callers can tell it
    // from a child that was killed by something else.
    EXPECT_EQ(r.result->code, -1);
    EXPECT_EQ(r.result->stdout_text, "started");
    EXPECT_EQ(r.result->stderr_text, "warn");
    EXPECT_GE(r.seconds, 1.0);
    EXPECT_LT(r.seconds, 8.0);
  }
  {
    // A limit the clock cannot hold is no limit at all.
    TempDir dir;
    // If adding this limit to the current time wrapped round, the deadline would lie in the past
    // and the run could be stopped at once.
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
  // cat prints nothing and ends with 0, so the child's input is at its end from the start; a
  // script that reads it cannot hang. The argument with a line feed arrives as two lines, which
  // the result joins again. The folder is compared in canonical form because the temporary path
  // may lead through a symbolic link.
  EXPECT_EQ(r.result->stdout_text, framed + "\nutf-8|127.0.0.1,localhost,::1|127.0.0.1,localhost,::1\nstdin:0\n" +
                                       std::filesystem::canonical(dir.path).string());
  // The names are relative, so a substitution that did run would leave its file in the child's
  // folder, which is where this looks.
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
  // Events and result have different bounds: all 1000 lines are sent to the page, while the result
  // keeps the newest 600.
  ASSERT_EQ(r.events.size(), 1000u);
  for (std::size_t i = 0; i < r.events.size(); ++i)
    ASSERT_EQ(r.events[i].payload, payload("out", "line " + std::to_string(i + 1))) << i;
  // The newest 600, at the end as after every poll.
  auto kept = split_lines(r.result->stdout_text);
  ASSERT_EQ(kept.size(), 600u);
  EXPECT_EQ(kept.front(), "line 401");
  EXPECT_EQ(kept.back(), "line 1000");
}

TEST(Runner, APacedRunHasEveryLineAsItsOwnEvent) {
  TempDir dir;
  // About 2,000 lines a second for a second.
  auto r = run_script(dir,
                      "i=1; while [ $i -le 2000 ]; do echo \"line $i\"; "
                      "[ $((i % 100)) -eq 0 ] && sleep 0.05; i=$((i+1)); done\n");
  ASSERT_TRUE(r.result.has_value());
  // The script pauses 0.05 s after each 100 lines, 20 pauses in all. At that pace nothing may be
  // dropped or replaced by a count.
  ASSERT_EQ(r.events.size(), 2000u);
  for (std::size_t i = 0; i < r.events.size(); ++i)
    ASSERT_EQ(r.events[i].payload, payload("out", "line " + std::to_string(i + 1))) << i;
}

TEST(Runner, AFloodIsCountedAndDroppedAndTheAnswerComesAtTheLimit) {
  TempDir dir;
  // 100-byte lines as fast as the child can write them, on both streams.
  const std::string line(99, 'x');
  // exec makes the second yes the runner's direct child in place of the shell, so the time limit
  // stops the writer itself.
  auto r = run_script(dir, "yes " + line + " >&2 &\nexec yes " + line + "\n", {}, 2);
  ASSERT_TRUE(r.result.has_value());
  EXPECT_TRUE(r.result->timed_out);
  EXPECT_LT(r.seconds, 8.0) << "answered soon after the limit";
  // Each poll hands over at most the backlog of each stream and one line
  // counting what it let go; the result keeps 600 lines a stream.
  std::size_t polls = static_cast<std::size_t>(r.seconds / 0.2) + 3;
  EXPECT_LE(r.events.size(), polls * 2 * (ai::kBacklogLines + 1));
  std::size_t counted = 0;
  for (const auto& e : r.events)
    if (e.payload.find("行输出没有显示") != std::string::npos) ++counted;
  EXPECT_GT(counted, 0u);
  // Dropping lines for the page does not shorten the result: each stream still ends with its full
  // number of kept lines.
  EXPECT_EQ(split_lines(r.result->stdout_text).size(), ai::kKeptLines);
  EXPECT_EQ(split_lines(r.result->stderr_text).size(), ai::kKeptLines);
}

namespace {

// A page that never gets round to running what it was sent.
class BusyPage final : public fw::App {
 public:
  // Throws because there is no context to return a reference to; a runner that asked for it would
  // fail the test.
  const fw::Context& context() const override { throw std::logic_error("unused"); }
  fw::Window* get_window(std::string_view) override { return nullptr; }
  // Counts lines sent one by one. The test expects none, since the runner is to hand its lines
  // over in batches.
  void emit(std::string_view, const fw::json&) override { ++single; }
  void exit(int) override {}
  void restart() override {}
  fw::Plugin* plugin(std::string_view) override { return nullptr; }
  void run_on_main(std::function<void()> fn) override { fn(); }
  // The callback is dropped without being called, so from the runner's side the first batch is
  // never finished. That is what makes this page busy for the whole run.
  void emit_ordered_batch(std::string_view, std::vector<nlohmann::ordered_json> payloads,
                          std::function<void()>) override {
    std::lock_guard lock(mutex);
    batches.push_back(std::move(payloads));
  }
  std::mutex mutex;
  std::vector<std::vector<nlohmann::ordered_json>> batches;
  int single = 0;
};

}  // namespace

TEST(Runner, NothingMoreIsSentWhileThePageIsBusyButTheLastLinesAre) {
  TempDir dir;
  BusyPage page;
  // The first pause lets "first" leave in a batch of its own before the burst begins; the second
  // gives the polls time to cut the waiting lines before "last" arrives.
  std::string path = test::write_script(dir.path / "pipeline.py",
                                        "echo first\nsleep 0.5\n"
                                        "i=1; while [ $i -le 3000 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                                        "sleep 0.5\necho last\n");
  ai::PipelineJob job;
  job.app = &page;
  job.program = "/bin/sh";
  job.script_path = path;
  job.root_dir = dir.path.string();
  auto r = ai::run_pipeline_job(std::move(job));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(page.single, 0);
  // The first batch, then nothing until the end: the end's batch counts the
  // lines that waited too long and ends with the last one.
  ASSERT_EQ(page.batches.size(), 2u);
  EXPECT_EQ(page.batches[0].front().at("line"), "first");
  const auto& last = page.batches[1];
  // 3001 lines wait after the first batch, the 3000 numbered ones and "last". The newest
  // kBacklogLines of them stay, and the count of the others goes in front, which makes the batch
  // one longer than the backlog.
  EXPECT_EQ(last.front().at("line"), ai::dropped_lines_text(3001 - ai::kBacklogLines));
  EXPECT_EQ(last.back().at("line"), "last");
  EXPECT_EQ(last.size(), ai::kBacklogLines + 1);
  EXPECT_EQ(split_lines(r->stdout_text).back(), "last");
}

TEST(Runner, OneLineIsCutAtItsLimit) {
  const std::string mark(ai::kCutLineMark);
  std::string han;
  // Each character is three bytes, and the division rounds down, so this is the longest run of
  // whole characters below the limit.
  for (std::size_t i = 0; i < ai::kMaxLineBytes / 3; ++i) han += "中";  // the limit falls inside a character
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> lines;
  };
  // In the first row the rest of the long line is thrown away up to its LF, so "next" is still a
  // line of its own. The redrawn row writes 12000 pieces of 7 bytes, 84000 bytes without one LF,
  // and therefore counts as a single line.
  const Case cases[] = {
      {"a long line, then the next", "head -c 200000 /dev/zero | tr '\\0' a; echo; echo next\n",
       {std::string(ai::kMaxLineBytes, 'a') + mark, "next"}},
      {"redrawn with CR and never ended",
       "i=0; while [ $i -lt 12000 ]; do printf '%05d%%\\r' $i; i=$((i+1)); done\n",
       {"(cut)"}},
      {"cut between characters, not inside one", "i=0; while [ $i -lt 30000 ]; do printf '中'; i=$((i+1)); done; echo\n",
       {han + mark}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto r = run_script(dir, c.script);
    ASSERT_TRUE(r.result.has_value()) << c.name;
    auto lines = RecordingApp::lines_of(r.events);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // "(cut)" is a sign for this loop, not an expected text: such a row is checked by its length
      // and its closing mark.
      if (c.lines[i] == "(cut)") {
        EXPECT_EQ(lines[i].size(), ai::kMaxLineBytes + mark.size()) << c.name;
        EXPECT_TRUE(lines[i].ends_with(mark)) << c.name;
      } else {
        EXPECT_EQ(lines[i], c.lines[i]) << c.name;
      }
    }
  }
}

TEST(Runner, TheEndOfTheProgramEndsARunWithWhatItStarted) {
  TempDir dir;
  std::string pidfile = dir / "sleeper.pid";
  std::expected<ai::RunResult, std::string> result;
  double seconds = 0;
  // The run blocks until it is over, so it needs a thread of its own while the test ends it from
  // outside. With a 900 s limit and a 600 s sleep, an early end can only come from end_all_runs.
  std::thread run([&] {
    auto r = run_script(dir, "sleep 600 &\necho $! > '" + pidfile + "'\necho started\nsleep 600\n", {}, 900);
    result = std::move(r.result);
    seconds = r.seconds;
  });
  // Until the script has started its sleeper.
  for (int i = 0; i < 600 && test::read_file(pidfile).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pid_t sleeper = std::stoi(test::read_file(pidfile));
  // Unlike a time-out, which ends the direct child alone, this also ends what the script started
  // in the background.
  ai::end_all_runs(std::chrono::seconds(10));
  // The join must come before result and seconds are read: the other thread writes both without a
  // lock.
  run.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->ok);
  EXPECT_EQ(result->stdout_text, "started");
  EXPECT_LT(seconds, 60.0);
  // The sleeper is not a child of this process, so something else has to reap it after its end.
  // That can take a moment, hence up to 10 s of polling.
  for (int i = 0; i < 200 && !process_gone(sleeper); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(process_gone(sleeper)) << "what the run started ends with it";
}

// 60000 bytes stay below kMaxLineBytes, so the line must come as one event and without the cut
// mark.
TEST(Runner, ALongLineUpToTheCutArrivesWhole) {
  TempDir dir;
  auto r = run_script(dir, "head -c 60000 /dev/zero | tr '\\0' a; echo; echo next\n");
  ASSERT_TRUE(r.result.has_value());
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[0].payload, payload("out", std::string(60000, 'a')));
  EXPECT_EQ(r.result->stdout_text, std::string(60000, 'a') + "\nnext");
}

TEST(Runner, FailingEmitsStillGiveACompleteResult) {
  TempDir dir;
  RecordingApp app;
  app.emit_throws = true;
  auto r = run_script(dir, "echo a\necho b >&2\necho c\n", {}, 30, {}, &app);
  ASSERT_TRUE(r.result.has_value());
  // The number of attempts is left open, as lines may travel together; what matters is that a
  // throwing app was really called and that both streams were still collected in full.
  EXPECT_GE(app.attempts(), 1u);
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
  // The script's own exit decides the result. The sleeper keeps the pipes open, so a reader that
  // waited for their end would sit there for the sleeper's 30 s.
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
  // The search path holds just the temporary folder, so the bare name cannot be found by chance on
  // the host. Programs given with a slash are not searched for.
  platform::MapEnv path{{"PATH", dir.path.string()}};
  struct Case {
    std::string program;
    std::string cwd;
    std::string error;
  };
  // A bare name that is not found has its own text, while a path gives the system's error. A
  // missing working folder gives that same error 2, and the message names the program even though
  // /bin/sh exists.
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
  // ECHILD is the error the failing poll reports; on Linux it is number 10, the one in the
  // expected message.
  platform::PollFailingSpawner spawner(2, ECHILD);
  ai::RunnerSetup setup;
  setup.spawner = &spawner;
  auto r = run_script(dir, "echo before\nsleep 30\n", {}, 60, setup);
  ASSERT_FALSE(r.result.has_value());
  EXPECT_EQ(r.result.error(), "等待子进程失败：No child processes (os error 10)");
  // Checked right after the run has returned and without waiting, so the child must be gone before
  // the error is handed back.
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
    // The first reader is already running when the second fails. It has to be joined before the
    // exception leaves, since destroying a joinable std::thread ends the whole program and
    // EXPECT_THROW would see nothing.
    if (++started == 2) throw std::system_error(EAGAIN, std::generic_category(), "cannot start a reader thread");
    return std::thread(std::move(body));
  };
  EXPECT_THROW(run_script(dir, "sleep 30\n", {}, 60, setup), std::system_error);
  // The script would sleep for 30 s, so a missing process here means the runner ended and reaped
  // it on its way out.
  EXPECT_TRUE(process_gone(spawner.last_pid));
}
