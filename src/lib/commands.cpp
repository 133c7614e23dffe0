#include <glib.h>

#include <functional>
#include <string_view>
#include <unordered_map>

#include "ai_image.hpp"
#include "host.hpp"
#include "png_encode.hpp"
#include "png_transfer.hpp"
#include "runtime.hpp"
#include "secrets.hpp"

namespace velmora {

namespace {

// Each entry reads its arguments by the framework's rules (a missing or
// mistyped one rejects the call before the body runs) and answers once.
using Body = std::function<void(fw::Invocation&)>;

void answer(const fw::Responder& r, const std::optional<std::string>& v) {
  if (v) r.resolve(*v);
  else r.resolve(nullptr);
}

void answer(const fw::Responder& r, const std::expected<std::optional<std::string>, std::string>& v) {
  if (v) answer(r, *v);
  else r.reject(v.error());
}

void answer(const fw::Responder& r, const std::expected<void, std::string>& v) {
  if (v) r.resolve(nullptr);
  else r.reject(v.error());
}

// Writes an encoded picture on the main loop (saves in one folder share the
// name of their temporary file) and answers everyone waiting for it.
void write_png_then_answer(fw::App* app, const std::string& path, std::shared_ptr<std::string> png,
                           std::vector<fw::Responder> waiting) {
  auto write = [path, png, waiting = std::move(waiting)] {
    auto written = write_bytes_file_cmd(path, *png);
    for (const auto& r : waiting) answer(r, written);
  };
  if (!app) return write();
  app->run_on_main(std::move(write));
}

PngTransfers<fw::Responder>& png_transfers() {
  static PngTransfers<fw::Responder> transfers;
  return transfers;
}

void end_png_transfer(fw::App* app, PngTransferEnd<fw::Responder> end) {
  if (!end.png) {
    for (const auto& r : end.waiting) r.reject(end.png.error());
    return;
  }
  write_png_then_answer(app, end.path, std::make_shared<std::string>(std::move(*end.png)), std::move(end.waiting));
}

// An argument that could not be read answers the call with the framework's error.
template <class T>
bool got(const fw::Invocation& inv, const std::expected<T, std::string>& arg) {
  if (!arg) inv.responder.reject(arg.error());
  return arg.has_value();
}

// One band of a picture sent in parts: checked against its transfer, then
// compressed on a worker while the next parts arrive.
void write_png_part(fw::Invocation& inv, std::string path, std::uint32_t w, std::uint32_t h, unsigned channels,
                    std::uint64_t parts) {
  auto transfer = fw::arg_string(inv, "transfer");
  if (!got(inv, transfer)) return;
  auto part = fw::arg_u64(inv, "part");
  if (!got(inv, part)) return;
  if (parts > 0xFFFFFFFFu || *part > 0xFFFFFFFFu) return inv.responder.reject("图片分段不对");
  PngPart p{std::move(*transfer), std::move(path), w, h, channels, static_cast<std::uint32_t>(*part),
            static_cast<std::uint32_t>(parts)};
  auto arrival = png_transfers().arrive(p, inv.body->size(), inv.responder);
  for (auto& end : arrival.ended) end_png_transfer(inv.app, std::move(end));
  if (!arrival.accepted) return inv.responder.reject(arrival.accepted.error());
  fw::runtime().spawn_blocking<std::expected<PngBand, std::string>>(
      [pixels = inv.body, p] { return encode_png_band(*pixels, p.width, p.height, p.channels, p.part, p.parts); },
      [p, app = inv.app](std::expected<std::expected<PngBand, std::string>, fw::JoinError> done) {
        std::expected<PngBand, std::string> band =
            done ? std::move(*done) : std::unexpected("任务调度失败：" + done.error().description);
        if (auto end = png_transfers().band_done(p, std::move(band))) end_png_transfer(app, std::move(*end));
      });
}

// A listing walked on the blocking pool and answered from there.
void list_in_pool(fw::Responder r, std::function<std::vector<ai_image::FileEntry>()> walk) {
  fw::runtime().spawn_blocking<std::vector<ai_image::FileEntry>>(
      std::move(walk), [r = std::move(r)](std::expected<std::vector<ai_image::FileEntry>, fw::JoinError> done) {
        if (!done) return r.reject("任务调度失败：" + done.error().description);
        ai_image::respond_file_entries(r, *done);
      });
}

const std::unordered_map<std::string_view, Body>& table() {
  static const std::unordered_map<std::string_view, Body> t = {
      {"home_dir_cmd", [](fw::Invocation& inv) { answer(inv.responder, home_dir_cmd()); }},
      {"take_pending_open", [](fw::Invocation& inv) { answer(inv.responder, take_pending_open()); }},
      {"set_unsaved_cmd",
       [](fw::Invocation& inv) {
         auto unsaved = fw::arg_bool(inv, "unsaved");
         if (!got(inv, unsaved)) return;
         set_unsaved_cmd(*unsaved);
         inv.responder.resolve(nullptr);
       }},
      {"confirm_close_cmd",
       [](fw::Invocation& inv) {
         confirm_close_cmd(inv.app);
         inv.responder.resolve(nullptr);
       }},
      {"set_print_name_cmd",
       [](fw::Invocation& inv) {
         // The name the caller's next prints are offered under in the print dialog.
         auto name = fw::arg_string(inv, "name");
         if (!got(inv, name)) return;
         if (fw::Window* w = inv.app ? inv.app->get_window(inv.window_label) : nullptr) w->set_print_name(*name);
         inv.responder.resolve(nullptr);
       }},
      {"read_text_file_cmd",
       [](fw::Invocation& inv) {
         auto path = fw::arg_string(inv, "path");
         if (!got(inv, path)) return;
         answer(inv.responder, read_text_file_cmd(*path));
       }},
      {"write_text_file_cmd",
       [](fw::Invocation& inv) {
         auto path = fw::arg_string(inv, "path");
         if (!got(inv, path)) return;
         auto content = fw::arg_string(inv, "content");
         if (!got(inv, content)) return;
         answer(inv.responder, write_text_file_cmd(*path, *content));
       }},
      {"write_binary_file_cmd",
       [](fw::Invocation& inv) {
         auto path = fw::arg_string(inv, "path");
         if (!got(inv, path)) return;
         // Sent raw, the bytes are the request body (an image of a hundred
         // megabytes costs seconds more as base64 inside JSON).
         if (inv.body) return answer(inv.responder, write_bytes_file_cmd(*path, *inv.body));
         auto base64 = fw::arg_string(inv, "base64");
         if (!got(inv, base64)) return;
         answer(inv.responder, write_binary_file_cmd(*path, *base64));
       }},
      // A canvas's pixels, encoded here: the engine's own PNG encoder takes
      // seconds per ten million pixels. The encoding runs off the main loop;
      // the save itself goes back to it, like every other save (saves in one
      // folder share the name of their temporary file). `channels` 3: the
      // page left out the alpha of an opaque picture. With `parts`, the body
      // is one band of rows of a transfer in several requests (see
      // png_transfer.hpp); every part is answered once the file is written.
      {"write_png_file_cmd",
       [](fw::Invocation& inv) {
         auto path = fw::arg_string(inv, "path");
         if (!got(inv, path)) return;
         auto width = fw::arg_u64(inv, "width");
         if (!got(inv, width)) return;
         auto height = fw::arg_u64(inv, "height");
         if (!got(inv, height)) return;
         auto channels = fw::opt_u64(inv, "channels");
         if (!got(inv, channels)) return;
         auto parts = fw::opt_u64(inv, "parts");
         if (!got(inv, parts)) return;
         if (!inv.body) return inv.responder.reject("PNG 的像素要作为请求正文发送");
         if (*width > 0xFFFFFFFFu || *height > 0xFFFFFFFFu) return inv.responder.reject("图片尺寸不对");
         const unsigned ch = static_cast<unsigned>(channels->value_or(4));
         if (ch != 3 && ch != 4) return inv.responder.reject("像素只能是 RGB 或 RGBA");
         const auto w = static_cast<std::uint32_t>(*width), h = static_cast<std::uint32_t>(*height);
         if (*parts) return write_png_part(inv, std::move(*path), w, h, ch, **parts);
         fw::runtime().spawn_blocking<std::expected<std::string, std::string>>(
             [pixels = inv.body, w, h, ch] { return encode_png(*pixels, w, h, 0, ch); },
             [r = inv.responder, path = std::move(*path), app = inv.app](
                 std::expected<std::expected<std::string, std::string>, fw::JoinError> done) {
               if (!done) return r.reject("任务调度失败：" + done.error().description);
               if (!*done) return r.reject(done->error());
               write_png_then_answer(app, path, std::make_shared<std::string>(std::move(**done)), {r});
             });
       }},
      // The import dialog's page: read here, since a read from the page is
      // refused by every site without cross-origin headers. The transfer runs
      // off the main loop, so the window keeps drawing while a slow site answers.
      {"fetch_page_cmd",
       [](fw::Invocation& inv) {
         auto url = fw::arg_string(inv, "url");
         if (!got(inv, url)) return;
         fw::runtime().spawn_blocking<std::expected<PageFetch, std::string>>(
             [url = std::move(*url)] { return fetch_page_cmd(url); },
             [r = inv.responder](std::expected<std::expected<PageFetch, std::string>, fw::JoinError> done) {
               if (!done) return r.reject("任务调度失败：" + done.error().description);
               if (!*done) return r.reject(done->error());
               const PageFetch& page = **done;
               nlohmann::ordered_json o = nlohmann::ordered_json::object();
               o["status"] = page.status;
               o["url"] = lossy_utf8(page.url);
               o["contentType"] = lossy_utf8(page.content_type);
               o["text"] = page.text;
               r.resolve_ordered(o);
             });
       }},
      // A picture shown from the web, as a file for the image tools (an upscale
      // takes a path): downloaded here for the same reason as the page above,
      // into the temporary folder under the name the page gives.
      {"fetch_picture_cmd",
       [](fw::Invocation& inv) {
         auto url = fw::arg_string(inv, "url");
         if (!got(inv, url)) return;
         auto name = fw::arg_string(inv, "name");
         if (!got(inv, name)) return;
         fw::runtime().spawn_blocking<std::expected<std::string, std::string>>(
             [url = std::move(*url), name = std::move(*name)] { return fetch_picture_cmd(url, g_get_tmp_dir(), name); },
             [r = inv.responder](std::expected<std::expected<std::string, std::string>, fw::JoinError> done) {
               if (!done) return r.reject("任务调度失败：" + done.error().description);
               if (!*done) return r.reject(done->error());
               r.resolve(**done);
             });
       }},
      // The store's calls run on a thread of their own; the answer comes from there.
      {"write_secret_cmd",
       [](fw::Invocation& inv) {
         auto name = fw::arg_string(inv, "name");
         if (!got(inv, name)) return;
         auto value = secret_value_arg(inv);
         if (!got(inv, value)) return;
         on_secret_thread([r = inv.responder, name = std::move(*name), value = std::move(*value)] {
           answer(r, write_secret_cmd(name, value));
         });
       }},
      {"read_secret_cmd",
       [](fw::Invocation& inv) {
         auto name = fw::arg_string(inv, "name");
         if (!got(inv, name)) return;
         on_secret_thread([r = inv.responder, name = std::move(*name)] { answer(r, read_secret_cmd(name)); });
       }},
      {"delete_secret_cmd",
       [](fw::Invocation& inv) {
         auto name = fw::arg_string(inv, "name");
         if (!got(inv, name)) return;
         on_secret_thread([r = inv.responder, name = std::move(*name)] { answer(r, delete_secret_cmd(name)); });
       }},
      // The check runs interpreters and probes ports, which takes seconds on a
      // busy machine and as long as a hung interpreter takes: off the main
      // loop, so the window and every other command keep answering meanwhile.
      {"ai_image_detect",
       [](fw::Invocation& inv) {
         auto root = fw::opt_string(inv, "root");
         if (!got(inv, root)) return;
         auto python = fw::opt_string(inv, "python");
         if (!got(inv, python)) return;
         fw::runtime().spawn_blocking<ai_image::DetectResult>(
             [root = std::move(*root), python = std::move(*python)] { return ai_image::ai_image_detect(root, python); },
             [r = inv.responder](std::expected<ai_image::DetectResult, fw::JoinError> done) {
               if (!done) return r.reject("任务调度失败：" + done.error().description);
               ai_image::respond_detect_result(r, *done);
             });
       }},
      // The walks read folders and job files of any number and size: off the
      // main loop, so the window and every other command keep answering.
      {"ai_image_list_jobs",
       [](fw::Invocation& inv) {
         auto root = fw::arg_string(inv, "root");
         if (!got(inv, root)) return;
         list_in_pool(inv.responder, [root = std::move(*root)] { return ai_image::ai_image_list_jobs(root); });
       }},
      {"ai_image_list_outputs",
       [](fw::Invocation& inv) {
         auto root = fw::arg_string(inv, "root");
         if (!got(inv, root)) return;
         list_in_pool(inv.responder, [root = std::move(*root)] { return ai_image::ai_image_list_outputs(root); });
       }},
      // The one asynchronous command: handed over at once; it reads its own
      // arguments on a worker and answers when its run has ended.
      {"ai_image_run",
       [](fw::Invocation& inv) { fw::runtime().spawn([inv]() mutable { ai_image::ai_image_run(std::move(inv)); }); }},
  };
  return t;
}

}  // namespace

bool command_handler(fw::Invocation& inv) {
  const auto& t = table();
  auto it = t.find(inv.cmd);
  if (it == t.end()) return false;
  it->second(inv);
  return true;
}

}  // namespace velmora
