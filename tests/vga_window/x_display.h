// A private X server (Xvfb) for the window tests, and what the tests do
// with it: find a program's window, take its pixels, close it as a window
// manager would, send keys as real X key events (xdotool).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/spawn.h"

namespace xtest {

// False (with why) when Xvfb or xdotool is not installed.
bool ToolsPresent(std::string& missing);

class Display {
 public:
  // Starts Xvfb on a free display number; false with a reason on failure.
  bool Start(std::string& reason);
  ~Display();
  const std::string& Name() const { return name_; }  // ":N", for DISPLAY

  // The top-level window of process pid, waiting up to timeout_ms; 0 if none.
  unsigned long WindowOf(pid_t pid, int timeout_ms);
  // The window's pixels, 3 bytes each, rows top down; false if it has gone.
  bool Grab(unsigned long window, std::vector<uint8_t>& rgb, int& width, int& height);
  // Asks the window to close (WM_DELETE_WINDOW), as the close button does.
  void AskToClose(unsigned long window);
  // xdotool key KEYS... on the focused window; false when xdotool fails.
  bool Keys(unsigned long window, const std::string& keys);
  // The window's title (_NET_WM_NAME, UTF-8); "" if it has none or has gone.
  std::string Title(unsigned long window);
  // The server ends (SIGTERM), and with it every connection to it, as the
  // programs on it meet a lost server; this object is of no more use.
  void Lose();

 private:
  spawn::Process server_;
  std::string name_;
  void* display_ = nullptr;  // Xlib's Display*
};

}  // namespace xtest
