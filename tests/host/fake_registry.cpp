/*
 * Answers registry calls from memory. A call is logged before its failure switch is looked at, so
 * a refused call still appears in the log. Keys are handles that point back to the registry and
 * log their own closing when destroyed, which puts closes in the same ordered list as calls.
 */
#include "fake_registry.hpp"

#include <stdexcept>

namespace platform {

namespace {

struct FakeKey final : RegistryKey {
  // The destructor writes to the log and the counter through this reference, so the registry has
  // to outlive its keys.
  FakeRegistry& owner;
  std::string path;
  FakeKey(FakeRegistry& o, std::string p) : owner(o), path(std::move(p)) { ++owner.open_keys; }
  ~FakeKey() override {
    --owner.open_keys;
    owner.calls.push_back("close " + (path.empty() ? std::string("classes") : path));
  }
};

const char* access_name(RegistryAccess a) { return a == RegistryAccess::Read ? "read" : "all"; }

}  // namespace

std::expected<std::unique_ptr<RegistryKey>, std::string> FakeRegistry::open_user_classes(RegistryAccess access) {
  calls.push_back(std::string("open classes ") + access_name(access));
  if (fail_open) return std::unexpected("access denied");
  return std::make_unique<FakeKey>(*this, "");
}

std::expected<std::unique_ptr<RegistryKey>, std::string> FakeRegistry::create_key(const RegistryKey& parent,
                                                                                std::string_view subkey,
                                                                                RegistryAccess access) {
  const auto& p = dynamic_cast<const FakeKey&>(parent);
  // The classes key has an empty path, so A\DefaultIcon below it stays as it is, while B below A
  // becomes A\B.
  const std::string path = p.path.empty() ? std::string(subkey) : p.path + "\\" + std::string(subkey);
  calls.push_back("create " + path + " " + access_name(access));
  // The set is matched against the subkey as passed, not the joined path.
  if (fail_create.contains(std::string(subkey))) return std::unexpected("access denied");
  return std::make_unique<FakeKey>(*this, path);
}

std::expected<void, std::string> FakeRegistry::set_default_value(const RegistryKey& key, std::string_view value) {
  const auto& k = dynamic_cast<const FakeKey&>(key);
  calls.push_back("set " + k.path);
  if (fail_set) return std::unexpected("access denied");
  values[k.path] = std::string(value);
  return {};
}

std::expected<void, std::string> FakeRegistry::refresh_icon_cache() {
  calls.push_back("refresh");
  if (throw_in_refresh) throw std::runtime_error("refresh crashed");
  if (fail_refresh) return std::unexpected("refresh failed");
  return {};
}

}  // namespace platform
