// HEROCFG's outcomes: what HERO_OUTCOME_EXIT=1 makes the exit code, and
// what the setup command reads back from that exit code.
#pragma once

constexpr int SetupSaved = 0;
constexpr int DataFileNotOpened = 1;   // SHAPES.BIN could not be opened
constexpr int DataFileNotWritten = 2;  // the settings could not be written into it
