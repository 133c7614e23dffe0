// The close flow: while the page reports unsaved work, a close request is held
// back and the page is asked; it closes the window itself once it may.
//
// The flag alone cannot be trusted at the moment of a close: the page sends it
// by an asynchronous call, so a close that follows an edit closely finds it
// still clear. A page that listens for "velmora://close-check" is therefore
// asked at every close while the flag is clear: it writes its draft of the
// latest text and either lets the window close (confirm_close_cmd) or shows
// its close prompt. The window closes without the page's word only when the
// page cannot answer: its process has ended, it has no listener yet (nothing
// was typed into it), or it has not taken the question for kPageTakesCloseCheck.
#include <utility>

#include "host.hpp"

namespace velmora {

// Read and written on the main thread only.
bool unsaved_flag = false;

namespace {

// The page's confirm_close_cmd: the next close request is the page's own and passes.
bool close_confirmed = false;

// The last question put to the page, while it has not run it yet.
struct CloseCheck {
  bool waiting = false;
  std::chrono::steady_clock::time_point asked;
  std::uint64_t round = 0;
};
CloseCheck close_check;

void hold_and_ask(fw::App* app, fw::WindowEvent& event) {
  event.prevent_close = true;
  if (!app) return;
  try {
    app->emit("velmora://close-requested", nullptr);
  } catch (...) {
    // The close stays held back; the next request asks again.
  }
}

}  // namespace

void set_unsaved_cmd(bool unsaved) { unsaved_flag = unsaved; }

void confirm_close_cmd(fw::App* app) {
  unsaved_flag = false;
  if (!app) return;
  if (fw::Window* w = app->get_window("main")) {
    close_confirmed = true;
    w->close();
  }
}

void on_window_event_hook(fw::App* app, fw::Window& window, fw::WindowEvent& event,
                          std::chrono::steady_clock::time_point now) {
  if (event.kind != fw::WindowEvent::Kind::CloseRequested) return;
  if (std::exchange(close_confirmed, false)) return;
  // A page whose web process has ended can never answer; holding the close
  // would leave a window that cannot be closed. Its drafts keep the text.
  if (!window.page_alive()) return;
  if (unsaved_flag) return hold_and_ask(app, event);
  if (!app || !app->has_listener(kCloseCheckEvent)) return;
  if (close_check.waiting) {
    // A page that has not run the question for so long is stuck in a task of
    // its own; it can write nothing more, and the window must not stay for good.
    if (now - close_check.asked >= kPageTakesCloseCheck) {
      close_check.waiting = false;
      return;
    }
    event.prevent_close = true;
    return;
  }
  event.prevent_close = true;
  const std::uint64_t round = close_check.round + 1;
  close_check = {true, now, round};
  try {
    app->emit_ordered_batch(kCloseCheckEvent, {nlohmann::ordered_json(nullptr)}, [round] {
      if (close_check.round == round) close_check.waiting = false;
    });
  } catch (...) {
    // Not asked: the next request asks again.
    close_check.waiting = false;
  }
}

void on_window_event_hook(fw::App* app, fw::Window& window, fw::WindowEvent& event) {
  on_window_event_hook(app, window, event, std::chrono::steady_clock::now());
}

}  // namespace velmora
