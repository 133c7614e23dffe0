/*
 * Tests writing, reading and deleting secrets at three levels: directly on an in-memory store,
 * through the command table with no reachable session bus, and against a real Secret Service
 * prepared by a script. At the lower level a result is a value or an error text; through the table
 * it is JSON, which call() waits for and hands back as an Answer. Apart from the results, the
 * tests look for the secret in error texts and captured output. The integration tests skip
 * themselves unless VELMORA_SECRET_SERVICE names their situation, and some rely on what an earlier
 * process left in the keyring.
 */
#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <iostream>
#include <cstdlib>
#include <string>

#include "credential_store.hpp"
#include "host.hpp"
#include "secrets.hpp"

namespace {

using platform::MemoryCredentialStore;
using velmora::delete_secret_cmd;
using velmora::read_secret_cmd;
using velmora::write_secret_cmd;

// A count of 0 means that no answer came in time; ok and body then still hold their defaults.
struct Answer {
  int count = 0;
  bool ok = false;
  std::string body;  // JSON text
};

// One call through the application's command table. The store's calls answer
// from a thread of their own; the call waits for that answer (and for a
// second one that must not come).
Answer call(const std::string& cmd, fw::json args) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable answered;
    Answer a;
  };
  // The responder keeps its own share of this state, so an answer that comes after the wait has
  // given up still writes to live memory.
  auto shared = std::make_shared<Shared>();
  fw::Invocation inv;
  inv.cmd = cmd;
  inv.args = std::move(args);
  inv.window_label = "main";
  inv.responder = fw::Responder([shared](bool ok, std::string body) {
    std::lock_guard lock(shared->mutex);
    ++shared->a.count;
    shared->a.ok = ok;
    shared->a.body = std::move(body);
    shared->answered.notify_all();
  });
  EXPECT_TRUE(velmora::command_handler(inv)) << cmd;
  std::unique_lock lock(shared->mutex);
  // The predicate covers an answer that arrived before the wait began, as well as spurious
  // wake-ups. After 30 seconds without one, the count check below fails.
  shared->answered.wait_for(lock, std::chrono::seconds(30), [&] { return shared->a.count > 0; });
  EXPECT_EQ(shared->a.count, 1) << cmd;
  return shared->a;
}

// Unwraps the error text of a refused call: the body is a JSON string, so it is parsed instead of
// compared with its quotes. A call that succeeded is recorded as a failure together with its body.
std::string rejection(const Answer& a) {
  EXPECT_FALSE(a.ok) << a.body;
  return fw::json::parse(a.body).get<std::string>();
}

// Captures what the process prints while `fn` runs.
template <class Fn>
std::string printed_during(Fn fn) {
  // Both streams are captured and joined, standard output first, so their relative order is lost.
  // Failure messages raised inside fn are captured too and reach the log only if the caller prints
  // the result.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  fn();
  std::string out = testing::internal::GetCapturedStdout();
  out += testing::internal::GetCapturedStderr();
  return out;
}

// Distinctive enough that finding it in an error text or in the output can only mean that the
// value leaked there.
constexpr const char* kValue = "sk-live-9f8e7d6c5b4a-secret";

const std::optional<std::string> kNull;

// The error text of a result that should have failed.
template <class T>
std::string error_of(const std::expected<T, std::string>& r) {
  // The placeholder makes an unexpected success show up as a readable mismatch and spares the
  // caller from asking for an error that is not there.
  return r ? std::string("<succeeded>") : r.error();
}

// A read that succeeds: the value or null.
std::optional<std::string> read_ok(std::string_view name, platform::CredentialStore& store) {
  // The outer layer says whether the read worked, the inner one whether something was stored. A
  // failed read is recorded and then also returned as null, so the cause stands in the log.
  auto r = read_secret_cmd(name, store);
  EXPECT_TRUE(r) << r.error();
  return r ? *r : std::nullopt;
}

}  // namespace

// --- against the test double -------------------------------------------------------

