/*
 * Checks the document icon from its raw bytes to its effect on a desktop. The first tests walk the
 * ICO directory by offset and decode the images with gdk-pixbuf. The next run the registration
 * against a fake registry and compare its ordered call log, stored values and count of open keys.
 * The last use the freedesktop registry in a temporary data home and look at the files it leaves.
 * The registration's outcome is judged from those records and files, not from a return value.
 */
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "env.hpp"
#include "fake_registry.hpp"
#include "icon.hpp"
#include "support.hpp"

namespace fs = std::filesystem;

namespace {

using test::TempDir;
std::string slurp(const fs::path& p) { return test::read_file(p); }



// Creates missing parent folders, so tests can name nested paths directly. The stream is a
// temporary that closes at the end of its statement, so the data is in the file on return.
void spit(const fs::path& p, std::string_view data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

std::string asset() {
  auto b = velmora::document_icon_bytes();
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Reads a little-endian number of up to four bytes, highest byte first: 7C 37 gives 0x37, then
// 0x37 << 8 | 0x7C = 14204. Without the unsigned cast, a byte of 0x80 or more would set the higher
// bits too where char is signed.
std::uint32_t le(const std::string& d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | std::uint8_t(d[at + i]);
  return v;
}

// Everything below `root`, as relative path -> contents ("<dir>" for folders).
std::map<std::string, std::string> tree(const fs::path& root) {
  // Folders get an entry too, so an empty one left behind shows up when two trees are compared.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out[fs::relative(e.path(), root).string()] = e.is_directory() ? "<dir>" : slurp(e.path());
  return out;
}

// The log of a run in which no open or create is refused. Each class opens the classes key anew
// and closes its own key before that one; the refresh comes once, at the end. Since calls are
// logged before they fail, failing sets or a failing refresh give this same list.
std::vector<std::string> calls_for_all_classes() {
  std::vector<std::string> want;
  for (auto cls : velmora::kDocumentClasses) {
    const std::string key = std::string(cls) + "\\DefaultIcon";
    want.insert(want.end(), {"open classes read", "create " + key + " all", "set " + key, "close " + key,
                             "close classes"});
  }
  want.push_back("refresh");
  return want;
}

}  // namespace

// --- the asset ----------------------------------------------------------------------

TEST(DocumentIcon, AssetHasTheFixedIcoLayout) {
  const std::string ico = asset();
  ASSERT_EQ(ico.size(), 14204u);
  EXPECT_EQ(ico, slurp(fs::path(VELMORA_SOURCE_DIR) / "manifest/icons/md-doc.ico"))
      << "the compiled bytes are regenerated with manifest/icons/make_icons.py";
  EXPECT_EQ(le(ico, 0, 2), 0u);
  EXPECT_EQ(le(ico, 2, 2), 1u);
  ASSERT_EQ(le(ico, 4, 2), 4u);
  struct Entry {
    unsigned dim, bpp, bytes, offset, pixels, mask;
  };
  // The images lie back to back after the 6-byte header and four 16-byte entries: 6 + 4 * 16 = 70,
  // 70 + 872 = 942, and so on to 11518 + 2686 = 14204, the whole file. A dimension of 0 means 256,
  // which one byte cannot hold; that image is a PNG, so its pixel and mask sizes are not used.
  const Entry want[] = {{16, 24, 872, 70, 768, 64},
                        {32, 24, 3240, 942, 3072, 128},
                        {48, 24, 7336, 4182, 6912, 384},
                        {0, 32, 2686, 11518, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    const std::size_t e = 6 + 16 * i;
    const Entry& w = want[i];
    EXPECT_EQ(le(ico, e, 1), w.dim) << i;
    EXPECT_EQ(le(ico, e + 1, 1), w.dim) << i;
    EXPECT_EQ(le(ico, e + 2, 1), 0u) << i;
    EXPECT_EQ(le(ico, e + 4, 2), 1u) << i;
    EXPECT_EQ(le(ico, e + 6, 2), w.bpp) << i;
    EXPECT_EQ(le(ico, e + 8, 4), w.bytes) << i;
    EXPECT_EQ(le(ico, e + 12, 4), w.offset) << i;
    if (w.dim) {  // BMP info header
      EXPECT_EQ(le(ico, w.offset, 4), 40u);
      EXPECT_EQ(le(ico, w.offset + 4, 4), w.dim);
      // An icon's BMP header counts colour rows and mask rows together, hence twice the height.
      EXPECT_EQ(le(ico, w.offset + 8, 4), 2 * w.dim);
      EXPECT_EQ(le(ico, w.offset + 14, 2), 24u);
      EXPECT_EQ(le(ico, w.offset + 16, 4), 0u);
      EXPECT_EQ(le(ico, w.offset + 20, 4), w.pixels);
      // Mask rows hold one bit per pixel, padded to 4 bytes: at 48 pixels that is 8 bytes a row, 8
      // * 48 = 384, and 40 + 6912 + 384 = 7336.
      EXPECT_EQ(40 + w.pixels + w.mask, w.bytes);
    }
  }
  const std::string png = ico.substr(11518);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // PNG numbers are big-endian, so le() does not fit here; the low two bytes, 01 00, give 256.
  EXPECT_EQ(std::uint8_t(png[19]) | std::uint8_t(png[18]) << 8, 256);  // width
  EXPECT_EQ(std::uint8_t(png[23]) | std::uint8_t(png[22]) << 8, 256);  // height
  EXPECT_EQ(int(png[24]), 8);                                          // bit depth
  EXPECT_EQ(int(png[25]), 6);                                          // RGBA
  EXPECT_EQ(int(png[28]), 0);                                          // not interlaced
}

TEST(DocumentIcon, EveryImageShowsTheSheetWithItsCornerCutOff) {
  auto images = platform::icon_images(asset());
  ASSERT_TRUE(images) << images.error();
  std::vector<int> sizes;
  for (const auto& image : *images) {
    sizes.push_back(image.size);
    // The stream reads the image's bytes in place without owning them; they stay valid because the
    // images outlive the decoding.
    GInputStream* in = g_memory_input_stream_new_from_data(image.png.data(), image.png.size(), nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
    g_object_unref(in);
    ASSERT_NE(pixbuf, nullptr);
    // The sampler below steps 4 bytes per pixel, which holds only with an alpha channel.
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
    const guchar* px = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    // Positions are fractions of the side, so the same spots are tested at each size: (0.97, 0.02)
    // is pixel (15, 0) at 16 and (248, 5) at 256. Rows are stepped by the stride because they may
    // be padded.
    auto at = [&](double fx, double fy) {
      const int x = int(fx * image.size), y = int(fy * image.size);
      return px + y * stride + x * 4;
    };
    EXPECT_EQ(at(0.97, 0.02)[3], 0) << image.size << ": the cut-off corner is transparent";
    EXPECT_EQ(at(0.02, 0.5)[3], 0) << image.size << ": beside the sheet is transparent";
    const guchar* page = at(0.3, 0.85);
    EXPECT_EQ(page[3], 255);
    EXPECT_GT(page[0] + page[1] + page[2], 3 * 240) << image.size << ": the sheet is white";
    g_object_unref(pixbuf);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
}

TEST(ApplicationIcon, BundleIconsHaveTheirSizes) {
  const fs::path dir = fs::path(VELMORA_SOURCE_DIR) / "manifest/icons";
  const std::string ico = slurp(dir / "icon.ico");
  // Guards the directory reads below: 6 header bytes and six 16-byte entries, 102 in all.
  ASSERT_GE(ico.size(), 6u + 6 * 16);
  ASSERT_EQ(le(ico, 4, 2), 6u);
  const unsigned sizes[] = {256, 128, 64, 48, 32, 16};
  for (int i = 0; i < 6; ++i) {
    const std::size_t e = 6 + 16 * i;
    // The remainder turns 256 into the 0 stored for it and leaves the smaller sizes as they are.
    EXPECT_EQ(le(ico, e, 1), sizes[i] % 256);
    EXPECT_EQ(le(ico, e + 6, 2), 32u);
    EXPECT_EQ(ico.substr(le(ico, e + 12, 4), 4), "\x89PNG") << "image " << i << " is stored as PNG";
  }
  auto images = platform::icon_images(ico);
  ASSERT_TRUE(images);
  ASSERT_EQ(images->size(), 6u);
  // The images come back in file order, which is largest first here and smallest first in the
  // document icon.
  for (int i = 0; i < 6; ++i) EXPECT_EQ((*images)[i].size, int(sizes[i]));
  for (auto [file, side] : {std::pair{"32x32.png", 32}, std::pair{"128x128.png", 128}}) {
    int w = 0, h = 0;
    ASSERT_NE(gdk_pixbuf_get_file_info((dir / file).c_str(), &w, &h), nullptr) << file;
    EXPECT_EQ(std::pair(w, h), std::pair(side, side)) << file;
  }
}

// --- registration against the test doubles -------------------------------------------

TEST(IconRegistration, WritesTheIconAndPointsEveryClassAtIt) {
  TempDir tmp;
  // HOME is set as well, so the test also shows that APPDATA takes precedence.
  platform::MapEnv env{{"APPDATA", (tmp.path / "Roaming").string()}, {"HOME", "/home/nobody"}};
  platform::FakeRegistry registry;
  // The second round acts as a later start with the same folder and registry: file and values must
  // come out the same while the call log grows.
  for (int start = 1; start <= 2; ++start) {
    velmora::register_document_icon(env, registry);
    const fs::path file = tmp.path / "Roaming" / "Korvelle" / "md-doc.ico";
    EXPECT_EQ(slurp(file), asset()) << "start " << start;
    // Counting the folder's entries also catches a temporary file left beside the icon.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}), 1)
        << "exactly one file after start " << start;
    EXPECT_EQ(registry.values, (std::map<std::string, std::string>{
                                   {"Korvelle.Document\\DefaultIcon", file.string() + ",0"},
                                   {"Markdown 文档\\DefaultIcon", file.string() + ",0"},
                                   {"OramoVelmora.Document\\DefaultIcon", file.string() + ",0"},
                               }));
    EXPECT_EQ(registry.open_keys, 0) << "every key is closed";
  }
  auto want = calls_for_all_classes();
  // A copy, because a vector's own range must not be inserted into itself: growing it can
  // invalidate the iterators being read.
  const auto once = want;
  want.insert(want.end(), once.begin(), once.end());
  EXPECT_EQ(registry.calls, want);
}

TEST(IconRegistration, ReplacesWhateverIconFileIsThere) {
  TempDir tmp;
  // Longer than the 14204-byte asset, so overwriting without truncation would leave a tail of x
  // and fail the comparison.
  spit(tmp.path / "Korvelle" / "md-doc.ico", std::string(20000, 'x'));
  platform::MapEnv env{{"APPDATA", tmp.path.string()}};
  platform::FakeRegistry registry;
  velmora::register_document_icon(env, registry);
  EXPECT_EQ(slurp(tmp.path / "Korvelle" / "md-doc.ico"), asset());
}

TEST(IconRegistration, EveryFailureEndsTheStepQuietly) {
  // arrange prepares the folder, environment and registry before the run; the fields after it say
  // what must be there afterwards. A registry failure does not take back an icon file already
  // written, while a failure to place the file means the registry is not called at all.
  struct Case {
    const char* what;
    std::function<void(const fs::path& tmp, platform::MapEnv&, platform::FakeRegistry&)> arrange;
    const char* icon;  // where the icon file should be, relative to tmp; nullptr: nowhere
    std::vector<std::string> calls;
    std::size_t values;
  };
  const std::string all = "*";  // stands for calls_for_all_classes()
  // These follow the order in which the classes are registered, which the case with one refused
  // key spells out call by call.
  const std::string first = "Markdown 文档\\DefaultIcon";
  const std::string second = "OramoVelmora.Document\\DefaultIcon";
  const std::string third = "Korvelle.Document\\DefaultIcon";
  // In the third row HOME is unset and a relative XDG_DATA_HOME is not accepted, so there is
  // nowhere to write.
  const Case cases[] = {
      {"no APPDATA: the XDG data home stands in",
       [](auto& tmp, auto& env, auto&) { env.set("XDG_DATA_HOME", (tmp / "data").string()); },
       "data/Korvelle/md-doc.ico", {all}, 3},
      {"no APPDATA: $HOME/.local/share when XDG_DATA_HOME is unset",
       [](auto& tmp, auto& env, auto&) { env.set("HOME", (tmp / "home").string()); },
       "home/.local/share/Korvelle/md-doc.ico", {all}, 3},
      {"no APPDATA and no data home at all", [](auto&, auto& env, auto&) { env.set("XDG_DATA_HOME", "relative"); },
       nullptr, {}, 0},
      {"APPDATA not valid UTF-8",
       [](auto& tmp, auto& env, auto&) {
         env.set("APPDATA", (tmp / "bad\xff").string());
         // A good data home is on offer, yet an unusable APPDATA ends the step instead of falling
         // back to it.
         env.set("XDG_DATA_HOME", (tmp / "data").string());
       },
       nullptr, {}, 0},
      {"icon folder cannot be created",
       [](auto& tmp, auto& env, auto&) {
         // A path that runs through a regular file cannot be created by any user, so this failure
         // does not depend on permissions.
         spit(tmp / "file", "a file where a folder should be");
         env.set("APPDATA", (tmp / "file" / "Roaming").string());
       },
       nullptr, {}, 0},
      {"icon folder is a file",
       [](auto& tmp, auto& env, auto&) {
         spit(tmp / "Korvelle", "not a folder");
         env.set("APPDATA", tmp.string());
       },
       nullptr, {}, 0},
      {"icon file cannot be written",
       [](auto& tmp, auto& env, auto&) {
         // A folder already holds the icon's name, so the file cannot take it.
         fs::create_directories(tmp / "Korvelle" / "md-doc.ico");
         env.set("APPDATA", tmp.string());
       },
       nullptr, {}, 0},
      {"classes cannot be opened",
       [](auto& tmp, auto& env, auto& reg) {
         env.set("APPDATA", tmp.string());
         // The first refused open ends the step: no other class is tried and no refresh follows.
         reg.fail_open = true;
       },
       "Korvelle/md-doc.ico", {"open classes read"}, 0},
      {"one class key cannot be created",
       [second](auto& tmp, auto& env, auto& reg) {
         env.set("APPDATA", tmp.string());
         // Only this class is skipped. It has no key to set or close, though the classes key is
         // still closed; the other two leave 2 values and the refresh still runs.
         reg.fail_create.insert(second);
       },
       "Korvelle/md-doc.ico",
       {"open classes read", "create " + first + " all", "set " + first, "close " + first, "close classes",
        "open classes read", "create " + second + " all", "close classes",
        "open classes read", "create " + third + " all", "set " + third, "close " + third, "close classes",
        "refresh"},
       2},
      {"values cannot be set",
       [](auto& tmp, auto& env, auto& reg) {
         env.set("APPDATA", tmp.string());
         reg.fail_set = true;
       },
       "Korvelle/md-doc.ico", {all}, 0},
      {"the refresh fails",
       [](auto& tmp, auto& env, auto& reg) {
         env.set("APPDATA", tmp.string());
         reg.fail_refresh = true;
       },
       "Korvelle/md-doc.ico", {all}, 3},
      {"the refresh throws",
       [](auto& tmp, auto& env, auto& reg) {
         env.set("APPDATA", tmp.string());
         // Unlike the returned error in the case before, this is an exception, and the step must
         // not let it out.
         reg.throw_in_refresh = true;
       },
       "Korvelle/md-doc.ico", {all}, 3},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    platform::MapEnv env;
    platform::FakeRegistry registry;
    c.arrange(tmp.path, env, registry);
    EXPECT_NO_THROW(velmora::register_document_icon(env, registry)) << c.what;
    if (c.icon) {
      EXPECT_EQ(slurp(tmp.path / c.icon), asset()) << c.what;
    } else {
      // The regular-file check is for the case that puts a folder under the icon's name; that
      // folder is expected to remain.
      for (const auto& e : fs::recursive_directory_iterator(tmp.path))
        EXPECT_FALSE(e.path().filename() == "md-doc.ico" && e.is_regular_file()) << c.what << ": " << e.path();
    }
    const auto want = c.calls == std::vector<std::string>{all} ? calls_for_all_classes() : c.calls;
    EXPECT_EQ(registry.calls, want) << c.what;
    EXPECT_EQ(registry.values.size(), c.values) << c.what;
    // Keys must be closed on the failing paths too, including the one that throws.
    EXPECT_EQ(registry.open_keys, 0) << c.what;
  }
}

// --- registration on the desktop, in a temporary XDG data home ----------------------------

namespace {

// Members are initialised in order, so data can use tmp and env can use data. The data folder is
// only named here, not created; with no APPDATA set, the icon file goes there as well.
struct DesktopHome {
  TempDir tmp;
  fs::path data = tmp.path / "data";
  platform::MapEnv env{{"XDG_DATA_HOME", data.string()}};
};

// The PNG files carry this name and the MIME package refers to it, so the two must agree for the
// icon to be found.
const char* kIconName = "com.korvelle.md-doc";

}  // namespace

TEST(IconRegistrationDesktop, InstallsTheIconForMarkdownAndIsIdempotent) {
  DesktopHome home;
  platform::FreedesktopRegistry registry(home.env);
  velmora::register_document_icon(home.env, registry);

  EXPECT_EQ(slurp(home.data / "Korvelle" / "md-doc.ico"), asset());
  for (const char* size : {"16x16", "32x32", "48x48", "256x256"}) {
    const fs::path png = home.data / "icons/hicolor" / size / "mimetypes" / (std::string(kIconName) + ".png");
    int w = 0, h = 0;
    ASSERT_NE(gdk_pixbuf_get_file_info(png.c_str(), &w, &h), nullptr) << png;
    EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), size);
  }
  const std::string package = slurp(home.data / "mime/packages/com.korvelle.xml");
  EXPECT_NE(package.find("<mime-type type=\"text/markdown\">"), std::string::npos) << package;
  EXPECT_NE(package.find("<icon name=\"com.korvelle.md-doc\"/>"), std::string::npos) << package;
  EXPECT_EQ(package.find("glob"), std::string::npos) << "no file-extension rule of our own";

  // The cache tools are optional on the host, so their output is checked only where they are
  // installed.
  const bool mime_tool = fs::exists("/usr/bin/update-mime-database");
  const bool icon_tool = fs::exists("/usr/bin/gtk-update-icon-cache");
  if (mime_tool) {
    EXPECT_NE(slurp(home.data / "mime/icons").find("text/markdown:com.korvelle.md-doc"), std::string::npos);
  }
  if (icon_tool) {
    EXPECT_TRUE(fs::exists(home.data / "icons/hicolor/icon-theme.cache"));
  }

  // Both snapshots are taken before note.md is added below. Names must match throughout; contents
  // are compared except in .cache files.
  const auto first = tree(home.tmp.path);
  velmora::register_document_icon(home.env, registry);
  const auto second = tree(home.tmp.path);
  std::vector<std::string> a, b;
  for (const auto& [k, v] : first) a.push_back(k);
  for (const auto& [k, v] : second) b.push_back(k);
  EXPECT_EQ(a, b) << "a second start adds or leaves no file";
  for (const auto& [k, v] : first)
    if (!k.ends_with(".cache")) {
      EXPECT_EQ(v, second.at(k)) << k;
    }

  // A desktop program reading this data home now shows our icon for a Markdown
  // file (asked of a fresh process: GIO reads the MIME data once per process).
  if (mime_tool && fs::exists("/usr/bin/gio")) {
    spit(home.tmp.path / "note.md", "# note\n");
    const std::string data_home = "XDG_DATA_HOME=" + home.data.string();
    const std::string file = (home.tmp.path / "note.md").string();
    const char* argv[] = {"/usr/bin/gio", "info", "-a", "standard::icon", file.c_str(), nullptr};
    // This list replaces the inherited environment, so the real user's data home cannot influence
    // the answer. The strings above are named variables because the pointers must stay valid until
    // the process has run.
    const char* envp[] = {data_home.c_str(), "XDG_DATA_DIRS=/usr/local/share:/usr/share", nullptr};
    gchar* out = nullptr;
    gint status = 0;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), const_cast<gchar**>(envp), G_SPAWN_STDERR_TO_DEV_NULL,
                             nullptr, nullptr, &out, nullptr, &status, nullptr));
    // The name right after the label is the first in the icon list; the comma ends it, so a longer
    // name would not match.
    EXPECT_NE(std::string(out).find("standard::icon: com.korvelle.md-doc,"), std::string::npos) << out;
    g_free(out);
  }
}

