/*
 * Gives a file type its icon on a freedesktop desktop, behind an interface shaped like a registry.
 * Keys are just paths in memory; the disk is written when a class's DefaultIcon value is set. That
 * step reads the named ICO file, stores its images as PNG files in the user's hicolor theme and
 * writes a MIME package naming the icon. Refreshing the caches is a separate call that belongs
 * after it, since it works on the folders the first step creates.
 */
#include "mime_icon_install.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

namespace platform {

namespace fs = std::filesystem;

// --- ICO images -------------------------------------------------------------------

namespace {

std::uint32_t le32(std::string_view d, std::size_t at) {
  // Each byte passes through uint8_t first, so that a negative char does not spread its sign over
  // the higher bits. The bytes 28 00 00 00 give 40. The caller must have checked that at + 3 lies
  // inside the data.
  return std::uint32_t(std::uint8_t(d[at])) | std::uint32_t(std::uint8_t(d[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(d[at + 2])) << 16 | std::uint32_t(std::uint8_t(d[at + 3])) << 24;
}
std::uint16_t le16(std::string_view d, std::size_t at) {
  return std::uint16_t(std::uint8_t(d[at]) | std::uint8_t(d[at + 1]) << 8);
}

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

std::optional<std::string> encode_png(GdkPixbuf* pixbuf) {
  gchar* buffer = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  // The reason for a failure is dropped; callers just learn that there is no PNG.
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", &error, nullptr)) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::string out(buffer, length);
  g_free(buffer);
  return out;
}

// A PNG image's side length, when it is a square PNG.
std::optional<int> png_square_size(std::string_view png) {
  // Restricted to PNG, so data in another image format fails instead of being decoded.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return std::nullopt;
  std::optional<int> size;
  GError* error = nullptr;
  // The image is complete only after a successful close, so both calls must succeed before the
  // size is taken.
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error) &&
      gdk_pixbuf_loader_close(loader, &error)) {
    // The pixbuf belongs to the loader, so its size has to be read before the loader is released.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf && gdk_pixbuf_get_width(pixbuf) == gdk_pixbuf_get_height(pixbuf)) size = gdk_pixbuf_get_width(pixbuf);
  } else {
    // A loader must be closed before its last reference goes, also when writing to it failed.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_clear_error(&error);
  g_object_unref(loader);
  return size;
}

// A DIB as stored in an ICO entry: info header with doubled height, bottom-up
// colour rows, then the 1-bit AND mask (1 = transparent).
std::optional<IconImage> decode_dib(std::string_view d) {
  // The size is tested first, so the header reads here and below stay within the data.
  if (d.size() < 40 || le32(d, 0) < 40) return std::nullopt;
  const std::uint32_t header = le32(d, 0);
  const auto width = static_cast<std::int32_t>(le32(d, 4));
  const auto height2 = static_cast<std::int32_t>(le32(d, 8));
  const int bpp = le16(d, 14);
  const std::uint32_t compression = le32(d, 16);
  // The stored height covers the colour rows and the mask, so a 32-pixel icon says 64. A negative
  // height, meaning top-down rows, fails the same test. Because width is bounded first, doubling
  // it cannot overflow.
  if (width <= 0 || width > 1024 || height2 != 2 * width || compression != 0 || (bpp != 24 && bpp != 32))
    return std::nullopt;
  const int w = width;
  // Rows are padded to whole 4-byte units. For 17 pixels at 24 bits, 408 + 31 = 439 bits, divided
  // by 32 is 13 units, or 52 bytes for 51 bytes of colour.
  const std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
  const std::size_t mask_stride = ((std::size_t(w) + 31) / 32) * 4;
  // The header's own size says where the colours begin, so longer header variants are skipped
  // correctly.
  const std::size_t colours = header;
  const std::size_t mask = colours + stride * w;
  // Covers both pixel loops, which do no bounds checks of their own. For 16 pixels at 32 bits with
  // a 40-byte header, the mask starts at 40 + 64 * 16 = 1064 and ends at 1064 + 4 * 16 = 1128.
  if (d.size() < mask + mask_stride * w) return std::nullopt;

  std::vector<guchar> rgba(std::size_t(w) * w * 4);
  bool any_alpha = false;
  for (int row = 0; row < w; ++row) {
    // Flips the image: output row 0 comes from the last stored row, w - 1.
    const std::size_t src = colours + stride * (w - 1 - row);
    for (int x = 0; x < w; ++x) {
      const auto* p = reinterpret_cast<const guchar*>(d.data() + src + std::size_t(x) * (bpp / 8));
      guchar* o = &rgba[(std::size_t(row) * w + x) * 4];
      // The file stores blue, green, red; the pixbuf wants red, green, blue.
      o[0] = p[2];
      o[1] = p[1];
      o[2] = p[0];
      o[3] = bpp == 32 ? p[3] : 255;
      if (bpp == 32 && p[3]) any_alpha = true;
    }
  }
  // 24-bit images, and 32-bit ones whose alpha is all zero, take their
  // transparency from the mask.
  if (!any_alpha) {
    for (int row = 0; row < w; ++row) {
      const std::size_t src = mask + mask_stride * (w - 1 - row);
      for (int x = 0; x < w; ++x) {
        // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 with 0x80 >> 2 =
        // 0x20.
        const bool clear = std::uint8_t(d[src + x / 8]) & (0x80 >> (x % 8));
        rgba[(std::size_t(row) * w + x) * 4 + 3] = clear ? 0 : 255;
      }
    }
  }
  // The pixbuf borrows the vector's memory without copying it, so the encoding must happen while
  // rgba is alive.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, w, w, w * 4, nullptr, nullptr);
  auto png = encode_png(pixbuf);
  g_object_unref(pixbuf);
  if (!png) return std::nullopt;
  return IconImage{w, std::move(*png)};
}

}  // namespace

std::expected<std::vector<IconImage>, std::string> icon_images(std::string_view ico) {
  // An ICO header is a reserved 0, the type 1 for icons and the image count, two bytes each.
  if (ico.size() < 6 || le16(ico, 0) != 0 || le16(ico, 2) != 1) return std::unexpected("not an icon file");
  const std::size_t count = le16(ico, 4);
  // Makes the entry reads below stay in range. Three images need 6 + 16 * 3 = 54 bytes.
  if (ico.size() < 6 + 16 * count) return std::unexpected("icon directory is cut short");
  std::vector<IconImage> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::size_t length = le32(ico, entry + 8);
    const std::size_t offset = le32(ico, entry + 12);
    // Written as a subtraction so that no sum of offset and length can wrap; the first test keeps
    // the subtraction from going below zero. A damaged entry is skipped, and the others still
    // count.
    if (offset > ico.size() || length > ico.size() - offset) continue;
    const std::string_view data = ico.substr(offset, length);
    if (data.starts_with(kPngSignature)) {
      // A PNG entry is kept byte for byte. Its size comes from the decoded image, not from the
      // directory entry.
      if (auto size = png_square_size(data)) out.push_back({*size, std::string(data)});
    } else if (auto image = decode_dib(data)) {
      out.push_back(std::move(*image));
    }
  }
  if (out.empty()) return std::unexpected("the icon file holds no usable image");
  return out;
}

// --- freedesktop implementation -------------------------------------------------------

namespace {

// A key is only a path and the access it was opened with. Making one neither creates nor checks
// anything on disk.
struct DesktopKey final : RegistryKey {
  std::vector<std::string> path;  // components below the user's classes
  RegistryAccess access;
  DesktopKey(std::vector<std::string> p, RegistryAccess a) : path(std::move(p)), access(a) {}
};

std::string errno_text(int e) { return std::strerror(e); }

std::expected<std::string, std::string> read_file(const fs::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(path.string() + ": " + errno_text(errno));
  std::string data;
  char chunk[16384];
  // The last, short read fails but still delivers bytes, hence the gcount test. A file of 20000
  // bytes gives 16384, then 3616, then nothing.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    data.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk, so an oversized file is given up at most one chunk beyond the
    // limit.
    if (data.size() > limit) return std::unexpected(path.string() + ": file too large");
  }
  if (in.bad()) return std::unexpected(path.string() + ": read error");
  return data;
}

// Written beside the target and renamed over it, so the desktop never reads a
// half-written file.
std::expected<void, std::string> write_file_replacing(const fs::path& path, std::string_view data) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(path.parent_path().string() + ": " + ec.message());
  // In the same folder because rename cannot cross file systems. The process id keeps two
  // processes from writing to the same temporary file.
  const fs::path tmp = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(tmp.string() + ": " + errno_text(errno));
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A write interrupted by a signal before it moved any data is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close and unlink may overwrite errno.
      const int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return std::unexpected(tmp.string() + ": " + errno_text(e));
    }
    done += static_cast<std::size_t>(n);
  }
  // Closing comes first, since it can report a write error that was delayed; the rename is then
  // not tried and the old file stays in place.
  if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(path.string() + ": " + errno_text(e));
  }
  return {};
}

