// ai_image_run: its argument rules and checks, and whole runs through the run
// time with a fake interpreter on a PATH owned by the test.
#include <gtest/gtest.h>

#include <thread>

#include "ai_image_support.hpp"
#include "host.hpp"

namespace ai = velmora::ai_image;
using test::AsyncAnswer;
using test::RecordingApp;
using test::TempDir;

namespace {

// A folder with a pipeline (an sh script) and a bin folder whose "python"
// answers "--version" and otherwise runs its script with sh.
struct Project {
  // The members below are initialised in the order they are declared, so dir has to stay first:
  // root and bin are built from its path.
  TempDir dir{"velmora-run"};
  std::filesystem::path root = dir.path / "pipe";
  std::filesystem::path bin = dir.path / "bin";
  platform::MapEnv env;
  // Refers to env by address, so env must live as long as any call that is given this setup.
  ai::RunSetup setup;

  // The default pipeline echoes its arguments, so a run shows what reached the script. With
  // with_python false the bin folder stays empty, which is how a test gets a PATH that holds no
  // interpreter.
  explicit Project(std::string_view pipeline = "echo \"ran $*\"\n", bool with_python = true) {
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(bin);
    test::write_script(root / "pipeline.py", pipeline);
    if (with_python) fake("python", "Python 3.fake");
    // PATH names the bin folder alone, so a search through this environment cannot find a Python
    // installed on the host, and the expected program names hold on each machine.
    env.set("PATH", bin.string());
    // This is the address of a member of this same object: a copied or moved Project would keep
    // pointing at the env of the one it came from.
    setup.python.env = &env;
  }
  // A fake interpreter: prints `version` for --version, else runs its script.
  void fake(const std::string& name, const std::string& version) {
    // The "-3" is shifted away so that "py -3 script args" runs the script just as "python script
    // args" does. The version is pasted between single quotes, so it must not contain one.
    test::write_script(bin / name, "#!/bin/sh\nif [ \"$1\" = --version ]; then echo '" + version +
                                       "'; exit 0; fi\nif [ \"$1\" = -3 ]; then shift; fi\nexec /bin/sh \"$@\"\n");
  }
  // Gives the two required keys; tests add python or timeoutSecs to the returned object
  // themselves.
  fw::json args(std::vector<std::string> a) const { return {{"root", root.string()}, {"args", a}}; }
};

// Takes just the preparing half of the command, without an app or a responder. The caller gets the
// job that would run or the text of the refusal, and the pipeline itself is not started.
std::expected<ai::PipelineJob, std::string> prepare(const fw::json& args, const ai::RunSetup& setup) {
  fw::Invocation inv;
  inv.cmd = "ai_image_run";
  inv.args = args;
  return ai::prepare_run(inv, setup);
}

// Turns an unexpected acceptance into a visible text, so a table row that should be refused fails
// with a readable mismatch instead of reading an error that is not there.
std::string refusal(const fw::json& args, const ai::RunSetup& setup) {
  auto r = prepare(args, setup);
  return r ? std::string("(accepted)") : r.error();
}

}  // namespace