TEST(IconRegistrationDesktop, FailingOrMissingCacheToolsDoNotStopTheStep) {
  for (const char* kind : {"failing", "missing"}) {
    DesktopHome home;
    const fs::path tools = home.tmp.path / "bin";
    fs::create_directories(tools);
    if (std::string(kind) == "failing") {
      for (const char* name : {"update-mime-database", "gtk-update-icon-cache"}) {
        spit(tools / name, "#!/bin/sh\necho \"refusing $*\" >&2\nexit 3\n");
        // Without the execute permission the scripts could not start, and the exit status 3 would
        // go untested.
        fs::permissions(tools / name, fs::perms::owner_all);
      }
    }
    platform::FreedesktopRegistry::Options options;
    // Tools are looked for in this folder alone, so those installed on the host stay out of the
    // test; for the missing kind it is empty.
    options.tool_dirs = {tools};
    platform::FreedesktopRegistry registry(home.env, options);
    // The registry itself reports the failure; the registration below carries on and still leaves
    // its files.
    EXPECT_FALSE(registry.refresh_icon_cache()) << kind;
    velmora::register_document_icon(home.env, registry);
    EXPECT_TRUE(fs::exists(home.data / "mime/packages/com.korvelle.xml")) << kind;
    EXPECT_TRUE(fs::exists(home.data / "icons/hicolor/256x256/mimetypes/com.korvelle.md-doc.png")) << kind;
    EXPECT_FALSE(fs::exists(home.data / "mime/mime.cache")) << kind << ": no cache tool ran";
  }
}

