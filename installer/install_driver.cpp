// INSTALL: runs the stages in their fixed order and ends with the closing
// screen, the error report or the change into the new game directory.
#include "installer/install_driver.h"

#include <string_view>

#include "installer/file_copier.h"
#include "installer/install_state.h"
#include "installer/target_directory.h"
#include "installer/target_entry.h"
#include "kit/console.h"
#include "kit/files.h"
#include "kit/keys.h"

namespace {

// ReportOutcome prints this list whole as a legend under the code and never indexes it, so the
// leading digits must be kept equal to the outcome codes 1 to 5 by hand.
constexpr std::string_view OutcomeTexts[] = {
    "1: Program aborted while entering directory", "2: Error creating directory",
    "3: Not overwrite existing directory",         "4: File-Read-Error while copying",
    "5: File-Creating-Error while copying",
};

}  // namespace

// AskConfirmation returns only Enter, Esc or R. R asks for both drive and directory again, and
// Enter leaves InstallError at 0, which lets RunInstaller go on.
void EnterTarget() {
  uint8_t answer;
  do {
    AskDrive();
    AskDirectory();
    answer = AskConfirmation();
  } while (answer == KeyR);
  if (answer == KeyEsc) InstallError = InstallAborted;
}

void ReportOutcome() {
  SetForeground(7);
  SetBackground(0);
  if (InstallError != 0) {
    ClearScreen();
    WriteText("Installation-Error: ");
    WriteNumber(InstallError);
    NewLine();
    NewLine();
    for (std::string_view text : OutcomeTexts) {
      WriteText(text);
      NewLine();
    }
    NewLine();
    NewLine();
    return;
  }
  ChangeDirectory(TargetPath());
  ClearScreen();
  WriteText("Please run HEROCFG.EXE before playing the game ...");
  NewLine();
}

void RunInstaller() {
  StartConsole();
  ClearScreen();
  ShowTitleScreen();
  EnterTarget();
  // Each stage runs only while InstallError is 0. Codes 1 to 3 therefore skip the copy and both
  // closing dialogs, and ShowCriticalError is left for the copy's own codes, 4 and 5.
  if (InstallError == 0) PrepareTargetDirectory();
  if (InstallError == 0) {
    CopyGameFiles();
    if (InstallError != 0) {
      ShowCriticalError();
    } else {
      ShowCompleted();
    }
  }
  ReportOutcome();
  EndProgram(OutcomeExitCode(InstallError));
}
