// GTK drag-and-drop signals on the web view, handled ahead of the view's own handlers.
#include "shell/window_drop.h"

#include "shell/drop_paths.h"

namespace lintora::inline shell {

namespace {

// One state per view, shared by the four handlers and freed with the view; "ours" is set by a file
// drag's motion and cleared when its data arrives.
struct DropState {
  Bridge* bridge = nullptr;
  bool inside = false;   // an "over" was sent and no "leave" yet
  bool ours = false;     // the current drag is handled here, not by the view
};

// Checks the offered targets for text/uri-list, which is how GTK offers dragged files.
bool carries_uri_list(GdkDragContext* context) {
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list) return true;
  }
  return false;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* st = static_cast<DropState*>(data);
  // A drag that starts inside the page (selected text) stays with the view.
  if (gtk_drag_get_source_widget(context) != nullptr || !carries_uri_list(context)) return FALSE;
  st->ours = true;
  // COPY tells the source a drop would be taken; returning TRUE keeps the view's own motion
  // handler from running.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  // Motion repeats while the pointer moves, so "over" goes out only on entry.
  if (!st->inside) {
    st->inside = true;
    st->bridge->send_drag_drop("over", {});
  }
  return TRUE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* st = static_cast<DropState*>(data);
  if (!st->ours) return;
  if (st->inside) {
    st->inside = false;
    st->bridge->send_drag_drop("leave", {});
  }
  // Stopping the signal keeps the view from getting a leave for a drag it never saw.
  g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* st = static_cast<DropState*>(data);
  if (!st->ours) return FALSE;
  // The paths come later, in on_data; this only asks for the URI list.
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  auto* st = static_cast<DropState*>(data);
  if (!st->ours) return;
  // Both flags are reset here so the next drag starts clean.
  st->ours = false;
  st->inside = false;
  gchar** uris = gtk_selection_data_get_uris(selection);
  std::vector<std::string> paths = paths_from_uris(uris);
  g_strfreev(uris);
  // The drag counts as done only if at least one path came out; FALSE leaves the source's data in
  // place.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  // Even an empty list is sent, so the page can drop its "over" state.
  st->bridge->send_drag_drop("drop", paths);
}

}  // namespace

void install_window_drop(WebKitWebView* view, Bridge* bridge) {
  auto* st = new DropState{bridge};
  g_object_set_data_full(G_OBJECT(view), "kv-drop-state", st, [](gpointer p) { delete static_cast<DropState*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), st);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), st);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), st);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), st);
}

}  // namespace lintora::inline shell
