// Files dragged onto the webview from other programs become the page's
// drag events ("fw://drag-enter", "-over", "-drop", "-leave") with the paths and
// the pointer position in physical pixels. Drags that start inside the page,
// and drags that carry no file list, are left to the webview.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "app_impl.hpp"

namespace fw {

namespace {

struct DragState {
  AppImpl* app;
  std::string label;
  GtkWidget* widget;
  bool ours = false;         // this drag is handled here, not by the webview
  bool awaiting_enter = false;
  bool dropping = false;
  bool leave_pending = false;
  guint leave_source = 0;
  json paths = json::array();
  json position = json{{"x", 0}, {"y", 0}};
};

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_files(GdkDragContext* ctx) {
  for (GList* t = gdk_drag_context_list_targets(ctx); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
  return false;
}

json physical(GtkWidget* w, gint x, gint y) {
  int s = gtk_widget_get_scale_factor(w);
  return json{{"x", x * s}, {"y", y * s}};
}

json paths_of(GtkSelectionData* data) {
  json out = json::array();
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return out;
  for (gchar** u = uris; *u; ++u) {
    gchar* name = g_filename_from_uri(*u, nullptr, nullptr);
    if (!name) continue;  // only local files are passed on
    gchar* valid = g_utf8_make_valid(name, -1);
    out.push_back(valid);
    g_free(valid);
    g_free(name);
  }
  g_strfreev(uris);
  return out;
}

void reset(DragState* s) {
  s->ours = false;
  s->awaiting_enter = false;
  s->dropping = false;
  s->paths = json::array();
}

void cancel_leave(DragState* s) {
  s->leave_pending = false;
  if (s->leave_source) {
    g_source_remove(s->leave_source);
    s->leave_source = 0;
  }
}

gboolean on_motion(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DragState*>(data);
  if (!s->ours) {
    // A drag from inside our own process (the page dragging its own content)
    // stays with the webview, as does anything that is not a list of files.
    if (gtk_drag_get_source_widget(ctx) != nullptr || !offers_files(ctx)) return FALSE;
    cancel_leave(s);
    s->ours = true;
    s->awaiting_enter = true;
    s->position = physical(w, x, y);
    gtk_drag_get_data(w, ctx, uri_list(), time);
  } else {
    cancel_leave(s);
    s->position = physical(w, x, y);
    if (!s->awaiting_enter) s->app->emit_to(s->label, "fw://drag-over", json{{"position", s->position}});
  }
  gdk_drag_status(ctx, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean emit_leave(gpointer data) {
  auto* s = static_cast<DragState*>(data);
  s->leave_source = 0;
  if (s->leave_pending) {
    s->leave_pending = false;
    bool entered = s->ours && !s->awaiting_enter;
    reset(s);
    if (entered) s->app->emit_to(s->label, "fw://drag-leave", nullptr);
  }
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* w, GdkDragContext*, guint, gpointer data) {
  auto* s = static_cast<DragState*>(data);
  if (!s->ours) return;
  g_signal_stop_emission_by_name(w, "drag-leave");
  // GTK sends a leave right before every drop: wait and see whether one follows.
  s->leave_pending = true;
  if (!s->leave_source) s->leave_source = g_idle_add(emit_leave, s);
}

gboolean on_drop(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DragState*>(data);
  if (!s->ours) return FALSE;
  cancel_leave(s);
  s->dropping = true;
  s->position = physical(w, x, y);
  gtk_drag_get_data(w, ctx, uri_list(), time);
  return TRUE;
}

void on_data(GtkWidget* w, GdkDragContext* ctx, gint, gint, GtkSelectionData* sel, guint, guint time,
             gpointer data) {
  auto* s = static_cast<DragState*>(data);
  if (!s->ours) return;
  g_signal_stop_emission_by_name(w, "drag-data-received");
  json paths = paths_of(sel);
  if (s->dropping) {
    // An enter whose data never arrived is still owed to the page.
    if (s->awaiting_enter)
      s->app->emit_to(s->label, "fw://drag-enter", json{{"paths", paths}, {"position", s->position}});
    s->app->emit_to(s->label, "fw://drag-drop", json{{"paths", paths}, {"position", s->position}});
    gtk_drag_finish(ctx, TRUE, FALSE, time);
    reset(s);
    return;
  }
  if (s->awaiting_enter) {
    s->awaiting_enter = false;
    s->paths = paths;
    s->app->emit_to(s->label, "fw://drag-enter", json{{"paths", paths}, {"position", s->position}});
  }
}

}  // namespace

void install_drag_drop(AppImpl& app, WebKitWebView* view, const std::string& label) {
  auto* state = new DragState{&app, label, GTK_WIDGET(view)};
  GtkWidget* w = GTK_WIDGET(view);
  g_signal_connect(w, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(w, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(w, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(w, "drag-data-received", G_CALLBACK(on_data), state);
  g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* s = static_cast<DragState*>(data);
                     cancel_leave(s);
                     delete s;
                   }),
                   state);
}

}  // namespace fw
