// Open-file delivery and the close flow against a stand-in application that
// records what the host asked of its window and what it sent to the page.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "host.hpp"

namespace {

// These tests drive the host's pending-open slot, second-launch handler, command table and close
// hook, and compare what came out. FakeApp owns one log, and its window and dialog write to the
// same log, so window calls, message boxes and page events land in a single list whose order is
// checked too. Nothing is asynchronous: work for the main thread runs inline, and a batch counts
// as delivered at once unless the page is marked busy. The slot and the unsaved flag belong to the
// whole process, so a test empties, overwrites or sets them before relying on them.
struct FakeWindow final : fw::Window {
  // Not owned: it points at the log of the FakeApp that holds this window and must outlive it.
  std::vector<std::string>* log;
  // What page_alive() answers; a test clears it to play a page that has died while its window is
  // still there.
  bool alive = true;
  std::string label_ = "main";
  explicit FakeWindow(std::vector<std::string>* l) : log(l) {}
  const std::string& label() const override { return label_; }
  void show() override { log->push_back("show"); }
  void unminimize() override { log->push_back("unminimize"); }
  void set_focus() override { log->push_back("focus"); }
  void set_title(std::string_view) override {}
  std::string title() const override { return ""; }
  // Only records the call. No CloseRequested event follows by itself, so a test that wants the
  // next one has to send it to the hook by hand.
  void close() override { log->push_back("close"); }
  void destroy() override { log->push_back("destroy"); }
  double scale_factor() const override { return 1; }
  std::pair<int, int> inner_size() const override { return {0, 0}; }
  std::pair<int, int> outer_position() const override { return {0, 0}; }
  bool is_minimized() const override { return false; }
  bool is_maximized() const override { return false; }
  bool is_focused() const override { return false; }
  bool is_visible() const override { return true; }
  bool page_alive() const override { return alive; }
  void* native_window() const override { return nullptr; }
  void set_print_name(std::string_view name) override { log->push_back("print name " + std::string(name)); }
};

// Records the message boxes asked for.
struct FakeDialog final : fw::Plugin {
  std::vector<std::string>* log;
  explicit FakeDialog(std::vector<std::string>* l) : log(l) {}
  std::string_view name() const override { return "dialog"; }
  // Answers "Ok" before returning, so a caller that waits for the box never hangs. A missing kind
  // or message is logged as an empty string instead of throwing.
  bool handle(std::string_view command, fw::Invocation& inv) override {
    log->push_back(std::string(command) + " " + inv.args.value("kind", "") + " " + inv.args.value("message", ""));
    inv.responder.resolve("Ok");
    return true;
  }
};

// The window and the dialog keep the address of this object's log, so tests use each FakeApp in
// place; a copy would go on writing to the original's log.
struct FakeApp final : fw::App {
  std::vector<std::string> log;
  FakeWindow window{&log};
  FakeDialog dialog{&log};
  bool has_window = true;
  bool emit_throws = false;
  // Throws so that a host path which reaches for the context gets an exception instead of invented
  // values.
  const fw::Context& context() const override { throw std::logic_error("unused"); }
  // Null for a label other than "main", and for "main" too once has_window is cleared, which is
  // how a test plays a launch without a window.
  fw::Window* get_window(std::string_view label) override {
    return has_window && label == "main" ? &window : nullptr;
  }
  void emit(std::string_view event, const fw::json& payload) override {
    // Thrown before the log is touched, so a failed emit leaves no line behind.
    if (emit_throws) throw std::runtime_error("no page");
    // The payload is logged as JSON: a path appears in quotes, and an event without data ends in
    // null.
    log.push_back(std::string(event) + " " + payload.dump());
  }
  // The events the page listens to.
  std::set<std::string, std::less<>> listening = {"velmora://open-file"};
  // The set's transparent comparison lets a string_view be looked up without building a string
  // first.
  bool has_listener(std::string_view event) const override { return listening.contains(event); }
  // Set: the page has not run the scripts yet; `delivered` waits here.
  bool page_busy = false;
  // Holds one callback, the latest; a second batch sent while the page is busy would replace it.
  std::function<void()> delivery;
  void emit_ordered_batch(std::string_view event, std::vector<nlohmann::ordered_json> payloads,
                          std::function<void()> delivered) override {
    // Goes through emit, so batches are logged in the same form as single events and emit_throws
    // applies to them too. Dumping and parsing turns the ordered JSON into the plain kind that
    // emit takes.
    for (const auto& p : payloads) emit(event, fw::json::parse(p.dump()));
    // Without page_busy the callback runs before this call returns, so the host learns that its
    // event was taken while it is still inside the send.
    if (page_busy) delivery = std::move(delivered);
    else if (delivered) delivered();
  }
  void exit(int) override {}
  void restart() override {}
  fw::Plugin* plugin(std::string_view name) override { return name == "dialog" ? &dialog : nullptr; }
  // Runs the work inline, so it is finished when the host call returns and no event loop is
  // needed.
  void run_on_main(std::function<void()> fn) override { fn(); }
};

// The calls that bring the window forward, in the order expected; the logs are compared whole, so
// a different order fails.
const std::vector<std::string> kForward = {"show", "unminimize", "focus"};

// Takes the first list by value, so kForward itself is never extended.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(PendingOpen, LastWriteWinsTakingEmpties) {
  // Empties whatever an earlier test left in the process-wide slot.
  velmora::take_pending_open();
  EXPECT_EQ(velmora::take_pending_open(), std::nullopt);
  velmora::queue_pending_open("/docs/first.md");
  velmora::queue_pending_open("/docs/second.md");
  // One slot, not a queue: the second path replaced the first, and taking it leaves nothing for
  // the next call.
  EXPECT_EQ(velmora::take_pending_open(), "/docs/second.md");
  EXPECT_EQ(velmora::take_pending_open(), std::nullopt);
  velmora::queue_pending_open("/docs/\xFF.md");  // stored raw, answered as text
  EXPECT_EQ(velmora::take_pending_open(), "/docs/\xEF\xBF\xBD.md");
}

