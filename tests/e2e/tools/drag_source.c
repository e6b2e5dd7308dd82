/* Test helper: drags files onto a point of the screen like a file manager would.
 *   lintora-drag-source X Y PATH...
 * Opens a small GTK window offering the paths as text/uri-list, then moves the pointer with
 * XTest: press on the window, move in steps to (X, Y), release. Exits 0 when the drop was
 * accepted, 1 otherwise. */
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdlib.h>

static gchar** uris;
static int target_x, target_y;
static int step;
static gboolean dropped_ok;

static void on_drag_data_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info, guint time,
                             gpointer user) {
  gtk_selection_data_set_uris(data, uris);
}

static void on_drag_end(GtkWidget* w, GdkDragContext* c, gpointer user) {
  dropped_ok = gdk_drag_context_get_selected_action(c) != 0;
}

static gboolean on_drag_failed(GtkWidget* w, GdkDragContext* c, GtkDragResult r, gpointer user) {
  dropped_ok = FALSE;
  return TRUE;
}

static void motion(Display* dpy, int x, int y) {
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XFlush(dpy);
}

/* One step of the pointer's path every 60 ms; the main loop runs in between so GTK can start
 * the drag and exchange the XDND messages. */
static gboolean tick(gpointer user) {
  Display* dpy = gdk_x11_get_default_xdisplay();
  const int sx = 40, sy = 40, n = 20;
  if (step == 0) {
    motion(dpy, sx, sy);
  } else if (step == 1) {
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XFlush(dpy);
  } else if (step <= 1 + n) {
    int k = step - 1;
    motion(dpy, sx + (target_x - sx) * k / n, sy + (target_y - sy) * k / n);
  } else if (step <= 1 + n + 5) {
    motion(dpy, target_x + (step % 2), target_y);  /* a few moves over the target */
  } else if (step == 2 + n + 5) {
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
  } else if (step > 2 + n + 5 + 30) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  step++;
  return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) return 2;
  target_x = atoi(argv[1]);
  target_y = atoi(argv[2]);
  uris = g_new0(gchar*, argc - 2);
  for (int i = 3; i < argc; i++) uris[i - 3] = g_filename_to_uri(argv[i], NULL, NULL);

  GtkWidget* win = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(win), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(win), 80, 80);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(win), box);
  GtkTargetEntry target = {(gchar*)"text/uri-list", 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(box, "drag-failed", G_CALLBACK(on_drag_failed), NULL);
  gtk_widget_show_all(win);
  g_timeout_add(60, tick, NULL);
  gtk_main();
  return dropped_ok ? 0 : 1;
}
