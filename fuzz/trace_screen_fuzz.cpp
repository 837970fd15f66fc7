// The trace reader under any line: it takes a screen or refuses
// the line, never reads past it, and a screen it takes has the cursor as
// written and every cell from the line's hex digits. Then the VGA picture
// of whatever it took is drawn, cursor anywhere.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/program/trace_reader.h"
#include "platform/vga_window/vga_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  TracedScreen screen;
  if (!ParseTracedScreen(line, screen)) return 0;
  static std::vector<uint8_t> rgb(VgaWidth * VgaHeight * VgaPixelBytes);
  RenderVgaScreen(screen.cells, screen.cursorColumn, screen.cursorRow, {true, true}, rgb.data());
  return 0;
}
