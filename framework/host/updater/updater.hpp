// The update service's parts: minisign signatures, the update manifest, HTTPS
// transfers and the install step. The updater plugin wires them to the page;
// tests use them directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config.hpp"

namespace fw::update {

// --- minisign ---------------------------------------------------------------

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the file's BLAKE2b-512 is signed; "Ed": the file itself
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};
};

// Accepts the base64 of a public-key file (the form the configuration
// carries), the file's text, or its bare key line.
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);
// Accepts the base64 of a signature file (the form the update manifest
// carries) or the file's text.
std::expected<Signature, std::string> parse_signature(std::string_view text);

// Reads the file through `fd` from its start and checks it and the trusted
// comment against the key.
std::expected<void, std::string> verify_fd(const PublicKey& key, const Signature& sig, int fd);
std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& sig,
                                             const std::filesystem::path& file);

// --- update manifest ----------------------------------------------------------

struct PlatformEntry {
  std::string url;
  std::string signature;
};

struct Manifest {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, PlatformEntry> platforms;
  nlohmann::json raw;
};

// What a check offers the page: the newer version and where to get it.
struct Offer {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  nlohmann::json raw;
  std::string url;
  std::string signature;
};

// The key of this build's entry in the manifest's platforms, as "<os>-<arch>".
std::string platform_key();

std::expected<Manifest, std::string> parse_manifest(std::string_view text);
// Null when the manifest offers nothing newer than `current`.
std::expected<std::optional<Offer>, std::string> evaluate(const Manifest& manifest, const SemVer& current,
                                                          std::string_view platform);
// The page's view of an offer, holding the handle that names it.
nlohmann::json offer_json(const Offer& offer, std::uint64_t rid);

// --- HTTPS ----------------------------------------------------------------------

struct HttpOptions {
  std::string user_agent;
  // Trust this certificate authority file instead of the system's store.
  // Only tests set it; nothing read at run time reaches it.
  std::string ca_file;
  long connect_timeout_s = 30;
};

struct FetchResult {
  long status = 0;
  std::string body;
};

// GET of an https address, following https redirects; certificates and host
// names are checked. Bodies larger than `max_bytes` are refused.
std::expected<FetchResult, std::string> https_get(const std::string& url, const HttpOptions& opts,
                                                  std::size_t max_bytes);

// Streams a 2xx response body. `on_start` gets the announced length (absent
// when the server sends none) before the first piece; `on_piece` returns false
// to abort with its own error text.
// A body larger than `max_bytes` is refused: before the first piece when its
// announced length says so, else as soon as it grows past the limit.
using OnStart = std::function<void(std::optional<std::uint64_t>)>;
using OnPiece = std::function<std::expected<void, std::string>(std::span<const char>)>;
std::expected<void, std::string> https_download(const std::string& url, const HttpOptions& opts,
                                                const OnStart& on_start, const OnPiece& on_piece,
                                                std::uint64_t max_bytes);

// The largest update file taken, far above the program's own size: a larger
// one would only fill the disk beside the executable.
inline constexpr std::uint64_t kMaxUpdateBytes = 256ull << 20;
std::string update_too_large_text();

// --- install ----------------------------------------------------------------------

// A file written beside `target` that replaces it in one rename, or is removed.
class StagedFile {
 public:
  static std::expected<StagedFile, std::string> create(const std::filesystem::path& target);
  StagedFile(StagedFile&&) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();  // removes the file unless committed

  std::expected<void, std::string> write(std::span<const char> bytes);
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Flushes the file to disk, gives it the target's permissions and renames it
  // over the target, then flushes the folder.
  std::expected<void, std::string> commit();
  void discard();

 private:
  StagedFile(std::filesystem::path target, std::filesystem::path path, int fd);
  std::filesystem::path target_;
  std::filesystem::path path_;
  int fd_ = -1;
};

// The running program's executable, as it was named when first asked. Asked
// at start, so that a restart after the file was replaced finds the new one.
const std::string& executable_path();

// The command line that runs a Windows installer of the given kind ("nsis" or
// "msi") in the configured mode, relaunching the program when done.
std::vector<std::string> installer_command(std::string_view kind, std::string_view install_mode,
                                           const std::string& installer_path);

// --- the service ------------------------------------------------------------------

struct Settings {
  std::vector<std::string> endpoints;
  PublicKey key;
  std::string install_mode = "passive";
  std::filesystem::path target;  // the file an update replaces (Linux)
  HttpOptions http;
  std::string platform = platform_key();
};

// Reads the "updater" entry of the configuration.
std::expected<Settings, std::string> settings_from_config(const nlohmann::ordered_json& conf);

// The messages of a download's event channel.
using EventSink = std::function<void(const nlohmann::json&)>;

std::expected<std::optional<Offer>, std::string> check(const Settings& settings, const SemVer& current);
// Downloads, verifies and installs. Nothing reaches the target unless the
// signature holds.
std::expected<void, std::string> download_and_install(const Settings& settings, const Offer& offer,
                                                      const EventSink& events);

}  // namespace fw::update
