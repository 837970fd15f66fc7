#include "platform/speaker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/speaker_sdl.h"

namespace {

// A device left open keeps its audio thread waking every buffer, silent or
// not; after this long at a key wait without a tone it is closed, and it is
// opened again when the key comes, before the program can ask for a tone.
constexpr auto IdleBeforeClose = std::chrono::milliseconds(750);

enum class Device { NotTried, Open, Closed, None };

bool sounding = false;
// Read by the audio thread at every buffer it fills.
std::atomic<int> tone_hz{0};

// The device and the idle closer's deadline, shared with the closer thread.
std::mutex device_mutex;
std::condition_variable closer_wake;
Device device = Device::NotTried;
bool close_pending = false;
std::chrono::steady_clock::time_point close_at;
bool closer_stopping = false;
std::thread closer;

bool EnvironmentIs(const char* name, const char* value) {
  const char* text = std::getenv(name);
  return text && std::strcmp(text, value) == 0;
}

void OpenLocked() {
  if (device == Device::NotTried || device == Device::Closed) device = SdlSoundOpen(tone_hz) ? Device::Open : Device::None;
}

void CloseWhenIdle() {
  std::unique_lock<std::mutex> lock(device_mutex);
  while (!closer_stopping) {
    if (!close_pending) {
      closer_wake.wait(lock);
      continue;
    }
    if (closer_wake.wait_until(lock, close_at) != std::cv_status::timeout) continue;
    if (close_pending && device == Device::Open && tone_hz.load(std::memory_order_relaxed) == 0) {
      SdlSoundClose();
      device = Device::Closed;
    }
    close_pending = false;
  }
}

}  // namespace

void SpeakerStart(bool script_console) {
  sounding = !EnvironmentIs("HERO_SOUND", "off") && (!script_console || EnvironmentIs("HERO_REALTIME", "1"));
}

void SpeakerPrepare() {
  if (!sounding) return;
  std::lock_guard<std::mutex> lock(device_mutex);
  OpenLocked();
  if (device != Device::Open) return;
  // The closer is started here, where the program's signals are blocked, so
  // it never takes one of them.
  if (!closer.joinable()) closer = std::thread(CloseWhenIdle);
  close_pending = true;
  close_at = std::chrono::steady_clock::now() + IdleBeforeClose;
  closer_wake.notify_one();
}

void SpeakerAwake() {
  if (!sounding) return;
  std::lock_guard<std::mutex> lock(device_mutex);
  close_pending = false;
  OpenLocked();  // closed while the user took a while: the next tone needs it
}

void SpeakerTone(int hz) {
  if (sounding) {
    std::lock_guard<std::mutex> lock(device_mutex);
    OpenLocked();  // no key wait came first: open now
  }
  tone_hz.store(hz, std::memory_order_relaxed);
}

void SpeakerSilence() { tone_hz.store(0, std::memory_order_relaxed); }

void SpeakerClose() {
  if (closer.joinable()) {
    {
      std::lock_guard<std::mutex> lock(device_mutex);
      closer_stopping = true;
    }
    closer_wake.notify_one();
    closer.join();
  }
  std::lock_guard<std::mutex> lock(device_mutex);
  if (device == Device::Open) SdlSoundClose();
  device = Device::None;
}
