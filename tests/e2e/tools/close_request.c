/* Test helper: asks a program's windows to close the way a window manager's close button does.
 *   lintora-close-request PID
 * Sends WM_DELETE_WINDOW to every top-level window whose _NET_WM_PID is PID and that takes the
 * WM_DELETE_WINDOW protocol. Exits 0 when at least one window was asked, 1 otherwise. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

static long pid_of(Display* dpy, Window w, Atom net_wm_pid) {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data != NULL && n == 1 && format == 32) {
    pid = *(long*)data;
  }
  if (data != NULL) XFree(data);
  return pid;
}

static int takes_delete(Display* dpy, Window w, Atom wm_delete) {
  Atom* protocols = NULL;
  int n = 0, found = 0;
  if (XGetWMProtocols(dpy, w, &protocols, &n)) {
    for (int i = 0; i < n; i++) found |= protocols[i] == wm_delete;
    XFree(protocols);
  }
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: lintora-close-request PID\n");
    return 2;
  }
  const long pid = atol(argv[1]);
  Display* dpy = XOpenDisplay(NULL);
  if (dpy == NULL) {
    fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  Atom net_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  Atom wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  Window root_ret, parent;
  Window* children = NULL;
  unsigned int n = 0;
  int asked = 0;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; i++) {
      Window w = children[i];
      if (pid_of(dpy, w, net_wm_pid) != pid || !takes_delete(dpy, w, wm_delete)) continue;
      XEvent ev = {0};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = w;
      ev.xclient.message_type = wm_protocols;
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = (long)wm_delete;
      ev.xclient.data.l[1] = CurrentTime;
      XSendEvent(dpy, w, False, NoEventMask, &ev);
      asked++;
    }
    if (children != NULL) XFree(children);
  }
  XFlush(dpy);
  XCloseDisplay(dpy);
  return asked > 0 ? 0 : 1;
}
