// The current user's credential store: generic credentials, each a target name
// holding a blob of bytes. The system implementation is the Secret Service
// (libsecret); MemoryCredentialStore stands in for it in tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct _GMainContext;
struct _GList;

namespace platform {

// The largest blob a credential holds. The Secret Service has no limit of its
// own; this one keeps what the program stores portable to stores that do.
inline constexpr std::size_t kCredentialBlobLimit = 2560;

struct StoreError {
  enum class Kind { NotFound, Failed };
  Kind kind = Kind::Failed;
  // The store's description of the failure. Never carries a blob.
  std::string message;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Creates the credential or replaces its blob.
  virtual std::expected<void, StoreError> write(std::string_view target, std::string_view blob) = 0;
  // NotFound when no credential has that target.
  virtual std::expected<std::string, StoreError> read(std::string_view target) = 0;
  // NotFound when no credential has that target.
  virtual std::expected<void, StoreError> remove(std::string_view target) = 0;
};

// The Secret Service of the user's D-Bus session, through libsecret. Each
// operation runs to completion on the calling thread but never longer than
// `timeout` (and a second's grace for the cancelled call to wind up):
// the call is cancelled then (a locked collection can wait on an unlock prompt
// forever), and a missing service or bus fails at once. The default context of
// the calling thread is not iterated meanwhile, so no other work (another
// command, a window event) runs inside a call.
class SecretServiceStore final : public CredentialStore {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{10'000};
  explicit SecretServiceStore(std::chrono::milliseconds timeout = kDefaultTimeout);
  ~SecretServiceStore() override;
  SecretServiceStore(const SecretServiceStore&) = delete;
  SecretServiceStore& operator=(const SecretServiceStore&) = delete;

  std::expected<void, StoreError> write(std::string_view target, std::string_view blob) override;
  std::expected<std::string, StoreError> read(std::string_view target) override;
  std::expected<void, StoreError> remove(std::string_view target) override;

  // The schema name the items carry, and their one attribute.
  static constexpr const char* kSchemaName = "com.korvelle.Credential";
  static constexpr const char* kTargetAttribute = "target";

 private:
  std::expected<::_GList*, StoreError> search(std::string_view target, bool load_secrets,
                                              std::chrono::steady_clock::time_point deadline);
  std::chrono::milliseconds timeout_;
  ::_GMainContext* context_;  // private context the calls run on
};

// The process's store: the Secret Service with the default time limit.
CredentialStore& system_credential_store();

// In-memory store for tests. `failure` makes every operation fail with that
// message, as an unreachable service would.
class MemoryCredentialStore final : public CredentialStore {
 public:
  std::expected<void, StoreError> write(std::string_view target, std::string_view blob) override;
  std::expected<std::string, StoreError> read(std::string_view target) override;
  std::expected<void, StoreError> remove(std::string_view target) override;

  std::map<std::string, std::string, std::less<>> entries;
  std::optional<std::string> failure;
  int calls = 0;
};

}  // namespace platform
