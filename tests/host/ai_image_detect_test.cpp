// The readiness check: interpreters on a PATH owned by the test, probes against
// loopback listeners, the root's resolution and the hint.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "ai_image_support.hpp"
#include "host.hpp"

namespace ai = velmora::ai_image;
using test::TempDir;

namespace {

// A listener on 127.0.0.1, port chosen by the system. It accepts one
// connection and records how many bytes the peer sent before closing.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one at bind; getsockname then reads
    // back which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started in the constructor's body, when received_ already holds its -1. The socket is
    // listening by now, so a peer that connects before accept runs waits in the backlog and is not
    // refused.
    thread_ = std::thread([this] {
      // Blocks until a peer connects or the destructor shuts the socket down. In the second case
      // accept fails and received_ keeps its -1.
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[64];
      ssize_t n, total = 0;
      while ((n = ::read(c, buf, sizeof buf)) > 0) total += n;
      // The loop before this ends when the peer closes its side, so the total is complete once the
      // thread has finished.
      received_ = static_cast<int>(total);
      ::close(c);
    });
  }
  // The shutdown wakes a thread still blocked in accept; closing the descriptor alone need not,
  // and the join would then hang.
  ~Listener() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t port() const { return port_; }
  // Waits for the thread, so call it after a peer has connected and closed, or it blocks. The join
  // also makes the thread's write to received_ visible here; a second call finds nothing to join
  // and returns the same number.
  int received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  int fd_;
  std::uint16_t port_;
  std::thread thread_;
  // -1 says that no connection was accepted, which keeps it apart from 0, a peer that connected
  // and sent nothing.
  int received_ = -1;
};

// A port on which nothing listens (bound once, then released).
std::uint16_t closed_port() {
  // The kernel hands out a free port for port 0. The socket is bound but does not listen, and once
  // it is closed a connection attempt to that port is refused at once.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A folder of fake interpreters that is the whole PATH of the search, so the machine's own Python
// cannot answer. dir must stay declared before env, whose initializer reads its path. search()
// hands out a pointer to env, so the Bin has to outlive the search.
struct Bin {
  TempDir dir{"velmora-bin"};
  platform::MapEnv env{{"PATH", dir.path.string()}};
  ai::PythonSearch search() {
    ai::PythonSearch s;
    s.env = &env;
    return s;
  }
  // Each fake appends its name and arguments to calls.log.
  void fake(const std::string& name, const std::string& body) {
    // The log line comes before the body, so a fake that fails or hangs is still on record as
    // having been tried.
    test::write_script(dir.path / name,
                       "#!/bin/sh\necho \"" + name + " $*\" >> '" + (dir / "calls.log") + "'\n" + body);
  }
  std::string calls() { return test::read_file(dir.path / "calls.log"); }
};

}  // namespace

