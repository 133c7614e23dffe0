// Document files: reading, saving through a temporary file beside the target,
// the base64 decoder and the home folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host.hpp"

namespace velmora {

namespace {

constexpr std::string_view kNulInPath = "路径里有空字符";
constexpr std::string_view kNotRegular = "不是普通文件";
const std::string kTooLargeToRead = "文件超过 " + std::to_string(kMaxReadBytes >> 20) + " MiB，无法读入";

// The system's message for an error code, as the page shows it.
std::string os_error(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::string fill(std::string_view tmpl, std::string_view a) {
  std::string out(tmpl);
  if (auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, a);
  return out;
}

std::string fill(std::string_view tmpl, std::string_view a, std::string_view b) {
  return fill(fill(tmpl, a), b);
}

// Closes on every path out.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // The close result counts: some file systems report write errors only here.
  int release_and_close() {
    int f = fd;
    fd = -1;
    return ::close(f);
  }
};

std::expected<void, int> write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

// The file a save lands in: a symbolic link is followed to the file it names
// (which may not exist yet), so the link itself stays a link.
std::expected<std::string, int> save_destination(const std::string& path) {
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) return p;
      return std::unexpected(errno);
    }
    if (!S_ISLNK(st.st_mode)) return p;
    if (hops >= 40) return std::unexpected(ELOOP);
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n < 0) return std::unexpected(errno);
    target.resize(static_cast<std::size_t>(n));
    if (!target.starts_with('/')) {
      std::string folder = std::filesystem::path(p).parent_path().string();
      if (!folder.empty()) target = folder + (folder.ends_with('/') ? "" : "/") + target;
    }
    p = std::move(target);
  }
}

constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

// Whether the regular file begins with the UTF-8 signature; a file we may not
// read counts as one without.
bool begins_with_signature(const std::string& path) {
  Fd f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (f.fd < 0) return false;
  char head[3];
  std::size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = ::read(f.fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return std::string_view(head, got) == kUtf8Signature;
}

}  // namespace

int sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  // Some file systems cannot sync a folder; the rename stands there as it does anywhere.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  ::close(fd);
  return error;
}

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    i += len;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  if (valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    // The longest valid sequence that starts here, else one replaced byte.
    std::size_t len = 0;
    for (std::size_t k = 1; k <= 4 && i + k <= s.size(); ++k)
      if (valid_utf8(s.substr(i, k))) {
        len = k;
        break;
      }
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::optional<std::string> home_dir_cmd() {
  for (const char* name : {"USERPROFILE", "HOME"})
    if (const char* v = std::getenv(name); v && valid_utf8(v)) return std::string(v);
  return std::nullopt;
}

std::expected<std::optional<std::string>, std::string> read_text_file_cmd(const std::string& path) {
  auto failed = [&](std::string_view why) { return std::unexpected(fill("读取 {} 失败：{}", path, why)); };
  if (path.find('\0') != std::string::npos) return failed(kNulInPath);
  // Opened without blocking: a FIFO with no writer would otherwise hold the
  // main loop until someone writes to it.
  Fd f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (f.fd < 0) {
    // A missing file, or a missing folder on its way (also a file standing where a folder should).
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>{};
    return failed(os_error(errno));
  }
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return failed(os_error(errno));
  if (S_ISDIR(st.st_mode)) return failed(os_error(EISDIR));
  // Devices, FIFOs and sockets have no end to read to (/dev/zero never stops).
  if (!S_ISREG(st.st_mode)) return failed(kNotRegular);
  if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) return failed(kTooLargeToRead);
  ::fcntl(f.fd, F_SETFL, ::fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(os_error(errno));
    }
    if (n == 0) break;
    // A file that grows while it is read (or one whose size the system does not tell) stops at the limit too.
    if (text.size() + static_cast<std::size_t>(n) > kMaxReadBytes) return failed(kTooLargeToRead);
    text.append(buf, static_cast<std::size_t>(n));
  }
  if (!valid_utf8(text)) return std::optional<std::string>{};
  if (text.starts_with(kUtf8Signature)) text.erase(0, kUtf8Signature.size());
  return std::optional<std::string>(std::move(text));
}