// Several rows carry two faults to fix which check speaks first: a missing folder with empty args
// answers about the subcommand, not about the folder. The subcommand is compared exactly, so "Up",
// " up" and "up " are all refused and quoted back unchanged.
TEST(RunCommand, ArgumentsAreReadInOrderAndTheFirstFaultAnswers) {
  Project p;
  const std::string root = p.root.string();
  const std::string pre = "invalid args `";
  struct Case {
    fw::json args;
    std::string error;
  };
  // The texts with a NUL are built with an explicit length, 12 for "before", the NUL and "after".
  // Without it the constructor would stop at the NUL and the row would test plain "before".
  const Case cases[] = {
      {fw::json::object(),
       "invalid args `root` for command `ai_image_run`: command ai_image_run missing required key root"},
      {{{"root", root}},
       "invalid args `args` for command `ai_image_run`: command ai_image_run missing required key args"},
      {{{"root", nullptr}, {"args", {"up"}}},
       "invalid args `root` for command `ai_image_run`: invalid type: null, expected a string"},
      {{{"root", 7}, {"args", {"up"}}},
       "invalid args `root` for command `ai_image_run`: invalid type: integer `7`, expected a string"},
      {{{"root", root}, {"args", {"up", 3}}},
       "invalid args `args` for command `ai_image_run`: invalid type: integer `3`, expected a string"},
      {{{"root", root}, {"args", "up"}},
       "invalid args `args` for command `ai_image_run`: invalid type: string \"up\", expected a sequence"},
      {{{"root", root}, {"args", {"up"}}, {"python", 5}},
       "invalid args `python` for command `ai_image_run`: invalid type: integer `5`, expected a string"},
      // The subcommand test comes before the folder test.
      {{{"root", "/no/such/folder"}, {"args", fw::json::array()}}, "没有指定子命令"},
      {{{"root", root}, {"args", {"Up"}}}, "不允许的子命令：Up"},
      {{{"root", root}, {"args", {" up"}}}, "不允许的子命令： up"},
      {{{"root", root}, {"args", {"up "}}}, "不允许的子命令：up "},
      {{{"root", root}, {"args", {"rm", "-rf", "/"}}}, "不允许的子命令：rm"},
      // The folder as sent, neither trimmed nor normalised.
      {{{"root", root + "/x/../nothing/"}, {"args", {"up"}}}, root + "/x/../nothing/ 里没有 pipeline.py"},
      {{{"root", ""}, {"args", {"status"}}}, " 里没有 pipeline.py"},
      {{{"root", (p.root / "pipeline.py").string()}, {"args", {"status"}}},
       (p.root / "pipeline.py").string() + " 里没有 pipeline.py"},
      // A NUL would cut an argument short, or name another folder or program.
      {{{"root", root}, {"args", {"up", std::string("before\0after", 12)}}}, "参数里有空字符"},
      {{{"root", root}, {"args", {"up"}}, {"python", std::string("python\0x", 8)}}, "参数里有空字符"},
      {{{"root", root + std::string("\0/elsewhere", 11)}, {"args", {"up"}}}, "路径里有空字符"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.args, p.setup), c.error) << c.args.dump();
}

// A missing key and null both mean 900 seconds, while 0 is a real limit and is passed on as 0.
TEST(RunCommand, TimeLimitIsAWholeUnsignedNumberOfSeconds) {
  Project p;
  struct Case {
    fw::json value;  // discarded: the key is left out
    std::optional<std::uint64_t> limit;
    std::string fault;
  };
  const std::string pre = "invalid args `timeoutSecs` for command `ai_image_run`: invalid type: ";
  // What counts is how the JSON parser holds the number. 18446744073709551615 still fits an
  // unsigned 64-bit integer; one more no longer does and becomes a double, hence the floating
  // point fault. 900.0 and 9e2 are refused for the same reason, although their value is whole.
  const Case cases[] = {
      {fw::json(fw::json::value_t::discarded), 900, ""},
      {nullptr, 900, ""},
      {0, 0, ""},
      {3600, 3600, ""},
      {fw::json::parse("18446744073709551615"), UINT64_MAX, ""},
      {-1, std::nullopt, pre + "integer `-1`, expected u64"},
      {1.5, std::nullopt, pre + "floating point `1.5`, expected u64"},
      {fw::json::parse("900.0"), std::nullopt, pre + "floating point `900.0`, expected u64"},
      {fw::json::parse("9e2"), std::nullopt, pre + "floating point `900.0`, expected u64"},
      {"900", std::nullopt, pre + "string \"900\", expected u64"},
      {fw::json::parse("18446744073709551616"), std::nullopt,
       pre + "floating point `1.8446744073709552e+19`, expected u64"},
  };
  for (const auto& c : cases) {
    fw::json args = p.args({"status"});
    // A discarded value marks the row without the key, which null could not do because null is a
    // case of its own.
    if (!c.value.is_discarded()) args["timeoutSecs"] = c.value;
    auto job = prepare(args, p.setup);
    if (c.limit) {
      // The text after << is evaluated only when the assertion fails, so job.error() is not
      // touched on a job that has a value.
      ASSERT_TRUE(job.has_value()) << args.dump() << ": " << job.error();
      EXPECT_EQ(job->time_limit, *c.limit) << args.dump();
    } else {
      ASSERT_FALSE(job.has_value()) << args.dump();
      EXPECT_EQ(job.error(), c.fault);
    }
  }
  // Letter for letter: another spelling is not read, so the default applies.
  fw::json snake = p.args({"status"});
  snake["timeout_secs"] = 5;
  EXPECT_EQ(prepare(snake, p.setup)->time_limit, 900u);
}