TEST(IconRegistrationDesktop, OnlyADefaultIconValueHasAnEquivalent) {
  DesktopHome home;
  platform::FreedesktopRegistry registry(home.env);
  auto classes = registry.open_user_classes(platform::RegistryAccess::Read);
  ASSERT_TRUE(classes);
  spit(home.tmp.path / "good.ico", asset());
  spit(home.tmp.path / "bad.ico", "not an icon");
  const std::string good = (home.tmp.path / "good.ico").string();
  struct Case {
    const char* key;
    platform::RegistryAccess access;
    std::string value;
    bool ok;
  };
  // The first row works and each later one changes one thing: the access, the last part of the
  // key, the icon index, its absence, an undecodable file, a file that does not exist.
  const Case cases[] = {
      {"Korvelle.Document\\DefaultIcon", platform::RegistryAccess::All, good + ",0", true},
      {"Korvelle.Document\\DefaultIcon", platform::RegistryAccess::Read, good + ",0", false},
      {"Korvelle.Document\\shell", platform::RegistryAccess::All, good + ",0", false},
      {"Korvelle.Document\\DefaultIcon", platform::RegistryAccess::All, good + ",1", false},
      {"Korvelle.Document\\DefaultIcon", platform::RegistryAccess::All, good, false},
      {"Korvelle.Document\\DefaultIcon", platform::RegistryAccess::All, (home.tmp.path / "bad.ico").string() + ",0", false},
      {"Korvelle.Document\\DefaultIcon", platform::RegistryAccess::All, (home.tmp.path / "none.ico").string() + ",0", false},
  };
  for (const auto& c : cases) {
    // Creation succeeds for each row, even with Read access or the shell key; the refusal comes
    // from set_default_value.
    auto key = registry.create_key(**classes, c.key, c.access);
    ASSERT_TRUE(key) << c.key;
    EXPECT_EQ(registry.set_default_value(**key, c.value).has_value(), c.ok) << c.key << " = " << c.value;
  }
  // Two separators in a row leave an empty part in the path, which is refused already at creation.
  EXPECT_FALSE(registry.create_key(**classes, "Korvelle.Document\\\\DefaultIcon", platform::RegistryAccess::All));
}
