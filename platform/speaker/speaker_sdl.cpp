#include "platform/speaker/speaker_sdl.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

#include "platform/speaker/speaker_wave.h"

namespace {

// About 5 ms at 48 kHz: a tone starts and stops within a buffer or two.
constexpr int BufferSamples = 256;

struct SdlCalls {
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_Quit) Quit;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_WasInit) WasInit;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  void (*TLSCleanup)() = nullptr;  // from SDL 2.0.16 on
};

SdlCalls sdl;
SDL_AudioDeviceID device = 0;

// Touched by SDL's audio thread only, once the device is open.
const std::atomic<int>* playing_hz = nullptr;
SquareWave wave;

void SDLCALL FillAudio(void*, Uint8* stream, int bytes) {
  FillSquareWave(wave, playing_hz->load(std::memory_order_relaxed), reinterpret_cast<int16_t*>(stream),
                 bytes / static_cast<int>(sizeof(int16_t)));
}

void SDLCALL LogNothing(void*, int, SDL_LogPriority, const char*) {}

// libasound reports configuration and under-run trouble on stderr through
// this handler unless it is replaced.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void AlsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept loaded: it holds the handler
  if (!alsa) return;
  auto set_handler = reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(AlsaSaysNothing);
}

// Standard error goes to /dev/null while the drivers are probed: some
// backends write there directly, and the terminal shows the screen there.
class QuietStderr {
 public:
  QuietStderr() {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0) dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

template <typename Call>
bool Bind(void* library, Call& call, const char* name) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

bool LoadSdl() {
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  return Bind(library, sdl.SetHint, "SDL_SetHint") &&
         Bind(library, sdl.LogSetOutputFunction, "SDL_LogSetOutputFunction") &&
         Bind(library, sdl.InitSubSystem, "SDL_InitSubSystem") && Bind(library, sdl.Quit, "SDL_Quit") &&
         Bind(library, sdl.QuitSubSystem, "SDL_QuitSubSystem") && Bind(library, sdl.WasInit, "SDL_WasInit") &&
         Bind(library, sdl.OpenAudioDevice, "SDL_OpenAudioDevice") &&
         Bind(library, sdl.PauseAudioDevice, "SDL_PauseAudioDevice") &&
         Bind(library, sdl.CloseAudioDevice, "SDL_CloseAudioDevice") &&
         (Bind(library, sdl.TLSCleanup, "SDL_TLSCleanup") || true);
}

// SDL_Quit only when no other part of the program (the window) uses SDL.
void QuitAudio() {
  sdl.QuitSubSystem(SDL_INIT_AUDIO);
  if (sdl.WasInit(SDL_INIT_VIDEO) == 0) sdl.Quit();
}

}  // namespace

std::mutex& SdlInitMutex() {
  static std::mutex mutex;
  return mutex;
}

bool SdlSoundOpen(const std::atomic<int>& hz) {
  if (!LoadSdl()) return false;
  std::lock_guard<std::mutex> lock(SdlInitMutex());
  QuietStderr quiet;
  SilenceAlsa();
  sdl.LogSetOutputFunction(LogNothing, nullptr);
  // The program's own handlers stay in charge of SIGINT and SIGTERM.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
    QuitAudio();
    return false;
  }
  SDL_AudioSpec want = {};
  want.freq = SpeakerSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BufferSamples;
  want.callback = FillAudio;
  playing_hz = &hz;
  // No changes allowed: SDL converts to whatever the device takes.
  device = sdl.OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    QuitAudio();
    return false;
  }
  sdl.PauseAudioDevice(device, 0);
  return true;
}

void SdlSoundClose() {
  if (device == 0) return;
  std::lock_guard<std::mutex> lock(SdlInitMutex());
  sdl.CloseAudioDevice(device);
  device = 0;
  QuitAudio();
}

void SdlThreadEnds() {
  if (sdl.TLSCleanup) sdl.TLSCleanup();
}
