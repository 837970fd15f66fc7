// The kit's icon in the hicolor theme: the hero, the VGA font's face glyph
// (code 2), in yellow on blue as the VGA shows it, one pixel of the glyph a
// square of the icon. PNGs at the theme's sizes and an SVG.
// Usage: make_icons DIR   (writes DIR/<N>x<N>/apps/NAME.png, DIR/scalable/apps/NAME.svg)
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/standard_fds.h"
#include "platform/vga_window/vga_font.h"
#include "platform/vga_window/vga_screen.h"
#include "tools/screen_png/png_write.h"

namespace {

constexpr char Name[] = "hopping-hero";
constexpr uint8_t Glyph = 2;
constexpr int Ink = 14;    // yellow
constexpr int Paper = 1;   // blue
constexpr int Margin = 2;  // glyph pixels of paper around the face
const int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The glyph's lit pixels, cropped to them and set in a square with a margin.
struct Grid {
  int size = 0;
  std::vector<bool> lit;
  bool At(int x, int y) const { return lit[static_cast<size_t>(y * size + x)]; }
};

Grid FaceGrid() {
  int top = 16, bottom = -1, left = 8, right = -1;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (VgaFont[Glyph][y] & (0x80 >> x)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  int width = right - left + 1, height = bottom - top + 1;
  Grid grid;
  grid.size = std::max(width, height) + 2 * Margin;
  grid.lit.assign(static_cast<size_t>(grid.size * grid.size), false);
  int dx = (grid.size - width) / 2, dy = (grid.size - height) / 2;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      grid.lit[static_cast<size_t>((y - top + dy) * grid.size + (x - left + dx))] = VgaFont[Glyph][y] & (0x80 >> x);
    }
  }
  return grid;
}

std::vector<uint8_t> Picture(const Grid& grid, int size) {
  std::vector<uint8_t> rgb(static_cast<size_t>(size * size * 3));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const VgaColour& c = VgaPalette[grid.At(x * grid.size / size, y * grid.size / size) ? Ink : Paper];
      uint8_t* p = &rgb[static_cast<size_t>((y * size + x) * 3)];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
  return rgb;
}

std::string Hex(const VgaColour& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

std::string Svg(const Grid& grid) {
  std::string n = std::to_string(grid.size);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 " +
      n + " " + n + "\" shape-rendering=\"crispEdges\">\n  <rect width=\"" + n + "\" height=\"" + n + "\" fill=\"" +
      Hex(VgaPalette[Paper]) + "\"/>\n  <path fill=\"" + Hex(VgaPalette[Ink]) + "\" d=\"";
  for (int y = 0; y < grid.size; ++y) {
    for (int x = 0; x < grid.size; ++x) {
      if (grid.At(x, y)) svg += "M" + std::to_string(x) + " " + std::to_string(y) + "h1v1h-1z";
    }
  }
  return svg + "\"/>\n</svg>\n";
}

bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool Write(const std::string& folder, const std::string& file, const std::string& bytes) {
  if (!MakeFolders(folder)) return false;
  std::ofstream out(folder + "/" + file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  OpenStandardDescriptors();  // also done before main: named so the linker keeps it
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  Grid grid = FaceGrid();
  for (int size : Sizes) {
    std::vector<uint8_t> png = EncodePng(Picture(grid, size).data(), size, size);
    std::string folder = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    if (!Write(folder, std::string(Name) + ".png", std::string(png.begin(), png.end()))) {
      std::fprintf(stderr, "make_icons: cannot write into %s\n", folder.c_str());
      return 1;
    }
  }
  if (!Write(dir + "/scalable/apps", std::string(Name) + ".svg", Svg(grid))) {
    std::fprintf(stderr, "make_icons: cannot write into %s/scalable/apps\n", dir.c_str());
    return 1;
  }
  return 0;
}
