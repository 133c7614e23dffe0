// What the host tests share: a temporary folder, whole-file reads and writes,
// and a command call whose answer is recorded.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fw.hpp"

namespace test {

struct TempDir {
  std::filesystem::path path;
  explicit TempDir(std::string_view prefix = "velmora-test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken the write bit away; the folder goes all the same.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(std::string_view name) const { return (path / name).string(); }
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The answer of one call on the main thread: how often it came and what it said.
struct Answer {
  int count = 0;
  bool ok = false;
  std::string body;  // JSON text
};

inline fw::Invocation call(std::string cmd, fw::json args, Answer& answer) {
  fw::Invocation inv;
  inv.cmd = std::move(cmd);
  inv.args = std::move(args);
  inv.window_label = "main";
  inv.responder = fw::Responder([&answer](bool ok, std::string body) {
    ++answer.count;
    answer.ok = ok;
    answer.body = std::move(body);
  });
  return inv;
}

}  // namespace test
