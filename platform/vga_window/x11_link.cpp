/*
 * Reaches the X connection that SDL's window already uses and calls Xlib on it through pointers
 * looked up at run time. X11Attach fills the shared pointers once SDL confirms the X11 driver. The
 * other calls test display first, so before attaching and after X11Detach they do nothing or
 * report that there is no connection.
 */
#include "platform/vga_window/x11_link.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

::Display* display = nullptr;
::Window drawable = 0;
void (*on_lost)() = nullptr;
decltype(&XGetGeometry) get_geometry = nullptr;
decltype(&XEventsQueued) events_queued = nullptr;
decltype(&XFlush) flush = nullptr;

int ServerLost(::Display* /*display*/) {
  on_lost();
  return 0;  // not reached
}

template <typename Call>
bool Bind(void* library, Call& call, const char* name) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

}  // namespace

bool X11Attach(const SdlCalls& sdl, SDL_Window* window, void (*lost)()) {
  SDL_SysWMinfo info;
  // SDL reads the version the caller was built with from this field, so it must be set before
  // GetWindowWMInfo.
  SDL_VERSION(&info.version);
  if (!sdl.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // SDL has loaded it already; this only finds it (and keeps it loaded).
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;
  if (!x11 || !Bind(x11, set_io_error_handler, "XSetIOErrorHandler") || !Bind(x11, get_geometry, "XGetGeometry") ||
      !Bind(x11, events_queued, "XEventsQueued") || !Bind(x11, flush, "XFlush")) {
    return false;
  }
  // Set only after every lookup succeeded: a non-null display means the function pointers can be
  // called.
  display = info.info.x11.display;
  drawable = info.info.x11.window;
  // Stored before the handler is installed, because ServerLost calls it without a null test.
  on_lost = lost;
  set_io_error_handler(ServerLost);
  return true;
}

void X11Detach() {
  display = nullptr;
  drawable = 0;
}

int X11ConnectionFd() { return display ? ConnectionNumber(display) : -1; }

// QueuedAlready counts what is in Xlib's own queue without reading the connection, so this does
// not block.
bool X11EventsQueued() { return display && events_queued(display, QueuedAlready) > 0; }

void X11Flush() {
  if (display) flush(display);
}

bool X11DrawableSize(int& width, int& height) {
  if (!display) return false;
  ::Window root;
  int x, y;
  unsigned int w, h, border, depth;
  if (!get_geometry(display, drawable, &root, &x, &y, &w, &h, &border, &depth)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}
