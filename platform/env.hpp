// Environment lookup, with a map-backed double for tests.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Env {
 public:
  virtual ~Env() = default;
  // The variable's bytes; nothing when it is unset.
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// The process's own environment.
const Env& process_env();

// A fixed set of variables; everything else is unset.
class MapEnv : public Env {
 public:
  MapEnv() = default;
  MapEnv(std::initializer_list<std::pair<const std::string, std::string>> vars) : vars_(vars) {}
  std::optional<std::string> get(std::string_view name) const override;
  void set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }
  void unset(const std::string& name) { vars_.erase(name); }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

// The user's data folder: XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; nothing when neither can be formed.
std::optional<std::filesystem::path> xdg_data_home(const Env& env);

// The per-user application-data folder: APPDATA when set and not empty, else
// the XDG data home. Nothing when that is unset or not valid UTF-8.
std::optional<std::filesystem::path> app_data_dir(const Env& env);

// UTF-8 as JSON texts hold it (U+0000 included).
bool is_valid_utf8(std::string_view text);

}  // namespace platform
