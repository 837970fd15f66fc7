// What INSTALL's stages share: the outcome so far, the target the user
// entered, and the window every prompt and message is drawn in.
#pragma once
#include <cstdint>

#include "installer/install_outcome.h"
#include "kit/short_string.h"

extern uint8_t InstallError;
extern ShortString<255> TargetDrive;
extern ShortString<255> TargetDirectory;

// The target path: TargetDrive's text followed directly by TargetDirectory's.
ShortString<255> TargetPath();

constexpr uint8_t DialogBlue = 1;
constexpr uint8_t WarningRed = 4;
void DrawInstallDialog(uint8_t background);
