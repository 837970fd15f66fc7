// The setup tool's spine: the main screen, the dialog loop until saving is
// confirmed, the no-soundcard notice and the save prompt.
#pragma once
#include <cstdint>
#include <string_view>

extern bool FmChipFound;
extern std::string_view SoundCardStatus;
extern bool SaveConfirmed;

// The window of every dialog below the main screen, and its colours.
constexpr uint8_t DialogBlue = 1;
constexpr uint8_t NoticeGreen = 2;
constexpr int DialogTextColour = 15;
void DrawSetupDialog(uint8_t background);

// The whole setup run, from opening SHAPES.BIN to the program's end.
[[noreturn]] void RunSetup();

void DetectSoundCard();
void ShowMainScreen();
void ShowNoSoundCard();
void AskSave();
void SetupDialogLoop();
