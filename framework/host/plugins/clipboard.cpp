// The clipboard: plain text both ways, and the HTML flavour both ways. Read:
// the flavour a browser or a word processor puts beside the text (the import
// dialog keeps headings, lists and tables that way). Written: the page's HTML
// as "text/html" with a text beside it, so a rich-text editor pastes the
// article while a source editor pastes the text. Images are not served.
#include <gtk/gtk.h>

#include "../fw.hpp"

namespace fw {

namespace {

// What the clipboard offers while we own it; freed when another owner takes it.
struct HtmlOffer {
  std::string html;
  std::string text;
};

constexpr guint kHtmlTarget = 1;
constexpr guint kTextTarget = 2;

void offer_html(GtkClipboard* cb, const std::string& html, const std::string& text) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtmlTarget);
  gtk_target_list_add_text_targets(list, kTextTarget);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  auto* offer = new HtmlOffer{html, text};
  const gboolean owned = gtk_clipboard_set_with_data(
      cb, targets, static_cast<guint>(count),
      +[](GtkClipboard*, GtkSelectionData* data, guint info, gpointer user) {
        const auto* o = static_cast<const HtmlOffer*>(user);
        if (info == kHtmlTarget)
          gtk_selection_data_set(data, gdk_atom_intern_static_string("text/html"), 8,
                                 reinterpret_cast<const guchar*>(o->html.data()), static_cast<gint>(o->html.size()));
        else
          gtk_selection_data_set_text(data, o->text.data(), static_cast<gint>(o->text.size()));
      },
      +[](GtkClipboard*, gpointer user) { delete static_cast<HtmlOffer*>(user); }, offer);
  if (!owned) delete offer;
  // A clipboard manager, if one runs, keeps both flavours after we quit.
  gtk_clipboard_set_can_store(cb, targets, count);
  gtk_target_table_free(targets, count);
}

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
    if (command == "write_html") {
      auto html = arg_string(inv, "html");
      if (!html) return inv.responder.reject(html.error()), true;
      auto text = arg_string(inv, "text");
      if (!text) return inv.responder.reject(text.error()), true;
      offer_html(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), *html, *text);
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
