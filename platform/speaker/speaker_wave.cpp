#include "platform/speaker/speaker_wave.h"

void FillSquareWave(SquareWave& wave, int hz, int16_t* out, int count) {
  if (hz <= 0) {
    for (int i = 0; i < count; ++i) out[i] = 0;
    return;
  }
  // Whole cycle = SpeakerSampleRate units and each sample advances by hz, so
  // a frequency that divides the rate gives exact, equal half cycles.
  constexpr uint32_t Cycle = SpeakerSampleRate;
  const uint32_t step = static_cast<uint32_t>(hz) % Cycle;
  for (int i = 0; i < count; ++i) {
    out[i] = wave.phase < Cycle / 2 ? SpeakerAmplitude : static_cast<int16_t>(-SpeakerAmplitude);
    wave.phase += step;
    if (wave.phase >= Cycle) wave.phase -= Cycle;
  }
}
