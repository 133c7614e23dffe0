// Files for the page: the start-up document and second launches reach it
// either through the pending slot or through the "velmora://open-file" event.
#include <utility>

#include "host.hpp"

namespace velmora {

PendingOpen pending_open;

void PendingOpen::queue(std::string path) {
  with_lock([&](std::optional<std::string>& slot) { slot = std::move(path); });
}

std::optional<std::string> PendingOpen::take() {
  std::optional<std::string> taken;
  with_lock([&](std::optional<std::string>& slot) { taken = std::exchange(slot, std::nullopt); });
  return taken;
}

void queue_pending_open(std::string path) { pending_open.queue(std::move(path)); }

std::optional<std::string> take_pending_open() {
  auto path = pending_open.take();
  if (!path) return std::nullopt;
  return lossy_utf8(*path);
}

std::optional<std::string> absolute_against(const std::string& path, std::string_view cwd) {
  if (path.starts_with('/')) return path;
  if (!cwd.starts_with('/')) return std::nullopt;
  std::string out(cwd);
  while (out.size() > 1 && out.ends_with('/')) out.pop_back();
  // Only "." and empty steps go: ".." stays, since the folder before it may be a link.
  std::string_view rest = path;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view step = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (step.empty() || step == ".") continue;
    if (!out.ends_with('/')) out += '/';
    out += step;
  }
  return out;
}

namespace {

void bring_forward(fw::Window& w) {
  w.show();
  w.unminimize();
  w.set_focus();
}

}  // namespace

void tell_unopenable(fw::App& app, const std::string& path) {
  fw::Plugin* dialog = app.plugin("dialog");
  if (!dialog) return;
  fw::Invocation inv;
  inv.cmd = "plugin:dialog|message";
  inv.app = &app;
  inv.window_label = "main";
  inv.args = {{"message", std::string(kUnopenablePath) + "\n" + lossy_utf8(path)},
              {"title", "打不开这个文件"},
              {"kind", "error"}};
  inv.responder = fw::Responder([](bool, std::string) {});
  dialog->handle("message", inv);
}

void open_document(fw::App& app, const std::string& path) {
  // The page names files by text: a path whose bytes are not UTF-8 would come
  // back from it naming another file, so the user is told instead.
  if (!valid_utf8(path)) {
    if (fw::Window* w = app.get_window("main")) bring_forward(*w);
    tell_unopenable(app, path);
    return;
  }
  const std::string& text = path;
  fw::Window* w = app.get_window("main");
  if (!w) {
    queue_pending_open(path);
    return;
  }
  bring_forward(*w);
  // A page that does not listen yet (still starting) would never hear of the
  // file: it waits in the slot, which the page reads once it listens.
  if (!app.has_listener("velmora://open-file")) {
    queue_pending_open(path);
    return;
  }
  try {
    app.emit("velmora://open-file", text);
  } catch (...) {
    queue_pending_open(path);
  }
}

void on_second_instance(fw::App& app, const fw::SecondLaunch& launch) {
  for (std::size_t i = 1; i < launch.args.size(); ++i) {
    if (!is_markdown_arg(launch.args[i])) continue;
    // A relative name means the second launch's folder, not ours; resolved here
    // it still names the same file tomorrow.
    if (auto path = absolute_against(launch.args[i], launch.cwd)) {
      open_document(app, *path);
      return;
    }
    break;
  }
  if (fw::Window* w = app.get_window("main")) bring_forward(*w);
}

}  // namespace velmora
