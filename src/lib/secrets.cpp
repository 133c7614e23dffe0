/*
 * Writes, reads and deletes named secrets in a credential store the caller passes in, and turns
 * each failure into a message that names the operation. A command checks the name first, then
 * prefixes it to form the store's target, and only then touches the store. An entry that isn't
 * there is no error: a read gives an empty optional and a delete succeeds. Apart from that, one
 * background thread runs posted calls one at a time, in order of arrival; the commands don't move
 * there themselves.
 */
#include "secrets.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "env.hpp"

namespace velmora {

namespace {

// Part of every stored target: with another prefix, secrets saved earlier would no longer be
// found.
constexpr std::string_view kTargetPrefix = "com.korvelle/";

enum class Op { Write, Read, Delete };

std::string failed(Op op, std::string_view reason) {
  std::string s;
  switch (op) {
    case Op::Write: s = "保存密钥失败："; break;
    case Op::Read: s = "读取密钥失败："; break;
    case Op::Delete: s = "删除密钥失败："; break;
  }
  s += reason;
  return s;
}

// A name with a NUL would be cut short by the store and land on another
// name's credential.
std::optional<std::string> bad_name(Op op, std::string_view name) {
  if (name.empty()) return failed(op, "密钥名称为空");
  if (name.find('\0') != std::string_view::npos) return failed(op, "密钥名称含有空字符");
  return std::nullopt;
}

class SecretThread {
 public:
  // The detached thread keeps `this` and its loop has no exit, so the object must outlive it.
  SecretThread() { std::thread([this] { serve(); }).detach(); }
  void post(std::function<void()> call) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    }
    ready_.notify_one();
  }

 private:
  void serve() {
    for (;;) {
      std::function<void()> call;
      {
        std::unique_lock lock(mutex_);
        // The condition also covers a call posted before the wait began, whose notification nobody
        // heard.
        ready_.wait(lock, [this] { return !calls_.empty(); });
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      // Run with the lock released, so a slow call doesn't hold up `post`. A call must not throw:
      // nothing here catches it.
      call();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace

void on_secret_thread(std::function<void()> call) {
  // Never destroyed: a call still waiting on the store when the program ends
  // must not find its queue gone.
  static auto* thread = new SecretThread();
  thread->post(std::move(call));
}

std::string secret_target(std::string_view name) {
  std::string t(kTargetPrefix);
  t += name;
  return t;
}

std::expected<void, std::string> write_secret_cmd(std::string_view name, std::string_view value,
                                                  platform::CredentialStore& store) {
  if (auto e = bad_name(Op::Write, name)) return std::unexpected(*e);
  // Counted in bytes, not characters; the message spells the limit out by hand and must change
  // with the constant.
  if (value.size() > platform::kCredentialBlobLimit) return std::unexpected(failed(Op::Write, "内容超过 2560 字节"));
  auto r = store.write(secret_target(name), value);
  if (!r) return std::unexpected(failed(Op::Write, r.error().message));
  return {};
}

std::expected<std::optional<std::string>, std::string> read_secret_cmd(std::string_view name,
                                                                       platform::CredentialStore& store) {
  if (auto e = bad_name(Op::Read, name)) return std::unexpected(*e);
  auto r = store.read(secret_target(name));
  if (!r) {
    if (r.error().kind == platform::StoreError::Kind::NotFound) return std::optional<std::string>{};
    return std::unexpected(failed(Op::Read, r.error().message));
  }
  // Bytes that aren't UTF-8 read as no secret, not as an error.
  if (!platform::is_valid_utf8(*r)) return std::optional<std::string>{};
  return std::optional<std::string>(std::move(*r));
}

std::expected<void, std::string> delete_secret_cmd(std::string_view name, platform::CredentialStore& store) {
  if (auto e = bad_name(Op::Delete, name)) return std::unexpected(*e);
  auto r = store.remove(secret_target(name));
  if (!r && r.error().kind != platform::StoreError::Kind::NotFound)
    return std::unexpected(failed(Op::Delete, r.error().message));
  return {};
}

std::expected<std::string, std::string> secret_value_arg(const fw::Invocation& inv) {
  auto it = inv.args.find("value");
  if (it != inv.args.end() && !it->is_null() && !it->is_string()) {
    // Floats are tested first because `is_number` is true for them too: 1.5 gives "floating
    // point", 3 gives "integer". The message names just the type, so the value isn't echoed.
    const char* kind = it->is_boolean()        ? "boolean"
                       : it->is_number_float() ? "floating point"
                       : it->is_number()       ? "integer"
                       : it->is_array()        ? "sequence"
                                               : "map";
    return std::unexpected(
        fw::invalid_args(inv.cmd, "value", std::string("invalid type: ") + kind + ", expected a string"));
  }
  return fw::arg_string(inv, "value");
}

}  // namespace velmora
