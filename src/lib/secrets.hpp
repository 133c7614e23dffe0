// The secret commands: named secrets of the current user, kept in the system's
// credential store. A value never appears in an error text or a log line.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "credential_store.hpp"
#include "fw.hpp"

namespace velmora {

// The credential that holds a secret: the application's prefix, then the name.
// Fixed for good: changing it loses every stored secret.
std::string secret_target(std::string_view name);

std::expected<void, std::string> write_secret_cmd(std::string_view name, std::string_view value,
                                                  platform::CredentialStore& store = platform::system_credential_store());
// Nothing stored under the name (or a stored value that is not UTF-8): no value.
std::expected<std::optional<std::string>, std::string> read_secret_cmd(
    std::string_view name, platform::CredentialStore& store = platform::system_credential_store());
// A name with nothing stored under it succeeds.
std::expected<void, std::string> delete_secret_cmd(std::string_view name,
                                                   platform::CredentialStore& store = platform::system_credential_store());

// Runs `call` on the one thread that talks to the credential store, in the
// order given. The store may take its whole deadline (a locked keyring waiting
// on an unlock prompt); the main loop answers other calls meanwhile.
void on_secret_thread(std::function<void()> call);

// The `value` argument of write_secret_cmd, read by the framework's rules,
// except that the error for a mistyped value names its JSON type only: the
// framework's reader would quote it.
std::expected<std::string, std::string> secret_value_arg(const fw::Invocation& inv);

}  // namespace velmora
