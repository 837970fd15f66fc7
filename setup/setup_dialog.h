// The window of every dialog below HEROCFG's main screen, and its colours:
// the pickers and the driver's notices draw in it.
#pragma once
#include <cstdint>

constexpr uint8_t DialogBlue = 1;
constexpr uint8_t NoticeGreen = 2;
constexpr int DialogTextColour = 15;
void DrawSetupDialog(uint8_t background);
