// Configuration, security policy, capability table and embedded files: what the
// application context carries from the build into the running framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace fw {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // pre-release identifiers, without the '-'
  std::string build;  // build metadata, without the '+'

  static std::expected<SemVer, std::string> parse(std::string_view text);
  std::string to_string() const;
  // Semantic-version precedence; build metadata is ignored.
  friend int compare(const SemVer& a, const SemVer& b);
  friend bool operator<(const SemVer& a, const SemVer& b) { return compare(a, b) < 0; }
  friend bool operator==(const SemVer& a, const SemVer& b) { return compare(a, b) == 0; }
};

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 800, height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focus = true;
  bool fullscreen = false, maximized = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
};

struct Identity {
  std::string identifier;
  std::string product_name;
  std::string main_binary_name;
  std::string version;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string description;
  std::string internal_name;
  std::string authors;
};

struct SecurityConfig {
  // Directive name and its sources, in the order they are sent.
  std::vector<std::pair<std::string, std::string>> csp;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_scope_allow;
  std::vector<std::string> asset_scope_deny;
};

struct Config {
  Identity identity;
  std::vector<WindowConfig> windows;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  nlohmann::ordered_json plugins;  // per-service configuration, keyed by service name
  SecurityConfig security;
};

struct GrantRecord {
  bool local = true;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
};

struct Acl {
  std::map<std::string, std::vector<GrantRecord>> commands;  // full command name -> grants
  // Global scopes per plugin: {"allow": [...], "deny": [...]}.
  std::map<std::string, nlohmann::ordered_json> scopes;
};

struct EmbeddedFile {
  std::string_view key;
  const unsigned char* data;  // Brotli stream
  std::size_t size;
  std::size_t plain_size;
};

struct Assets {
  std::span<const EmbeddedFile> files;
  std::vector<std::string> global_script_hashes;
  std::map<std::string, std::vector<std::string>> page_hashes;

  const EmbeddedFile* find(std::string_view key) const;
};

struct Context {
  Config config;
  Acl acl;
  Assets assets;
  PackageInfo package;
};

// Decompresses one embedded file.
std::expected<std::string, std::string> decompress(const EmbeddedFile& file);

// Parses the manifest texts (configuration and resolved capability table) into a context.
std::expected<Context, std::string> parse_context(std::string_view config_json, std::string_view acl_json,
                                                  Assets assets);

}  // namespace fw
