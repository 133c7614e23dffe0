// The native host: start-up, hooks and the application's own commands.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fw.hpp"

namespace velmora {

// Start-up -------------------------------------------------------------------

// The Markdown-argument test: ends in ".md" or ".markdown" after ASCII
// lower-casing, with bytes that are not UTF-8 read as U+FFFD.
bool is_markdown_arg(std::string_view arg);
// The first Markdown argument (the program path is not among `args`), unchanged.
std::optional<std::string> find_markdown_arg(const std::vector<std::string>& args);

fw::Context application_context();
int run(int argc, char** argv);
void setup_hook(fw::App& app, std::optional<std::string> startup_document);

// Commands ---------------------------------------------------------------------

bool command_handler(fw::Invocation& inv);

// Text ------------------------------------------------------------------------

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s);
// Every byte that does not belong to a valid sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view s);

// Documents ---------------------------------------------------------------------

std::optional<std::string> home_dir_cmd();
// The largest file read_text_file_cmd reads, far above any document: a larger
// one is refused rather than held in memory.
inline constexpr std::uint64_t kMaxReadBytes = 512ull << 20;
// Null for a missing file or folder and for text that is not UTF-8.
std::expected<std::optional<std::string>, std::string> read_text_file_cmd(const std::string& path);
// Makes a folder's entries durable: 0, or the errno of the failure.
using FolderSync = int (*)(const std::string& folder);
int sync_folder(const std::string& folder);
// Null when every step succeeded; the warning when the file was replaced but
// its folder could not be synced (the save happened, less durably).
std::expected<std::optional<std::string>, std::string> write_text_file_cmd(const std::string& path,
                                                                            std::string_view content,
                                                                            FolderSync sync = sync_folder);
std::expected<void, std::string> write_binary_file_cmd(const std::string& path, std::string_view base64);
std::expected<void, std::string> write_bytes_file_cmd(const std::string& path, std::string_view bytes);

inline constexpr std::string_view kTextTempTemplate = ".velmora-save-{}.tmp";
inline constexpr std::string_view kBinaryTempTemplate = ".velmora-save-bin-{}.tmp";
// Replaces the target whole through a temporary file beside it; `temp_template`
// holds one "{}" for the process id. Once the target is replaced the save
// has succeeded; a folder that cannot be synced then only sets `warning`.
// `keep_signature`: a target that begins with the UTF-8 signature gets it
// back in front of the new bytes (text saves: reading takes it off).
std::expected<void, std::string> save_via_temp_file(const std::string& path, std::string_view bytes,
                                                    std::string_view temp_template, std::string* warning = nullptr,
                                                    FolderSync sync = sync_folder, bool keep_signature = false);
std::expected<std::string, std::string> decode_base64(std::string_view text);

// Page fetch for the import dialog ----------------------------------------------------

inline constexpr std::string_view kPageSchemeRefused = "只认 http/https 开头的网址";

struct PageFetchLimits {
  std::size_t max_bytes = 16u << 20;
  long timeout_ms = 20000;
  int max_redirects = 5;
};

struct PageFetch {
  long status = 0;
  // The address the page came from after redirects: relative addresses in it resolve against this.
  std::string url;
  std::string content_type;
  std::string text;
};

// One GET of an http or https address; a refused scheme, a failed transfer, a
// page over the size cap or the time limit is an error text for the writer.
// A response of any status is a result.
std::expected<PageFetch, std::string> fetch_page_cmd(std::string_view address, const PageFetchLimits& limits = {});
// A picture for the writer's tools (an upscale of a picture shown from the web):
// one GET as above, a success status, bytes that are a picture by their
// first bytes (PNG, JPEG, GIF, WebP, BMP, AVIF), written as `stem` and the
// extension those bytes call for into `folder`; its path. `stem` is a plain
// file name (letters, digits, ".", "_" and "-", not beginning with ".").
inline constexpr PageFetchLimits kPictureFetchLimits{64u << 20, 60000, 5};
std::expected<std::string, std::string> fetch_picture_cmd(std::string_view address, const std::string& folder, std::string_view stem,
                                                          const PageFetchLimits& limits = kPictureFetchLimits);
// The extension of a picture by its first bytes; empty for anything else.
std::string_view picture_extension(std::string_view bytes);
// The body as UTF-8: converted from the charset the content type or a meta
// tag near the top names; bytes that fit no character become U+FFFD.
std::string page_text_as_utf8(std::string_view body, std::string_view content_type);

// Open-file delivery --------------------------------------------------------------

// The slot for the one path that waits for the page. A failure while the lock
// is held poisons it: from then on storing drops and taking answers nothing.
class PendingOpen {
 public:
  void queue(std::string path);
  std::optional<std::string> take();
  // Runs fn on the slot under the lock; an exception thrown by fn poisons the lock.
  template <class F>
  void with_lock(F&& fn) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return;
    try {
      fn(slot_);
    } catch (...) {
      poisoned_ = true;
    }
  }
  bool poisoned() {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> slot_;
  bool poisoned_ = false;
};

extern PendingOpen pending_open;

void queue_pending_open(std::string path);
std::optional<std::string> take_pending_open();
// `path` made absolute against `cwd`; none when it is relative and `cwd` is not absolute.
std::optional<std::string> absolute_against(const std::string& path, std::string_view cwd);
// Shows the user (in an error message box) that `path` cannot be opened: its
// bytes are not UTF-8, so the page could not name it.
inline constexpr std::string_view kUnopenablePath = "这个文件的路径不是 UTF-8 文本，程序无法打开它：";
void tell_unopenable(fw::App& app, const std::string& path);
void open_document(fw::App& app, const std::string& path);
void on_second_instance(fw::App& app, const fw::SecondLaunch& launch);

// Close flow ------------------------------------------------------------------------

extern bool unsaved_flag;

void set_unsaved_cmd(bool unsaved);
void confirm_close_cmd(fw::App* app);
// Asked of the page at a close while the flag is clear (see close_flow.cpp).
inline constexpr const char* kCloseCheckEvent = "velmora://close-check";
inline constexpr std::chrono::seconds kPageTakesCloseCheck{5};
void on_window_event_hook(fw::App* app, fw::Window& window, fw::WindowEvent& event);
// The same at the given time.
void on_window_event_hook(fw::App* app, fw::Window& window, fw::WindowEvent& event,
                          std::chrono::steady_clock::time_point now);

}  // namespace velmora