TEST(SecretCommands, EveryCommandRejectsAnEmptyOrCutName) {
  MemoryCredentialStore store;
  struct Case {
    std::string name;
    const char* reason;
  };
  // The length is given explicitly because a plain literal would end at the zero byte and leave
  // the harmless name tok.
  const Case cases[] = {{"", "密钥名称为空"}, {std::string("tok\0en", 6), "密钥名称含有空字符"}};
  for (const auto& c : cases) {
    // The three commands share the reason and differ only in the prefix that names the operation.
    EXPECT_EQ(error_of(write_secret_cmd(c.name, kValue, store)), std::string("保存密钥失败：") + c.reason);
    EXPECT_EQ(error_of(read_secret_cmd(c.name, store)), std::string("读取密钥失败：") + c.reason);
    EXPECT_EQ(error_of(delete_secret_cmd(c.name, store)), std::string("删除密钥失败：") + c.reason);
  }
  EXPECT_EQ(store.calls, 0) << "a rejected name never reaches the store";
}

TEST(SecretCommands, ValuesUpToTheStoreLimitRoundTrip) {
  MemoryCredentialStore store;
  struct Case {
    const char* what;
    std::string value;
    bool fits;
  };
  // 853 characters make 2559 bytes and fit; one more makes 2562 and does not, although 854
  // characters are far fewer than 2560.
  std::string han853, han854;  // 3 bytes each: the limit counts bytes, not characters
  for (int i = 0; i < 853; ++i) han853 += "密";
  han854 = han853 + "密";
  const Case cases[] = {
      {"empty", "", true},
      {"unicode", "钥匙🔑 ключ\tline\nnext", true},
      {"embedded NUL", std::string("a\0b", 3), true},
      {"exactly 2560 bytes", std::string(2560, 'k'), true},
      {"2559 bytes of Han", han853, true},
      {"2561 bytes", std::string(2561, 'k'), false},
      {"2562 bytes of Han", han854, false},
  };
  for (const auto& c : cases) {
    // Every case starts from a known value, so a refused write can be told from one that emptied
    // or damaged the slot.
    ASSERT_TRUE(write_secret_cmd("slot", "previous", store)) << c.what;
    auto w = write_secret_cmd("slot", c.value, store);
    auto r = read_secret_cmd("slot", store);
    ASSERT_TRUE(r) << c.what;
    if (c.fits) {
      EXPECT_TRUE(w) << c.what;
      ASSERT_TRUE(r->has_value()) << c.what << ": a stored empty value reads as text, not null";
      EXPECT_EQ(**r, c.value) << c.what;
    } else {
      EXPECT_EQ(error_of(w), "保存密钥失败：内容超过 2560 字节") << c.what;
      EXPECT_EQ(**r, "previous") << c.what << ": a refused write leaves the old value";
    }
  }
}

TEST(SecretCommands, MissingEntriesReadAsNullAndDeleteFine) {
  MemoryCredentialStore store;
  // A missing entry is a successful read with no value, not an error.
  EXPECT_EQ(read_ok("never-written", store), kNull);
  EXPECT_TRUE(delete_secret_cmd("never-written", store));

  ASSERT_TRUE(write_secret_cmd("chat-key", "one", store));
  ASSERT_TRUE(write_secret_cmd("chat-key", "two", store));
  EXPECT_EQ(store.entries.size(), 1u) << "writing twice keeps one credential";
  EXPECT_EQ(read_ok("chat-key", store), "two");
  EXPECT_TRUE(delete_secret_cmd("chat-key", store));
  EXPECT_EQ(read_ok("chat-key", store), kNull);
  // Deleting again is fine, so a caller need not check first whether the entry exists.
  EXPECT_TRUE(delete_secret_cmd("chat-key", store));
}

TEST(SecretCommands, NamesMapToOneFixedPrefixedTarget) {
  MemoryCredentialStore store;
  ASSERT_TRUE(write_secret_cmd("awzynjm-rhtppwk-xgrwi", "t", store));
  ASSERT_TRUE(write_secret_cmd("账户 令牌", "u", store));
  // The key in the store is a fixed prefix plus the name exactly as given, with spaces and
  // non-ASCII characters unescaped.
  EXPECT_EQ(store.entries.count("com.korvelle/awzynjm-rhtppwk-xgrwi"), 1u);
  EXPECT_EQ(store.entries.count("com.korvelle/账户 令牌"), 1u);
  // Another program's credential of the bare name is not ours.
  store.entries["awzynjm"] = "other program";
  // The entry planted under the bare name is there, but the lookup asks for the prefixed one and
  // finds nothing.
  EXPECT_EQ(read_ok("awzynjm", store), kNull);
}