TEST(RunCommand, TheJobNamesTheProgramTheScriptAndTheFolder) {
  Project p;
  // With py and python both on the PATH, the rows that name no program also show that python is
  // preferred to py.
  p.fake("py", "Python 3.py");
  p.fake("PY", "Python 3.PY");
  // The folder has to exist for root/sub/.. to name a real place on disk; the job must still come
  // out with the plain root.
  std::filesystem::create_directories(p.root / "sub");
  const std::string root = p.root.string();
  struct Case {
    fw::json python;
    std::string root_arg;
    std::string program;
    std::vector<std::string> extra;
  };
  // The python value is trimmed before it is used: blanks alone count as no value, and " py "
  // becomes "py" and so gets its "-3" as well.
  const Case cases[] = {
      {nullptr, root, "python", {}},
      {"   ", root, "python", {}},
      {"py", root, "py", {"-3"}},  // only the exact launcher name gets "-3"
      {"PY", root, "PY", {}},
      {" py ", root, "py", {"-3"}},
      {"no-such-python", root, "python", {}},  // a given program that does not answer is not an error
      {nullptr, root + "/sub/..", "python", {}},
      {nullptr, root + "//", "python", {}},
  };
  for (const auto& c : cases) {
    fw::json args = {{"root", c.root_arg}, {"args", {"upscale", "a.png", "-x", ""}}, {"python", c.python}};
    auto job = prepare(args, p.setup);
    ASSERT_TRUE(job.has_value()) << args.dump() << ": " << job.error();
    EXPECT_EQ(job->program, c.program) << args.dump();
    EXPECT_EQ(job->extra_args, c.extra) << args.dump();
    EXPECT_EQ(job->root_dir, root) << args.dump();
    EXPECT_EQ(job->script_path, root + "/pipeline.py");
    // Just the first argument is checked against the allowed subcommands here; the option-like
    // "-x" and the empty string must survive in place, or the script would see shifted arguments.
    EXPECT_EQ(job->args, (std::vector<std::string>{"upscale", "a.png", "-x", ""})) << "passed on unchecked";
  }

  // Without any fake on the PATH there is nothing to fall back to, so preparing ends in a refusal.
  Project none("echo\n", false);
  EXPECT_EQ(refusal(none.args({"status"}), none.setup), "没找到可用的 Python");
}

// A given program that does not exist falls back to python, but one that exists and answers too
// late does not: the fake python is on the PATH here and the refusal still names the shim.
TEST(RunCommand, ASlowPythonIsRefusedAsSlow) {
  Project p;
  // With exec the sleep takes over the shim's own process, so ending that process leaves no
  // sleeper behind.
  test::write_script(p.bin / "shim", "#!/bin/sh\nexec sleep 30\n");
  // 1500 ms appears as 2 seconds in the message, so the figure is not cut down to 1.
  p.setup.python.limit = std::chrono::milliseconds(1500);
  fw::json args = p.args({"status"});
  args["python"] = "shim";
  EXPECT_EQ(refusal(args, p.setup), "Python 回得太慢：shim 超过 2 秒没回版本号（版本管理器的垫片初次启动常这样），不是没装。再体检一次试试。");
}

