// The install step. On Linux the verified download replaces the executable in
// one rename; on Windows it is an installer, started in the configured mode.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "updater.hpp"

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fw::update {

using json = nlohmann::json;

namespace {

// Puts a signed update in place of the installed program. The signature text is parsed before any
// transfer, then https_download feeds the pieces to a file and each written piece is reported as
// an event. On Linux that file is a StagedFile next to the target, checked through its own
// descriptor and renamed by commit; on Windows it is an installer in the temp folder, checked by
// path and then started. Leaving early on Linux destroys the StagedFile, which removes the file.
std::string system_error(int err) { return std::strerror(err); }

}  // namespace

#ifndef _WIN32

StagedFile::StagedFile(std::filesystem::path target, std::filesystem::path path, int fd)
    : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}

// The source gives up both descriptor and path, so its destructor neither closes nor unlinks what
// the new object now owns.
StagedFile::StagedFile(StagedFile&& o) noexcept
    : target_(std::move(o.target_)), path_(std::move(o.path_)), fd_(o.fd_) {
  o.fd_ = -1;
  o.path_.clear();
}

StagedFile::~StagedFile() { discard(); }

std::expected<StagedFile, std::string> StagedFile::create(const std::filesystem::path& target) {
  if (target.empty()) return std::unexpected("找不到程序文件的位置");
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // Beside the target, so that the final rename stays on one file system.
  std::string templ = (dir / ("." + target.filename().string() + ".update-XXXXXX")).string();
  // mkostemp fills in the X's inside templ, so afterwards it holds the real name: for
  // /opt/app/tool something like /opt/app/.tool.update-a1B2c3.
  int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected("无法在 " + dir.string() + " 写入更新：" + system_error(errno));
  return StagedFile(target, templ, fd);
}