TEST(SecretCommands, AStoredBlobThatIsNotUtf8ReadsAsNull) {
  MemoryCredentialStore store;
  // Put in directly, past the write command. The byte 0xff cannot occur in UTF-8, so this blob
  // cannot be returned as text, and the read gives null rather than an error.
  store.entries["com.korvelle/bin"] = "\xff\xfe\x80";
  EXPECT_EQ(read_ok("bin", store), kNull);
}

TEST(SecretCommands, StoreFailuresNameTheOperationAndNeverTheValue) {
  MemoryCredentialStore store;
  // From here on the store's operations fail with this text, which has to come back unchanged
  // after the prefix of the operation.
  store.failure = "The name org.freedesktop.secrets was not provided by any .service files";
  std::string errors;
  const std::string printed = printed_during([&] {
    errors += error_of(write_secret_cmd("chat-key", kValue, store)) + "\n";
    // At 3000 bytes the length check answers first, so the expected text is the limit and not the
    // failure of the store.
    errors += error_of(write_secret_cmd("chat-key", std::string(3000, 'v'), store)) + "\n";
    errors += error_of(read_secret_cmd("chat-key", store)) + "\n";
    errors += error_of(delete_secret_cmd("chat-key", store)) + "\n";
  });
  EXPECT_EQ(errors,
            "保存密钥失败：The name org.freedesktop.secrets was not provided by any .service files\n"
            "保存密钥失败：内容超过 2560 字节\n"
            "读取密钥失败：The name org.freedesktop.secrets was not provided by any .service files\n"
            "删除密钥失败：The name org.freedesktop.secrets was not provided by any .service files\n");
  EXPECT_EQ(printed, "");
}

// --- through the command table, without a reachable Secret Service -------------------

