// The title screen and the three entry prompts: drive, directory, and the
// confirmation that starts, repeats or abandons the installation.
#pragma once
#include <cstdint>

#include "kit/short_string.h"

void WriteStatusLine(const ShortString<255>& text, int foreground);
void ShowTitleScreen();
void AskDrive();
void AskDirectory();
ShortString<52> EditLine();
uint8_t AskConfirmation();
