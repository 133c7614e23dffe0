#include <cstdlib>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "host.hpp"

namespace velmora {

namespace {

// Each entry reads its arguments by the framework's rules and answers once.
using Body = std::function<void(fw::Invocation&)>;

void answer_optional_text(const fw::Responder& r, const std::optional<std::string>& v) {
  if (v) r.resolve(*v);
  else r.resolve(nullptr);
}

const std::unordered_map<std::string_view, Body>& table() {
  static const std::unordered_map<std::string_view, Body> t = {
      {"home_dir_cmd", [](fw::Invocation& inv) { answer_optional_text(inv.responder, home_dir_cmd()); }},
  };
  return t;
}

}  // namespace

std::optional<std::string> home_dir_cmd() {
  for (const char* name : {"USERPROFILE", "HOME"})
    if (const char* v = std::getenv(name)) return std::string(v);
  return std::nullopt;
}

bool command_handler(fw::Invocation& inv) {
  const auto& t = table();
  auto it = t.find(inv.cmd);
  if (it == t.end()) return false;
  it->second(inv);
  return true;
}

}  // namespace velmora