std::expected<void, std::string> save_via_temp_file(const std::string& path, std::string_view bytes,
                                                    std::string_view temp_template, std::string* warning,
                                                    FolderSync sync, bool keep_signature) {
  auto save_failed = [&](int code) { return std::unexpected(fill("保存 {} 失败：{}", path, os_error(code))); };
  auto temp_failed = [](int code) { return std::unexpected(fill("写入临时文件失败：{}", os_error(code))); };

  if (path.find('\0') != std::string::npos) return std::unexpected(fill("保存 {} 失败：{}", path, kNulInPath));
  auto dest = save_destination(path);
  if (!dest) return save_failed(dest.error());
  std::string folder = std::filesystem::path(*dest).parent_path().string();
  std::string temp = fill(temp_template, std::to_string(::getpid()));
  if (!folder.empty()) temp = folder + (folder.ends_with('/') ? "" : "/") + temp;

  // The new file carries the permission bits of the one it replaces. A target
  // marked read-only (no write bit at all), or one we may not write, is left
  // alone: the rename would otherwise replace it regardless of its mode.
  mode_t mode = 0666;
  bool replacing = false;
  if (struct stat st; ::stat(dest->c_str(), &st) == 0) {
    // A device, FIFO or socket under the name is not a document: a rename
    // would put a file in its place.
    if (S_ISDIR(st.st_mode)) return save_failed(EISDIR);
    if (!S_ISREG(st.st_mode)) return std::unexpected(fill("保存 {} 失败：{}", path, kNotRegular));
    replacing = true;
    mode = st.st_mode & 0777;
    if ((st.st_mode & 0222) == 0 || ::access(dest->c_str(), W_OK) != 0) return save_failed(EACCES);
  }
  // The page never sees the signature (reading takes it off), so a file saved
  // from the editor would lose it: the tools that wanted it there (some read
  // a file without one as the local code page) would then garble its Chinese.
  bool signed_file = keep_signature && replacing && begins_with_signature(*dest);

  // Whatever stands under the temporary name is cleared first and the file is
  // made anew, so no planted link or file decides where the bytes go.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT && errno != EISDIR) return temp_failed(errno);
  Fd f(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (f.fd < 0) return temp_failed(errno);
  auto discard = [&](int code) {
    if (f.fd >= 0) f.release_and_close();
    ::unlink(temp.c_str());
    return temp_failed(code);
  };
  if (replacing && ::fchmod(f.fd, mode) != 0) return discard(errno);
  if (signed_file)
    if (auto w = write_all(f.fd, kUtf8Signature); !w) return discard(w.error());
  if (auto w = write_all(f.fd, bytes); !w) return discard(w.error());
  // On disk before the rename: a crash must find the old document or the new one.
  if (::fsync(f.fd) != 0) return discard(errno);
  if (f.release_and_close() != 0) return discard(errno);

  if (::rename(temp.c_str(), dest->c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return save_failed(code);
  }
  // The file under the name holds the new bytes now: a folder that cannot be
  // synced makes the save less certain to outlive a power cut, not undone.
  if (int sync_error = sync(folder.empty() ? "." : folder); sync_error != 0 && warning != nullptr)
    *warning = fill("文件夹没能同步到磁盘（{}），突然断电的话这次保存可能会丢", os_error(sync_error));
  return {};
}

std::expected<std::optional<std::string>, std::string> write_text_file_cmd(const std::string& path,
                                                                            std::string_view content,
                                                                            FolderSync sync) {
  std::string warning;
  if (auto saved = save_via_temp_file(path, content, kTextTempTemplate, &warning, sync, true); !saved)
    return std::unexpected(saved.error());
  if (warning.empty()) return std::optional<std::string>{};
  return std::optional<std::string>(std::move(warning));
}

std::expected<void, std::string> write_binary_file_cmd(const std::string& path, std::string_view base64) {
  auto bytes = decode_base64(base64);
  if (!bytes) return std::unexpected(bytes.error());
  return write_bytes_file_cmd(path, *bytes);
}

std::expected<void, std::string> write_bytes_file_cmd(const std::string& path, std::string_view bytes) {
  return save_via_temp_file(path, bytes, kBinaryTempTemplate);
}

std::expected<std::string, std::string> decode_base64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : text) {
    if (c == '\r' || c == '\n' || c == '=') continue;
    unsigned v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else return std::unexpected("base64 里有非法字符");
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace velmora
