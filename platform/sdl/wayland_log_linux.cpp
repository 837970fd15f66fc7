/*
 * Loads the Wayland client library ahead of SDL and gives it a log handler that drops one message
 * and passes the rest to standard error.
 */
#include "platform/sdl/wayland_log.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

void Log(const char* format, va_list args) {
  char line[1024];
  vsnprintf(line, sizeof line, format, args);
  // Tested after formatting, so the name is found whether it came in the format or an argument.
  if (strstr(line, "XDG_RUNTIME_DIR") != nullptr) return;
  ssize_t ignored = write(STDERR_FILENO, line, strlen(line));
  (void)ignored;
}

}  // namespace

void QuietWaylandLog() {
  static bool done = false;
  if (done) return;
  done = true;
  // Kept loaded: SDL's own dlopen then finds this copy, handler and all.
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!library) return;
  using SetHandler = void (*)(void (*)(const char*, va_list));
  if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "wl_log_set_handler_client"))) set(Log);
}
