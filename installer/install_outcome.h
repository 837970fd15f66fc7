// INSTALL's outcome codes, the values of InstallError: what its error
// report lists, what HERO_OUTCOME_EXIT=1 makes the exit code, and what the
// install command reads back from that exit code.
#pragma once
#include <cstdint>

constexpr uint8_t InstallSucceeded = 0;
constexpr uint8_t InstallAborted = 1;           // Esc at the confirmation
constexpr uint8_t InstallCreateDirFailed = 2;   // the target could not be created
constexpr uint8_t InstallDeclinedExisting = 3;  // Esc at the existing-target warning
constexpr uint8_t InstallReadFailed = 4;        // a source could not be read
constexpr uint8_t InstallCreateFileFailed = 5;  // a destination could not be written