TEST(DetectPython, CandidatesInOrderUntilOneAnswers) {
  struct Case {
    const char* name;
    // File name and script body of each fake; a candidate without an entry does not exist on the
    // PATH and leaves no trace in the log.
    std::vector<std::pair<std::string, std::string>> fakes;
    std::optional<std::string> given;
    std::optional<std::pair<std::string, std::string>> found;
    // The whole expected log, which pins the order, the arguments, and that the search stops at
    // the first answer.
    std::string calls;
  };
  // For a given "py" that exits 9, the log reads "py --version" and then "py -3 --version": the
  // given name is tried bare, python and python3 are absent, and the built-in py comes last with
  // its own argument. The given " mypy" ends in a three-byte ideographic space, so trimming has to
  // know more than ASCII blanks.
  const Case cases[] = {
      {"nothing on the PATH", {}, std::nullopt, std::nullopt, ""},
      {"the version on standard error only",
       {{"python", "echo 'Python 2.7.18' >&2\n"}},
       std::nullopt,
       std::pair<std::string, std::string>{"python", "Python 2.7.18"},
       "python --version\n"},
      {"a candidate that exits 1 is skipped",
       {{"python", "echo broken; exit 1\n"}, {"python3", "echo '  Python 3.11.2 '\n"}},
       std::nullopt,
       std::pair<std::string, std::string>{"python3", "Python 3.11.2"},
       "python --version\npython3 --version\n"},
      {"the given program first, trimmed",
       {{"mypy", "echo 'Python 3.12.0'\n"}, {"python", "echo 'Python 3.0'\n"}},
       std::string(" mypy\xE3\x80\x80"),
       std::pair<std::string, std::string>{"mypy", "Python 3.12.0"},
       "mypy --version\n"},
      {"a silent success is accepted, with no version",
       {{"quiet", "exit 0\n"}},
       std::string("quiet"),
       std::pair<std::string, std::string>{"quiet", ""},
       "quiet --version\n"},
      {"given py runs without -3; the built-in py with it",
       {{"py", "exit 9\n"}},
       std::string("py"),
       std::nullopt,
       "py --version\npy -3 --version\n"},
      {"a blank given program is no program",
       {{"python3", "echo 'Python 3.9'\n"}},
       std::string(" \t"),
       std::pair<std::string, std::string>{"python3", "Python 3.9"},
       "python3 --version\n"},
      {"bytes that are not UTF-8 are replaced",
       {{"python", "printf 'Python \\377\\n'\n"}},
       std::nullopt,
       std::pair<std::string, std::string>{"python", "Python \xEF\xBF\xBD"},
       "python --version\n"},
  };
  for (const auto& c : cases) {
    // A new folder for each row, so neither the fakes nor the log carry over.
    Bin bin;
    for (const auto& [name, body] : c.fakes) bin.fake(name, body);
    auto got = ai::detect_python(c.given, bin.search());
    if (c.found) {
      // Stops the test before the empty optional is dereferenced below.
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(got->program, c.found->first) << c.name;
      EXPECT_EQ(got->version, c.found->second) << c.name;
    } else {
      EXPECT_FALSE(got.has_value()) << c.name;
    }
    // The log is created by the first fake that runs. In the row without fakes there is no file,
    // and that counts as an empty log.
    EXPECT_EQ(std::filesystem::exists(bin.dir.path / "calls.log") ? bin.calls() : "", c.calls) << c.name;
  }
}

TEST(DetectPython, ACandidateThatNeverEndsIsKilledAndSkipped) {
  Bin bin;
  // exec replaces the shell with sleep under the same process id, so the id written from $$ is the
  // one that must be gone afterwards.
  bin.fake("python", "echo $$ > '" + (bin.dir / "hung.pid") + "'\nexec sleep 60\n");
  bin.fake("python3", "echo 'Python 3.11.2'\n");
  auto search = bin.search();
  // Long enough for a loaded machine to start the script and write its pid; far below its 60 s.
  search.limit = std::chrono::milliseconds(2000);
  auto t0 = std::chrono::steady_clock::now();
  auto got = ai::detect_python(std::nullopt, search);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->program, "python3");
  // Well above the 2 s limit, to leave room for a loaded machine, and well below the 60 s that
  // waiting for the candidate would cost.
  EXPECT_LT(s, 12.0) << "not the candidate's 60 s";
  const std::string pid_text = test::read_file(bin.dir.path / "hung.pid");
  // An empty file: the candidate was killed before its first line, which is killed all the same.
  if (!pid_text.empty()) {
    pid_t hung = std::stoi(pid_text);
    // Signal 0 delivers nothing and just asks whether the process exists. A killed child that
    // nobody has waited for still exists as a zombie, so ESRCH shows that it was reaped too.
    EXPECT_TRUE(::kill(hung, 0) != 0 && errno == ESRCH) << "killed and reaped";
  }

  // One that ends but leaves its output open (a background child holds it) is bounded the same way.
  Bin held;
  // The background sleep inherits standard output, so the output has no end even though the script
  // has printed a version and exited.
  held.fake("python", "sleep 60 &\necho $! > '" + (held.dir / "bg.pid") + "'\necho 'Python 3.1'\n");
  auto s2 = held.search();
  s2.limit = std::chrono::milliseconds(2000);
  // The version line was printed, yet the candidate does not count, because its output was still
  // open at the limit.
  EXPECT_FALSE(ai::detect_python(std::nullopt, s2).has_value());
  const std::string bg = test::read_file(held.dir.path / "bg.pid");
  // Ends the background sleep, which could otherwise run on for up to 60 s after the test. The
  // result is not checked, since the process may be gone already.
  if (!bg.empty()) ::kill(std::stoi(bg), SIGKILL);
}

