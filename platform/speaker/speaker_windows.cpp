// The PC speaker through waveOut: a thread of its own keeps a few short
// buffers queued, each filled as it comes back with the square wave of
// the tone sounding then (zeros in silence). Where no output device
// opens, tones are silent.
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <atomic>

#include "platform/base/host_environment.h"
#include "platform/speaker/speaker.h"
#include "platform/speaker/speaker_wave.h"

namespace {

// About 5 ms each at 48 kHz: a tone starts and stops within a buffer or two.
constexpr int BufferSamples = 256;
constexpr int Buffers = 4;

bool sounding = false;
std::atomic<int> tone_hz{0};
std::atomic<bool> stopping{false};
HANDLE speaker_thread = nullptr;
HANDLE buffer_done = nullptr;

// The thread's own, once it runs.
int16_t samples[Buffers][BufferSamples];
WAVEHDR headers[Buffers];
SquareWave wave;

DWORD WINAPI SpeakerThread(void*) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = SpeakerSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = SpeakerSampleRate * 2;
  HWAVEOUT out;
  if (waveOutOpen(&out, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(buffer_done), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR)
    return 0;
  for (int i = 0; i < Buffers; ++i) {
    headers[i] = {};
    headers[i].lpData = reinterpret_cast<LPSTR>(samples[i]);
    headers[i].dwBufferLength = sizeof samples[i];
    waveOutPrepareHeader(out, &headers[i], sizeof(WAVEHDR));
    FillSquareWave(wave, tone_hz.load(std::memory_order_relaxed), samples[i], BufferSamples);
    waveOutWrite(out, &headers[i], sizeof(WAVEHDR));
  }
  while (!stopping) {
    WaitForSingleObject(buffer_done, 100);
    for (WAVEHDR& header : headers) {
      if ((header.dwFlags & WHDR_DONE) == 0 || stopping) continue;
      FillSquareWave(wave, tone_hz.load(std::memory_order_relaxed), reinterpret_cast<int16_t*>(header.lpData),
                     BufferSamples);
      waveOutWrite(out, &header, sizeof(WAVEHDR));
    }
  }
  waveOutReset(out);
  for (WAVEHDR& header : headers) waveOutUnprepareHeader(out, &header, sizeof(WAVEHDR));
  waveOutClose(out);
  return 0;
}

// The device opens on the speaker's thread, so nothing waits for it.
void StartThread() {
  if (speaker_thread != nullptr || !sounding) return;
  buffer_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (buffer_done != nullptr) speaker_thread = CreateThread(nullptr, 0, SpeakerThread, nullptr, 0, nullptr);
  if (speaker_thread == nullptr) sounding = false;
}

}  // namespace

void SpeakerStart(bool script_console) {
  const HostEnvironment& settings = HostEnv();
  sounding = settings.sound && (!script_console || settings.time == TimeChoice::Real);
}

void SpeakerPrepare() { StartThread(); }

void SpeakerAwake() {}

void SpeakerTone(int hz) {
  StartThread();
  tone_hz.store(hz, std::memory_order_relaxed);
}

void SpeakerSilence() { tone_hz.store(0, std::memory_order_relaxed); }

void SpeakerClose() {
  if (speaker_thread == nullptr) return;
  stopping = true;
  SetEvent(buffer_done);
  WaitForSingleObject(speaker_thread, INFINITE);
  CloseHandle(speaker_thread);
  speaker_thread = nullptr;
}
