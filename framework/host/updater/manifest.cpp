// The update manifest, the service settings and the check.
#include "updater.hpp"

namespace fw::update {

using json = nlohmann::json;

// Turns the configuration and a downloaded manifest into an offer of a newer version, or into
// nothing. settings_from_config supplies the endpoints and the key; check asks the endpoints in
// turn, parse_manifest turns the first 2xx body other than a 204 into a Manifest, and evaluate
// compares it with the current version and picks the platform's entry. An empty optional means no
// update, while an error carries its text. offer_json renders an offer for the page.
std::string platform_key() {
#if defined(_WIN32)
  std::string os = "windows";
#elif defined(__APPLE__)
  std::string os = "darwin";
#else
  std::string os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return os + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return os + "-aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return os + "-i686";
#elif defined(__arm__)
  return os + "-armv7";
#elif defined(__riscv)
  return os + "-riscv64";
#else
  return os + "-unknown";
#endif
}

namespace {

// Three outcomes: a missing or null key gives an empty optional, text gives its value, and any
// other type is an error.
std::expected<std::optional<std::string>, std::string> optional_text(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return std::unexpected(std::string("更新清单的 ") + key + " 不是文本");
  return it->get<std::string>();
}

}  // namespace

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
  // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw.
  json raw = json::parse(text, nullptr, false);
  if (raw.is_discarded() || !raw.is_object()) return std::unexpected("更新清单不是 JSON 对象");
  Manifest m;
  auto version = raw.find("version");
  if (version == raw.end() || !version->is_string()) return std::unexpected("更新清单缺少版本号");
  auto parsed = SemVer::parse(version->get<std::string>());
  if (!parsed) return std::unexpected("更新清单的版本号无效：" + version->get<std::string>());
  m.version = *parsed;
  auto notes = optional_text(raw, "notes");
  if (!notes) return std::unexpected(notes.error());
  m.notes = *notes;
  auto date = optional_text(raw, "pub_date");
  if (!date) return std::unexpected(date.error());
  m.pub_date = *date;
  auto platforms = raw.find("platforms");
  if (platforms == raw.end() || !platforms->is_object()) return std::unexpected("更新清单缺少 platforms");
  for (const auto& [name, entry] : platforms->items()) {
    // Entries for other platforms are checked too, so one malformed entry rejects the whole
    // manifest.
    if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string() || !entry.contains("signature") ||
        !entry["signature"].is_string())
      return std::unexpected("更新清单中 " + name + " 的条目缺少 url 或 signature");
    m.platforms[name] = PlatformEntry{entry["url"].get<std::string>(), entry["signature"].get<std::string>()};
  }
  // Moved last, because the iterators and entries used above point into raw.
  m.raw = std::move(raw);
  return m;
}

std::expected<std::optional<Offer>, std::string> evaluate(const Manifest& manifest, const SemVer& current,
                                                          std::string_view platform) {
  // With 1.4.0 running, a manifest of 1.4.0 ends here, before the platform is looked up, so a
  // missing platform entry is then no error.
  if (!(current < manifest.version)) return std::nullopt;
  auto it = manifest.platforms.find(std::string(platform));
  if (it == manifest.platforms.end())
    return std::unexpected("更新清单中没有适用于 " + std::string(platform) + " 的版本");
  const PlatformEntry& entry = it->second;
  if (!entry.url.starts_with("https://")) return std::unexpected("更新下载地址必须使用 https：" + entry.url);
  if (entry.signature.empty()) return std::unexpected("更新清单中 " + std::string(platform) + " 的签名为空");
  Offer offer;
  offer.version = manifest.version.to_string();
  offer.current_version = current.to_string();
  offer.date = manifest.pub_date;
  offer.body = manifest.notes;
  offer.raw = manifest.raw;
  offer.url = entry.url;
  offer.signature = entry.signature;
  return offer;
}

json offer_json(const Offer& offer, std::uint64_t rid) {
  // An absent date or body becomes an explicit null, so the page finds both keys either way.
  return json{{"rid", rid},
              {"currentVersion", offer.current_version},
              {"version", offer.version},
              {"date", offer.date ? json(*offer.date) : json(nullptr)},
              {"body", offer.body ? json(*offer.body) : json(nullptr)},
              {"rawJson", offer.raw}};
}

std::expected<Settings, std::string> settings_from_config(const nlohmann::ordered_json& conf) {
  if (!conf.is_object()) return std::unexpected("未配置更新服务");
  Settings s;
  // Entries that are not text or are empty are skipped, whereas one without https refuses the
  // whole configuration below.
  if (auto eps = conf.find("endpoints"); eps != conf.end() && eps->is_array())
    for (const auto& e : *eps)
      if (e.is_string() && !e.get<std::string>().empty()) s.endpoints.push_back(e.get<std::string>());
  if (s.endpoints.empty()) return std::unexpected("未配置更新地址");
  for (const auto& e : s.endpoints)
    if (!e.starts_with("https://")) return std::unexpected("更新地址必须使用 https：" + e);
  std::string pubkey;
  if (auto pk = conf.find("pubkey"); pk != conf.end() && pk->is_string()) pubkey = pk->get<std::string>();
  if (pubkey.empty()) return std::unexpected("未配置更新公钥");
  auto key = parse_public_key(pubkey);
  if (!key) return std::unexpected(key.error());
  s.key = *key;
  if (auto win = conf.find("windows"); win != conf.end() && win->is_object())
    if (auto mode = win->find("installMode"); mode != win->end() && mode->is_string()) {
      s.install_mode = mode->get<std::string>();
      // The mode stays "passive" when the key is absent or not text; an unknown text is refused
      // rather than replaced.
      if (s.install_mode != "passive" && s.install_mode != "basicUi" && s.install_mode != "quiet")
        return std::unexpected("未知的安装模式：" + s.install_mode);
    }
  // target and http keep their defaults here. The Linux install refuses an empty target, so a
  // caller must fill it in first.
  return s;
}

std::expected<std::optional<Offer>, std::string> check(const Settings& settings, const SemVer& current) {
  constexpr std::size_t kManifestLimit = 4 << 20;
  std::string last_error = "未配置更新地址";
  // Endpoints are tried in order; the first that answers decides.
  for (const auto& url : settings.endpoints) {
    auto got = https_get(url, settings.http, kManifestLimit);
    if (!got) {
      last_error = got.error();
      continue;
    }
    // 204 means the server has nothing to offer; later endpoints are not asked.
    if (got->status == 204) return std::nullopt;
    if (got->status < 200 || got->status >= 300) {
      last_error = "更新服务返回 HTTP " + std::to_string(got->status);
      continue;
    }
    auto manifest = parse_manifest(got->body);
    // A manifest that does not parse ends the check, while a failed transfer or a status outside
    // 2xx moves on to the next endpoint.
    if (!manifest) return std::unexpected(manifest.error());
    return evaluate(*manifest, current, settings.platform);
  }
  return std::unexpected(last_error);
}

}  // namespace fw::update
