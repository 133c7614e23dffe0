// The pipeline's job files and output images, newest first.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "ai_image.hpp"
#include "host.hpp"

namespace velmora::ai_image {

namespace {

using json = nlohmann::json;

// Reads the top level of a JSON document for the three title keys without
// building it: job files of any size or nesting depth cost one pass.
class TitleReader final : public nlohmann::json_sax<json> {
 public:
  static constexpr std::array<std::string_view, 3> kKeys = {"title", "product", "name"};

  std::string title() const {
    for (std::size_t i = 0; i < kKeys.size(); ++i)
      if (present_[i]) return values_[i];
    return "";
  }

  bool null() override { return value(nullptr); }
  bool boolean(bool) override { return value(nullptr); }
  bool number_integer(number_integer_t) override { return value(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return value(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return value(nullptr); }
  bool string(string_t& s) override { return value(&s); }
  bool binary(binary_t&) override { return value(nullptr); }
  bool start_object(std::size_t) override {
    if (depth_ == 0)
      top_object_ = true;
    else
      value(nullptr);
    ++depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    value(nullptr);
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    error_at = position;
    return false;
  }

  std::size_t error_at = 0;

 private:
  // A value at the top of the object: a string under a title key is kept; any
  // other value there still marks the key present (and gives no title).
  bool value(const std::string* s) {
    if (depth_ != 1 || !top_object_) return true;
    for (std::size_t i = 0; i < kKeys.size(); ++i)
      if (key_ == kKeys[i]) {
        present_[i] = true;
        values_[i] = s ? *s : "";
      }
    key_.clear();
    return true;
  }

  int depth_ = 0;
  bool top_object_ = false;
  std::string key_;
  std::array<bool, 3> present_{};
  std::array<std::string, 3> values_;
};

bool wanted_extension(std::string_view name, const std::vector<std::string_view>& extensions) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string ext(name.substr(dot + 1));
  if (!valid_utf8(ext)) return false;
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

std::string relative_to(const std::string& path, const std::string& root, std::string_view name) {
  if (root.empty()) return path;
  if (!path.starts_with(root)) return std::string(name);
  std::string rest = path.substr(root.size());
  if (root.back() != '/') {
    if (rest.empty() || rest.front() != '/') return std::string(name);
    rest.erase(0, 1);
  }
  return rest;
}

}  // namespace

std::string job_title(const std::string& path) {
  // Non-blocking, so that a FIFO named like a job file cannot hold the thread.
  platform::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return "";
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  // A title stands near the top: the start of a large file is enough, and a
  // job file of gigabytes costs no more than one of kilobytes.
  std::string text;
  text.resize(static_cast<std::size_t>(std::min<off_t>(st.st_size, kTitleReadLimit)) + 1);
  std::size_t used = 0;
  while (used < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + used, text.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return "";
    }
    used += static_cast<std::size_t>(n);
  }
  bool cut = used > kTitleReadLimit;
  text.resize(cut ? kTitleReadLimit : used);
  if (cut) {
    // The cut may split a character.
    std::size_t end = text.size();
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80; ++back)
      --end;
    if (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0xC0) --end;
    text.resize(end);
  }
  if (!valid_utf8(text)) return "";
  TitleReader reader;
  if (json::sax_parse(text, &reader)) return reader.title();
  // Running out of the read part is not a fault of the file: what stood
  // before the cut counts. Any other fault gives no title.
  return cut && reader.error_at >= text.size() ? reader.title() : "";
}

void walk_files(const std::string& folder, const std::string& root, const std::vector<std::string_view>& extensions,
                bool read_titles, int depth, std::vector<FileEntry>& list) {
  // Cut at a NUL, the path would name another folder.
  if (depth > kWalkDepth || folder.find('\0') != std::string::npos) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  // Entries come in the file system's order; only the final sort is fixed.
  while (dirent* d = ::readdir(dir.get())) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    std::string path = join_path(folder, name);
    struct stat st;
    bool have = ::stat(path.c_str(), &st) == 0;
    if (have && S_ISDIR(st.st_mode)) {
      if (name.front() == '.' || name == "__pycache__") continue;
      walk_files(path, root, extensions, read_titles, depth + 1, list);
      continue;
    }
    if (!wanted_extension(name, extensions) || !have) continue;
    FileEntry e;
    e.name = lossy_utf8(name);
    e.path = lossy_utf8(path);
    e.rel = lossy_utf8(relative_to(path, root, name));
    if (read_titles) e.title = job_title(path);
    e.size = static_cast<std::uint64_t>(st.st_size);
    e.modified = st.st_mtim.tv_sec > 0 ? static_cast<std::uint64_t>(st.st_mtim.tv_sec) : 0;
    list.push_back(std::move(e));
  }
}

std::vector<FileEntry> list_files(const std::string& start, const std::string& root,
                                  const std::vector<std::string_view>& extensions, bool read_titles) {
  std::vector<FileEntry> list;
  walk_files(start, root, extensions, read_titles, 0, list);
  std::stable_sort(list.begin(), list.end(),
                   [](const FileEntry& a, const FileEntry& b) { return a.modified > b.modified; });
  if (list.size() > kListLimit) list.resize(kListLimit);
  return list;
}

std::vector<FileEntry> ai_image_list_jobs(const std::string& root, const PlaceSetup& setup) {
  std::string r = pipeline_place(normalize_path(root), setup).work;
  return list_files(join_path(r, "jobs"), r, {"json"}, true);
}

std::vector<FileEntry> ai_image_list_outputs(const std::string& root, const PlaceSetup& setup) {
  std::string r = pipeline_place(normalize_path(root), setup).work;
  return list_files(join_path(r, "output"), r, {"png", "jpg", "jpeg", "webp"}, false);
}

}  // namespace velmora::ai_image