// A version-manager shim can take seconds to answer on a loaded machine: past
// the limit it is slow, not missing.
TEST(DetectPython, ASlowCandidateIsSlowNotMissing) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> fakes;
    std::optional<std::string> given;
    // The program that was settled on; the version is not compared in this test.
    std::optional<std::string> found;
    // The name to report as slow, empty when some candidate answered.
    std::string slow;
    std::string calls;
  };
  const std::string slow = "exec sleep 30\n";
  // A slow given program ends the search: the log of the first row holds just "shim --version",
  // although the python beside it would have answered. Among the built-in names the search goes on
  // past a slow one. In the last row python exits 1, python3 and py both hang, and the name kept
  // is python3, the first that was slow, not the first that failed.
  const Case cases[] = {
      {"the writer's own Python is slow: reported, not replaced by another",
       {{"shim", slow}, {"python", "echo 'Python 3.11.7'\n"}},
       std::string("shim"),
       std::nullopt,
       "shim",
       "shim --version\n"},
      {"a slow built-in name is passed over when a later one answers",
       {{"python", slow}, {"python3", "echo 'Python 3.11.7'\n"}},
       std::nullopt,
       std::string("python3"),
       "",
       "python --version\npython3 --version\n"},
      {"every built-in name slow or missing: the first slow one",
       {{"python", "exit 1\n"}, {"python3", slow}, {"py", slow}},
       std::nullopt,
       std::nullopt,
       "python3",
       "python --version\npython3 --version\npy -3 --version\n"},
  };
  for (const auto& c : cases) {
    Bin bin;
    for (const auto& [name, body] : c.fakes) bin.fake(name, body);
    auto search = bin.search();
    // Far below the 30 s of the slow fakes, but long enough for a quick fake to start and answer.
    // The last row waits it out twice.
    search.limit = std::chrono::milliseconds(1500);
    auto got = ai::find_python(c.given, search);
    EXPECT_EQ(got.found ? std::optional(got.found->program) : std::nullopt, c.found) << c.name;
    EXPECT_EQ(got.slow, c.slow) << c.name;
    EXPECT_EQ(bin.calls(), c.calls) << c.name;
  }
}

TEST(Detect, ASlowPythonIsReportedAsSlowWithItsOwnHint) {
  TempDir dir{"velmora-detect"};
  // An empty file is enough, as the check asks for its presence. With the pipeline in place,
  // Python is what decides readiness in this test.
  test::write_file(dir.path / "pipeline.py", "");
  Bin bin;
  bin.fake("shim", "exec sleep 30\n");
  ai::DetectSetup setup;
  setup.env = &bin.env;
  setup.python.limit = std::chrono::milliseconds(1500);
  // Both services are down for the two checks, and the second check still ends up ready: readiness
  // needs Python and the pipeline, not the services.
  setup.comfy_port = closed_port();
  setup.ollama_port = closed_port();
  auto r = ai::ai_image_detect(dir.path.string(), std::string("shim"), setup);
  // A slow interpreter is not reported as the Python in use; its name goes into python_slow
  // instead, and the hint is chosen from that.
  EXPECT_EQ(r.python, "");
  EXPECT_EQ(r.python_slow, "shim");
  EXPECT_FALSE(r.ready);
  EXPECT_EQ(r.hint, "Python 回得太慢：shim 超过 2 秒没回版本号（版本管理器的垫片初次启动常这样），不是没装。再体检一次试试。");
  // Once it answers in time, the next check finds it.
  bin.fake("shim", "echo 'Python 3.11.7'\n");
  // Same setup and same name, with the script replaced on disk: the first outcome is not
  // remembered.
  auto again = ai::ai_image_detect(dir.path.string(), std::string("shim"), setup);
  EXPECT_EQ(again.python, "shim");
  EXPECT_EQ(again.python_slow, "");
  EXPECT_TRUE(again.ready);
}

