// Opening addresses with the system's handlers, and showing files in the file
// manager. Addresses are checked against the opener's URL scope first; nothing
// the page sends ever reaches a shell.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <set>

#include "../acl.hpp"
#include "../fw.hpp"

namespace fw {

namespace {

// A deny match wins over any allow match, and a url that matches neither list is refused, as is
// every url when the ACL has no "opener" scope. Entries that are not objects with a string "url"
// are skipped.
bool url_in_scope(const Acl& acl, const std::string& url) {
  auto it = acl.scopes.find("opener");
  if (it == acl.scopes.end()) return false;
  auto matches = [&](const char* list) {
    auto l = it->second.find(list);
    if (l == it->second.end() || !l->is_array()) return false;
    for (const auto& entry : *l)
      if (entry.is_object() && entry.contains("url") && entry["url"].is_string() &&
          label_matches(entry["url"].get<std::string>(), url))
        return true;
    return false;
  };
  return !matches("deny") && matches("allow");
}

// State for one launch, passed as the callback's user data because a plain function pointer cannot
// capture. open_url allocates it and the callback deletes it after answering.
struct Pending {
  Responder responder;
  std::string what;
};

void open_url(Invocation& inv) {
  auto url = arg_string(inv, "url");
  if (!url) return inv.responder.reject(url.error());
  auto with = opt_string(inv, "with");
  if (!with) return inv.responder.reject(with.error());
  // Naming the program that opens an address is not offered to the page.
  if (*with) return inv.responder.reject("opening with a named program is not allowed");
  // The scope is matched on the whole text, the system handler would get it cut at a NUL.
  if (url->find('\0') != std::string::npos || !g_uri_is_valid(url->c_str(), G_URI_FLAGS_NONE, nullptr))
    return inv.responder.reject("not a valid url: " + *url);
  // Without an application there is no ACL to check against, so that case is refused like a url
  // out of scope.
  if (!inv.app || !url_in_scope(inv.app->context().acl, *url))
    return inv.responder.reject("Not allowed to open url " + *url);
  // The call returns at once and the answer is given later from the callback, so the main loop is
  // not held while the handler starts.
  g_app_info_launch_default_for_uri_async(
      url->c_str(), nullptr, nullptr,
      +[](GObject*, GAsyncResult* res, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        GError* err = nullptr;
        if (g_app_info_launch_default_for_uri_finish(res, &err)) {
          p->responder.resolve(nullptr);
        } else {
          p->responder.reject("failed to open " + p->what + ": " + (err ? err->message : "unknown error"));
          g_clear_error(&err);
        }
        delete p;
      },
      new Pending{inv.responder, *url});
}

// Owned by whichever path ends the request: the D-Bus callback deletes it on success, otherwise
// open_folders takes it over and deletes it.
struct Reveal {
  Responder responder;
  std::vector<std::string> paths;
};

// Without a file manager on the bus, the folders are opened instead.
void open_folders(Reveal* r) {
  // The set opens each folder once: /a/x and /a/y both give /a.
  std::set<std::string> folders;
  for (const auto& p : r->paths) {
    gchar* dir = g_path_get_dirname(p.c_str());
    folders.insert(dir);
    g_free(dir);
  }
  std::string failure;
  // A folder that fails does not stop the others. A later failure overwrites an earlier one, so
  // the page is told about the last one in sorted order, and a single failure is enough to reject.
  for (const auto& f : folders) {
    gchar* uri = g_filename_to_uri(f.c_str(), nullptr, nullptr);
    GError* err = nullptr;
    if (!uri || !g_app_info_launch_default_for_uri(uri, nullptr, &err))
      failure = "failed to reveal " + f + ": " + (err ? err->message : "no handler for folders");
    // err and uri may still be null here, which both calls accept.
    g_clear_error(&err);
    g_free(uri);
  }
  if (failure.empty()) r->responder.resolve(nullptr);
  else r->responder.reject(failure);
  delete r;
}

void reveal_item_in_dir(Invocation& inv) {
  std::vector<std::string> paths;
  // "paths" takes precedence: when it is present, "path" is not read at all.
  if (inv.args.contains("paths")) {
    auto p = arg_strings(inv, "paths");
    if (!p) return inv.responder.reject(p.error());
    paths = std::move(*p);
  } else {
    auto p = arg_string(inv, "path");
    if (!p) return inv.responder.reject(p.error());
    paths.push_back(std::move(*p));
  }
  if (paths.empty()) return inv.responder.reject(invalid_args(inv.cmd, "paths", "expected at least one path"));
  GVariantBuilder uris;
  // From here the builder owns memory, so every return before the D-Bus call has to clear it
  // first.
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& p : paths) {
    if (p.find('\0') != std::string::npos) {
      g_variant_builder_clear(&uris);
      return inv.responder.reject(invalid_args(inv.cmd, "paths", "a path contains a NUL character"));
    }
    // Relative paths are refused because a file URI can only be built from an absolute one. One
    // bad path rejects the whole request before anything is shown.
    if (!g_path_is_absolute(p.c_str()) || !g_file_test(p.c_str(), G_FILE_TEST_EXISTS)) {
      g_variant_builder_clear(&uris);
      return inv.responder.reject("failed to reveal " + p + ": no such file or directory");
    }
    gchar* uri = g_filename_to_uri(p.c_str(), nullptr, nullptr);
    if (!uri) {
      g_variant_builder_clear(&uris);
      return inv.responder.reject("failed to reveal " + p + ": not a local path");
    }
    // The "s" format copies the string, so uri can be freed right after.
    g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
  }
  // The responder is copied and the paths are moved in, so the request no longer depends on inv or
  // on the local list, which must not be read below.
  auto* r = new Reveal{inv.responder, std::move(paths)};
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    g_variant_builder_clear(&uris);
    return open_folders(r);
  }
  // Building the "(ass)" argument consumes the builder, so it is not cleared on this path. The
  // call waits at most 5000 ms for a reply, then finishes with an error.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* source, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Reveal*>(data);
        GError* err = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &err);
        if (reply) {
          g_variant_unref(reply);
          r->responder.resolve(nullptr);
          delete r;
          return;
        }
        g_clear_error(&err);
        // An error of any kind, a timeout included, leads to the folder fallback, which also takes
        // over r.
        open_folders(r);
      },
      r);
  // Only the local reference is dropped; the pending call keeps the connection alive until its
  // callback has run.
  g_object_unref(bus);
}

class OpenerService final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  bool handle(std::string_view command, Invocation& inv) override {
    // The comma returns true after the handler has run: true means the command is known here, even
    // if the request was rejected.
    if (command == "open_url") return open_url(inv), true;
    if (command == "reveal_item_in_dir") return reveal_item_in_dir(inv), true;
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> opener_plugin() { return std::make_unique<OpenerService>(); }

}  // namespace fw
