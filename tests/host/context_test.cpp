/*
 * Checks the built-in application context and the version parser against literal expected values.
 * Each context test builds a fresh context and reads one side of it: identity and window settings,
 * the content security policy, or the resolved permission table. The literals repeat what the
 * context was built with, so a deliberate change of version, window size, policy or permissions
 * has to be made here as well. The version test stands apart and exercises parsing and ordering on
 * short strings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "host.hpp"

TEST(Context, ConfigurationAsBuilt) {
  const fw::Context ctx = velmora::application_context();
  const auto& id = ctx.config.identity;
  EXPECT_EQ(id.identifier, "com.korvelle");
  EXPECT_EQ(id.product_name, "Vel Velmora");
  EXPECT_EQ(id.main_binary_name, "korvelle");
  EXPECT_EQ(id.version, "2.1.1");
  // Stops the test when the count is off, because the next line indexes the first window without a
  // check.
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const auto& w = ctx.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Vel Velmora v2.1.1");
  EXPECT_EQ(std::pair(w.width, w.height), std::pair(1400, 900));
  EXPECT_EQ(w.min_width, 960);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_FALSE(w.max_width.has_value());
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.resizable && w.decorations && w.visible && w.focus && w.drag_drop_enabled);
  EXPECT_FALSE(w.zoom_hotkeys_enabled || w.incognito || w.fullscreen || w.maximized);
  EXPECT_EQ(ctx.config.dev_url, "http://127.0.0.1:5273/");
  EXPECT_EQ(ctx.config.frontend_dist, "../dist");
  EXPECT_EQ(ctx.config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/icon.ico"}));

  EXPECT_EQ(ctx.package.name, "Vel Velmora");
  // The package holds a parsed version while the identity holds plain text, so this also shows
  // that parsing and printing give back the same string.
  EXPECT_EQ(ctx.package.version.to_string(), "2.1.1");
  EXPECT_EQ(ctx.package.description, "Vel Velmora：Markdown 源稿转各平台内联样式 HTML");
  EXPECT_EQ(ctx.package.internal_name, "velmora");

  const auto& up = ctx.config.plugins.at("updater");
  ASSERT_EQ(up.at("endpoints").size(), 1u);
  EXPECT_EQ(up.at("windows").at("installMode"), "passive");
  EXPECT_FALSE(up.contains("dangerousInsecureTransportProtocol"));
}

TEST(Context, SecurityPolicyInOrder) {
  const fw::Context ctx = velmora::application_context();
  std::vector<std::string> names;
  // The names are collected from the policy itself, since comparing vectors checks the order as
  // well as the content. The map built further down sorts by key and would lose that order.
  for (const auto& [n, s] : ctx.config.security.csp) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "style-src", "img-src", "font-src",
                                             "connect-src", "frame-src", "worker-src"}));
  // Indexing this map with a directive that is absent yields an empty string, so a lost directive
  // fails the comparison instead of throwing.
  std::map<std::string, std::string> csp(ctx.config.security.csp.begin(), ctx.config.security.csp.end());
  EXPECT_EQ(csp["script-src"], "'self'");
  EXPECT_EQ(csp["style-src"], "'self' 'unsafe-inline'");
  const std::string assets = "http://asset.localhost http://asset.localhost:443 https://asset.localhost asset:";
  EXPECT_EQ(csp["img-src"], "'self' data: blob: https: " + assets);
  EXPECT_TRUE(csp["connect-src"].starts_with("'self' ipc: http://ipc.localhost https://"));
  // Together with the check of the beginning this pins both ends of the list; the hosts in between
  // are left open.
  EXPECT_TRUE(csp["connect-src"].ends_with(" http://127.0.0.1:* http://localhost:* https: " + assets));
  EXPECT_TRUE(ctx.config.security.asset_protocol_enabled);
  EXPECT_EQ(ctx.config.security.asset_scope_allow, std::vector<std::string>{"**"});
  EXPECT_TRUE(ctx.config.security.asset_scope_deny.empty());
}

TEST(Context, ResolvedCapabilityTable) {
  const fw::Context ctx = velmora::application_context();
  EXPECT_EQ(ctx.acl.commands.size(), 116u);
  std::map<std::string, int> per_plugin;
  for (const auto& [cmd, grants] : ctx.acl.commands) {
    ASSERT_TRUE(cmd.starts_with("plugin:")) << cmd;
    // Cuts out the text between the seven characters of "plugin:" and the bar. For "plugin:fs|x"
    // the bar is at 9, so 9 - 7 = 2 characters are taken and "fs" is counted. A name without a bar
    // would be taken whole and show up as an unexpected key.
    per_plugin[cmd.substr(7, cmd.find('|') - 7)]++;
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_TRUE(grants[0].local);
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(grants[0].webviews.empty());
  }
  // The counts add up to the 116 commands checked above. Adding or removing a permission means
  // changing both the total and the plugin's own number.
  const std::map<std::string, int> expected = {
      {"app", 8},     {"clipboard-manager", 4}, {"dialog", 3},  {"event", 4}, {"fs", 7},
      {"image", 5},   {"menu", 22},             {"opener", 2},  {"path", 8},  {"process", 2},
      {"resources", 1}, {"tray", 12},           {"updater", 4}, {"webview", 4}, {"window", 30}};
  EXPECT_EQ(per_plugin, expected);
  const auto& fs = ctx.acl.scopes.at("fs");
  EXPECT_EQ(fs.at("allow").size(), 15u);
  EXPECT_EQ(fs.at("deny").at(0).at("path"), "$APPLOCALDATA/EBWebView/**");
  EXPECT_EQ(ctx.acl.scopes.at("opener").at("allow").size(), 4u);
}

TEST(SemVer, ParseAndOrder) {
  // An unparsable string makes value() throw, so a bad literal fails the test rather than
  // comparing garbage.
  auto v = [](const char* s) { return fw::SemVer::parse(s).value(); };
  EXPECT_TRUE(v("2.1.1") < v("2.1.2"));
  EXPECT_TRUE(v("2.1.1") < v("2.10.0"));
  EXPECT_TRUE(v("2.1.1-beta") < v("2.1.1"));
  EXPECT_TRUE(v("1.0.0-alpha") < v("1.0.0-alpha.1"));
  // A numeric pre-release part ranks below one with letters, so "1" comes before "beta".
  EXPECT_TRUE(v("1.0.0-alpha.1") < v("1.0.0-alpha.beta"));
  // Numeric parts compare as numbers: 2 is below 11, although as text "11" would come first.
  EXPECT_TRUE(v("1.0.0-beta.2") < v("1.0.0-beta.11"));
  EXPECT_TRUE(v("1.0.0+a") == v("1.0.0+b"));
  EXPECT_TRUE(v("v3.0.0") == v("3.0.0"));
  // Three numeric parts are required, a leading zero as in "02" is refused, and a dash must be
  // followed by a pre-release part.
  for (const char* bad : {"", "2", "2.1", "2.1.x", "02.1.1", "2.1.1-", "a.b.c"})
    EXPECT_FALSE(fw::SemVer::parse(bad).has_value()) << bad;
}
