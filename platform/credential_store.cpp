/*
 * Turns libsecret's asynchronous calls into blocking ones with a time limit, and adds a map-backed
 * double. An operation on the real store fixes a deadline, hands run_bounded a lambda that starts
 * the libsecret call, and then either finishes the result or reports a timeout. Reading and
 * removing begin with a search, which tells a locked item, a stored item and no item apart.
 * Storing, searching and clearing build their attributes the same way, so what was stored under a
 * target is found under it again.
 */
#include "credential_store.hpp"

#include <functional>
#include <memory>

#include <libsecret/secret.h>

namespace platform {

namespace {

const SecretSchema* schema() {
  // Static, so the pointer handed to libsecret stays valid even for a call that run_bounded has
  // left behind. The entry with a null name ends the attribute list.
  static const SecretSchema s = {
      .name = SecretServiceStore::kSchemaName,
      .flags = SECRET_SCHEMA_NONE,
      .attributes = {{SecretServiceStore::kTargetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &s;
}

constexpr const char* kTimedOut = "系统密钥服务没有及时响应";
// The number in this text repeats kCredentialBlobLimit, so the two have to change together.
constexpr const char* kTooLarge = "内容超过 2560 字节";
constexpr const char* kLocked = "钥匙串已锁定";
constexpr const char* kNoSecret = "密钥服务没有交出内容";

// Owns copies of its strings, so that a call given up on may outlive the
// caller's arguments.
GHashTable* attributes_for(std::string_view target) {
  GHashTable* t = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  // Key and value are both heap copies because the table frees both with g_free. g_strndup takes
  // the length, since a string_view need not end in a NUL.
  g_hash_table_insert(t, g_strdup(SecretServiceStore::kTargetAttribute), g_strndup(target.data(), target.size()));
  return t;
}

// One asynchronous call's completion. Shared with the callback, so a call that
// completes after it was given up on writes into memory that is still alive.
struct Call {
  // Null until the call completes. Holds a reference of its own, released by the destructor.
  GAsyncResult* result = nullptr;
  // Set once the wait is over. It lets failure() tell a cancellation caused by the deadline from
  // other errors.
  bool expired = false;
  ~Call() {
    if (result) g_object_unref(result);
  }
};

void on_complete(GObject*, GAsyncResult* result, gpointer data) {
  // The data is the heap-allocated shared_ptr made in run_bounded. Deleting it gives up the
  // callback's share; if the waiting side has already left, that frees the Call too.
  auto* holder = static_cast<std::shared_ptr<Call>*>(data);
  (*holder)->result = G_ASYNC_RESULT(g_object_ref(result));
  delete holder;
}

gboolean raise_flag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  // One shot: the source is removed after it fires, so the flag is raised once per timer.
  return G_SOURCE_REMOVE;
}

GSource* attach_timer(GMainContext* ctx, unsigned ms, bool* flag) {
  GSource* s = g_timeout_source_new(ms);
  g_source_set_callback(s, raise_flag, flag, nullptr);
  g_source_attach(s, ctx);
  // The caller keeps the creation reference, besides the one the context takes on attaching, and
  // has to hand the source to drop_timer.
  return s;
}

void drop_timer(GSource* s) {
  // The grace timer is null unless the deadline passed. Destroying a source that has already fired
  // is harmless, so a timer needs no check for that.
  if (!s) return;
  g_source_destroy(s);
  g_source_unref(s);
}

using Begin = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;
using Deadline = std::chrono::steady_clock::time_point;

// Runs one libsecret call on `ctx` (pushed as this thread's default context so
// that its replies are dispatched there and nowhere else) until it completes,
// cancelling it at the deadline. A cancelled call normally completes at once;
// one that still does not within a second is left behind.

std::shared_ptr<Call> run_bounded(GMainContext* ctx, Deadline deadline_at, const Begin& begin) {
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(deadline_at - steady_clock::now()).count();
  auto call = std::make_shared<Call>();
  GCancellable* cancellable = g_cancellable_new();
  // Pushed before the call begins, because an asynchronous GIO operation picks its reply context
  // when it starts. Pushed later, the reply would go to another context and the loop below would
  // not see it.
  g_main_context_push_thread_default(ctx);
  begin(cancellable, on_complete, new std::shared_ptr<Call>(call));

  bool expired = false;
  bool abandon = false;
  // A deadline already past gives a timer of 0 ms rather than a huge unsigned value: 50 ms late
  // makes left -50, which becomes 0. The call is still started and then cancelled in the loop.
  GSource* deadline = attach_timer(ctx, static_cast<unsigned>(left > 0 ? left : 0), &expired);
  GSource* grace = nullptr;
  while (!call->result && !abandon) {
    g_main_context_iteration(ctx, TRUE);
    // Cancelling only asks the call to stop; its callback still has to run, so the loop goes on.
    // The test on grace makes this happen once, and the second timer bounds the extra wait to 1000
    // ms.
    if (expired && !grace) {
      g_cancellable_cancel(cancellable);
      grace = attach_timer(ctx, 1000, &abandon);
    }
  }
  // Both timers point at flags on this stack frame, so they must be gone before the function
  // returns.
  drop_timer(deadline);
  drop_timer(grace);
  g_main_context_pop_thread_default(ctx);
  g_object_unref(cancellable);
  // May be true next to a successful result, when the call finished in spite of the cancellation.
  // The callers look at the result's own error first, so such a call counts as a success.
  call->expired = expired;
  return call;
}

// Takes over the error, which must not be null, and frees it. An expired call that failed for a
// reason other than cancellation keeps its own message.
StoreError failure(GError* error, bool expired) {
  StoreError e{StoreError::Kind::Failed, {}};
  if (expired && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    e.message = kTimedOut;
  } else {
    // Strips the D-Bus error name that GDBus puts in front of a remote message, leaving the
    // service's text.
    if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
    e.message = error->message;
  }
  g_error_free(error);
  return e;
}

StoreError timed_out() { return {StoreError::Kind::Failed, kTimedOut}; }

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds timeout)
    : timeout_(timeout), context_(g_main_context_new()) {}

SecretServiceStore::~SecretServiceStore() { g_main_context_unref(context_); }

std::expected<void, StoreError> SecretServiceStore::write(std::string_view target, std::string_view blob) {
  const Deadline deadline = std::chrono::steady_clock::now() + timeout_;
  // Checked before the service is contacted: 2560 bytes pass, 2561 fail.
  if (blob.size() > kCredentialBlobLimit) return std::unexpected(StoreError{StoreError::Kind::Failed, kTooLarge});
  GHashTable* attrs = attributes_for(target);
  std::string label(target);
  // The length is passed explicitly, so a blob may contain NUL bytes.
  SecretValue* value = secret_value_new(blob.data(), static_cast<gssize>(blob.size()), "text/plain");
  auto call = run_bounded(context_, deadline, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    // The captures are references, which works because run_bounded invokes the lambda before it
    // returns. Storing with the same schema and target replaces the earlier item.
    secret_password_storev_binary(schema(), attrs, SECRET_COLLECTION_DEFAULT, label.c_str(), value, c, cb, data);
  });
  secret_value_unref(value);
  g_hash_table_unref(attrs);
  // No result means the call was abandoned after the grace period. This has to be tested first, as
  // the finish function needs a result.
  if (!call->result) return std::unexpected(timed_out());
  GError* error = nullptr;
  if (!secret_password_store_finish(call->result, &error)) return std::unexpected(failure(error, call->expired));
  return {};
}

// Our items under the target, unlocked where the service can unlock them (it
// may prompt). The search names the target only: a locked keyring does not
// match an item's schema, and an item left locked must be reported as such,
// never taken for "nothing stored".
std::expected<GList*, StoreError> SecretServiceStore::search(std::string_view target, bool load_secrets,
                                                            std::chrono::steady_clock::time_point deadline) {
  GHashTable* attrs = attributes_for(target);
  // Without SECRET_SEARCH_ALL only one match would come back, and a locked item among several
  // could go unnoticed.
  const int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
  auto call = run_bounded(context_, deadline, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_search(nullptr, nullptr, attrs, static_cast<SecretSearchFlags>(flags), c, cb, data);
  });
  g_hash_table_unref(attrs);
  if (!call->result) return std::unexpected(timed_out());
  GError* error = nullptr;
  GList* found = secret_service_search_finish(nullptr, call->result, &error);
  // Nothing found is a null list without an error, so the error decides here and not the pointer.
  if (error) return std::unexpected(failure(error, call->expired));

