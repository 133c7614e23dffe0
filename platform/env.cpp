/*
 * Looks up variables behind a replaceable interface and derives the data folders from them.
 * app_data_dir falls back on xdg_data_home and checks the outcome for UTF-8, whichever variable it
 * came from.
 */
#include "env.hpp"

#include <cstdlib>

#include <glib.h>

namespace platform {

namespace {

class ProcessEnv final : public Env {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    // getenv needs a terminated string, which a string_view does not promise.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
};

}  // namespace

const Env& process_env() {
  static const ProcessEnv env;
  return env;
}

std::optional<std::string> MapEnv::get(std::string_view name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

bool is_valid_utf8(std::string_view text) {
  // GLib counts a NUL byte as invalid; in UTF-8 it is U+0000.
  while (!text.empty()) {
    // Validates the runs between NUL bytes: "a\0b" is checked as "a" and then "b". Without a NUL,
    // substr takes the whole rest.
    const std::size_t nul = text.find('\0');
    const std::string_view run = text.substr(0, nul);
    if (!g_utf8_validate_len(run.data(), run.size(), nullptr)) return false;
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  return true;
}

std::optional<std::filesystem::path> xdg_data_home(const Env& env) {
  // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
  if (auto v = env.get("XDG_DATA_HOME"); v && !v->empty() && v->front() == '/') return std::filesystem::path(*v);
  if (auto home = env.get("HOME"); home && !home->empty() && home->front() == '/')
    return std::filesystem::path(*home) / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> app_data_dir(const Env& env) {
  std::optional<std::filesystem::path> dir;
  // Unlike XDG_DATA_HOME, APPDATA need not be absolute here, only non-empty.
  if (auto v = env.get("APPDATA"); v && !v->empty()) dir = std::filesystem::path(*v);
  else dir = xdg_data_home(env);
  if (!dir || !is_valid_utf8(dir->native())) return std::nullopt;
  return dir;
}

}  // namespace platform
