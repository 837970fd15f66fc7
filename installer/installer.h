// The installer's shared state and its stages, in the order the driver
// runs them.
#pragma once
#include <cstdint>

#include "installer/install_outcome.h"
#include "kit/short_string.h"

extern uint8_t InstallError;
extern ShortString<255> TargetDrive;
extern ShortString<255> TargetDirectory;

// Driver and outcome report.
// The whole installation, from the start screen to the program's end.
[[noreturn]] void RunInstaller();
void EnterTarget();
void ReportOutcome();
// The target path: TargetDrive's text followed directly by TargetDirectory's.
ShortString<255> TargetPath();

// The window every prompt and message of the installation is drawn in.
constexpr uint8_t DialogBlue = 1;
constexpr uint8_t WarningRed = 4;
void DrawInstallDialog(uint8_t background);

// Title screen and target entry.
void WriteStatusLine(const ShortString<255>& text, int foreground);
void ShowTitleScreen();
void AskDrive();
void AskDirectory();
ShortString<52> EditLine();
uint8_t AskConfirmation();

// Target directory preparation.
void PrepareTargetDirectory();
bool TargetExists();
// True when the target directory was made.
bool CreateTargetDirectory();

// File copier.
void CopyGameFiles();
void ShowCompleted();
void ShowCriticalError();