  GList* ours = nullptr;
  bool locked = false;
  for (GList* i = found; i; i = i->next) {
    auto* item = SECRET_ITEM(i->data);
    // One locked match fails the whole search, even beside a readable item of ours, because its
    // schema cannot be relied on while it is locked.
    if (secret_item_get_locked(item)) {
      locked = true;
    } else if (gchar* name = secret_item_get_schema_name(item)) {
      // Takes a separate reference, so the full result list can be released below whatever was
      // picked from it.
      if (g_strcmp0(name, kSchemaName) == 0) ours = g_list_append(ours, g_object_ref(item));
      g_free(name);
    }
  }
  g_list_free_full(found, g_object_unref);
  if (locked) {
    g_list_free_full(ours, g_object_unref);
    return std::unexpected(StoreError{StoreError::Kind::Failed, kLocked});
  }
  // The caller owns the list and the references in it. Null means that nothing of ours is stored.
  return ours;
}

std::expected<std::string, StoreError> SecretServiceStore::read(std::string_view target) {
  auto items = search(target, true, std::chrono::steady_clock::now() + timeout_);
  if (!items) return std::unexpected(items.error());
  if (!*items) return std::unexpected(StoreError{StoreError::Kind::NotFound, {}});
  // Returns a reference of its own, so the list can be freed before the bytes are read. With
  // several matches the first one is used.
  SecretValue* value = secret_item_get_secret(SECRET_ITEM((*items)->data));
  g_list_free_full(*items, g_object_unref);
  if (!value) return std::unexpected(StoreError{StoreError::Kind::Failed, kNoSecret});
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string out(bytes, length);
  secret_value_unref(value);
  return out;
}

std::expected<void, StoreError> SecretServiceStore::remove(std::string_view target) {
  // Looked up first: clearing alone cannot tell a locked item from none.
  const Deadline deadline = std::chrono::steady_clock::now() + timeout_;
  // The search and the clearing share one deadline: if the search takes 9 of 10 seconds, about one
  // is left for the clearing. The secrets are not needed, so they are not loaded.
  auto items = search(target, false, deadline);
  if (!items) return std::unexpected(items.error());
  if (!*items) return std::unexpected(StoreError{StoreError::Kind::NotFound, {}});
  g_list_free_full(*items, g_object_unref);
  GHashTable* attrs = attributes_for(target);
  auto call = run_bounded(context_, deadline, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_password_clearv(schema(), attrs, c, cb, data);
  });
  g_hash_table_unref(attrs);
  if (!call->result) return std::unexpected(timed_out());
  GError* error = nullptr;
  // The returned boolean only says whether something was removed. An item that vanished after the
  // search therefore counts as removed, and just an error is a failure.
  secret_password_clear_finish(call->result, &error);
  if (error) return std::unexpected(failure(error, call->expired));
  return {};
}

