// screen_png: one screen of a HERO_TRACE file as a PNG of the VGA's
// 720x400 picture, drawn as the window draws it.
//   screen_png [--cursor-off] [--blink-off] TRACE WHICH OUT.png
// WHICH is N (the N-th screen of the trace, from 1), read:N or pause:N
// (the N-th key wait or pause), or exit (the final screen).
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/program/trace_reader.h"
#include "platform/vga_window/vga_screen.h"
#include "tools/screen_png/png_write.h"

namespace {

constexpr char Usage[] =
    "usage: screen_png [--cursor-off] [--blink-off] TRACE WHICH OUT.png\n"
    "  WHICH: N (the N-th screen), read:N, pause:N, or exit\n";

enum Option { CursorOff = 256, BlinkOff };

constexpr option Options[] = {
    {"cursor-off", no_argument, nullptr, CursorOff},
    {"blink-off", no_argument, nullptr, BlinkOff},
    {},
};

// The index into screens that which names, or -1.
int Choose(const std::vector<TraceEvent>& screens, const std::string& which) {
  std::string event;
  std::string number = which;
  if (which == "exit") {
    for (int i = static_cast<int>(screens.size()) - 1; i >= 0; --i) {
      if (screens[i].event == "exit") return i;
    }
    return -1;
  }
  if (size_t colon = which.find(':'); colon != std::string::npos) {
    event = which.substr(0, colon);
    number = which.substr(colon + 1);
    if (event != "read" && event != "pause") return -1;
  }
  char* end = nullptr;
  long n = std::strtol(number.c_str(), &end, 10);
  if (number.empty() || *end != '\0' || n < 1) return -1;
  for (size_t i = 0; i < screens.size(); ++i) {
    if ((event.empty() || screens[i].event == event) && --n == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  VgaBlink blink = {true, true};
  opterr = 0;  // the usage says it all
  for (int option; (option = getopt_long(argc, argv, "", Options, nullptr)) != -1;) {
    if (option == CursorOff) {
      blink.cursorOn = false;
    } else if (option == BlinkOff) {
      blink.textOn = false;
    } else {
      std::fputs(Usage, stderr);
      return 2;
    }
  }
  int arg = optind;
  if (argc - arg != 3) {
    std::fputs(Usage, stderr);
    return 2;
  }
  std::vector<TraceEvent> screens;
  std::string reason;
  if (!ReadTracedScreens(argv[arg], screens, &reason)) {
    std::fprintf(stderr, "screen_png: %s\n", reason.c_str());
    return 1;
  }
  int chosen = Choose(screens, argv[arg + 1]);
  if (chosen < 0) {
    std::fprintf(stderr, "screen_png: %s has no screen %s (it has %zu)\n", argv[arg], argv[arg + 1], screens.size());
    return 1;
  }
  const TracedScreen& screen = *screens[chosen].screen;
  std::vector<uint8_t> rgb(VgaWidth * VgaHeight * VgaPixelBytes);
  RenderVgaScreen(screen.cells, screen.cursorColumn, screen.cursorRow, blink, rgb.data());
  std::vector<uint8_t> png = EncodePng(rgb.data(), VgaWidth, VgaHeight);
  const char* out_path = argv[arg + 2];
  FILE* out = std::fopen(out_path, "wb");
  if (!out || std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "screen_png: cannot write %s\n", out_path);
    return 1;
  }
  return 0;
}
