#include "platform/speaker.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/speaker_sdl.h"

namespace {

enum class Device { NotTried, Open, None };

bool sounding = false;
Device device = Device::NotTried;
// Read by the audio thread at every buffer it fills.
std::atomic<int> tone_hz{0};

bool EnvironmentIs(const char* name, const char* value) {
  const char* text = std::getenv(name);
  return text && std::strcmp(text, value) == 0;
}

}  // namespace

void SpeakerStart(bool script_console) {
  sounding = !EnvironmentIs("HERO_SOUND", "off") && (!script_console || EnvironmentIs("HERO_REALTIME", "1"));
}

void SpeakerPrepare() {
  if (!sounding || device != Device::NotTried) return;
  device = SdlSoundOpen(tone_hz) ? Device::Open : Device::None;
}

void SpeakerTone(int hz) {
  SpeakerPrepare();  // no key wait came first: open now
  tone_hz.store(hz, std::memory_order_relaxed);
}

void SpeakerSilence() { tone_hz.store(0, std::memory_order_relaxed); }

void SpeakerClose() {
  if (device == Device::Open) SdlSoundClose();
  device = Device::None;
}
