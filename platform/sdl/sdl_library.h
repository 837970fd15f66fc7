// SDL2, loaded the first time the speaker or the window needs it: the
// programs link no SDL, and a run that never sounds nor opens a window
// never loads it (it pulls in the X11, Wayland and PulseAudio client
// libraries). Both start and stop SDL's parts through here, as SDL's init
// and quit calls are not safe from two threads at once.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <mutex>

struct SdlCalls {
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_Quit) Quit;
  // Sound
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  // The window
  decltype(&SDL_CreateWindow) CreateWindow;
  decltype(&SDL_DestroyWindow) DestroyWindow;
  decltype(&SDL_SetWindowMinimumSize) SetWindowMinimumSize;
  decltype(&SDL_SetWindowFullscreen) SetWindowFullscreen;
  decltype(&SDL_GetWindowFlags) GetWindowFlags;
  decltype(&SDL_SetWindowTitle) SetWindowTitle;
  SDL_bool (*GetWindowWMInfo)(SDL_Window*, struct SDL_SysWMinfo*);  // SDL_syswm.h brings in X11's names
  decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
  decltype(&SDL_GetWindowSurface) GetWindowSurface;
  decltype(&SDL_UpdateWindowSurfaceRects) UpdateWindowSurfaceRects;
  decltype(&SDL_CreateRGBSurfaceWithFormatFrom) CreateRGBSurfaceWithFormatFrom;
  decltype(&SDL_FreeSurface) FreeSurface;
  decltype(&SDL_FillRect) FillRect;
  decltype(&SDL_UpperBlit) UpperBlit;
  decltype(&SDL_UpperBlitScaled) UpperBlitScaled;
  decltype(&SDL_WaitEventTimeout) WaitEventTimeout;
  decltype(&SDL_PollEvent) PollEvent;
  decltype(&SDL_HasEvents) HasEvents;
  decltype(&SDL_StartTextInput) StartTextInput;
  void (*TLSCleanup)();  // from SDL 2.0.16 on, nullptr before
};

constexpr const char* SdlLibraryName = "libSDL2-2.0.so.0";

// The calls of SdlLibraryName, loaded and bound on the first call from
// any thread; nullptr when the library or one call is missing.
const SdlCalls* LoadSdl();

// Once LoadSdl gave the calls: held around SdlStartLocked, SdlStopLocked and what SDL must not do
// meanwhile (opening the audio device, creating the window).
std::mutex& SdlInitMutex();
// Starts a part of SDL (SDL_INIT_AUDIO, SDL_INIT_VIDEO) with the program's
// own signal handlers kept in charge of SIGINT and SIGTERM. False when it
// fails (SDL_GetError says why); SdlStopLocked then ends what it left.
bool SdlStartLocked(uint32_t subsystem);
// Ends a part of SDL, and SDL itself once no other part is in use.
void SdlStopLocked(uint32_t subsystem);

// A thread of ours that called SDL ends: SDL frees what it kept for it.
void SdlThreadEnds();
