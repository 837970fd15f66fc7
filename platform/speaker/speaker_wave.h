// The speaker's sound as samples: a square wave whose phase runs on across
// frequency changes, as the PC's timer-driven speaker does, and zeros for
// silence.
#pragma once
#include <cstdint>

constexpr int SpeakerSampleRate = 48000;
constexpr int16_t SpeakerAmplitude = 6000;  // well below full scale: a square wave is loud

struct SquareWave {
  // Position within one cycle, in units of 1 / SpeakerSampleRate of a cycle.
  uint32_t phase = 0;
};

// Writes count mono samples of a square wave at hz (0 or less: silence).
void FillSquareWave(SquareWave& wave, int hz, int16_t* out, int count);
