// What the window shows of the screen model: the VGA picture kept in step
// with Screen, and of it only what changed presented. At rest that is the
// cursor's cell and the blinking cells, at each change of their phase.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "platform/sdl/sdl_library.h"

// False when SDL cannot hold the picture (SDL_GetError says why).
bool PictureOpen(const SdlCalls* sdl, SDL_Window* window);
void PictureClose();
// The whole window is to be presented again (shown, exposed, resized).
void PictureInvalidate();
// Draws what changed in the blink phase of elapsed_ms and presents that;
// nothing when nothing changed (false).
bool PicturePresent(int64_t elapsed_ms);

// Where the 720x400 picture goes in a drawable of width x height: a whole
// multiple of the VGA's pixels when the drawable is one; otherwise the
// largest 4:3 picture that fits, centred on black.
SDL_Rect PicturePlacement(int width, int height);