TEST(PendingOpen, APoisonedLockDropsStoresAndAnswersNothing) {
  // A slot of its own, because the poisoning lasts; doing this to the shared one would spoil the
  // tests that follow.
  velmora::PendingOpen slot;
  slot.queue("/a.md");
  // with_lock keeps the exception to itself and marks the slot poisoned; if it escaped, the test
  // would fail here. From then on even the path stored earlier, /a.md, is not given out.
  slot.with_lock([](std::optional<std::string>&) { throw std::runtime_error("failed while holding the lock"); });
  EXPECT_TRUE(slot.poisoned());
  slot.queue("/b.md");
  EXPECT_EQ(slot.take(), std::nullopt);
  EXPECT_EQ(slot.take(), std::nullopt);
}

TEST(PendingOpen, TakeThroughTheTable) {
  velmora::queue_pending_open("/w/NOTES.MD");
  std::string bodies;
  // The first round answers with the path as a JSON string, the second with null because the first
  // emptied the slot. A refused command would show as "!" before its body.
  for (int i = 0; i < 2; ++i) {
    fw::Invocation inv;
    inv.cmd = "take_pending_open";
    inv.args = {{"ignored", 1}};
    inv.responder = fw::Responder([&](bool ok, std::string body) { bodies += (ok ? "" : "!") + body + ";"; });
    EXPECT_TRUE(velmora::command_handler(inv));
  }
  EXPECT_EQ(bodies, "\"/w/NOTES.MD\";null;");
}

