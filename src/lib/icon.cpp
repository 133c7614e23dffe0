#include "icon.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Creates or truncates the file and writes all of `data`.
bool write_whole_file(const fs::path& path, std::span<const unsigned char> data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == data.size();
}

void register_icon(const platform::Env& env, platform::Registry& registry) {
  auto base = platform::app_data_dir(env);
  if (!base) return;

  const fs::path folder = *base / kIconFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) return;

  const fs::path file = folder / kIconFileName;
  if (!write_whole_file(file, document_icon_bytes())) return;

  const std::string value = file.string() + ",0";
  for (std::string_view cls : kDocumentClasses) {
    // The classes key is opened afresh for every class; if it cannot be opened
    // at all, nothing further is written and the desktop is not asked to refresh.
    auto classes = registry.open_user_classes(platform::RegistryAccess::Read);
    if (!classes) return;
    auto key = registry.create_key(**classes, std::string(cls) + "\\DefaultIcon", platform::RegistryAccess::All);
    if (!key) continue;
    (void)registry.set_default_value(**key, value);
  }
  (void)registry.refresh_icon_cache();
}

}  // namespace

void register_document_icon(const platform::Env& env, platform::Registry& registry) {
  try {
    register_icon(env, registry);
  } catch (...) {
    // Never stops the start.
  }
}

void register_document_icon() { register_document_icon(platform::process_env(), platform::user_registry()); }

}  // namespace velmora