// The built-in pipeline's folder is never written: the check reports the
// folder its runs work in, under the writer's data folder.
TEST(Detect, TheBuiltInPipelineIsReportedByItsWorkFolder) {
  TempDir dir{"velmora-detect"};
  std::filesystem::create_directories(dir.path / "builtin");
  test::write_file(dir.path / "builtin" / "pipeline.py", "");
  const std::string builtin = (dir.path / "builtin").string();
  // The bin folder is not created, so no Python is found. XDG_DATA_HOME moves the writer's data
  // folder into the temporary one, which keeps the test out of the real one.
  platform::MapEnv env{{"PATH", (dir.path / "bin").string()}, {"XDG_DATA_HOME", (dir.path / "data").string()}};
  const std::string work = (dir.path / "data" / "com.korvelle" / "ai-image-pipeline").string();
  ai::DetectSetup setup;
  setup.env = &env;
  // The trailing slash differs from the root passed in below, so the two must be compared as
  // cleaned paths and not as raw text.
  setup.builtin_root = builtin + "/";
  setup.comfy_port = closed_port();
  setup.ollama_port = closed_port();
  // No root, the built-in folder and the work folder itself have to lead to the same answer.
  for (const std::optional<std::string>& root : {std::optional<std::string>{}, std::optional(builtin), std::optional(work)}) {
    auto r = ai::ai_image_detect(root, std::nullopt, setup);
    EXPECT_EQ(r.root, work) << root.value_or("(none)");
    // The test puts pipeline.py into the built-in folder alone, and the pipeline still counts as
    // present when the work folder is what was named.
    EXPECT_TRUE(r.pipeline) << root.value_or("(none)");
  }
  EXPECT_TRUE(std::filesystem::is_directory(work)) << "made, so the writer can open it";
  // Any other folder is itself.
  auto other = ai::ai_image_detect(dir.path.string(), std::nullopt, setup);
  // The parent of the built-in folder is not mistaken for it, and pipeline.py is not searched for
  // further down.
  EXPECT_EQ(other.root, dir.path.string());
  EXPECT_FALSE(other.pipeline);
}

TEST(Probe, ConnectsToALoopbackListenerAndSendsNothing) {
  Listener open;
  EXPECT_TRUE(ai::probe_port(open.port()));
  // received() returns once the probe has closed its end, so this also shows that the probe does
  // not hold the connection open. Had no connection been made, the call would wait.
  EXPECT_EQ(open.received(), 0) << "the probe closes at once without a byte";
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(ai::probe_port(closed_port()));
  // A refused connection is an answer in itself, so the probe returns before its time limit is
  // used up.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(600));
}

