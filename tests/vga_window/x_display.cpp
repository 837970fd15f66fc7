/*
 * Runs a test's X server and talks to it in two ways: through an Xlib connection of its own, and
 * through shell commands for xdotool. Start must succeed before the other Display calls, because
 * they all use the connection or the display name it sets. WindowOf then gives the window id that
 * the calls about a window take. Xlib errors are swallowed, so a call on a window that has gone
 * reports failure through its result.
 */
#include "tests/vga_window/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/wait_for.h"
#include "tests/support/xvfb.h"

namespace xtest {
namespace {

bool OnPath(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

::Display* X(void* display) { return static_cast<::Display*>(display); }

// The windows below window whose _NET_WM_PID is pid (SDL sets it).
unsigned long FindByPid(::Display* display, Window window, Atom pid_atom, pid_t pid) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // Xlib hands over format 32 items as longs, even where a long has 64 bits, so the value is
    // read as unsigned long and not as a 32-bit integer.
    bool match = count == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    XFree(data);
    XWindowAttributes attributes;
    // A matching window that is not yet viewable is passed over and its children are searched, so
    // a caller that polls gets the window only once it is mapped.
    if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
      return window;
    }
  }
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &n)) return 0;
  unsigned long found = 0;
  // Depth first, stopping at the first match; each level frees its own child list.
  for (unsigned int i = 0; i < n && !found; ++i) found = FindByPid(display, children[i], pid_atom, pid);
  if (children) XFree(children);
  return found;
}

int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

}  // namespace

bool ToolsPresent(std::string& missing) {
  missing.clear();
  for (const char* tool : {"Xvfb", "xdotool"}) {
    // With both tools absent this gives "Xvfb, xdotool".
    if (!OnPath(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
  }
  return missing.empty();
}

bool Display::Start(std::string& reason) {
  // Reasons add up over the attempts and are not cleared, so the text may be non-empty even when a
  // later attempt succeeds.
  for (int attempt = 0; attempt < 5; ++attempt) {
    name_ = StartXvfb(server_);
    if (!name_.empty()) {
      display_ = XOpenDisplay(name_.c_str());
      if (display_) {
        // A window that goes while it is looked at must not end the test.
        XSetErrorHandler(IgnoreXErrors);
        return true;
      }
      reason += "cannot connect to Xvfb at " + name_ + "; ";
    } else {
      reason += "Xvfb did not start; ";
    }
    // The next attempt uses server_ again, so this process is ended and waited for first.
    server_.Signal(SIGTERM);
    server_.Wait();
  }
  return false;
}

Display::~Display() {
  if (display_) XCloseDisplay(X(display_));
  if (server_.started()) {
    server_.Signal(SIGTERM);
    server_.Wait();
  }
}

unsigned long Display::WindowOf(pid_t pid, int timeout_ms) {
  // False creates the atom if no program has named it yet, so the search may begin before the
  // window's owner has set anything.
  Atom pid_atom = XInternAtom(X(display_), "_NET_WM_PID", False);
  unsigned long found = 0;
  scenario::WaitFor(
      [&] { return (found = FindByPid(X(display_), DefaultRootWindow(X(display_)), pid_atom, pid)) != 0; },
      std::chrono::milliseconds(timeout_ms), std::chrono::milliseconds(5));
  return found;
}

bool Display::Grab(unsigned long window, std::vector<uint8_t>& rgb, int& width, int& height) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(X(display_), window, &attributes)) return false;
  // The sizes are set before the image is fetched, so a false return may leave them changed while
  // rgb is untouched.
  width = attributes.width;
  height = attributes.height;
  XImage* image = XGetImage(X(display_), window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return false;
  rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      // In a window 640 wide, the pixel at x 2, y 1 starts at byte (640 + 2) * 3 = 1926.
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // The shifts fit masks of 0xFF0000, 0xFF00 and 0xFF: pixel 0x123456 gives the bytes 0x12,
      // 0x34, 0x56.
      p[0] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
      p[1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
      p[2] = static_cast<uint8_t>(pixel & image->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}

void Display::AskToClose(unsigned long window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(X(display_), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(X(display_), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the client that created the window. It only joins Xlib's
  // output buffer, hence the flush after it.
  XSendEvent(X(display_), window, False, NoEventMask, &event);
  XFlush(X(display_));
}

bool Display::Keys(unsigned long window, const std::string& keys) {
  // The shell splits keys at blanks, so "a Return" is two key presses. --sync holds the typing
  // back until the window has the focus.
  std::string command = "DISPLAY=" + name_ + " xdotool windowfocus --sync " + std::to_string(window) +
                        " key --delay 20 " + keys + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string Display::Title(unsigned long window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  Atom name = XInternAtom(X(display_), "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(X(display_), "UTF8_STRING", False);
  // The length counts 32-bit units, so 1024 reads up to 4096 bytes of title.
  if (XGetWindowProperty(X(display_), window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (format == 8) title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

void Display::Lose() {
  // Our own connection first: Xlib would end this process on the loss.
  if (display_) XCloseDisplay(X(display_));
  // Null keeps the destructor from closing the connection a second time.
  display_ = nullptr;
  if (server_.started()) {
    server_.Signal(SIGTERM);
    server_.Wait();
  }
}

}  // namespace xtest
