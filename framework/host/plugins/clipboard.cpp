// The clipboard: plain text both ways, and the HTML flavour a browser or a
// word processor puts beside the text when the page reads it (the import
// dialog keeps headings, lists and tables that way). Images are not served.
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
    if (command == "read_html") {
      // Null when the clipboard offers no HTML.
      auto* pending = new Responder(inv.responder);
      gtk_clipboard_request_contents(
          gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern_static_string("text/html"),
          +[](GtkClipboard*, GtkSelectionData* data, gpointer user) {
            auto* r = static_cast<Responder*>(user);
            gint length = 0;
            const guchar* bytes = data ? gtk_selection_data_get_data_with_length(data, &length) : nullptr;
            if (!bytes || length <= 0) r->resolve(nullptr);
            else r->resolve(clipboard_html_text(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))));
            delete r;
          },
          pending);
      return true;
    }
    return false;
  }
};

}  // namespace

std::string clipboard_html_text(std::string_view bytes) {
  // Some programs offer the flavour in UTF-16 with a byte order mark.
  const bool le = bytes.starts_with("\xFF\xFE");
  const bool be = bytes.starts_with("\xFE\xFF");
  std::string text;
  if (le || be) {
    gsize written = 0;
    gchar* converted = g_convert(bytes.data() + 2, static_cast<gssize>(bytes.size() - 2), "UTF-8", le ? "UTF-16LE" : "UTF-16BE",
                                 nullptr, &written, nullptr);
    if (converted) {
      text.assign(converted, written);
      g_free(converted);
    }
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    text.assign(bytes);
  }
  // Trailing NULs some programs add are no part of the page.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

std::unique_ptr<Plugin> clipboard_plugin() { return std::make_unique<ClipboardService>(); }

}  // namespace fw
