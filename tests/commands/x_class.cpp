/*
 * Asks an X server about the direct children of its root window and returns the answers as plain
 * strings and numbers. Each function opens a connection of its own and closes it before returning,
 * so calls need no order and share just the process-wide error handler that opening installs.
 */
#include "tests/commands/x_class.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window can go between the tree's answer and the question about it
// (a program closing its window as the test looks): Xlib's own handler
// would end the test there; the question fails instead and the window is
// passed over.
int PassOver(Display*, XErrorEvent*) { return 0; }

// The handler goes in before connecting and stays installed for the whole process afterwards. The
// result is null when the display cannot be opened, so callers test it before any other Xlib call.
Display* Open(const std::string& display_name) {
  XSetErrorHandler(PassOver);
  return XOpenDisplay(display_name.c_str());
}

}  // namespace

std::vector<unsigned long> WindowsOfClass(const std::string& display_name, const std::string& wm_class) {
  std::vector<unsigned long> found;
  Display* display = Open(display_name);
  if (!display) return found;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i) {
      XClassHint hint = {};
      // Fails for a window without WM_CLASS as well as for one already gone; the hint's strings
      // are freed only after success.
      if (!XGetClassHint(display, children[i], &hint)) continue;
      if (wm_class == hint.res_name && wm_class == hint.res_class) found.push_back(children[i]);
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
  }
  if (children) XFree(children);
  XCloseDisplay(display);
  return found;
}

std::string DescribeWindows(const std::string& display_name) {
  Display* display = Open(display_name);
  if (!display) return "no display " + display_name;
  std::string text;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i) {
      text += std::to_string(children[i]);
      XClassHint hint = {};
      if (XGetClassHint(display, children[i], &hint)) {
        text += std::string(" ") + hint.res_name + "/" + hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes)) {
        text += attributes.map_state == IsViewable ? " mapped" : " unmapped";
      }
      text += "\n";
    }
  }
  if (children) XFree(children);
  XCloseDisplay(display);
  return text;
}

std::string WindowTitle(const std::string& display_name, unsigned long window) {
  Display* display = Open(display_name);
  if (!display) return "";
  std::string title;
  char* name = nullptr;
  // The title is copied while Xlib's buffer still exists; a window without a name leaves the title
  // empty.
  if (XFetchName(display, window, &name) && name) title = name;
  if (name) XFree(name);
  XCloseDisplay(display);
  return title;
}