TEST(Hint, FirstRowThatHoldsWins) {
  struct Case {
    bool python;
    std::string root;
    bool pipeline, comfy, ollama;
    std::string hint;
  };
  // The rows go from the most basic lack to the least: Python, root, pipeline, ComfyUI, Ollama. In
  // the second row Python alone is missing and in the sixth both ComfyUI and Ollama may matter,
  // but one hint is given, that of the earliest lack. Ollama is mentioned when nothing before it
  // is wrong.
  const Case cases[] = {
      {false, "", false, false, false, "没找到可用的 Python。装一个 Python 3 再点体检。"},
      {false, "/p", true, true, true, "没找到可用的 Python。装一个 Python 3 再点体检。"},
      {true, "", false, true, true, "还没设置出图工程目录，在下面选一个（含 pipeline.py 的那个）。"},
      {true, "/p", false, true, true, "/p 里没有 pipeline.py，目录选错了。"},
      {true, "/p", true, false, false, "流水线就绪；ComfyUI 还没起 —— 出图时会自动拉起（第一次约 1 分钟）。"},
      {true, "/p", true, false, true, "流水线就绪；ComfyUI 还没起 —— 出图时会自动拉起（第一次约 1 分钟）。"},
      {true, "/p", true, true, false, "ComfyUI 在线；Ollama 没起，只影响自动评分与文案，出图不受影响。"},
      {true, "/p", true, true, true, "全部就绪。"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ai::detect_hint(c.python, c.root, c.pipeline, c.comfy, c.ollama), c.hint) << c.root << c.comfy;
}

TEST(Detect, WhichFolderTheCheckSettlesOn) {
  TempDir dir{"velmora-detect"};
  // Creates a folder that counts as a pipeline and returns its path as text, ready to be compared
  // with the reported root.
  auto with_pipeline = [&](const std::string& name) {
    std::filesystem::create_directories(dir.path / name);
    test::write_file(dir.path / name / "pipeline.py", "");
    return (dir.path / name).string();
  };
  const std::string arg = with_pipeline("arg"), from_env = with_pipeline("env"), builtin = with_pipeline("builtin");
  std::filesystem::create_directories(dir.path / "empty");
  std::filesystem::create_directories(dir.path / "folder" / "pipeline.py");  // a folder of that name does not count
  const std::string empty = (dir.path / "empty").string();
  struct Case {
    std::optional<std::string> root;
    std::optional<std::string> env;
    std::optional<std::string> builtin;
    std::string want_root;
    bool pipeline;
  };
  const std::string nowhere = empty;  // a built-in root without pipeline.py
  // The order is argument, environment variable, built-in root. An argument or variable that names
  // a folder decides even when that folder has no pipeline.py: with the empty folder as argument
  // the answer is that folder and false, though both others would do. Blank text counts as not
  // given. The built-in root is different: without pipeline.py it yields an empty root. In
  // "arg/x/.." the folder x does not exist, so cleaning the path must not depend on it.
  const Case cases[] = {
      {" " + arg + "/ ", from_env, builtin, arg, true},
      {arg + "/x/..", std::nullopt, nowhere, arg, true},
      {empty, from_env, builtin, empty, false},  // named: nothing else is tried
      {"  ", from_env, builtin, from_env, true},
      {std::nullopt, " " + empty + " ", builtin, empty, false},
      {std::nullopt, "", builtin, builtin, true},
      {std::nullopt, std::string("/tmp/\xFF"), builtin, builtin, true},  // not Unicode: passed over
      {std::nullopt, std::nullopt, builtin + "/../builtin", builtin, true},
      {std::nullopt, std::nullopt, nowhere, "", false},
      {(dir.path / "folder").string(), std::nullopt, nowhere, (dir.path / "folder").string(), false},
  };
  // One closed port serves for both services, which play no part in choosing the folder.
  const std::uint16_t down = closed_port();
  for (const auto& c : cases) {
    platform::MapEnv env{{"PATH", (dir.path / "bin").string()}};
    // Left unset when the row has no value, because an unset variable and an empty one are
    // separate rows.
    if (c.env) env.set(std::string(ai::kRootVariable), *c.env);
    ai::DetectSetup setup;
    setup.env = &env;
    setup.builtin_root = c.builtin;
    setup.comfy_port = down;
    setup.ollama_port = down;
    auto r = ai::ai_image_detect(c.root, std::nullopt, setup);
    EXPECT_EQ(r.root, c.want_root) << c.root.value_or("(none)") << " / " << c.env.value_or("(none)");
    EXPECT_EQ(r.pipeline, c.pipeline) << c.want_root;
    EXPECT_FALSE(r.ready) << "no Python on this PATH";
  }
}

TEST(Detect, TheRecordOfAReadyPipelineWithOneServiceDown) {
  TempDir dir{"velmora-detect"};
  test::write_file(dir.path / "pipeline.py", "");
  Bin bin;
  bin.fake("python3", "echo 'Python 3.11.2'\n");
  // Stands in for Ollama; the probe's connection lets its thread finish.
  Listener ollama;
  ai::DetectSetup setup;
  setup.env = &bin.env;
  setup.comfy_port = closed_port();
  setup.ollama_port = ollama.port();
  auto t0 = std::chrono::steady_clock::now();
  auto r = ai::ai_image_detect(dir.path.string(), std::nullopt, setup);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3000))
      << "a refused probe does not wait out its 600 ms";
  // Compares the serialized text, so the order of the keys and the spelling of each value are part
  // of what is checked. ready is true here although comfy is false.
  EXPECT_EQ(ai::to_json(r).dump(),
            "{\"python\":\"python3\",\"python_version\":\"Python 3.11.2\",\"root\":\"" + dir.path.string() +
                "\",\"pipeline\":true,\"comfy\":false,\"ollama\":true,\"ready\":true,\"hint\":\"" +
                "流水线就绪；ComfyUI 还没起 —— 出图时会自动拉起（第一次约 1 分钟）。\",\"python_slow\":\"\"}");
}

