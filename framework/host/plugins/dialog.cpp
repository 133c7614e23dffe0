// Native message and file dialogs. Each dialog runs on the main loop without
// blocking it: the command returns at once and its answer is given when the
// user responds.
#include <gtk/gtk.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../fw.hpp"

namespace fw {

namespace {

// Null, for a call without an app or a known window, gives a dialog without a parent rather than
// an error.
GtkWindow* parent_of(const Invocation& inv) {
  if (!inv.app) return nullptr;
  Window* w = inv.app->get_window(inv.window_label);
  return w ? static_cast<GtkWindow*>(w->native_window()) : nullptr;
}

#ifdef VELMORA_TEST_DOUBLES
// Test builds only: when the script file exists, dialogs are not shown. Each
// call takes the first answer queued under its command name ("open", "save",
// "message") and records its arguments in "<file>.log", one JSON line per call.
// An answer {"reject": text} fails the call. The file is named by
// VELMORA_DIALOG_DOUBLE, else $XDG_RUNTIME_DIR/velmora-dialog-double.json.
bool answered_by_double(std::string_view command, Invocation& inv) {
  const char* env = g_getenv("VELMORA_DIALOG_DOUBLE");
  std::string file = env && *env ? env : std::string(g_get_user_runtime_dir()) + "/velmora-dialog-double.json";
  std::ifstream in(file);
  // No script file means real dialogs, even in a test build.
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  json script = json::parse(text.str(), nullptr, false);
  {
    // Logged before an answer is looked for, so a call that finds none queued is recorded too.
    std::ofstream log(file + ".log", std::ios::app);
    log << json{{"command", command}, {"args", inv.args}}.dump() << "\n";
  }
  std::string key(command);
  if (script.is_discarded() || !script.is_object() || !script.contains(key) || !script[key].is_array() ||
      script[key].empty()) {
    inv.responder.reject("dialog double: no answer queued for " + key);
    return true;
  }
  // Copied out before the erase, which would destroy it. With {"open": ["/a", null]} the first
  // call answers "/a" and leaves [null] for the next, which then answers like a cancelled dialog.
  json answer = script[key][0];
  script[key].erase(0);
  std::string tmp = file + ".tmp";
  {
    // The block closes the stream, and so flushes it, before the rename puts the finished script
    // in place of the old one in a single step.
    std::ofstream out(tmp, std::ios::trunc);
    out << script.dump(2);
  }
  std::filesystem::rename(tmp, file);
  if (answer.is_object() && answer.contains("reject") && answer["reject"].is_string())
    inv.responder.reject(answer["reject"].get<std::string>());
  else
    inv.responder.resolve(answer);
  return true;
}
#else
// Always false, so `handle` can ask without a conditional of its own and goes on to the real
// dialog.
bool answered_by_double(std::string_view, Invocation&) { return false; }
#endif

// "md" -> "*.[mM][dD]": GTK's patterns are case-sensitive, extensions are not.
std::string any_case_pattern(const std::string& ext) {
  std::string p = "*.";
  // Unsigned, because std::isalpha is undefined for negative values, which the bytes of a
  // non-ASCII extension could be as plain char. "mp3" becomes "*.[mM][pP]3".
  for (unsigned char c : ext) {
    if (std::isalpha(c)) {
      p += '[';
      p += static_cast<char>(std::tolower(c));
      p += static_cast<char>(std::toupper(c));
      p += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // Brackets make a pattern character stand for itself: "*" becomes "[*]".
      p += '[';
      p += static_cast<char>(c);
      p += ']';
    } else {
      p += static_cast<char>(c);
    }
  }
  return p;
}

// Adds the filters in the order given. An error can leave earlier ones already on the chooser, so
// the caller must drop the dialog and not show it.
std::expected<void, std::string> add_filters(GtkFileChooser* chooser, const json& options, std::string_view cmd) {
  auto it = options.find("filters");
  if (it == options.end() || it->is_null()) return {};
  if (!it->is_array()) return std::unexpected(invalid_args(cmd, "options.filters", "expected a list"));
  for (const auto& f : *it) {
    // The object test comes first because `value` throws on anything else. The whole check runs
    // before the GTK filter is created, so an error return leaves no filter to free.
    if (!f.is_object() || !f.value("name", json()).is_string() || !f.value("extensions", json()).is_array())
      return std::unexpected(invalid_args(cmd, "options.filters", "expected {name, extensions}"));
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f["name"].get<std::string>().c_str());
    for (const auto& e : f["extensions"]) {
      if (!e.is_string()) continue;
      std::string ext = e.get<std::string>();
      // A lone "*" means every file; through any_case_pattern it would match only names ending in
      // a literal ".*".
      gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : any_case_pattern(ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  return {};
}

// A value of the wrong type counts as absent, not as an error.
std::optional<std::string> opt_text(const json& options, const char* key) {
  auto it = options.find(key);
  if (it == options.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool opt_flag(const json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

// Lives on the heap from show_file_dialog until on_file_response deletes it, as the Invocation may
// be gone by the time the user answers.
struct FileRequest {
  Responder responder;
  bool multiple = false;
};

// Paths travel as UTF-8 text; a name in another encoding is passed on lossily.
json path_text(const char* name) {
  // Invalid bytes are replaced here because the JSON library throws when it writes out a string
  // that is not UTF-8.
  gchar* valid = g_utf8_make_valid(name, -1);
  json out(valid);
  g_free(valid);
  return out;
}

// Answers null when cancelled, a list when `multiple` was asked for (even for one file), and
// otherwise a single path. It then frees the request and drops the reference that kept the dialog
// alive, so it must run just once per dialog.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* req = static_cast<FileRequest*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (response != GTK_RESPONSE_ACCEPT) {
    req->responder.resolve(nullptr);
  } else if (req->multiple) {
    json paths = json::array();
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* l = files; l; l = l->next) {
      paths.push_back(path_text(static_cast<char*>(l->data)));
      // Both the names and the list that holds them belong to the caller, so each name is freed
      // here and the list after the loop.
      g_free(l->data);
    }
    g_slist_free(files);
    req->responder.resolve(paths.empty() ? json(nullptr) : paths);
  } else {
    gchar* name = gtk_file_chooser_get_filename(chooser);
    req->responder.resolve(name ? path_text(name) : json(nullptr));
    g_free(name);
  }
  delete req;
  g_object_unref(dialog);
}

// Checks the options, sets up the chooser and returns once it is shown; on_file_response gives the
// answer later. Every rejection after the dialog exists must release it first, since GTK does not
// own a native dialog.
void show_file_dialog(Invocation& inv, GtkFileChooserAction action, const char* default_title) {
  auto options = opt_json(inv, "options");
  if (!options) return inv.responder.reject(options.error());
  json o = options->value_or(json::object());
  if (!o.is_object()) return inv.responder.reject(invalid_args(inv.cmd, "options", "expected an object"));

  // GTK does not allow multiple selection when saving, so the flag is ignored there.
  bool multiple = action != GTK_FILE_CHOOSER_ACTION_SAVE && opt_flag(o, "multiple");
  std::string title = opt_text(o, "title").value_or(default_title);
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), parent_of(inv), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (auto f = add_filters(chooser, o, inv.cmd); !f) {
    g_object_unref(dialog);
    return inv.responder.reject(f.error());
  }
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Saving and choosing a folder always allow new folders; opening a file does so only on request.
  if (action != GTK_FILE_CHOOSER_ACTION_OPEN || opt_flag(o, "canCreateDirectories"))
    gtk_file_chooser_set_create_folders(chooser, TRUE);

  auto def = opt_text(o, "defaultPath");
  // A JSON string can hold a NUL, and the C calls below would silently cut the path there.
  if (def && def->find('\0') != std::string::npos) {
    g_object_unref(dialog);
    return inv.responder.reject(invalid_args(inv.cmd, "defaultPath", "the path contains a NUL character"));
  }
  if (def && !def->empty()) {
    std::filesystem::path p(*def);
    std::error_code ec;
    // The error_code overloads answer false for a path that can't be examined, where the others
    // would throw.
    if (std::filesystem::is_directory(p, ec)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else {
      // For "/home/u/notes.md" the dialog starts in /home/u if that folder exists. Saving then
      // proposes the name "notes.md", whether or not the file exists; opening selects the file
      // only if it does.
      if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec))
        gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      if (action == GTK_FILE_CHOOSER_ACTION_SAVE && p.has_filename())
        gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
      else if (std::filesystem::exists(p, ec))
        gtk_file_chooser_set_filename(chooser, p.c_str());
    }
  }

  // Allocated after the last rejection, so none of them has a request to free.
  auto* req = new FileRequest{inv.responder, multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), req);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// --- message box ---------------------------------------------------------------

struct Button {
  const char* gtk_label;  // translated by GTK's own catalogue
  int response;
  // What the caller receives; a custom label is stored here and is also the text shown on the
  // button.
  std::string answer;
};

struct MessageRequest {
  Responder responder;
  std::vector<Button> buttons;
  std::string on_dismiss;  // the answer when the box is closed without a button
};

// Closing the window sends a response id that matches no button, so the answer stays `on_dismiss`.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* req = static_cast<MessageRequest*>(data);
  std::string answer = req->on_dismiss;
  for (const auto& b : req->buttons)
    if (b.response == response) answer = b.answer;
  req->responder.resolve(answer);
  delete req;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Validates the arguments, builds the button list and shows the box without waiting;
// on_message_response answers and frees the request.
void show_message(Invocation& inv) {
  auto text = arg_string(inv, "message");
  if (!text) return inv.responder.reject(text.error());
  auto title = opt_string(inv, "title");
  if (!title) return inv.responder.reject(title.error());
  auto kind = opt_string(inv, "kind");
  if (!kind) return inv.responder.reject(kind.error());
  auto buttons = opt_string(inv, "buttons");
  if (!buttons) return inv.responder.reject(buttons.error());
  auto ok_label = opt_string(inv, "okLabel");
  auto cancel_label = opt_string(inv, "cancelLabel");
  if (!ok_label || !cancel_label) return inv.responder.reject(invalid_args(inv.cmd, "okLabel", "expected a string"));

  GtkMessageType type = GTK_MESSAGE_INFO;
  std::string k = kind->value_or("info");
  if (k == "warning") type = GTK_MESSAGE_WARNING;
  else if (k == "error") type = GTK_MESSAGE_ERROR;
  else if (k != "info") return inv.responder.reject(invalid_args(inv.cmd, "kind", "expected info, warning or error"));

  auto* req = new MessageRequest{inv.responder, {}, {}};
  std::string which = buttons->value_or("Ok");
  // A custom label replaces the answer as well: an okLabel of "Delete" shows "Delete" and answers
  // "Delete", while without one the answer is "Ok" under GTK's translated label.
  auto ok = [&](const char* label, int id, const char* name, const std::optional<std::string>& custom) {
    req->buttons.push_back({label, id, custom.value_or(name)});
  };
  if (which == "Ok") {
    ok("_OK", GTK_RESPONSE_OK, "Ok", *ok_label);
    req->on_dismiss = req->buttons[0].answer;
  } else if (which == "OkCancel") {
    ok("_Cancel", GTK_RESPONSE_CANCEL, "Cancel", *cancel_label);
    ok("_OK", GTK_RESPONSE_OK, "Ok", *ok_label);
    // Read from the first button rather than written as "Cancel", because cancelLabel may have
    // replaced that answer.
    req->on_dismiss = req->buttons[0].answer;
  } else if (which == "YesNo") {
    ok("_No", GTK_RESPONSE_NO, "No", std::nullopt);
    ok("_Yes", GTK_RESPONSE_YES, "Yes", std::nullopt);
    req->on_dismiss = "No";
  } else if (which == "YesNoCancel") {
    ok("_Cancel", GTK_RESPONSE_CANCEL, "Cancel", std::nullopt);
    ok("_No", GTK_RESPONSE_NO, "No", std::nullopt);
    ok("_Yes", GTK_RESPONSE_YES, "Yes", std::nullopt);
    req->on_dismiss = "Cancel";
  } else {
    // No signal handler holds the request yet, so it has to be freed here.
    delete req;
    return inv.responder.reject(invalid_args(inv.cmd, "buttons", "expected Ok, OkCancel, YesNo or YesNoCancel"));
  }

  // The text goes in through "%s" so that a percent sign in it is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent_of(inv), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                             GTK_BUTTONS_NONE, "%s", text->c_str());
  if (*title) gtk_window_set_title(GTK_WINDOW(dialog), (*title)->c_str());
  for (const auto& b : req->buttons) {
    bool custom = b.answer != "Ok" && b.answer != "Cancel" && b.answer != "Yes" && b.answer != "No";
    // Built-in labels are looked up in GTK's own "gtk30" catalogue; a custom one is shown as
    // given.
    gtk_dialog_add_button(GTK_DIALOG(dialog), custom ? b.answer.c_str() : g_dgettext("gtk30", b.gtk_label),
                          b.response);
  }
  // Each accepted set adds at least one button and puts the affirmative one last, so Enter picks
  // Ok or Yes.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), req->buttons.back().response);
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), req);
  gtk_widget_show(dialog);
}

class DialogService final : public Plugin {
 public:
  std::string_view name() const override { return "dialog"; }
  // True means the command was taken, even if it was rejected or its answer is still to come.
  // False is left for unknown commands, which AppImpl::dispatch then rejects as not found.
  bool handle(std::string_view command, Invocation& inv) override {
    if (command != "open" && command != "save" && command != "message") return false;
    // Comes before the arguments are checked, so a scripted call is answered even when the real
    // dialog would reject them.
    if (answered_by_double(command, inv)) return true;
    if (command == "message") {
      show_message(inv);
      return true;
    }
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_SAVE;
    const char* title = "保存";
    if (command == "open") {
      auto options = opt_json(inv, "options");
      // Malformed options just count as no directory flag here; show_file_dialog reads them again
      // and does the rejecting.
      bool directory = options && *options && (*options)->is_object() && opt_flag(**options, "directory");
      action = directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
      title = directory ? "选择文件夹" : "打开";
    }
    show_file_dialog(inv, action, title);
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<DialogService>(); }

}  // namespace fw
