#include "platform/vga_window/window_picture.h"

#include <algorithm>
#include <cstring>

#include "kit/screen.h"
#include "platform/vga_window/vga_screen.h"
#include "platform/vga_window/x11_link.h"

namespace {

const SdlCalls* sdl = nullptr;
SDL_Window* window = nullptr;
uint8_t pixels[VgaWidth * VgaHeight * VgaPixelBytes];
SDL_Surface* picture = nullptr;  // pixels, for SDL's blits

// What pixels shows.
TextCell drawn_cells[ScreenRows][ScreenColumns];
int drawn_cursor_column = 0, drawn_cursor_row = 0;
VgaBlink drawn_blink = {true, true};
bool drawn_once = false;

// What the window shows: pixels at place on presented_on, of which the
// drawable shows shown.
bool whole_again = true;
SDL_Surface* presented_on = nullptr;
SDL_Rect shown = {}, place = {};
bool whole_pixels = true;  // place is a whole multiple of the VGA's pixels

// The changed cells of the last drawing, a rectangle for each run in a row.
SDL_Rect changed[ScreenRows * ScreenColumns];

bool CellChanged(int column, int row, VgaBlink blink) {
  const TextCell& now = Screen.cells[row - 1][column - 1];
  const TextCell& was = drawn_cells[row - 1][column - 1];
  if (!drawn_once || now.ch != was.ch || now.attribute != was.attribute) return true;
  bool cursor_now = column == Screen.cursorColumn && row == Screen.cursorRow;
  bool cursor_was = column == drawn_cursor_column && row == drawn_cursor_row;
  if (cursor_now != cursor_was) return true;
  if (cursor_now && blink.cursorOn != drawn_blink.cursorOn) return true;
  return (now.attribute & 0x80) != 0 && blink.textOn != drawn_blink.textOn;
}

// Draws the cells that changed into pixels; how many rectangles they make.
int DrawChanges(VgaBlink blink) {
  int count = 0;
  for (int row = 1; row <= ScreenRows; ++row) {
    int run = 0;  // the first column of a run of changed cells, 0 for none
    for (int column = 1; column <= ScreenColumns + 1; ++column) {
      if (column <= ScreenColumns && CellChanged(column, row, blink)) {
        RenderVgaCell(Screen.cells, column, row, Screen.cursorColumn, Screen.cursorRow, blink, pixels);
        if (run == 0) run = column;
      } else if (run != 0) {
        changed[count++] = {(run - 1) * VgaCellWidth, (row - 1) * VgaCellHeight, (column - run) * VgaCellWidth,
                            VgaCellHeight};
        run = 0;
      }
    }
  }
  std::memcpy(drawn_cells, Screen.cells, sizeof drawn_cells);
  drawn_cursor_column = Screen.cursorColumn;
  drawn_cursor_row = Screen.cursorRow;
  drawn_blink = blink;
  drawn_once = true;
  return count;
}

// Copies from of the picture (nullptr: all of it) to to on surface,
// scaled by SDL's nearest pixel when the sizes differ.
void Copy(const SDL_Rect* from, SDL_Surface* surface, SDL_Rect to) {
  if (to.w == (from ? from->w : VgaWidth) && to.h == (from ? from->h : VgaHeight)) {
    sdl->UpperBlit(picture, from, surface, &to);
  } else {
    sdl->UpperBlitScaled(picture, from, surface, &to);
  }
}

}  // namespace

SDL_Rect PicturePlacement(int width, int height) {
  int scale = width / VgaWidth;
  if (scale >= 1 && width == scale * VgaWidth && height == scale * VgaHeight) return {0, 0, width, height};
  int w = width, h = width * 3 / 4;
  if (h > height) {
    h = height;
    w = height * 4 / 3;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

bool PictureOpen(const SdlCalls* calls, SDL_Window* shown_in) {
  sdl = calls;
  window = shown_in;
  picture = sdl->CreateRGBSurfaceWithFormatFrom(pixels, VgaWidth, VgaHeight, VgaPixelBytes * 8,
                                                VgaWidth * VgaPixelBytes, SDL_PIXELFORMAT_RGB24);
  drawn_once = false;
  whole_again = true;
  return picture != nullptr;
}

void PictureClose() {
  if (picture) sdl->FreeSurface(picture);
  picture = nullptr;
  window = nullptr;
  presented_on = nullptr;
}

void PictureInvalidate() { whole_again = true; }

bool PicturePresent(int64_t elapsed_ms) {
  int count = DrawChanges(VgaBlinkAt(elapsed_ms));
  SDL_Surface* surface = sdl->GetWindowSurface(window);
  if (!surface) return false;
  if (whole_again || surface != presented_on) {
    // SDL's idea of the size can run ahead of the drawable's (full screen
    // asked for with no window manager to grant it): the picture follows
    // the part both have. Every change of the drawable's size comes as an
    // event, and with it a whole present, so this is asked only then.
    shown = {0, 0, surface->w, surface->h};
    if (int w = 0, h = 0; X11DrawableSize(w, h)) {
      shown.w = std::min(shown.w, w);
      shown.h = std::min(shown.h, h);
    }
    place = PicturePlacement(shown.w, shown.h);
    whole_pixels = place.x == 0 && place.y == 0 && place.w % VgaWidth == 0;
    if (!whole_pixels) sdl->FillRect(surface, nullptr, 0);
    Copy(nullptr, surface, place);
    sdl->UpdateWindowSurfaceRects(window, &shown, 1);
    whole_again = false;
    presented_on = surface;
    return true;
  }
  if (count == 0) return false;
  if (!whole_pixels) {
    // Scaled by a fraction: cells scaled one by one could round apart.
    Copy(nullptr, surface, place);
    sdl->UpdateWindowSurfaceRects(window, &place, 1);
    return true;
  }
  int scale = place.w / VgaWidth;
  for (int i = 0; i < count; ++i) {
    SDL_Rect from = changed[i];
    changed[i] = {from.x * scale, from.y * scale, from.w * scale, from.h * scale};
    Copy(&from, surface, changed[i]);
  }
  sdl->UpdateWindowSurfaceRects(window, changed, count);
  return true;
}