// Picture bytes and addresses never become arguments: an upscale takes files.
TEST(RunCommand, AnUpscaleTakesFilesNotPictureBytesOrAddresses) {
  Project p;
  const std::string data = "data:image/png;base64," + std::string(200 * 1024, 'A');
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when accepted
  };
  const std::string tail = "」不是（图片数据和网址要先存成文件）";
  // The refusal quotes at most 48 characters of the operand and then an ellipsis: "/tmp/" is 5,
  // which leaves 43 of the 5000 n's. The web address is shorter and is quoted whole. The blob row
  // has a good first operand, so the second one is checked too.
  const Case cases[] = {
      {{"upscale", data, "/tmp/out.png"}, "放大清晰化要的是本机图片文件的路径，「data:image/png;base64,AAAAAAAAAAAAAAAAAAAAAAAAAA…" + tail},
      {{"upscale", "https://example.com/a.png", "/tmp/out.png"},
       "放大清晰化要的是本机图片文件的路径，「https://example.com/a.png" + tail},
      {{"upscale", "/tmp/a.png", "blob:velmora://app/1"}, "放大清晰化要的是本机图片文件的路径，「blob:velmora://app/1" + tail},
      {{"upscale", "/tmp/" + std::string(5000, 'n') + ".png", "/tmp/out.png"},
       "放大清晰化要的是本机图片文件的路径，「/tmp/" + std::string(43, 'n') + "…" + tail},
      {{"upscale", "/tmp/a:b.png", "C:/out.png"}, ""},  // a colon in a path, a drive letter: paths
      {{"upscale", "relative/a.png", "/tmp/out.png"}, ""},
      {{"auto", "data: 一句描述", "--type", "detail"}, ""},  // only the upscale's operands are files
  };
  for (const auto& c : cases) {
    auto r = prepare(p.args(c.args), p.setup);
    // The failure message shows 40 characters of the operand, as one row holds 200 KiB of data.
    EXPECT_EQ(r ? std::string() : r.error(), c.error) << c.args[1].substr(0, 40);
  }
}

// The built-in pipeline runs its own code in the writer's data folder, with no
// bytecode written next to that code.
TEST(RunCommand, TheBuiltInPipelineRunsInItsWorkFolder) {
  Project p;
  // Moves the writer's data folder into the temporary folder, so the test leaves the real one
  // alone. The setup keeps just the address, so this must outlive the calls below.
  platform::MapEnv place_env{{"XDG_DATA_HOME", (p.dir.path / "data").string()}};
  p.setup.place.env = &place_env;
  p.setup.place.builtin_root = p.root.string();
  const std::string work = (p.dir.path / "data" / "com.korvelle" / "ai-image-pipeline").string();
  // Naming the folder of the code or the work folder gives the same job, even though the test puts
  // no pipeline.py into the work folder.
  for (const std::string& root : {p.root.string(), work}) {
    auto job = prepare({{"root", root}, {"args", {"status"}}}, p.setup);
    ASSERT_TRUE(job.has_value()) << root << ": " << job.error();
    EXPECT_EQ(job->script_path, p.root.string() + "/pipeline.py");
    EXPECT_EQ(job->root_dir, work);
    EXPECT_EQ(job->extra_env, (std::vector<std::pair<std::string, std::string>>{{"PYTHONDONTWRITEBYTECODE", "1"}}));
  }
  // Nothing in the test creates this folder, so preparing the run must have done it; the child
  // needs it as its working folder.
  EXPECT_TRUE(std::filesystem::is_directory(work));
  // A folder of the writer's own is run where it is, as it is.
  p.setup.place.builtin_root = (p.dir.path / "elsewhere").string();
  // The same root as before, but no longer the built-in one: it keeps its own folder and gets no
  // extra environment.
  auto own = prepare(p.args({"status"}), p.setup);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->root_dir, p.root.string());
  EXPECT_TRUE(own->extra_env.empty());
}

