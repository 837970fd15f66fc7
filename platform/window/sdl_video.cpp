/*
 * Opens SDL2 at run time and fills the caller's table of function pointers by name, giving up at
 * the first name that is missing. The calls are usable only after it returns true.
 */
#include "platform/window/sdl_video.h"

#include <dlfcn.h>

namespace {

template <typename Call>
bool Bind(void* library, Call& call, const char* name) {
  // Call is deduced from the field, so the cast gives the symbol the type SDL's header declares.
  // Nothing checks that name belongs to that field: a mismatched pair would still bind.
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

}  // namespace

bool LoadSdlVideo(SdlVideoCalls& c) {
  // RTLD_LOCAL keeps SDL's symbols out of later global lookups; they are reached through this
  // handle.
  void* l = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!l) return false;
  // The && chain stops at the first failure, so after false the later fields keep whatever they
  // held.
  return Bind(l, c.SetHint, "SDL_SetHint") && Bind(l, c.InitSubSystem, "SDL_InitSubSystem") &&
         Bind(l, c.QuitSubSystem, "SDL_QuitSubSystem") && Bind(l, c.WasInit, "SDL_WasInit") &&
         Bind(l, c.Quit, "SDL_Quit") && Bind(l, c.GetError, "SDL_GetError") &&
         Bind(l, c.CreateWindow, "SDL_CreateWindow") && Bind(l, c.DestroyWindow, "SDL_DestroyWindow") &&
         Bind(l, c.SetWindowMinimumSize, "SDL_SetWindowMinimumSize") &&
         Bind(l, c.SetWindowFullscreen, "SDL_SetWindowFullscreen") && Bind(l, c.GetWindowFlags, "SDL_GetWindowFlags") &&
         Bind(l, c.CreateRenderer, "SDL_CreateRenderer") && Bind(l, c.DestroyRenderer, "SDL_DestroyRenderer") &&
         Bind(l, c.GetRendererOutputSize, "SDL_GetRendererOutputSize") &&
         Bind(l, c.CreateTexture, "SDL_CreateTexture") && Bind(l, c.DestroyTexture, "SDL_DestroyTexture") &&
         Bind(l, c.UpdateTexture, "SDL_UpdateTexture") && Bind(l, c.SetRenderDrawColor, "SDL_SetRenderDrawColor") &&
         Bind(l, c.RenderClear, "SDL_RenderClear") && Bind(l, c.RenderCopy, "SDL_RenderCopy") &&
         Bind(l, c.RenderPresent, "SDL_RenderPresent") && Bind(l, c.WaitEventTimeout, "SDL_WaitEventTimeout") &&
         Bind(l, c.PollEvent, "SDL_PollEvent") && Bind(l, c.StartTextInput, "SDL_StartTextInput");
}