// Only a joined path is tidied: "./sub//a.md" under "/home/u/" loses the "./" and the doubled
// slash, while the absolute "/abs/./y.md" comes back untouched whatever the folder is. A relative
// name needs an absolute folder, otherwise there is no result.
TEST(AbsolutePath, RelativeNamesJoinTheLaunchFolder) {
  struct Case {
    std::string path, cwd;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"NOTES.MD", "/home/u/docs", "/home/u/docs/NOTES.MD"},
      {"./sub//a.md", "/home/u/", "/home/u/sub/a.md"},
      {"../up.md", "/home/u/docs", "/home/u/docs/../up.md"},  // ".." is left for the file system
      {"x.md", "/", "/x.md"},
      {"/abs/./y.md", "/ignored", "/abs/./y.md"},
      {"/abs/y.md", "", "/abs/y.md"},
      {"rel.md", "", std::nullopt},
      {"rel.md", "relative/cwd", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(velmora::absolute_against(c.path, c.cwd), c.want) << c.path << " in " << c.cwd;
}

TEST(SecondInstance, OpensTheFirstMarkdownArgumentResolvedAgainstItsFolder) {
  struct Case {
    const char* name;
    // The first entry is the program's own path and is skipped in the search, so /opt/notes.md on
    // its own opens nothing.
    std::vector<std::string> args;
    std::string cwd;
    bool has_window = true;
    bool emit_throws = false;
    std::vector<std::string> log;
    // What must be left in the slot afterwards. In these cases a path is either sent to the page
    // or queued, never both, so a file is not opened twice.
    std::optional<std::string> queued;
  };
  const Case cases[] = {
      {"first Markdown argument, case kept", {"/usr/bin/korvelle", "a.txt", "B.MD", "c.md"}, "/w", true, false,
       plus(kForward, {"velmora://open-file \"/w/B.MD\""}), std::nullopt},
      {"absolute path as given", {"korvelle.md", "/d/x.markdown"}, "/w", true, false,
       plus(kForward, {"velmora://open-file \"/d/x.markdown\""}), std::nullopt},
      {"program path never counts", {"/opt/notes.md"}, "/w", true, false, kForward, std::nullopt},
      {"no Markdown argument brings the window forward", {"k", "a.txt", "--flag"}, "/w", true, false, kForward,
       std::nullopt},
      {"no window: queued", {"k", "n.md"}, "/w", false, false, {}, "/w/n.md"},
      {"no window, no Markdown argument: nothing", {"k"}, "/w", false, false, {}, std::nullopt},
      {"failed emit: queued", {"k", "n.md"}, "/w", true, true, kForward, "/w/n.md"},
      // Its text would name /d/\uFFFD.md, another file: the user is told and nothing is queued.
      {"a path that is not UTF-8 is refused with a message", {"k", "/d/\xFF.md"}, "/w", true, false,
       plus(kForward, {"message error " + std::string(velmora::kUnopenablePath) + "\n/d/\xEF\xBF\xBD.md"}),
       std::nullopt},
      {"also without a window", {"k", "/d/\xFF.md"}, "/w", false, false,
       {"message error " + std::string(velmora::kUnopenablePath) + "\n/d/\xEF\xBF\xBD.md"}, std::nullopt},
      {"relative path without a usable folder is not delivered", {"k", "n.md"}, "", true, false, kForward,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A path left by the case before would otherwise be read as this one's queued value.
    velmora::take_pending_open();
    FakeApp app;
    app.has_window = c.has_window;
    app.emit_throws = c.emit_throws;
    velmora::on_second_instance(app, fw::SecondLaunch{c.args, c.cwd});
    // Comparing the whole log also proves what did not happen. In the failed-emit case it holds
    // just the three window calls, because the fake throws before logging, and the path turns up
    // in the slot instead.
    EXPECT_EQ(app.log, c.log);
    EXPECT_EQ(velmora::pending_open.take(), c.queued);
  }
}

TEST(SecondInstance, APageThatDoesNotListenYetFindsThePathInTheSlot) {
  velmora::take_pending_open();
  FakeApp app;
  // Has a window but no listener, like a page still loading: an event sent now would be lost, so
  // the path has to wait in the slot until the page asks.
  app.listening.clear();
  velmora::on_second_instance(app, {{"k", "late.md"}, "/two"});
  EXPECT_EQ(app.log, kForward) << "brought forward, nothing sent into the void";
  EXPECT_EQ(velmora::take_pending_open(), "/two/late.md");
}

TEST(SecondInstance, BeforeThePageAsksTheLaterPathWins) {
  velmora::take_pending_open();
  FakeApp app;
  // Without a window the second launch goes to the slot, where it replaces the path queued at
  // start.
  app.has_window = false;
  velmora::queue_pending_open("/start/first.md");
  velmora::on_second_instance(app, {{"k", "later.md"}, "/two"});
  EXPECT_EQ(velmora::take_pending_open(), "/two/later.md");
}

TEST(CloseFlow, HeldBackOnlyWhileUnsavedAndThePageCanAnswer) {
  using Kind = fw::WindowEvent::Kind;
  struct Case {
    const char* name;
    bool unsaved;
    bool page_alive;
    Kind kind;
    bool prevented;
    std::vector<std::string> log;
  };
  // FakeApp listens only for open-file by default, so the clean case is not asked the close-check
  // question and closes straight away.
  const Case cases[] = {
      {"clean: closes", false, true, Kind::CloseRequested, false, {}},
      {"unsaved: held, page asked", true, true, Kind::CloseRequested, true, {"velmora://close-requested null"}},
      {"unsaved, page gone: closes", true, false, Kind::CloseRequested, false, {}},
      {"other events pass", true, true, Kind::Focused, false, {}},
      {"destroyed passes", true, true, Kind::Destroyed, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp app;
    app.window.alive = c.page_alive;
    velmora::set_unsaved_cmd(c.unsaved);
    fw::WindowEvent ev{c.kind};
    velmora::on_window_event_hook(&app, app.window, ev);
    EXPECT_EQ(ev.prevent_close, c.prevented);
    EXPECT_EQ(app.log, c.log);
    // The hook reads the flag but does not change it; clearing it is left to the page's answer.
    EXPECT_EQ(velmora::unsaved_flag, c.unsaved);
  }
  // The flag outlives this test, so it is put back to clear for the ones after it.
  velmora::set_unsaved_cmd(false);
}

TEST(CloseFlow, EveryRequestAsksAgainUntilConfirmed) {
  FakeApp app;
  velmora::set_unsaved_cmd(true);
  // A set flag has no memory of earlier requests: each one is held and sends its own event, so a
  // page that missed one still gets the next.
  for (int i = 0; i < 3; ++i) {
    fw::WindowEvent ev{fw::WindowEvent::Kind::CloseRequested};
    velmora::on_window_event_hook(&app, app.window, ev);
    EXPECT_TRUE(ev.prevent_close);
  }
  app.emit_throws = true;
  fw::WindowEvent held{fw::WindowEvent::Kind::CloseRequested};
  velmora::on_window_event_hook(&app, app.window, held);
  EXPECT_TRUE(held.prevent_close) << "a failed emit still holds the close";
  // Three lines for four requests, since the fourth emit threw before it was logged.
  EXPECT_EQ(app.log, std::vector<std::string>(3, "velmora://close-requested null"));

  app.log.clear();
  // The flag has to be clear by the time the window's own close request arrives, or that request
  // would be held again and the window could never close.
  velmora::confirm_close_cmd(&app);
  EXPECT_FALSE(velmora::unsaved_flag);
  EXPECT_EQ(app.log, std::vector<std::string>{"close"});
  fw::WindowEvent after{fw::WindowEvent::Kind::CloseRequested};
  velmora::on_window_event_hook(&app, app.window, after);
  EXPECT_FALSE(after.prevent_close);

  velmora::set_unsaved_cmd(true);
  app.has_window = false;
  velmora::confirm_close_cmd(&app);
  EXPECT_FALSE(velmora::unsaved_flag) << "no window: the flag is still cleared";
}

TEST(CloseFlow, CommandsThroughTheTable) {
  struct Case {
    const char* cmd;
    fw::json args;
    bool ok;
    fw::json body;
    bool flag_after;
  };
  // The cases run in order and share the flag. The first sets it, the two refused calls must leave
  // it set, the confirmation clears it and the last call keeps it clear. The string "false" is
  // refused, not converted.
  const Case cases[] = {
      {"set_unsaved_cmd", {{"unsaved", true}}, true, nullptr, true},
      {"set_unsaved_cmd", {{"unsaved", "false"}}, false,
       "invalid args `unsaved` for command `set_unsaved_cmd`: invalid type: string \"false\", expected a boolean", true},
      {"set_unsaved_cmd", fw::json::object(), false,
       "invalid args `unsaved` for command `set_unsaved_cmd`: command set_unsaved_cmd missing required key unsaved", true},
      {"confirm_close_cmd", {{"anything", 1}}, true, nullptr, false},
      {"set_unsaved_cmd", {{"unsaved", false}}, true, nullptr, false},
  };
  for (const auto& c : cases) {
    bool ok = false;
    fw::json body;
    fw::Invocation inv;
    inv.cmd = c.cmd;
    inv.args = c.args;
    inv.responder = fw::Responder([&](bool k, std::string b) { ok = k, body = fw::json::parse(b); });
    // True means the command is known, even when its arguments are refused; the refusal itself
    // arrives through the responder with ok false.
    EXPECT_TRUE(velmora::command_handler(inv));
    EXPECT_EQ(ok, c.ok) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(body, c.body) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(velmora::unsaved_flag, c.flag_after) << c.cmd << " " << c.args.dump();
  }
}

TEST(PrintName, TheCallersWindowOffersTheName) {
  FakeApp app;
  std::vector<std::string> bodies;
  for (const fw::json& args : {fw::json{{"name", "交付检查"}}, fw::json{{"name", 3}}}) {
    fw::Invocation inv;
    inv.app = &app;
    // The label picks the window that gets the name; the fake finds one only under "main".
    inv.window_label = "main";
    inv.cmd = "set_print_name_cmd";
    inv.args = args;
    inv.responder = fw::Responder([&](bool ok, std::string body) { bodies.push_back((ok ? "" : "!") + body); });
    EXPECT_TRUE(velmora::command_handler(inv));
  }
  // One line for two calls: the number 3 is refused before it reaches the window.
  EXPECT_EQ(app.log, std::vector<std::string>{"print name 交付检查"});
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], "null");
  EXPECT_TRUE(bodies[1].starts_with("!")) << bodies[1];
}

// With the flag clear, a page that listens is still asked: an edit made just
// before the close may not have reached the flag yet.
TEST(CloseFlow, AClearFlagAsksAListeningPageWhichAnswersOrShowsItsPrompt) {
  using Clock = std::chrono::steady_clock;
  // Requests carry times counted from this fixed point, so the waits are tested without sleeping.
  const auto t0 = Clock::now();
  const std::string question = "velmora://close-check null";
  FakeApp app;
  app.listening.insert(velmora::kCloseCheckEvent);
  velmora::set_unsaved_cmd(false);
  auto request = [&](Clock::duration at) {
    fw::WindowEvent ev{fw::WindowEvent::Kind::CloseRequested};
    velmora::on_window_event_hook(&app, app.window, ev, t0 + at);
    return ev.prevent_close;
  };

  // The page runs the question at once and answers "close".
  EXPECT_TRUE(request(std::chrono::seconds(0)));
  EXPECT_EQ(app.log, std::vector<std::string>{question});
  // The flag was already clear and the page still listens, so clearing the flag alone would bring
  // the same question again. The confirmation must also let the next close through, and only that
  // one: the request at one second is held once more.
  velmora::confirm_close_cmd(&app);
  EXPECT_FALSE(request(std::chrono::seconds(0))) << "the page's own close passes";
  app.log.clear();

  // The page ran it and showed its prompt (no answer): the next close asks again.
  EXPECT_TRUE(request(std::chrono::seconds(1)));
  // The page took the first question at once, so nothing is outstanding and this request asks anew
  // instead of waiting for an answer.
  EXPECT_TRUE(request(std::chrono::seconds(2)));
  EXPECT_EQ(app.log, std::vector<std::string>(2, question));
  app.log.clear();

  // A busy page: further requests wait for it without asking twice, until it
  // has not taken the question for the whole wait.
  app.page_busy = true;
  EXPECT_TRUE(request(std::chrono::seconds(10)));
  EXPECT_TRUE(request(std::chrono::seconds(11)));
  // The wait counts from the question at ten seconds, not from the latest request. One millisecond
  // before the limit the close is still held; exactly at the limit it passes, even though requests
  // kept coming in between.
  EXPECT_TRUE(request(std::chrono::seconds(10) + velmora::kPageTakesCloseCheck - std::chrono::milliseconds(1)));
  EXPECT_EQ(app.log, std::vector<std::string>{question});
  EXPECT_FALSE(request(std::chrono::seconds(10) + velmora::kPageTakesCloseCheck)) << "a stuck page does not keep the window";
  app.log.clear();

  // It took the question late: the next request is a new question.
  app.page_busy = false;
  // Runs the callback kept from the question at ten seconds, as the page would on waking up; the
  // question is no longer outstanding after that.
  app.delivery();
  EXPECT_TRUE(request(std::chrono::seconds(30)));
  EXPECT_EQ(app.log, std::vector<std::string>{question});
  app.log.clear();

  // The page with the prompt up sets the flag: the flag's road from then on.
  velmora::set_unsaved_cmd(true);
  // A set flag comes first: close-requested is sent in place of the close-check question, and
  // without looking for a listener, as this page has none registered for it.
  EXPECT_TRUE(request(std::chrono::seconds(31)));
  EXPECT_EQ(app.log, std::vector<std::string>{"velmora://close-requested null"});
  velmora::set_unsaved_cmd(false);
  app.log.clear();

  // Not asked: a page that died, or one without a listener yet.
  app.window.alive = false;
  // The listener is still registered here, so it is the dead page alone that lets the window
  // close; a question to it could never be answered.
  EXPECT_FALSE(request(std::chrono::seconds(40)));
  app.window.alive = true;
  app.listening.clear();
  EXPECT_FALSE(request(std::chrono::seconds(41)));
  EXPECT_EQ(app.log, std::vector<std::string>{});
}