TEST(SecretCommands, ArgumentErrorsNeverQuoteTheValue) {
  struct Case {
    fw::json args;
    std::string error;
  };
  // The value is missing, or has the wrong type: a number, or a map or sequence that contains the
  // secret. The message names only the type, so nothing of the argument is repeated.
  const Case cases[] = {
      {{{"value", kValue}}, "invalid args `name` for command `write_secret_cmd`: command write_secret_cmd missing required key name"},
      {{{"name", "k"}}, "invalid args `value` for command `write_secret_cmd`: command write_secret_cmd missing required key value"},
      {{{"name", "k"}, {"value", 918273645}}, "invalid args `value` for command `write_secret_cmd`: invalid type: integer, expected a string"},
      {{{"name", "k"}, {"value", 9182.5}}, "invalid args `value` for command `write_secret_cmd`: invalid type: floating point, expected a string"},
      {{{"name", "k"}, {"value", {{"key", kValue}}}}, "invalid args `value` for command `write_secret_cmd`: invalid type: map, expected a string"},
      {{{"name", "k"}, {"value", {kValue}}}, "invalid args `value` for command `write_secret_cmd`: invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    const std::string text = rejection(call("write_secret_cmd", c.args));
    EXPECT_EQ(text, c.error);
    // The exact comparison already covers this; the search states the rule on its own, so it
    // survives a change of the wording.
    EXPECT_EQ(text.find("918273645"), std::string::npos);
  }
  // A wrong name is quoted, here as `7`, since a name is not secret. Only the value has to stay
  // out of the message.
  EXPECT_EQ(rejection(call("read_secret_cmd", {{"name", 7}})),
            "invalid args `name` for command `read_secret_cmd`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(rejection(call("delete_secret_cmd", fw::json::object())),
            "invalid args `name` for command `delete_secret_cmd`: command delete_secret_cmd missing required key name");
}

TEST(SecretCommands, WithNoSessionBusEveryCommandAnswersItsErrorText) {
  // No plain-text fallback: with no Secret Service there is nowhere to keep a secret.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus", 1);
  ::unsetenv("DISPLAY");
  // Declared outside the lambda so that the checks run after the capture has ended and their
  // messages reach the log.
  Answer w, r, d;
  const std::string printed = printed_during([&] {
    w = call("write_secret_cmd", {{"name", "chat-key"}, {"value", kValue}});
    r = call("read_secret_cmd", {{"name", "chat-key"}});
    d = call("delete_secret_cmd", {{"name", "chat-key"}});
  });
  // rfind with position 0 can match only at the very start, so a result of 0 means that the text
  // begins with the prefix. What follows depends on the system and is left open.
  EXPECT_EQ(rejection(w).rfind("保存密钥失败：", 0), 0u) << w.body;
  EXPECT_EQ(rejection(r).rfind("读取密钥失败：", 0), 0u) << r.body;
  EXPECT_EQ(rejection(d).rfind("删除密钥失败：", 0), 0u) << d.body;
  EXPECT_GT(rejection(w).size(), std::string("保存密钥失败：").size()) << "the system's message follows";
  // The three answers and all captured output are searched, since the value could leak through
  // either way.
  for (const std::string* s : std::initializer_list<const std::string*>{&w.body, &r.body, &d.body, &printed}) EXPECT_EQ(s->find(kValue), std::string::npos) << *s;
}

// --- against a real Secret Service ------------------------------------------------------
// tests/host/secret_service_test.sh runs these inside a private D-Bus session
// with a gnome-keyring daemon; VELMORA_SECRET_SERVICE names the situation it
// set up, VELMORA_TEST_SECRET the value to use (the script greps all output
// for it afterwards).

namespace {

// With the variable unset no situation matches, so a plain run of the test program skips the
// integration tests.
bool situation_is(const char* want) {
  const char* s = std::getenv("VELMORA_SECRET_SERVICE");
  return s && std::string(s) == want;
}

// An empty variable counts as unset, because searching the output for an empty text would match
// anything.
std::string test_secret() {
  const char* v = std::getenv("VELMORA_TEST_SECRET");
  return v && *v ? v : kValue;
}

// How many items of ours hold the name, searched around the commands.
int items_named(const std::string& name) {
  // Uses the schema name and attribute of the store itself, so the search sees the same items as
  // the commands. The entry with a null name ends the attribute list.
  static const SecretSchema schema = {
      .name = platform::SecretServiceStore::kSchemaName,
      .flags = SECRET_SCHEMA_NONE,
      .attributes = {{platform::SecretServiceStore::kTargetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  GError* error = nullptr;
  // SECRET_SEARCH_ALL asks for every match. Without it the search stops at the first, and a
  // duplicate left by a second write would go unnoticed. The final nullptr ends the list of
  // attribute pairs.
  GList* found = secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, &error,
                                             platform::SecretServiceStore::kTargetAttribute,
                                             velmora::secret_target(name).c_str(), nullptr);
  if (error) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    // Neither 0 nor 1, so the callers' count checks fail too.
    return -1;
  }
  const int n = static_cast<int>(g_list_length(found));
  // The list and the items in it belong to the caller, so both are released here.
  g_list_free_full(found, g_object_unref);
  return n;
}

}  // namespace

TEST(SecretServiceIntegration, WriteReadDeleteThroughTheCommands) {
  if (!situation_is("keyring")) GTEST_SKIP() << "needs tests/host/secret_service_test.sh";
  const std::string secret = test_secret();
  const std::string printed = printed_during([&] {
    // Expects a keyring that does not hold this name yet. The body null stands for a missing value
    // here and for plain success in the writes and deletes that follow.
    EXPECT_EQ(call("read_secret_cmd", {{"name", "chat-key"}}).body, "null");
    EXPECT_EQ(call("write_secret_cmd", {{"name", "chat-key"}, {"value", "first"}}).body, "null");
    EXPECT_EQ(call("write_secret_cmd", {{"name", "chat-key"}, {"value", secret}}).body, "null");
    EXPECT_EQ(items_named("chat-key"), 1) << "a second write replaces the first";
    Answer r = call("read_secret_cmd", {{"name", "chat-key"}});
    EXPECT_TRUE(r.ok);
    // Parsed before comparing, so JSON escapes in the body do not matter.
    EXPECT_EQ(fw::json::parse(r.body), secret);
    EXPECT_EQ(call("delete_secret_cmd", {{"name", "chat-key"}}).body, "null");
    EXPECT_EQ(items_named("chat-key"), 0);
    EXPECT_EQ(call("read_secret_cmd", {{"name", "chat-key"}}).body, "null");
    EXPECT_EQ(call("delete_secret_cmd", {{"name", "chat-key"}}).body, "null") << "deleting a missing one succeeds";
  });
  EXPECT_EQ(printed.find(secret), std::string::npos) << printed;

  struct Case {
    std::string name, value;
  };
  // These go through JSON, the store and back: an empty text, which must not turn into null, a
  // non-ASCII name and value, a zero byte, and the longest value allowed.
  const Case cases[] = {{"empty", ""}, {"账户 令牌", "钥匙🔑 ключ"}, {"nul", std::string("a\0b", 3)},
                        {"long", std::string(2560, 'x')}};
  for (const auto& c : cases) {
    ASSERT_EQ(call("write_secret_cmd", {{"name", c.name}, {"value", c.value}}).body, "null") << c.name;
    Answer r = call("read_secret_cmd", {{"name", c.name}});
    EXPECT_EQ(fw::json::parse(r.body), c.value) << c.name << ": " << r.body;
    EXPECT_EQ(call("delete_secret_cmd", {{"name", c.name}}).body, "null");
  }
  // One byte over the limit is refused here with the same text as on the in-memory store.
  EXPECT_EQ(rejection(call("write_secret_cmd", {{"name", "long"}, {"value", std::string(2561, 'x')}})),
            "保存密钥失败：内容超过 2560 字节");
}

// The script runs these two in separate processes, each with a daemon of its
// own reading the same keyring file.
TEST(SecretServiceIntegration, WrittenInOneRun) {
  if (!situation_is("keyring-first-run")) GTEST_SKIP() << "needs tests/host/secret_service_test.sh";
  // Nothing is deleted at the end: the entry must stay in the keyring file for the runs that
  // follow.
  EXPECT_EQ(call("write_secret_cmd", {{"name", "awzynjm-rhtppwk-xgrwi"}, {"value", test_secret()}}).body, "null");
}

TEST(SecretServiceIntegration, ReadBackInTheNextRun) {
  if (!situation_is("keyring-next-run")) GTEST_SKIP() << "needs tests/host/secret_service_test.sh";
  Answer r = call("read_secret_cmd", {{"name", "awzynjm-rhtppwk-xgrwi"}});
  EXPECT_EQ(fw::json::parse(r.body), test_secret());
  // Removed only after it was read back, since this is the last step that needs the entry.
  EXPECT_EQ(call("delete_secret_cmd", {{"name", "awzynjm-rhtppwk-xgrwi"}}).body, "null");
}

// No bus, or a bus without the service: every command answers its error text.
TEST(SecretServiceIntegration, UnavailableServiceAnswersTheErrorTexts) {
  if (!situation_is("unavailable")) GTEST_SKIP() << "needs tests/host/secret_service_test.sh";
  const std::string secret = test_secret();
  Answer w, r, d;
  const std::string printed = printed_during([&] {
    w = call("write_secret_cmd", {{"name", "chat-key"}, {"value", secret}});
    r = call("read_secret_cmd", {{"name", "chat-key"}});
    d = call("delete_secret_cmd", {{"name", "chat-key"}});
  });
  // Printed outside the capture on purpose, so that the script's search over the output covers the
  // answers as well.
  std::cout << "answers: " << w.body << " | " << r.body << " | " << d.body << "\n";
  EXPECT_EQ(rejection(w).rfind("保存密钥失败：", 0), 0u);
  EXPECT_EQ(rejection(r).rfind("读取密钥失败：", 0), 0u);
  EXPECT_EQ(rejection(d).rfind("删除密钥失败：", 0), 0u);
  for (const std::string* s : std::initializer_list<const std::string*>{&w.body, &r.body, &d.body, &printed}) EXPECT_EQ(s->find(secret), std::string::npos);
}

// Run between the two above: the keyring holds the secret but stays locked (no
// password given, no display to prompt on). Reading it must not pass for
// "nothing stored", nor deleting it for success.
TEST(SecretServiceIntegration, ALockedKeyringIsReportedNotTakenForEmpty) {
  if (!situation_is("locked")) GTEST_SKIP() << "needs tests/host/secret_service_test.sh";
  const std::string secret = test_secret();
  Answer w, r, d;
  const std::string printed = printed_during([&] {
    // Writes under another name than the stored one, so the entry that the later run reads back is
    // not touched.
    w = call("write_secret_cmd", {{"name", "chat-key"}, {"value", secret}});
    r = call("read_secret_cmd", {{"name", "awzynjm-rhtppwk-xgrwi"}});
    d = call("delete_secret_cmd", {{"name", "awzynjm-rhtppwk-xgrwi"}});
  });
  std::cout << "answers: " << w.body << " | " << r.body << " | " << d.body << "\n";
  // Only the start of the write error is fixed, while the two below must match in full: they
  // concern an item that exists but cannot be opened.
  EXPECT_EQ(rejection(w).rfind("保存密钥失败：", 0), 0u);
  EXPECT_EQ(rejection(r), "读取密钥失败：钥匙串已锁定");
  EXPECT_EQ(rejection(d), "删除密钥失败：钥匙串已锁定");
  // Nothing under the name: nothing to unlock, so the usual answers.
  EXPECT_EQ(call("read_secret_cmd", {{"name", "never-written"}}).body, "null");
  EXPECT_EQ(call("delete_secret_cmd", {{"name", "never-written"}}).body, "null");
  for (const std::string* s : std::initializer_list<const std::string*>{&w.body, &r.body, &d.body, &printed})
    EXPECT_EQ(s->find(secret), std::string::npos);
}

// A service that takes the call and never answers (the script stops the
// daemon) costs the time limit, then the error text.
TEST(SecretServiceIntegration, AServiceThatNeverAnswersIsGivenUpOn) {
  if (!situation_is("hung")) GTEST_SKIP() << "needs tests/host/secret_service_test.sh";
  // A store with a short limit of its own, passed to the commands directly. The command table is
  // left out here, so both calls block this thread one after the other.
  platform::SecretServiceStore store(std::chrono::milliseconds(1500));
  const auto start = std::chrono::steady_clock::now();
  auto w = write_secret_cmd("chat-key", test_secret(), store);
  auto r = read_secret_cmd("chat-key", store);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error_of(w), "保存密钥失败：系统密钥服务没有及时响应");
  EXPECT_EQ(error_of(r), "读取密钥失败：系统密钥服务没有及时响应");
  // Two calls of 1.5 s each, plus the grace for a cancelled call: far below
  // the 25 s of a D-Bus call left to itself.
  EXPECT_LT(took, std::chrono::seconds(8));
}

TEST(SecretServiceIntegration, AHungServiceLeavesOtherCallsFree) {
  if (!situation_is("hung")) GTEST_SKIP() << "needs tests/host/secret_service_test.sh";
  using namespace std::chrono;
  struct Shared {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::string> body;
  };
  // Shared with the responder for the same reason as in call(): the answer comes on another thread
  // and may outlast this function if an assertion returns early.
  auto shared = std::make_shared<Shared>();
  fw::Invocation inv;
  inv.cmd = "read_secret_cmd";
  inv.args = {{"name", "chat-key"}};
  // The ok flag is ignored because the body alone tells which error came back.
  inv.responder = fw::Responder([shared](bool, std::string body) {
    std::lock_guard lock(shared->mutex);
    shared->body = std::move(body);
    shared->answered.notify_all();
  });
  const auto start = steady_clock::now();
  ASSERT_TRUE(velmora::command_handler(inv));
  // The handler hands the call over and returns; the next call is answered at once.
  EXPECT_LT(steady_clock::now() - start, milliseconds(200));
  // Sent while the read is still waiting on the stopped daemon. If commands queued behind one
  // another, this one would wait for the read's whole time limit.
  Answer home = call("home_dir_cmd", fw::json::object());
  EXPECT_TRUE(home.ok);
  // Measured from the same start, so the 400 ms cover handing over the first call and answering
  // the second.
  EXPECT_LT(steady_clock::now() - start, milliseconds(400));
  std::unique_lock lock(shared->mutex);
  // The lock is taken only now, so the responder was free to answer in the meantime; the predicate
  // then sees a body that is already there.
  ASSERT_TRUE(shared->answered.wait_for(lock, seconds(20), [&] { return shared->body.has_value(); }));
  // Given up at the store's own deadline, with the same text as before.
  EXPECT_EQ(fw::json::parse(*shared->body), "读取密钥失败：系统密钥服务没有及时响应");
  // The lower bound shows that the error came from the deadline running out and not from a quick
  // failure, which would mean that the service was not really hung.
  EXPECT_GE(steady_clock::now() - start, platform::SecretServiceStore::kDefaultTimeout);
}
