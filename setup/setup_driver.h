// The setup tool's spine: the main screen, the dialog loop until saving is
// confirmed, the no-soundcard notice and the save prompt.
#pragma once
#include <string_view>

extern bool FmChipFound;
extern std::string_view SoundCardStatus;
extern bool SaveConfirmed;

// The whole setup run, from opening SHAPES.BIN to the program's end.
[[noreturn]] void RunSetup();

void DetectSoundCard();
void ShowMainScreen();
void ShowNoSoundCard();
void AskSave();
void SetupDialogLoop();
