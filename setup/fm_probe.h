// Whether an AdLib-compatible FM synthesizer (YM3812) answers at 388h/389h:
// a timer test that reads the status register before and after timer 1 ran.
#pragma once
#include <cstdint>

// True when the chip answered. Touches neither screen nor colours.
bool ProbeFmChip();