CredentialStore& system_credential_store() {
  // Created on the first call and shared by later ones, along with its private context.
  static SecretServiceStore store;
  return store;
}

// --- test double ----------------------------------------------------------------

std::expected<void, StoreError> MemoryCredentialStore::write(std::string_view target, std::string_view blob) {
  // Counted before the failure check, so failed operations count as well.
  ++calls;
  if (failure) return std::unexpected(StoreError{StoreError::Kind::Failed, *failure});
  if (blob.size() > kCredentialBlobLimit) return std::unexpected(StoreError{StoreError::Kind::Failed, kTooLarge});
  entries.insert_or_assign(std::string(target), std::string(blob));
  return {};
}

std::expected<std::string, StoreError> MemoryCredentialStore::read(std::string_view target) {
  ++calls;
  if (failure) return std::unexpected(StoreError{StoreError::Kind::Failed, *failure});
  // The map's transparent comparator lets the string_view be looked up without building a string.
  auto it = entries.find(target);
  if (it == entries.end()) return std::unexpected(StoreError{StoreError::Kind::NotFound, {}});
  return it->second;
}

std::expected<void, StoreError> MemoryCredentialStore::remove(std::string_view target) {
  ++calls;
  if (failure) return std::unexpected(StoreError{StoreError::Kind::Failed, *failure});
  auto it = entries.find(target);
  if (it == entries.end()) return std::unexpected(StoreError{StoreError::Kind::NotFound, {}});
  entries.erase(it);
  return {};
}

}  // namespace platform
