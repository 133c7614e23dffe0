// The framework's core services: app, event, window, webview, path.
#include <glib.h>

#include <filesystem>
#include <set>

#include "app_impl.hpp"

namespace fw {

namespace {

// Answers the page's calls to the built-in services. handle_core picks a branch by service name,
// matches the command by string, reads its arguments with the shared readers and replies through
// the invocation's responder. Windows and webviews are looked up afresh for each call, so nothing
// is cached between calls, and listener bookkeeping is passed on to the event methods of AppImpl.
// The path commands work on path text, helped by base_directory, which turns the page's folder
// number into a directory.
json size_json(std::pair<int, int> s) { return {{"width", s.first}, {"height", s.second}}; }
json pos_json(std::pair<int, int> p) { return {{"x", p.first}, {"y", p.second}}; }

// The page names base folders by number; the numbering is shared with framework/js/path.ts.
std::optional<std::string> base_directory(const Context& ctx, std::uint64_t id) {
  // Names the application's own subfolder: with the identifier "org.example.app" and a config
  // directory of /home/u/.config, number 13 gives /home/u/.config/org.example.app.
  const std::string& app_id = ctx.config.identity.identifier;
  // GLib returns null for a special folder the user has not set up, and building a std::string
  // from null is undefined, hence the test. An unset folder therefore looks the same to the caller
  // as an unknown number.
  auto special = [](GUserDirectory d) -> std::optional<std::string> {
    const char* p = g_get_user_special_dir(d);
    return p ? std::optional<std::string>(p) : std::nullopt;
  };
  switch (id) {
    case 1: return special(G_USER_DIRECTORY_MUSIC);
    case 2: return std::string(g_get_user_cache_dir());
    case 3: return std::string(g_get_user_config_dir());
    case 4:
    case 5: return std::string(g_get_user_data_dir());
    case 6: return special(G_USER_DIRECTORY_DOCUMENTS);
    case 7: return special(G_USER_DIRECTORY_DOWNLOAD);
    case 8: return special(G_USER_DIRECTORY_PICTURES);
    case 9: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case 10: return special(G_USER_DIRECTORY_VIDEOS);
    case 12: return std::string(g_get_tmp_dir());
    case 13: return std::string(g_get_user_config_dir()) + "/" + app_id;
    case 14:
    case 15: return std::string(g_get_user_data_dir()) + "/" + app_id;
    case 16: return std::string(g_get_user_cache_dir()) + "/" + app_id;
    case 17: return std::string(g_get_user_data_dir()) + "/" + app_id + "/logs";
    case 18: return special(G_USER_DIRECTORY_DESKTOP);
    case 21: return std::string(g_get_home_dir());
    case 22: return std::string(g_get_user_runtime_dir());
    case 23: return special(G_USER_DIRECTORY_TEMPLATES);
    // Numbers without a case, such as 0, 11, 19 and 20, end here, and resolve_directory turns the
    // missing value into an error.
    default: return std::nullopt;
  }
}

}  // namespace

// True means the call has been answered, with a value or an error; false means the name was not
// recognised and nothing was sent. The window and webview branches call GTK and walk windows_
// without a lock, so this has to run on the main thread.
bool AppImpl::handle_core(std::string_view plugin, std::string_view command, Invocation& inv) {
  const Responder& r = inv.responder;
  // Returns true although the call failed, because a rejected call still counts as handled.
  auto fail = [&](const std::string& e) {
    r.reject(e);
    return true;
  };

  if (plugin == "app") {
    const auto& id = ctx_.config.identity;
    // resolve returns nothing, so the comma operator supplies the true that marks the call as
    // handled.
    if (command == "name") return r.resolve(ctx_.package.name), true;
    if (command == "version") return r.resolve(ctx_.package.version.to_string()), true;
    if (command == "identifier") return r.resolve(id.identifier), true;
    if (command == "framework_version") return r.resolve("1.0.0"), true;
    if (command == "bundle_type") return r.resolve(nullptr), true;
    if (command == "supports_multiple_windows") return r.resolve(false), true;
    return false;
  }

  if (plugin == "event") {
    if (command == "listen") {
      auto event = arg_string(inv, "event");
      if (!event) return fail(event.error());
      auto handler = arg_u64(inv, "handler");
      if (!handler) return fail(handler.error());
      std::string target;
      // A string is taken as the label itself. {"kind":"Window","label":"main"} gives "main",
      // while {"kind":"Any"} or no target leaves it empty, and such a listener is not restricted
      // to one target.
      if (auto t = inv.args.find("target"); t != inv.args.end()) {
        if (t->is_string()) target = t->get<std::string>();
        else if (t->is_object() && t->value("kind", "") != "Any") target = t->value("label", "");
      }
      // The page needs this id again as "eventId" to remove the listener.
      r.resolve(listen(*event, *handler, target));
      return true;
    }
    if (command == "unlisten") {
      auto event = arg_string(inv, "event");
      if (!event) return fail(event.error());
      auto id = arg_u64(inv, "eventId");
      if (!id) return fail(id.error());
      // An id that is no longer registered is ignored, so unlistening twice still resolves.
      unlisten(*event, *id);
      r.resolve(nullptr);
      return true;
    }
    if (command == "emit" || command == "emit_to") {
      auto event = arg_string(inv, "event");
      if (!event) return fail(event.error());
      json payload = inv.args.value("payload", json());
      // An empty target reaches every window, so plain emit leaves it empty and emit_to without a
      // label behaves the same. The kind is not consulted here, unlike in listen.
      std::string target;
      if (command == "emit_to") {
        if (auto t = inv.args.find("target"); t != inv.args.end()) {
          if (t->is_string()) target = t->get<std::string>();
          else if (t->is_object()) target = t->value("label", "");
        }
      }
      emit_to(target, *event, payload);
      r.resolve(nullptr);
      return true;
    }
    return false;
  }

  if (plugin == "window") {
    // Without a string "label" argument the command applies to the window that made the call.
    std::string label = inv.window_label;
    if (auto l = inv.args.find("label"); l != inv.args.end() && l->is_string()) label = l->get<std::string>();
    if (command == "get_all_windows") {
      json all = json::array();
      for (auto& w : windows_) all.push_back(w->label());
      r.resolve(all);
      return true;
    }
    // The downcast relies on get_window handing out WindowImpl objects. Null survives it and is
    // tested only after the command name has been checked.
    auto* w = static_cast<WindowImpl*>(get_window(label));
    // Separates an unknown command, which returns false, from a missing window, which is an error.
    // The chain below has no final else, so a name added here also needs a branch there; otherwise
    // the call would return true and never be answered.
    static const std::set<std::string_view> known = {
        "set_title", "title", "scale_factor", "inner_size", "outer_size", "inner_position", "outer_position",
        "is_focused", "is_maximized", "is_minimized", "is_visible", "is_resizable", "is_decorated",
        "is_fullscreen", "is_closable", "is_maximizable", "is_minimizable", "is_enabled", "is_always_on_top",
        "theme", "internal_toggle_maximize", "start_dragging"};
    if (!known.contains(command)) return false;
    if (!w) return fail("window not found");
    auto* gw = static_cast<GtkWindow*>(w->native_window());
    if (command == "set_title") {
      auto t = arg_string(inv, "value");
      if (!t) return fail(t.error());
      w->set_title(*t);
      r.resolve(nullptr);
    } else if (command == "title") {
      r.resolve(w->title());
    } else if (command == "scale_factor") {
      r.resolve(w->scale_factor());
    } else if (command == "inner_size") {
      r.resolve(size_json(w->inner_size()));
    } else if (command == "outer_size") {
      int width = 0, height = 0;
      gtk_window_get_size(gw, &width, &height);
      // GTK reports the size in logical pixels: 800 by 600 at scale 2 is answered as 1600 by 1200.
      int s = static_cast<int>(w->scale_factor());
      r.resolve(size_json({width * s, height * s}));
    } else if (command == "inner_position" || command == "outer_position") {
      r.resolve(pos_json(w->outer_position()));
    } else if (command == "is_focused") {
      r.resolve(w->is_focused());
    } else if (command == "is_maximized") {
      r.resolve(w->is_maximized());
    } else if (command == "is_minimized") {
      r.resolve(w->is_minimized());
    } else if (command == "is_visible") {
      r.resolve(w->is_visible());
    } else if (command == "is_resizable") {
      r.resolve(static_cast<bool>(gtk_window_get_resizable(gw)));
    } else if (command == "is_decorated") {
      r.resolve(static_cast<bool>(gtk_window_get_decorated(gw)));
    } else if (command == "is_closable") {
      r.resolve(static_cast<bool>(gtk_window_get_deletable(gw)));
    } else if (command == "is_fullscreen" || command == "is_always_on_top") {
      r.resolve(false);
    } else if (command == "is_maximizable" || command == "is_minimizable" || command == "is_enabled") {
      r.resolve(true);
    } else if (command == "theme") {
      // g_object_get writes a gboolean, which is an int, so a C++ bool would be too small to
      // receive it. The answer reflects GTK's dark preference, not the name of the theme.
      gboolean dark = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      r.resolve(dark ? "dark" : "light");
    } else if (command == "internal_toggle_maximize") {
      // GTK only passes a request to the window manager, so the reply can reach the page before
      // the window has changed state.
      if (w->is_maximized()) gtk_window_unmaximize(gw);
      else gtk_window_maximize(gw);
      r.resolve(nullptr);
    } else if (command == "start_dragging") {
      // The page has no drag regions; the system frame moves the window.
      r.resolve(nullptr);
    }
    return true;
  }

  if (plugin == "webview") {
    auto* w = static_cast<WindowImpl*>(get_window(inv.window_label));
    if (command == "get_all_webviews") {
      json all = json::array();
      // A window and its webview share one label, so both fields carry the same string.
      for (auto& win : windows_) all.push_back({{"windowLabel", win->label()}, {"label", win->label()}});
      r.resolve(all);
      return true;
    }
    if (command == "webview_size" || command == "webview_position") {
      if (!w) return fail("webview not found");
      if (command == "webview_size") r.resolve(size_json(w->inner_size()));
      else r.resolve(pos_json({0, 0}));
      return true;
    }
    return false;
  }

  if (plugin == "path") {
    if (command == "resolve_directory") {
      auto dir = arg_u64(inv, "directory");
      if (!dir) return fail(dir.error());
      auto base = base_directory(ctx_, *dir);
      if (!base) return fail("unknown path");
      auto sub = opt_string(inv, "path");
      if (!sub) return fail(sub.error());
      std::filesystem::path p(*base);
      // Appending an absolute path replaces the base: /home/u with "a/b" gives /home/u/a/b, but
      // with "/etc" gives /etc. The result is not normalised, so any ".." segments stay in it.
      if (*sub && !(*sub)->empty()) p /= std::filesystem::path(**sub);
      r.resolve(p.string());
      return true;
    }
    if (command == "join") {
      auto parts = arg_strings(inv, "paths");
      if (!parts) return fail(parts.error());
      std::filesystem::path p;
      // Here too an absolute part discards what came before it. Normalising afterwards turns "/a",
      // "b", "../c" into /a/c, and an empty list gives an empty string.
      for (const auto& s : *parts) p /= s;
      r.resolve(p.lexically_normal().string());
      return true;
    }
    if (command == "normalize") {
      auto p = arg_string(inv, "path");
      if (!p) return fail(p.error());
      // Purely textual: the disk is not read and symbolic links are not followed, so the path need
      // not exist.
      r.resolve(std::filesystem::path(*p).lexically_normal().string());
      return true;
    }
    if (command == "resolve") {
      auto parts = arg_strings(inv, "paths");
      if (!parts) return fail(parts.error());
      // Starting from the process's working directory makes relative parts absolute; with no parts
      // the answer is that directory.
      std::filesystem::path p = std::filesystem::current_path();
      for (const auto& s : *parts) p /= s;
      r.resolve(p.lexically_normal().string());
      return true;
    }
    if (command == "dirname" || command == "basename" || command == "extname" || command == "is_absolute") {
      auto p = arg_string(inv, "path");
      if (!p) return fail(p.error());
      // For "/a/b.txt" the parent is /a and the file name b.txt. A trailing slash counts: "/a/b/"
      // has the parent /a/b and an empty file name.
      std::filesystem::path fp(*p);
      if (command == "dirname") r.resolve(fp.parent_path().string());
      else if (command == "basename") r.resolve(fp.filename().string());
      else if (command == "extname") {
        auto ext = fp.extension().string();
        // The extension includes its dot, which is cut off: "x.tar.gz" gives "gz". A name such as
        // ".profile" has no extension, and substr(1) on an empty string would throw.
        r.resolve(ext.empty() ? ext : ext.substr(1));
      } else r.resolve(fp.is_absolute());
      return true;
    }
    return false;
  }
  return false;
}

}  // namespace fw
