// The current user's file-class registry: keys under the user's classes, their
// default values, and the desktop's icon-cache refresh.
//
// The freedesktop implementation has one kind of value: a class's DefaultIcon
// ("<class>\DefaultIcon" set to "<icon file>,0"). It installs the icon file's
// images into the hicolor theme of the XDG data home and a shared-mime-info
// package that names that icon for the Markdown document type; the refresh
// rebuilds the MIME and icon caches there (update-mime-database,
// gtk-update-icon-cache). The tests' double is tests/host/fake_registry.hpp.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env.hpp"

namespace platform {

enum class RegistryAccess { Read, All };

// An open key; closed when destroyed.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // The current user's classes (HKEY_CURRENT_USER\Software\Classes).
  virtual std::expected<std::unique_ptr<RegistryKey>, std::string> open_user_classes(RegistryAccess access) = 0;
  // Creates or opens the non-volatile key `subkey` ('\'-separated) below `parent`.
  virtual std::expected<std::unique_ptr<RegistryKey>, std::string> create_key(const RegistryKey& parent,
                                                                               std::string_view subkey,
                                                                               RegistryAccess access) = 0;
  // Sets the key's default (unnamed) value to a string.
  virtual std::expected<void, std::string> set_default_value(const RegistryKey& key, std::string_view value) = 0;
  // Asks the desktop to reload file-type icons and waits until it is done.
  virtual std::expected<void, std::string> refresh_icon_cache() = 0;
};

class FreedesktopRegistry final : public Registry {
 public:
  struct Options {
    std::string mime_type = "text/markdown";
    std::string icon_name = "com.korvelle.md-doc";
    std::string package_name = "com.korvelle";  // mime/packages/<name>.xml
    // The cache tools are run by absolute path from the first of these that has them.
    std::vector<std::filesystem::path> tool_dirs = {"/usr/bin", "/bin"};
  };

  explicit FreedesktopRegistry(const Env& env);
  FreedesktopRegistry(const Env& env, Options options);

  std::expected<std::unique_ptr<RegistryKey>, std::string> open_user_classes(RegistryAccess access) override;
  std::expected<std::unique_ptr<RegistryKey>, std::string> create_key(const RegistryKey& parent,
                                                                       std::string_view subkey,
                                                                       RegistryAccess access) override;
  std::expected<void, std::string> set_default_value(const RegistryKey& key, std::string_view value) override;
  std::expected<void, std::string> refresh_icon_cache() override;

 private:
  const Env& env_;
  Options options_;
};

// The registry of the user the process runs as, over the process environment.
Registry& user_registry();

// One image of an ICO file, as PNG bytes.
struct IconImage {
  int size = 0;  // width and height in pixels
  std::string png;
};
// The square images of an ICO file (BMP images of 24 or 32 bits, and PNG
// images); an error when the data is not an icon or holds none of those.
std::expected<std::vector<IconImage>, std::string> icon_images(std::string_view ico);

}  // namespace platform