TEST(RunCommand, ARunAnswersItsResultAfterItsEvents) {
  Project p("echo \"ran $*\"\necho note >&2\nexit 4\n");
  RecordingApp app;
  AsyncAnswer answer;
  std::size_t events_at_answer = 0;
  fw::Invocation inv = test::async_call("ai_image_run", p.args({"auto", "手工皂", "--type", "detail"}), answer, &app);
  // Replaces the responder so that the number of events is taken at the moment of the answer.
  // Counting after the wait would not show whether an event came late.
  inv.responder = fw::Responder([&](bool ok, std::string body) {
    events_at_answer = app.events().size();
    std::lock_guard lock(answer.mutex);
    answer.count++;
    answer.ok = ok;
    answer.body = std::move(body);
    answer.cv.notify_all();
  });
  ai::ai_image_run(std::move(inv), p.setup);
  ASSERT_TRUE(answer.wait());
  EXPECT_TRUE(answer.ok);
  // Two different "ok" values: the command is resolved although the script left with code 4, and
  // the result inside carries false. Rejection is kept for runs that could not take place.
  EXPECT_EQ(answer.body,
            "{\"ok\":false,\"code\":4,\"stdout\":\"ran auto \\u624b\\u5de5\\u7682 --type detail\",\"stderr\":\"note\","
            "\"timed_out\":false}");
  // One line from each stream, both sent before the answer; the next check shows that none
  // followed it.
  EXPECT_EQ(events_at_answer, 2u);
  EXPECT_EQ(app.events().size(), 2u);
}

// The slow script needs about 1.5 s (5 times 0.3). The fast one starts 0.25 s later and needs
// about 0.3 s, so it starts and ends inside the slow one.
TEST(RunCommand, TwoOverlappingRunsEachGetTheirOwnLines) {
  Project p(
      "if [ \"$2\" = slow ]; then for i in 1 2 3 4 5; do echo \"slow $i\"; sleep 0.3; done; "
      "else for i in 1 2 3; do echo \"fast $i\"; sleep 0.1; done; fi\n");
  RecordingApp app;
  AsyncAnswer slow, fast;
  ai::ai_image_run(test::async_call("ai_image_run", p.args({"status", "slow"}), slow, &app), p.setup);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ai::ai_image_run(test::async_call("ai_image_run", p.args({"status", "fast"}), fast, &app), p.setup);
  ASSERT_TRUE(slow.wait());
  ASSERT_TRUE(fast.wait());
  EXPECT_LT(fast.at, slow.at) << "the short run answers first";
  auto stdout_of = [](const AsyncAnswer& a) { return nlohmann::json::parse(a.body).at("stdout").get<std::string>(); };
  EXPECT_EQ(stdout_of(fast), "fast 1\nfast 2\nfast 3");
  EXPECT_EQ(stdout_of(slow), "slow 1\nslow 2\nslow 3\nslow 4\nslow 5");
  auto lines = app.lines();
  // Five slow and three fast lines; both runs report to the same app, while each result above
  // holds its own lines alone.
  ASSERT_EQ(lines.size(), 8u);
  // Under the one event name the runs interleave: a fast line falls between slow ones.
  auto first_fast = std::find(lines.begin(), lines.end(), "fast 1");
  auto last_slow = std::find(lines.begin(), lines.end(), "slow 5");
  EXPECT_LT(first_fast, last_slow);
}

TEST(RunCommand, AJobThatFailsToRunIsAnsweredAsASchedulingFailure) {
  Project p("sleep 30\n");
  RecordingApp app;
  AsyncAnswer answer;
  // Stands in for a system out of threads. The exception leaves the runner, and the command has to
  // turn it into a rejection, or the page would wait for an answer that never comes.
  p.setup.runner.start_thread = [](std::function<void()>) -> std::thread {
    throw std::system_error(EAGAIN, std::generic_category(), "no reader thread");
  };
  ai::ai_image_run(test::async_call("ai_image_run", p.args({"status"}), answer, &app), p.setup);
  ASSERT_TRUE(answer.wait());
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.body,
            fw::json("任务调度失败：the job ended abnormally: no reader thread: Resource temporarily unavailable")
                .dump(-1, ' ', true));
}

TEST(RunCommand, TheDispatcherHandsTheRunOverAndReturnsAtOnce) {
  AsyncAnswer answer;
  RecordingApp app;
  // Empty args are refused before the folder or a Python is looked at, so the outcome does not
  // depend on the machine, although no test setup can be passed this way.
  auto inv = test::async_call("ai_image_run", {{"root", "/nowhere"}, {"args", fw::json::array()}}, answer, &app);
  EXPECT_TRUE(velmora::command_handler(inv));
  ASSERT_TRUE(answer.wait());
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.body, fw::json("没有指定子命令").dump(-1, ' ', true));
}
