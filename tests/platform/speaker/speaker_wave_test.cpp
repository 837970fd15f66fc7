// The square wave the speaker plays: exact frequency, no glitch where the
// frequency changes or a buffer ends, zeros for silence.
#include "platform/speaker/speaker_wave.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<int16_t> Fill(SquareWave& wave, int hz, int count) {
  std::vector<int16_t> out(static_cast<size_t>(count), 12345);
  FillSquareWave(wave, hz, out.data(), count);
  return out;
}

// Lengths of the runs of equal samples, the last (possibly unfinished) one included.
std::vector<int> Runs(const std::vector<int16_t>& samples) {
  std::vector<int> runs;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i == 0 || samples[i] != samples[i - 1]) runs.push_back(0);
    ++runs.back();
  }
  return runs;
}

TEST(SquareWave, HalfCyclesAreExactAndLevelsFixed) {
  struct Case {
    int hz;
    int half_cycle;  // samples
  };
  for (Case c : {Case{100, 240}, Case{150, 160}, Case{200, 120}, Case{1000, 24}, Case{24000, 1}}) {
    SquareWave wave;
    std::vector<int16_t> samples = Fill(wave, c.hz, SpeakerSampleRate / 10);
    for (int16_t s : samples) ASSERT_EQ(std::abs(s), SpeakerAmplitude) << c.hz << " Hz";
    EXPECT_EQ(samples.front(), SpeakerAmplitude) << c.hz << " Hz";
    std::vector<int> runs = Runs(samples);
    for (int run : runs) EXPECT_EQ(run, c.half_cycle) << c.hz << " Hz";
  }
}

TEST(SquareWave, FrequencyThatDoesNotDivideTheRateIsRightOnAverage) {
  for (int hz : {19, 440, 777}) {
    SquareWave wave;
    std::vector<int16_t> samples = Fill(wave, hz, SpeakerSampleRate);  // one second
    int rising = 0;
    for (size_t i = 1; i < samples.size(); ++i) rising += samples[i - 1] < 0 && samples[i] > 0;
    EXPECT_NEAR(rising, hz, 1) << hz << " Hz";
    std::vector<int> runs = Runs(samples);
    runs.pop_back();  // cut off by the end of the buffer
    const int shortest = SpeakerSampleRate / (2 * hz);
    for (int run : runs) EXPECT_TRUE(run == shortest || run == shortest + 1) << hz << " Hz, run of " << run;
  }
}

TEST(SquareWave, PhaseRunsOnAcrossBuffersAndFrequencyChanges) {
  // 100 samples into the first half cycle of 100 Hz, then 200 Hz: the high
  // half goes on where it was (10000 of 24000 units done, 70 samples left
  // at 200 Hz), rather than starting a new cycle.
  SquareWave wave;
  std::vector<int16_t> samples = Fill(wave, 100, 100);
  std::vector<int16_t> more = Fill(wave, 200, 70 + 120 * 4);
  samples.insert(samples.end(), more.begin(), more.end());
  EXPECT_EQ(Runs(samples), (std::vector<int>{170, 120, 120, 120, 120}));

  // Buffers of any size make the same wave as one long buffer.
  SquareWave whole;
  std::vector<int16_t> expected = Fill(whole, 150, 4000);
  for (int chunk : {1, 7, 256, 333}) {
    SquareWave pieces;
    std::vector<int16_t> got;
    while (got.size() < expected.size()) {
      int n = std::min<int>(chunk, static_cast<int>(expected.size() - got.size()));
      std::vector<int16_t> part = Fill(pieces, 150, n);
      got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, expected) << "chunks of " << chunk;
  }
}

TEST(SquareWave, SilenceIsZerosAndKeepsThePhase) {
  for (int hz : {0, -5}) {
    SquareWave wave;
    Fill(wave, 150, 100);
    std::vector<int16_t> quiet = Fill(wave, hz, 300);
    for (int16_t s : quiet) ASSERT_EQ(s, 0) << hz;
    // The tone comes back mid-cycle, where it left off: 60 samples of the high half.
    EXPECT_EQ(Runs(Fill(wave, 150, 60 + 160)), (std::vector<int>{60, 160})) << hz;
  }
}

}  // namespace
