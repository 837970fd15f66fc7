// The installer's shared state and its stages, in the order the driver
// runs them.
#pragma once
#include <cstdint>

#include "kit/short_string.h"

// Outcome codes carried in InstallError.
constexpr uint8_t InstallAborted = 1;          // Esc at the confirmation
constexpr uint8_t InstallCreateDirFailed = 2;  // the target could not be created
constexpr uint8_t InstallDeclinedExisting = 3; // Esc at the existing-target warning
constexpr uint8_t InstallReadFailed = 4;       // a source could not be read
constexpr uint8_t InstallCreateFileFailed = 5; // a destination could not be written

extern uint8_t InstallError;
extern ShortString<255> TargetDrive;
extern ShortString<255> TargetDirectory;

// Driver and outcome report.
void EnterTarget();
void ReportOutcome();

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
bool CreateTargetDirectory();

// File copier.
void CopyGameFiles();
void ShowCompleted();
void ShowCriticalError();
