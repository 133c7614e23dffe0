/*
 * Reads the program's embedded data: the manifest and the access list become a `Context`, and
 * packed files are looked up by key and unpacked on demand. `parse_context` does the reading in
 * one pass and turns whatever the JSON library throws into an error text, so its helpers may throw
 * freely. Version texts are parsed by `SemVer::parse` and ordered by `compare`, which share the
 * strict number reader `parse_number`.
 */
#include "config.hpp"

#include <brotli/decode.h>

#include <charconv>

namespace fw {

using ojson = nlohmann::ordered_json;

// Takes bare decimal digits: `from_chars` accepts no sign or space here, the end check refuses
// trailing text, and a number beyond 64 bits fails. "0" passes, "01" does not. `out` may be
// changed even on failure ("12a" leaves 12), so read it only after true.
static bool parse_number(std::string_view s, std::uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Reads "v1.2.3-rc.1+5" as 1, 2, 3, pre "rc.1" and build "5". The leading v is optional and is not
// kept, so `to_string` gives the text back without it.
std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view t = text;
  if (t.starts_with('v')) t.remove_prefix(1);
  // The build part is cut off before the dash is looked for, since it may hold dashes itself: in
  // "1.2.3+a-b" the build is "a-b" and there is no pre-release.
  if (auto plus = t.find('+'); plus != std::string_view::npos) {
    v.build = std::string(t.substr(plus + 1));
    t = t.substr(0, plus);
  }
  if (auto dash = t.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(t.substr(dash + 1));
    t = t.substr(0, dash);
    if (v.pre.empty()) return std::unexpected("invalid version: " + std::string(text));
  }
  std::uint64_t* parts[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = t.find('.');
    std::string_view num = i < 2 ? t.substr(0, dot) : t;
    if ((i < 2 && dot == std::string_view::npos) || !parse_number(num, *parts[i]))
      return std::unexpected("invalid version: " + std::string(text));
    if (i < 2) t = t.substr(dot + 1);
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

// Gives -1, 0 or 1. The build part takes no part, so 1.2.3+1 and 1.2.3+2 compare equal.
int compare(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // With equal numbers a release comes after its own pre-releases: 1.0.0-rc.1 is less than 1.0.0.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  // Dot-separated identifiers: numeric ones compare as numbers and sort before text.
  std::string_view x = a.pre, y = b.pre;
  // Each round compares one identifier from either side and drops it if equal. "rc.2" against
  // "rc.10" ties on "rc", then 2 < 10 gives -1, where a text comparison would give the opposite.
  while (true) {
    if (x.empty() || y.empty()) return x.empty() == y.empty() ? 0 : (x.empty() ? -1 : 1);
    auto dx = x.find('.'), dy = y.find('.');
    std::string_view ix = x.substr(0, dx), iy = y.substr(0, dy);
    std::uint64_t nx = 0, ny = 0;
    bool numx = parse_number(ix, nx) || ix == "0", numy = parse_number(iy, ny) || iy == "0";
    if (numx && numy) {
      if (nx != ny) return nx < ny ? -1 : 1;
    } else if (numx != numy) {
      return numx ? -1 : 1;
    } else if (ix != iy) {
      // Text compares by character code, so capitals sort before small letters. Digits too long
      // for 64 bits land here as text as well.
      return ix < iy ? -1 : 1;
    }
    x = dx == std::string_view::npos ? std::string_view{} : x.substr(dx + 1);
    y = dy == std::string_view::npos ? std::string_view{} : y.substr(dy + 1);
    // All identifiers so far were equal, so the side that runs out first is the lesser: "alpha"
    // comes before "alpha.1".
    if (dx == std::string_view::npos && dy == std::string_view::npos) return 0;
    if (dx == std::string_view::npos) return -1;
    if (dy == std::string_view::npos) return 1;
  }
}

// Gives a pointer into `files`, good only as long as that table stays in place, or nullptr when
// the key is absent. Keys must match exactly.
const EmbeddedFile* Assets::find(std::string_view key) const {
  // The table is sorted by key at build time.
  std::size_t lo = 0, hi = files.size();
  // Finds the first key not less than the one sought. Everything before `lo` is less and nothing
  // from `hi` on is, so the loop ends at the only place the key can be.
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (files[mid].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  // `lo` equals the table's size when every key is less or the table is empty, hence the bound
  // check before the read.
  return lo < files.size() && files[lo].key == key ? &files[lo] : nullptr;
}

std::expected<std::string, std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.plain_size, '\0');
  // Holds the room available on the way in and the bytes written on the way out. Data that unpacks
  // to more than `plain_size` fails in the decoder, data that unpacks to less fails the size
  // comparison.
  std::size_t out_size = out.size();
  auto rc = BrotliDecoderDecompress(file.size, file.data, &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.plain_size)
    return std::unexpected("embedded file " + std::string(file.key) + " is damaged");
  return out;
}

// Unlike `value`, which throws on a wrong type, this treats null, text or a fraction as not set.
// The key is checked first because reading a missing one from a const object is undefined.
static std::optional<int> opt_int(const ojson& j, const char* key) {
  if (j.contains(key) && j[key].is_number_integer()) return j[key].get<int>();
  return std::nullopt;
}

// A missing key takes the default given here, so an empty object is a valid window: "main", 800 by
// 600, showing index.html.
static WindowConfig parse_window(const ojson& w) {
  WindowConfig c;
  c.label = w.value("label", "main");
  c.url = w.value("url", "index.html");
  c.title = w.value("title", "");
  c.width = w.value("width", 800);
  c.height = w.value("height", 600);
  c.min_width = opt_int(w, "minWidth");
  c.min_height = opt_int(w, "minHeight");
  c.max_width = opt_int(w, "maxWidth");
  c.max_height = opt_int(w, "maxHeight");
  c.center = w.value("center", false);
  c.resizable = w.value("resizable", true);
  c.maximizable = w.value("maximizable", true);
  c.minimizable = w.value("minimizable", true);
  c.closable = w.value("closable", true);
  c.decorations = w.value("decorations", true);
  c.visible = w.value("visible", true);
  c.focus = w.value("focus", true);
  c.fullscreen = w.value("fullscreen", false);
  c.maximized = w.value("maximized", false);
  c.drag_drop_enabled = w.value("dragDropEnabled", true);
  c.zoom_hotkeys_enabled = w.value("zoomHotkeysEnabled", false);
  c.incognito = w.value("incognito", false);
  return c;
}

// Keys read with `at` are required and those read with `value` may be left out. On any failure the
// half-filled context is dropped and only the error text is returned.
std::expected<Context, std::string> parse_context(std::string_view config_json, std::string_view acl_json,
                                                  Assets assets) {
  Context ctx;
  ctx.assets = std::move(assets);
  try {
    auto conf = ojson::parse(config_json);
    auto& id = ctx.config.identity;
    id.identifier = conf.at("identifier").get<std::string>();
    id.product_name = conf.at("productName").get<std::string>();
    id.main_binary_name = conf.at("mainBinaryName").get<std::string>();
    id.version = conf.at("version").get<std::string>();
    const auto& build = conf.at("build");
    ctx.config.dev_url = build.value("devUrl", "");
    ctx.config.frontend_dist = build.value("frontendDist", "");
    if (!ctx.config.dev_url.empty() && !ctx.config.dev_url.starts_with("http://") &&
        !ctx.config.dev_url.starts_with("https://"))
      return std::unexpected("invalid development server address: " + ctx.config.dev_url);
    const auto& app = conf.at("app");
    for (const auto& w : app.at("windows")) ctx.config.windows.push_back(parse_window(w));
    const auto& sec = app.at("security");
    // The ordered JSON type keeps the directives in the order the manifest lists them.
    for (const auto& [name, sources] : sec.at("csp").items())
      ctx.config.security.csp.emplace_back(name, sources.get<std::string>());
    if (sec.contains("assetProtocol")) {
      const auto& ap = sec["assetProtocol"];
      ctx.config.security.asset_protocol_enabled = ap.value("enable", false);
      if (ap.contains("scope")) {
        for (const auto& s : ap["scope"].value("allow", ojson::array())) ctx.config.security.asset_scope_allow.push_back(s);
        for (const auto& s : ap["scope"].value("deny", ojson::array())) ctx.config.security.asset_scope_deny.push_back(s);
      }
    }
    if (conf.contains("bundle"))
      for (const auto& i : conf["bundle"].value("icon", ojson::array())) ctx.config.bundle_icons.push_back(i);
    ctx.config.plugins = conf.value("plugins", ojson::object());

    const auto& pkg = conf.at("package");
    ctx.package.name = pkg.at("name").get<std::string>();
    // The version must parse, or the whole manifest is refused.
    auto ver = SemVer::parse(id.version);
    if (!ver) return std::unexpected(ver.error());
    ctx.package.version = *ver;
    ctx.package.description = pkg.value("description", "");
    ctx.package.internal_name = pkg.value("internalName", "");
    ctx.package.authors = pkg.value("authors", "");

    auto acl = ojson::parse(acl_json);
    for (const auto& [cmd, grants] : acl.at("commands").items()) {
      // The entry is made before the grants are read, so a command with an empty grant list is
      // still recorded, with no grants.
      auto& list = ctx.acl.commands[cmd];
      for (const auto& g : grants) {
        GrantRecord r;
        // Any context other than exactly "local" counts as not local; a missing one is an error.
        r.local = g.at("context").get<std::string>() == "local";
        for (const auto& w : g.value("windows", ojson::array())) r.windows.push_back(w);
        for (const auto& w : g.value("webviews", ojson::array())) r.webviews.push_back(w);
        list.push_back(std::move(r));
      }
    }
    // Held in a variable because `items()` only refers to the object, which has to outlive the
    // loop.
    const ojson scopes = acl.value("scopes", ojson::object());
    for (const auto& [plugin, scope] : scopes.items()) ctx.acl.scopes[plugin] = scope;
  } catch (const std::exception& e) {
    return std::unexpected(std::string("invalid application manifest: ") + e.what());
  }
  return ctx;
}

}  // namespace fw