TEST(Detect, TheDispatcherReadsTwoOptionalTexts) {
  test::Answer bad;
  // The null root passes and the number under python is refused, so the message shows which
  // argument was at fault. The answer is read right after the handler returns: a bad argument is
  // answered before any work is handed over.
  auto inv = test::call("ai_image_detect", {{"root", nullptr}, {"python", 3}}, bad);
  ASSERT_TRUE(velmora::command_handler(inv));
  EXPECT_FALSE(bad.ok);
  // The error body is itself a JSON string, hence the dump, which adds the quotes and escapes.
  EXPECT_EQ(bad.body, fw::json("invalid args `python` for command `ai_image_detect`: invalid type: integer `3`, "
                               "expected a string")
                          .dump());
  // An empty object is the same as both null. The machine's own interpreter
  // may be a version manager's shim that takes seconds to start on a loaded
  // machine: one of the two checks running side by side then ran past the
  // version query's limit and settled on the next candidate. Both see one
  // fast interpreter on the PATH instead.
  Bin bin;
  bin.fake("python", "echo 'Python 3.11.2'\n");
  // The command takes no setup from a caller, so the PATH of the whole process has to change. The
  // destructor puts it back even when an assertion leaves the test early, and it removes the
  // variable if there was none before.
  struct PathFor {
    std::optional<std::string> saved;
    explicit PathFor(const std::string& path) {
      if (const char* p = std::getenv("PATH")) saved = p;
      ::setenv("PATH", path.c_str(), 1);
    }
    ~PathFor() {
      if (saved) ::setenv("PATH", saved->c_str(), 1);
      else ::unsetenv("PATH");
    }
  } path_for{bin.dir.path.string()};
  test::AsyncAnswer empty, nulls;
  auto a = test::async_call("ai_image_detect", fw::json::object(), empty, nullptr);
  auto b = test::async_call("ai_image_detect", {{"root", nullptr}, {"python", nullptr}}, nulls, nullptr);
  // Both commands are started before either is waited for, so the two checks can overlap.
  velmora::command_handler(a);
  velmora::command_handler(b);
  ASSERT_TRUE(empty.wait() && nulls.wait());
  ASSERT_TRUE(empty.ok && nulls.ok);
  EXPECT_EQ(empty.body, nulls.body);
  EXPECT_NE(empty.body.find("\"python\":\"python\",\"python_version\":\"Python 3.11.2\""), std::string::npos) << empty.body;
  // The ordered variant keeps the keys as they stand in the text; the plain json type sorts them,
  // which would hide a changed order.
  auto keys = nlohmann::ordered_json::parse(empty.body);
  std::vector<std::string> order;
  for (auto& [k, _] : keys.items()) order.push_back(k);
  EXPECT_EQ(order, (std::vector<std::string>{"python", "python_version", "root", "pipeline", "comfy", "ollama", "ready",
                                             "hint", "python_slow"}));
}

// The check waits for interpreters, which may take seconds: the command hands
// it over and returns, so the main loop that called it keeps answering.
TEST(Detect, TheDispatcherReturnsBeforeASlowInterpreterHasAnswered) {
  TempDir dir{"velmora-detect"};
  auto python = test::write_script(dir.path / "slow-python", "#!/bin/sh\nsleep 2\necho 'Python 3.11.9'\n");
  test::AsyncAnswer answer;
  auto inv = test::async_call("ai_image_detect", {{"root", dir.path.string()}, {"python", python}}, answer, nullptr);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(velmora::command_handler(inv));
  // The script needs at least 2 s, so a return within 1 s cannot have waited for it.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
  ASSERT_TRUE(answer.wait(std::chrono::milliseconds(60'000)));
  // The lower bound shows that the answer came from the script having run to its end, not from an
  // early failure.
  EXPECT_GE(answer.at - t0, std::chrono::milliseconds(2000));
  ASSERT_TRUE(answer.ok) << answer.body;
  EXPECT_EQ(fw::json::parse(answer.body).at("python_version"), "Python 3.11.9");
}