std::expected<void, std::string> StagedFile::write(std::span<const char> bytes) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than asked: if 10,000 of 16,384 go out, the loop goes on with
    // the remaining 6,384.
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("写入更新文件失败：" + system_error(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> StagedFile::commit() {
  auto fail = [this](const std::string& what) -> std::expected<void, std::string> {
    // The error text is built before discard, whose close and unlink may overwrite errno.
    std::string text = what + system_error(errno);
    discard();
    return std::unexpected(text);
  };
  if (fd_ < 0) return std::unexpected("更新文件已不存在");
  // The contents must be on disk before the rename, or a crash could leave the program's name on
  // an incomplete file.
  if (::fsync(fd_) != 0) return fail("写入更新文件失败：");
  struct stat st {};
  // mkostemp creates the file readable and writable by its owner alone, so without a new mode it
  // could not be run. A missing target gives 0755.
  mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  if (::fchmod(fd_, mode) != 0) return fail("设置更新文件权限失败：");
  if (::rename(path_.c_str(), target_.c_str()) != 0) return fail("替换程序文件失败：");
  ::close(fd_);
  // The temporary name no longer exists; clearing both fields makes the destructor's discard do
  // nothing.
  fd_ = -1;
  path_.clear();
  // The rename itself lasts only once the folder is on disk too.
  std::filesystem::path dir = target_.parent_path();
  // A failure here is not reported, because the rename has already taken effect.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

// Resets both fields, so a second call, such as the destructor's after a failed commit, does
// nothing.
void StagedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

const std::string& executable_path() {
  static const std::string path = [] {
    std::error_code ec;
    std::string p = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return std::string();
    // Already replaced: the new file stands under the old name.
    constexpr std::string_view deleted = " (deleted)";
    // "/opt/app/tool (deleted)" loses its last 10 characters and becomes "/opt/app/tool".
    if (p.ends_with(deleted)) p.resize(p.size() - deleted.size());
    return p;
  }();
  return path;
}

#endif  // !_WIN32

std::vector<std::string> installer_command(std::string_view kind, std::string_view install_mode,
                                           const std::string& installer_path) {
  if (kind == "msi") {
    std::vector<std::string> cmd = {"msiexec.exe", "/i", installer_path};
    if (install_mode == "quiet") cmd.push_back("/quiet");
    else if (install_mode == "basicUi") cmd.push_back("/qb");
    else cmd.push_back("/passive");
    cmd.push_back("AUTOLAUNCHAPP=True");
    return cmd;
  }
  std::vector<std::string> cmd = {installer_path};
  if (install_mode == "quiet") cmd.push_back("/S");
  else if (install_mode == "passive") cmd.push_back("/P");
  cmd.push_back("/R");  // relaunch the program when done
  return cmd;
}

namespace {

json started_event(std::optional<std::uint64_t> length) {
  json data = json::object();
  if (length) data["contentLength"] = *length;
  return json{{"event", "Started"}, {"data", std::move(data)}};
}

json progress_event(std::size_t n) { return json{{"event", "Progress"}, {"data", {{"chunkLength", n}}}}; }

}  // namespace

#ifndef _WIN32

std::expected<void, std::string> download_and_install(const Settings& settings, const Offer& offer,
                                                      const EventSink& events) {
  auto sig = parse_signature(offer.signature);
  if (!sig) return std::unexpected(sig.error());
  auto staged = StagedFile::create(settings.target);
  if (!staged) return std::unexpected(staged.error());
  auto got = https_download(
      offer.url, settings.http, [&](std::optional<std::uint64_t> length) { events(started_event(length)); },
      [&](std::span<const char> piece) -> std::expected<void, std::string> {
        if (auto w = staged->write(piece); !w) return w;
        events(progress_event(piece.size()));
        return {};
      },
      kMaxUpdateBytes);
  if (!got) return std::unexpected("下载更新失败：" + got.error());
  // Sent when the transfer ends, before the checks, so an error may still follow it.
  events(json{{"event", "Finished"}});
  // The staged file is removed on every way out below except the commit.
  if (auto v = verify_fd(settings.key, *sig, staged->fd()); !v) return std::unexpected(v.error());
  char magic[4] = {};
  // The literal is split because "\x7fE" would read the E as another hex digit. A file under 4
  // bytes fails the length test.
  if (::pread(staged->fd(), magic, sizeof magic, 0) != 4 || std::memcmp(magic, "\x7f" "ELF", 4) != 0)
    return std::unexpected("更新文件不是可执行程序");
  return staged->commit();
}

#else  // _WIN32

std::expected<void, std::string> download_and_install(const Settings& settings, const Offer& offer,
                                                      const EventSink& events) {
  auto sig = parse_signature(offer.signature);
  if (!sig) return std::unexpected(sig.error());
  const bool msi = offer.url.ends_with(".msi") || offer.url.find(".msi?") != std::string::npos;
  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("velmora-" + offer.version + (msi ? "-installer.msi" : "-installer.exe"));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("无法写入更新文件：" + file.string());
    auto got = https_download(
        offer.url, settings.http, [&](std::optional<std::uint64_t> length) { events(started_event(length)); },
        [&](std::span<const char> piece) -> std::expected<void, std::string> {
          out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
          if (!out) return std::unexpected("写入更新文件失败");
          events(progress_event(piece.size()));
          return {};
        },
        kMaxUpdateBytes);
    if (!got) {
      // Windows refuses to remove a file that this stream still holds open.
      out.close();
      std::filesystem::remove(file);
      return std::unexpected("下载更新失败：" + got.error());
    }
  }
  events(json{{"event", "Finished"}});
  // The block above has closed the stream, so its buffered bytes are written out before
  // verify_file reads the file back.
  if (auto v = verify_file(settings.key, *sig, file); !v) {
    std::filesystem::remove(file);
    return std::unexpected(v.error());
  }
  auto cmd = installer_command(msi ? "msi" : "nsis", settings.install_mode, file.string());
  std::vector<const char*> argv;
  for (auto& a : cmd) argv.push_back(a.c_str());
  // The array ends in a null pointer and points into cmd, which must outlive the call.
  argv.push_back(nullptr);
  if (_spawnvp(_P_NOWAIT, argv[0], argv.data()) == -1) return std::unexpected("无法启动安装程序");
  // The installer replaces the running program and relaunches it.
  std::exit(0);
}

#endif

}  // namespace fw::update
