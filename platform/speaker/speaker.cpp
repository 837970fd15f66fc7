#include "platform/speaker/speaker.h"

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/host_environment.h"
#include "platform/sdl/sdl_library.h"
#include "platform/speaker/speaker_sdl.h"

namespace {

// A device left open keeps its audio thread waking every buffer, silent or
// not; after this long at a key wait without a tone it is closed, and it is
// opened again when the key comes, before the program can ask for a tone.
constexpr auto IdleBeforeClose = std::chrono::milliseconds(750);

enum class Device { NotTried, Opening, Open, Closed, None };

bool sounding = false;
// Read by the audio thread at every buffer it fills.
std::atomic<int> tone_hz{0};

// The device's state and the idle deadline, shared with the speaker's own
// thread, which opens the device at the first key wait (loading SDL and
// probing drivers takes tens of milliseconds, so nothing waits for it) and
// then closes it whenever a key wait leaves it idle.
std::mutex device_mutex;
std::condition_variable speaker_wake;
Device device = Device::NotTried;
bool waiting_for_key = false;
bool close_pending = false;
std::chrono::steady_clock::time_point close_at;
bool stopping = false;
pthread_t speaker_thread;
bool speaker_thread_running = false;

void* SpeakerThread(void*);

void ScheduleCloseLocked() {
  close_pending = true;
  close_at = std::chrono::steady_clock::now() + IdleBeforeClose;
  speaker_wake.notify_one();
}

void StartOpeningLocked() {
  if (device != Device::NotTried) return;
  // Started where the program's signals are blocked, so that neither this
  // thread nor SDL's audio thread ever takes one of them.
  if (pthread_create(&speaker_thread, nullptr, SpeakerThread, nullptr) == 0) {
    device = Device::Opening;
    speaker_thread_running = true;
    return;
  }
  // No thread to be had: open here, and keep it open.
  device = SdlSoundOpen(tone_hz) ? Device::Open : Device::None;
}

// A device the idle closer closed is wanted again: open it at once.
void ReopenLocked() {
  if (device == Device::Closed) device = SdlSoundOpen(tone_hz) ? Device::Open : Device::None;
}

void* SpeakerThread(void*) {
  bool opened = SdlSoundOpen(tone_hz);
  std::unique_lock<std::mutex> lock(device_mutex);
  device = opened ? Device::Open : Device::None;
  if (opened && waiting_for_key) ScheduleCloseLocked();
  while (!stopping && device != Device::None) {
    if (!close_pending) {
      speaker_wake.wait(lock);
      continue;
    }
    if (speaker_wake.wait_until(lock, close_at) != std::cv_status::timeout) continue;
    if (close_pending && device == Device::Open && tone_hz.load(std::memory_order_relaxed) == 0) {
      SdlSoundClose();
      device = Device::Closed;
    }
    close_pending = false;
  }
  SdlThreadEnds();
  return nullptr;
}

}  // namespace

void SpeakerStart(bool script_console) {
  const HostEnvironment& settings = HostEnv();
  sounding = settings.sound && (!script_console || settings.time == TimeChoice::Real);
}

void SpeakerPrepare() {
  if (!sounding) return;
  std::lock_guard<std::mutex> lock(device_mutex);
  waiting_for_key = true;
  StartOpeningLocked();
  if (device == Device::Open) ScheduleCloseLocked();
}

void SpeakerAwake() {
  if (!sounding) return;
  std::lock_guard<std::mutex> lock(device_mutex);
  waiting_for_key = false;
  close_pending = false;
  ReopenLocked();
}

void SpeakerTone(int hz) {
  if (sounding) {
    std::lock_guard<std::mutex> lock(device_mutex);
    StartOpeningLocked();  // no key wait came first
    ReopenLocked();
  }
  // A device still opening plays the tone from the moment it is ready.
  tone_hz.store(hz, std::memory_order_relaxed);
}

void SpeakerSilence() { tone_hz.store(0, std::memory_order_relaxed); }

void SpeakerClose() {
  if (speaker_thread_running) {
    {
      std::lock_guard<std::mutex> lock(device_mutex);
      stopping = true;
    }
    speaker_wake.notify_one();
    pthread_join(speaker_thread, nullptr);  // an open under way finishes first
    speaker_thread_running = false;
  }
  std::lock_guard<std::mutex> lock(device_mutex);
  if (device == Device::Open) SdlSoundClose();
  device = Device::None;
}
