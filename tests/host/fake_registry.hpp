// The tests' stand-in for the file-class registry: records what is asked of it.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mime_icon_install.hpp"

namespace platform {

// Records what is asked of it; each failure can be switched on.
class FakeRegistry final : public Registry {
 public:
  std::expected<std::unique_ptr<RegistryKey>, std::string> open_user_classes(RegistryAccess access) override;
  std::expected<std::unique_ptr<RegistryKey>, std::string> create_key(const RegistryKey& parent,
                                                                       std::string_view subkey,
                                                                       RegistryAccess access) override;
  std::expected<void, std::string> set_default_value(const RegistryKey& key, std::string_view value) override;
  std::expected<void, std::string> refresh_icon_cache() override;

  // Every call and every close, in order, e.g. "open classes read",
  // "create A\DefaultIcon all", "set A\DefaultIcon", "close A\DefaultIcon", "refresh".
  std::vector<std::string> calls;
  std::map<std::string, std::string> values;  // key path -> default value
  int open_keys = 0;                          // keys not yet closed

  bool fail_open = false;
  std::set<std::string> fail_create;  // subkeys whose creation fails
  bool fail_set = false;
  bool fail_refresh = false;
  bool throw_in_refresh = false;
};

}  // namespace platform
