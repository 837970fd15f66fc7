/*
 * Runs the whole setup: opens the data file, probes for the FM chip and draws the main screen
 * once, then repeats the pickers and the save prompt until Enter confirms. The file is written
 * once, after that loop, and the exit code follows from whether it worked. The steps pass their
 * results through globals: DetectSoundCard sets FmChipFound, which leads to the sound settings or
 * to the notice, and AskSave sets SaveConfirmed, which ends the loop.
 */
#include "setup/setup_driver.h"

#include "kit/console.h"
#include "kit/keys.h"
#include "kit/window.h"
#include "setup/fm_probe.h"
#include "setup/pickers.h"
#include "setup/settings.h"
#include "setup/setup_choices.h"
#include "setup/setup_dialog.h"
#include "setup/setup_outcome.h"

bool FmChipFound = false;
std::string_view SoundCardStatus;
bool SaveConfirmed = false;

namespace {

// Whether SaveSettings wrote everything; the closing text tells the user.
bool SettingsSaved = false;

constexpr PlacedText MainScreenTexts[] = {
    {1, 1, "                 ----------- COPPER BADGER SETUP ------------"},
    {30, 3, "Language  : "},
    {30, 4, "Soundcard : "},  // followed by SoundCardStatus
    {30, 5, "Sound FX  : "},
    {30, 6, "FX-Port   : "},
    {30, 7, "FX-IRQ    : "},
    {30, 8, "FX-DMA    : "},
};
constexpr int SoundCardRow = 4;

void RestoreValueColours() {
  SetForeground(7);
  SetBackground(0);
}

// A line end, the text, two line ends, at the cursor in the colours in force.
void WriteMessageLine(std::string_view text, std::string_view name) {
  NewLine();
  WriteText(text);
  WriteText(name);
  NewLine();
  NewLine();
}

}  // namespace

void DetectSoundCard() {
  FmChipFound = ProbeFmChip();
  CurrentSettings.fmPresent = FmChipFound ? SettingsYes : SettingsNo;
  // The index cannot be -1, as fmPresent was just set to one of the table's two values: no chip
  // gives index 1, "Not installed".
  SoundCardStatus = SoundCardStates[FindChoice(SoundCardStates, CurrentSettings.fmPresent)].label;
}

void ShowMainScreen() {
  DetectSoundCard();
  ClearScreen();
  for (const PlacedText& line : MainScreenTexts) {
    PlaceCursor(line.column, line.row);
    WriteText(line.text);
    if (line.row == SoundCardRow) WriteText(SoundCardStatus);
  }
}

void ShowNoSoundCard() {
  DrawSetupDialog(NoticeGreen);
  SetForeground(DialogTextColour);
  PlaceCursor(24, 13);
  WriteText("Sorry - no soundcard detected.");
  PlaceCursor(24, 15);
  WriteText("Press any key to continue ...");
  RestoreValueColours();
  // A code of 0 does not count as a key press; the wait goes on until another code comes.
  while (GetKey() == 0) {
  }
}

void AskSave() {
  DrawSetupDialog(DialogBlue);
  SetForeground(DialogTextColour);
  PlaceCursor(24, 13);
  WriteText("Save the informations above ?");
  PlaceCursor(14, 15);
  WriteText("Enter : Save and exit / ESC : Change settings");
  uint8_t code;
  do {
    code = GetKey();
  } while (code != KeyEnter && code != KeyEsc);
  RestoreValueColours();
  // Esc leaves the flag false, so SetupDialogLoop starts again at the language.
  if (code == KeyEnter) SaveConfirmed = true;
}

void SetupDialogLoop() {
  ShowMainScreen();
  do {
    PickLanguage();
    if (FmChipFound) {
      ChooseSoundSettings();
    } else {
      ShowNoSoundCard();
    }
    AskSave();
  } while (!SaveConfirmed);
  SettingsSaved = SaveSettings();
  ClearScreen();
}

void RunSetup() {
  StartConsole();
  if (!OpenDataFile()) {
    WriteMessageLine("Error : Can`t find ", DataFileName);
    // The run must end here, since SaveSettings needs the open file.
    EndProgram(OutcomeExitCode(DataFileNotOpened));
  }
  SetupDialogLoop();
  if (SettingsSaved) {
    NewLine();
    WriteText("Type HH to start the game ...");
    NewLine();
    NewLine();
  } else {
    WriteMessageLine("Error : Can`t write ", DataFileName);
  }
  EndProgram(OutcomeExitCode(SettingsSaved ? SetupSaved : DataFileNotWritten));
}
