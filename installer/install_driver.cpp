// INSTALL: runs the stages in their fixed order and ends with the closing
// screen, the error report or the change into the new game directory.
#include <string_view>

#include "installer/installer.h"
#include "kit/console.h"
#include "kit/files.h"
#include "kit/keys.h"
#include "kit/window.h"

uint8_t InstallError = 0;
ShortString<255> TargetDrive = std::string_view("C:\\");
// Holds a drive of its own because only the title screen shows this value:
// the directory prompt replaces it before a target path is ever composed.
ShortString<255> TargetDirectory = std::string_view("C:\\HERO");

namespace {

constexpr std::string_view OutcomeTexts[] = {
    "1: Program aborted while entering directory", "2: Error creating directory",
    "3: Not overwrite existing directory",         "4: File-Read-Error while copying",
    "5: File-Creating-Error while copying",
};

}  // namespace

ShortString<255> TargetPath() {
  ShortString<255> path = TargetDrive;
  path.Append(TargetDirectory);
  return path;
}

void DrawInstallDialog(uint8_t background) { DrawFramedWindow(10, 10, 70, 16, background); }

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
