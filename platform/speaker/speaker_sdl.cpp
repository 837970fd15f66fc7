#include "platform/speaker/speaker_sdl.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

#include "platform/sdl/sdl_library.h"
#include "platform/speaker/speaker_wave.h"

namespace {

// About 5 ms at 48 kHz: a tone starts and stops within a buffer or two.
constexpr int BufferSamples = 256;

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

}  // namespace

bool SdlSoundOpen(const std::atomic<int>& hz) {
  const SdlCalls* sdl = LoadSdl();
  if (!sdl) return false;
  std::lock_guard<std::mutex> lock(SdlInitMutex());
  QuietStderr quiet;
  SilenceAlsa();
  sdl->LogSetOutputFunction(LogNothing, nullptr);
  if (!SdlStartLocked(SDL_INIT_AUDIO)) {
    SdlStopLocked(SDL_INIT_AUDIO);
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
  device = sdl->OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    SdlStopLocked(SDL_INIT_AUDIO);
    return false;
  }
  sdl->PauseAudioDevice(device, 0);
  return true;
}

void SdlSoundClose() {
  if (device == 0) return;
  std::lock_guard<std::mutex> lock(SdlInitMutex());
  LoadSdl()->CloseAudioDevice(device);
  device = 0;
  SdlStopLocked(SDL_INIT_AUDIO);
}
