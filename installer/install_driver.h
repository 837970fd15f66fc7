// INSTALL's spine: the stages in their fixed order, then the closing
// screen, the error report or the change into the new game directory.
#pragma once

// The whole installation, from the start screen to the program's end.
[[noreturn]] void RunInstaller();
void EnterTarget();
void ReportOutcome();
