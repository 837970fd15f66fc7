// The Windows console as the PC's text screen: 80x25 cells written with
// their attributes, keys read as the PC's codes.
#pragma once
#include <string>

#include "platform/base/host.h"

Host& ConsoleHost();
// Whether standard input (output) is a console.
bool ConsoleOnStandardInput();
bool ConsoleOnStandardOutput();
// True when the console host can run here; otherwise false, with one line
// in *err saying what is missing.
bool ConsoleUsable(std::string* err);
// From a fault's handler: the console's modes, size and cursor given back.
void RestoreConsoleFromSignal();