std::string xml_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    // One pass over the input, so the ampersands of inserted entities are not escaped again. An
    // apostrophe may stay, as the attributes are written in double quotes.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  // Equal sizes are required first; otherwise comparing a.size() characters could read past the
  // end of b.
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<fs::path> find_tool(const std::vector<fs::path>& dirs, std::string_view name) {
  for (const auto& dir : dirs) {
    fs::path p = dir / name;
    std::error_code ec;
    // The first match in list order wins. Relative folders are passed over, so the outcome does
    // not depend on the working directory.
    if (p.is_absolute() && fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

// Runs a program with its output captured and waits for it.
std::expected<void, std::string> run_tool(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<gchar*> argv;
  // The array borrows the strings of program and args, which outlive the synchronous call, and
  // needs the closing null pointer.
  argv.push_back(const_cast<gchar*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  // Capturing keeps the tool's output out of this process's own streams; the text is then dropped.
  const gboolean started = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                                        &status, &error);
  g_free(out);
  g_free(err);
  if (!started) {
    std::string message = error->message;
    g_error_free(error);
    return std::unexpected(message);
  }
  // The program ran, but a non-zero exit or a fatal signal is still a failure.
  if (!g_spawn_check_wait_status(status, &error)) {
    std::string message = program.filename().string() + ": " + error->message;
    g_error_free(error);
    return std::unexpected(message);
  }
  return {};
}

}  // namespace

FreedesktopRegistry::FreedesktopRegistry(const Env& env) : FreedesktopRegistry(env, Options{}) {}
FreedesktopRegistry::FreedesktopRegistry(const Env& env, Options options) : env_(env), options_(std::move(options)) {}

std::expected<std::unique_ptr<RegistryKey>, std::string> FreedesktopRegistry::open_user_classes(RegistryAccess access) {
  auto home = xdg_data_home(env_);
  if (!home) return std::unexpected("no XDG data home (XDG_DATA_HOME and HOME are unset)");
  std::error_code ec;
  // A data home that does not exist yet is accepted, because write_file_replacing creates missing
  // folders.
  if (fs::exists(*home, ec) && !fs::is_directory(*home, ec))
    return std::unexpected(home->string() + ": not a directory");
  return std::make_unique<DesktopKey>(std::vector<std::string>{}, access);
}

std::expected<std::unique_ptr<RegistryKey>, std::string> FreedesktopRegistry::create_key(const RegistryKey& parent,
                                                                                       std::string_view subkey,
                                                                                       RegistryAccess access) {
  const auto* p = dynamic_cast<const DesktopKey*>(&parent);
  if (!p) return std::unexpected("not a key of this registry");
  // A copy, so the new key does not depend on its parent's lifetime.
  std::vector<std::string> path = p->path;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = subkey.find('\\', start);
    std::string_view part = subkey.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Refuses an empty subkey as well as leading, doubled and trailing backslashes.
    // "Name\DefaultIcon" adds two components.
    if (part.empty()) return std::unexpected("empty key name");
    path.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::make_unique<DesktopKey>(std::move(path), access);
}

std::expected<void, std::string> FreedesktopRegistry::set_default_value(const RegistryKey& key, std::string_view value) {
  const auto* k = dynamic_cast<const DesktopKey*>(&key);
  if (!k) return std::unexpected("not a key of this registry");
  if (k->access != RegistryAccess::All) return std::unexpected("key not opened for writing");
  // The path must be a class name and then DefaultIcon, in any ASCII case. The class name itself
  // is not used further: the icon, type and package names come from the options.
  if (k->path.size() != 2 || !equals_ascii_nocase(k->path[1], "DefaultIcon"))
    return std::unexpected("only a class's DefaultIcon has a desktop equivalent");
  auto home = xdg_data_home(env_);
  if (!home) return std::unexpected("no XDG data home");

  // "<icon file>,<index>"; an icon file has one icon, index 0.
  const std::size_t comma = value.rfind(',');
  // Splitting at the last comma leaves earlier ones to the file name: "/a,b.ico,0" names
  // "/a,b.ico".
  if (comma == std::string_view::npos || value.substr(comma + 1) != "0")
    return std::unexpected("icon value is not \"<file>,0\"");
  const fs::path icon_file(std::string(value.substr(0, comma)));

  auto ico = read_file(icon_file, 4 * 1024 * 1024);
  if (!ico) return std::unexpected(ico.error());
  auto images = icon_images(*ico);
  if (!images) return std::unexpected(icon_file.string() + ": " + images.error());

  for (const auto& image : *images) {
    const std::string size = std::to_string(image.size) + "x" + std::to_string(image.size);
    // A 48-pixel image goes to icons/hicolor/48x48/mimetypes. If two images have the same size,
    // the later one replaces the earlier.
    auto written = write_file_replacing(
        *home / "icons" / "hicolor" / size / "mimetypes" / (options_.icon_name + ".png"), image.png);
    if (!written) return written;
  }

  std::ostringstream package;
  package << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
          << "  <mime-type type=\"" << xml_escape(options_.mime_type) << "\">\n"
          << "    <icon name=\"" << xml_escape(options_.icon_name) << "\"/>\n"
          << "  </mime-type>\n"
          << "</mime-info>\n";
  // Written last, so the package does not name the icon before its image files are in place.
  return write_file_replacing(*home / "mime" / "packages" / (options_.package_name + ".xml"), package.str());
}

std::expected<void, std::string> FreedesktopRegistry::refresh_icon_cache() {
  auto home = xdg_data_home(env_);
  if (!home) return std::unexpected("no XDG data home");
  std::string failures;
  bool ran = false;
  std::error_code ec;
  const fs::path mime = *home / "mime";
  if (fs::is_directory(mime / "packages", ec)) {
    if (auto tool = find_tool(options_.tool_dirs, "update-mime-database")) {
      ran = true;
      // The tool takes the mime folder itself, not packages. A failure is collected instead of
      // returned, so the icon cache still gets its turn.
      if (auto r = run_tool(*tool, {mime.string()}); !r) failures += r.error() + "; ";
    }
  }
  const fs::path hicolor = *home / "icons" / "hicolor";
  if (fs::is_directory(hicolor, ec)) {
    if (auto tool = find_tool(options_.tool_dirs, "gtk-update-icon-cache")) {
      ran = true;
      // The user's hicolor folder has no index.theme of its own.
      if (auto r = run_tool(*tool, {"--force", "--ignore-theme-index", "--quiet", hicolor.string()}); !r)
        failures += r.error() + "; ";
    }
  }
  // Cuts the trailing separator: "a; b; " becomes "a; b".
  if (!failures.empty()) return std::unexpected(failures.substr(0, failures.size() - 2));
  // A missing folder or tool is an error only when neither tool could be run.
  if (!ran) return std::unexpected("no cache to refresh or no cache tool installed");
  return {};
}

Registry& user_registry() {
  // process_env() finishes building its own static before this one is complete, so the environment
  // is destroyed after the registry that was given it.
  static FreedesktopRegistry registry(process_env());
  return registry;
}

}  // namespace platform
