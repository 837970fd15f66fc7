// The emulated chip's timer block, time given to it as a parameter.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ports/fm_emulated.h"

namespace {

namespace chip = ym3812;

// Nanoseconds in a microsecond: the block takes its time in nanoseconds, the tests count in
// microseconds.
constexpr int64_t us = 1000;

// The index goes first, as it selects the register that the data byte lands in.
void Write(chip::TimerBlock& block, uint8_t reg, uint8_t value, int64_t now_ns) {
  block.WriteIndex(reg);
  block.WriteData(value, now_ns);
}

// The timer counts up from its preset to 256 in ticks of 80 us. 0xFF leaves one tick, so a start
// at 1000 us overflows at 1080.
TEST(EmulatedTimerBlock, Timer1OverflowsAfterItsTicks) {
  chip::TimerBlock block;
  Write(block, chip::Timer1PresetRegister, 0xFF, 0);
  Write(block, chip::TimerControlRegister, chip::MaskTimer2 | chip::StartTimer1, 1000 * us);
  EXPECT_EQ(block.ReadStatus(1079 * us), 0x00);
  EXPECT_EQ(block.ReadStatus(1080 * us), chip::InterruptFlag | chip::Timer1Flag);

  Write(block, chip::Timer1PresetRegister, 0xFE, 1100 * us);  // taken at the next start
  // No start bit is set here, yet the timer runs on: a write with ResetFlags clears the flags and
  // leaves the rest alone. Stopping it further down therefore takes a write of its own.
  Write(block, chip::TimerControlRegister, chip::ResetFlags, 1100 * us);
  EXPECT_EQ(block.ReadStatus(1100 * us), 0x00);
  // The next overflow after 1080 us fell at 1160, still with the old preset.
  EXPECT_EQ(block.ReadStatus(1200 * us), chip::InterruptFlag | chip::Timer1Flag) << "it goes on counting";

  Write(block, chip::TimerControlRegister, chip::MaskTimer1 | chip::MaskTimer2, 1300 * us);
  Write(block, chip::TimerControlRegister, chip::ResetFlags, 1300 * us);
  // This start takes up 0xFE: two ticks, 160 us, so the flag is due at 2160.
  Write(block, chip::TimerControlRegister, chip::MaskTimer2 | chip::StartTimer1, 2000 * us);
  EXPECT_EQ(block.ReadStatus(2159 * us), 0x00);
  EXPECT_EQ(block.ReadStatus(2160 * us), chip::InterruptFlag | chip::Timer1Flag);
}

// 0xFE leaves two ticks, 2 * 320 = 640 us.
TEST(EmulatedTimerBlock, Timer2TicksAre320Microseconds) {
  chip::TimerBlock block;
  Write(block, chip::Timer2PresetRegister, 0xFE, 0);
  Write(block, chip::TimerControlRegister, chip::MaskTimer1 | chip::StartTimer2, 0);
  EXPECT_EQ(block.ReadStatus(639 * us), 0x00);
  EXPECT_EQ(block.ReadStatus(640 * us), chip::InterruptFlag | chip::Timer2Flag);
}

TEST(EmulatedTimerBlock, MaskedOrStoppedTimersRaiseNoFlag) {
  chip::TimerBlock block;
  Write(block, chip::Timer1PresetRegister, 0xFF, 0);
  Write(block, chip::Timer2PresetRegister, 0xFF, 0);
  Write(block, chip::TimerControlRegister, chip::MaskTimer1 | chip::MaskTimer2 | chip::StartTimer1 | chip::StartTimer2,
        0);
  // Both timers have run over many times by now, timer 1 alone 125 times, but under their masks.
  EXPECT_EQ(block.ReadStatus(10'000 * us), 0x00);
  Write(block, chip::TimerControlRegister, chip::MaskTimer1 | chip::MaskTimer2, 10'000 * us);
  Write(block, chip::TimerControlRegister, 0x00, 10'000 * us);  // unmasked but stopped
  // Also shows that overflows passed under the mask do not surface once it is lifted.
  EXPECT_EQ(block.ReadStatus(20'000 * us), 0x00);
}

}  // namespace
