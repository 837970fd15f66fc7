/*
 * Binds SDL2 at run time into one table of function pointers and tracks the started subsystems as
 * a bit mask. LoadSdl must have succeeded before SdlStartLocked is called, since that uses the
 * table unchecked. Starts and stops share the mask, so both need the mutex held by the caller.
 */
#include "platform/sdl/sdl_library.h"

#include <dlfcn.h>

namespace {

SdlCalls calls;
// The parts started and not yet stopped; with SdlInitMutex held.
uint32_t started = 0;

// A missing name leaves the pointer null, which is how SdlThreadEnds knows to skip an optional
// call.
template <typename Call>
bool Bind(void* library, Call& call, const char* name) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

bool Load(SdlCalls& c) {
  void* l = dlopen(SdlLibraryName, RTLD_NOW | RTLD_LOCAL);  // kept loaded to the end
  if (!l) return false;
  Bind(l, c.TLSCleanup, "SDL_TLSCleanup");  // optional
  // The chain stops at the first missing name and leaves later pointers null; LoadSdl then
  // withholds the whole table.
  return Bind(l, c.SetHint, "SDL_SetHint") && Bind(l, c.GetError, "SDL_GetError") &&
         Bind(l, c.LogSetOutputFunction, "SDL_LogSetOutputFunction") && Bind(l, c.InitSubSystem, "SDL_InitSubSystem") &&
         Bind(l, c.QuitSubSystem, "SDL_QuitSubSystem") && Bind(l, c.Quit, "SDL_Quit") &&
         Bind(l, c.OpenAudioDevice, "SDL_OpenAudioDevice") && Bind(l, c.PauseAudioDevice, "SDL_PauseAudioDevice") &&
         Bind(l, c.CloseAudioDevice, "SDL_CloseAudioDevice") && Bind(l, c.CreateWindow, "SDL_CreateWindow") &&
         Bind(l, c.DestroyWindow, "SDL_DestroyWindow") && Bind(l, c.SetWindowMinimumSize, "SDL_SetWindowMinimumSize") &&
         Bind(l, c.SetWindowFullscreen, "SDL_SetWindowFullscreen") && Bind(l, c.GetWindowFlags, "SDL_GetWindowFlags") &&
         Bind(l, c.SetWindowTitle, "SDL_SetWindowTitle") && Bind(l, c.GetWindowWMInfo, "SDL_GetWindowWMInfo") &&
         Bind(l, c.GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver") &&
         Bind(l, c.GetWindowSurface, "SDL_GetWindowSurface") &&
         Bind(l, c.UpdateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects") &&
         Bind(l, c.CreateRGBSurfaceWithFormatFrom, "SDL_CreateRGBSurfaceWithFormatFrom") &&
         Bind(l, c.FreeSurface, "SDL_FreeSurface") && Bind(l, c.FillRect, "SDL_FillRect") &&
         Bind(l, c.UpperBlit, "SDL_UpperBlit") && Bind(l, c.UpperBlitScaled, "SDL_UpperBlitScaled") &&
         Bind(l, c.WaitEventTimeout, "SDL_WaitEventTimeout") && Bind(l, c.PollEvent, "SDL_PollEvent") &&
         Bind(l, c.HasEvents, "SDL_HasEvents") && Bind(l, c.StartTextInput, "SDL_StartTextInput");
}

}  // namespace

const SdlCalls* LoadSdl() {
  // The static's initialisation runs once even with several threads calling, and a failed load is
  // remembered, not retried.
  static const SdlCalls* loaded = Load(calls) ? &calls : nullptr;
  return loaded;
}

std::mutex& SdlInitMutex() {
  static std::mutex mutex;
  return mutex;
}

bool SdlStartLocked(uint32_t subsystem) {
  // Marked before the outcome is known, so that SdlStopLocked also cleans up after a failed start.
  started |= subsystem;
  // SDL_Quit forgets the hints: set again for every start.
  calls.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return calls.InitSubSystem(subsystem) == 0;
}

void SdlStopLocked(uint32_t subsystem) {
  // A repeated stop, or one without a start, does nothing.
  if ((started & subsystem) == 0) return;
  calls.QuitSubSystem(subsystem);
  started &= ~subsystem;
  // With audio and video started, stopping audio leaves the video bit set, so SDL itself quits
  // only when video stops too.
  if (started == 0) calls.Quit();
}

void SdlThreadEnds() {
  const SdlCalls* sdl = LoadSdl();
  if (sdl && sdl->TLSCleanup) sdl->TLSCleanup();
}
