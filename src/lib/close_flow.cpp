// The close flow: while the page reports unsaved work, a close request is held
// back and the page is asked; it closes the window itself once it may.
#include "host.hpp"

namespace velmora {

// Read and written on the main thread only.
bool unsaved_flag = false;

void set_unsaved_cmd(bool unsaved) { unsaved_flag = unsaved; }

void confirm_close_cmd(fw::App* app) {
  unsaved_flag = false;
  if (!app) return;
  if (fw::Window* w = app->get_window("main")) w->close();
}

void on_window_event_hook(fw::App* app, fw::Window& window, fw::WindowEvent& event) {
  if (event.kind != fw::WindowEvent::Kind::CloseRequested || !unsaved_flag) return;
  // A page whose web process has ended can never answer; holding the close
  // would leave a window that cannot be closed. Its drafts keep the text.
  if (!window.page_alive()) return;
  event.prevent_close = true;
  if (!app) return;
  try {
    app->emit("velmora://close-requested", nullptr);
  } catch (...) {
    // The close stays held back; the next request asks again.
  }
}

}  // namespace velmora
