// The X connection beneath SDL's window when its video runs on X11: the
// descriptor to wait on beside the signals, the drawable's size as the
// server has it, and the program's end when the server is lost.
#pragma once
#include <SDL.h>

#include "platform/sdl/sdl_library.h"

// Takes the X connection of window; false when SDL's video is not X11 or
// libX11 lacks a call. lost is called when the connection to the server
// breaks, and must not return: Xlib ends the process if it does.
bool X11Attach(const SdlCalls& sdl, SDL_Window* window, void (*lost)());
// Forgets the connection, before SDL closes it.
void X11Detach();
// The connection's descriptor; -1 when not attached.
int X11ConnectionFd();
// True when Xlib holds events it has read and SDL has not taken.
bool X11EventsQueued();
// Sends what Xlib holds back for the server.
void X11Flush();
// The window's size as the X server has it now; false when not attached.
bool X11DrawableSize(int& width, int& height);
