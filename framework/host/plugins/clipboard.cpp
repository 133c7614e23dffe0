// Plain-text clipboard. Only text is served: images and HTML are not granted
// to the page and have no commands here.
#include <gtk/gtk.h>

#include "../fw.hpp"

namespace fw {

namespace {

class ClipboardService final : public Plugin {
 public:
  std::string_view name() const override { return "clipboard-manager"; }
  bool handle(std::string_view command, Invocation& inv) override {
    if (command == "write_text") {
      auto text = arg_string(inv, "text");
      if (!text) return inv.responder.reject(text.error()), true;
      GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
      gtk_clipboard_set_text(cb, text->data(), static_cast<gint>(text->size()));
      // Hands the text to a clipboard manager, if one runs, so it outlives us.
      gtk_clipboard_set_can_store(cb, nullptr, 0);
      inv.responder.resolve(nullptr);
      return true;
    }
    if (command == "read_text") {
      auto* pending = new Responder(inv.responder);
      gtk_clipboard_request_text(
          gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
          +[](GtkClipboard*, const gchar* text, gpointer data) {
            auto* r = static_cast<Responder*>(data);
            if (text) r->resolve(std::string(text));
            else r->reject("the clipboard holds no text");
            delete r;
          },
          pending);
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> clipboard_plugin() { return std::make_unique<ClipboardService>(); }

}  // namespace fw
