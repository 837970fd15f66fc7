/*
 * Lets the user step through fixed lists of choices and stores the accepted values in
 * CurrentSettings. RunPicker does the drawing and key handling for every setting and returns an
 * index, which its callers turn into a value through the same list. ChooseSoundSettings asks about
 * the effects first and goes on to port, IRQ and DMA only when they are on. Nothing here writes
 * the settings to disk.
 */
#include "setup/pickers.h"

#include <initializer_list>
#include <span>
#include <string_view>

#include "kit/console.h"
#include "kit/keys.h"
#include "kit/window.h"
#include "setup/settings.h"
#include "setup/setup_choices.h"
#include "setup/setup_dialog.h"

// These index the choice lists, not the settings themselves. Reordering a list changes which entry
// a picker starts on.
uint8_t PortChoice = 1;  // "220h"
uint8_t IrqChoice = 3;   // "IRQ 7"
uint8_t DmaChoice = 1;   // "DMA 1"

namespace {

// Ties the index constants to the order of the list: were its entries swapped, accepting "ON"
// would store the value for no.
static_assert(SoundFxChoices[SoundFxOn].value == SettingsYes && SoundFxChoices[SoundFxOff].value == SettingsNo);

constexpr int HelpColour = DialogTextColour;
constexpr int ValueForeground = 7;
constexpr int ValueBackground = 0;
constexpr int ValueColumn = 30;

constexpr PlacedText LanguageHelp[] = {
    {14, 13, "Space : Change game language / Enter : Accept"},
};
constexpr PlacedText SoundFxHelp[] = {
    {16, 13, "Do you want to install digital sound FX ?"},
    {14, 15, "(Soundblaster or 100% compatible recommended)"},
    {16, 17, "Space : Toggle FX output / Enter : Accept"},
};
constexpr PlacedText PortHelp[] = {
    {14, 13, "Please choose port (220h -  if you are not shure ) "},
    {14, 15, "Space : change port adress / Enter : accept "},
};
constexpr PlacedText IrqHelp[] = {
    {14, 13, "Please choose interrupt (IRQ7 -  if you are not shure)"},
    {14, 15, "Space : change port adress / Enter : accept "},
};
constexpr PlacedText DmaHelp[] = {
    {12, 13, "Please choose DMA channel (DMA 1 - if you are not shure)"},
    {14, 15, "Space : change DMA channel / Enter : accept "},
};

// The blanking text must be at least as long as the label plus the longest choice, or the tail of
// a longer value stays on the screen.
struct ValueRow {
  int row;
  std::string_view blanking;  // wipes label and value from column 30 on
  std::string_view label;
};

constexpr ValueRow LanguageRow = {3, "Language  :                      ", "Language  : "};
constexpr ValueRow SoundFxRow = {5, "Sound FX  :                      ", "Sound FX  : "};
constexpr ValueRow PortRow = {6, "FX-Port   :                  ", "FX-Port   : "};
constexpr ValueRow IrqRow = {7, "FX-IRQ    :                  ", "FX-IRQ    : "};
constexpr ValueRow DmaRow = {8, "FX-DMA    :                  ", "FX-DMA    : "};

// Shows the help texts, then steps through the choices from start_index
// until Enter; returns the index accepted. Every code but Space and Enter, the
// halves of an extended key included, only redraws the row.
uint8_t RunPicker(std::span<const PlacedText> help, const ValueRow& value_row, std::span<const Choice> choices,
                  uint8_t start_index) {
  DrawSetupDialog(DialogBlue);
  SetForeground(HelpColour);
  for (const PlacedText& line : help) {
    PlaceCursor(line.column, line.row);
    WriteText(line.text);
  }
  // The value row has its own colours, so the help colour is replaced before the loop draws it.
  SetForeground(ValueForeground);
  SetBackground(ValueBackground);
  uint8_t index = start_index;
  uint8_t code;
  do {
    PlaceCursor(ValueColumn, value_row.row);
    // Wiping before writing keeps a shorter choice from leaving the end of the longer one shown
    // before it.
    WriteText(value_row.blanking);
    PlaceCursor(ValueColumn, value_row.row);
    WriteText(value_row.label);
    WriteText(choices[index].label);
    code = GetKey();
    if (code == KeySpace) {
      ++index;
      // Wraps to the first choice: with three entries the index runs 0, 1, 2, 0. Only equality is
      // tested, so start_index must lie inside the list.
      if (index == choices.size()) index = 0;
    }
  } while (code != KeyEnter);
  return index;
}

}  // namespace

void PickLanguage() {
  // Starts at the first entry on each call, whatever language is set at the time.
  CurrentSettings.language = LanguageChoices[RunPicker(LanguageHelp, LanguageRow, LanguageChoices, 0)].value;
}

// Returns the index and leaves CurrentSettings alone; storing the value is up to the caller. It
// starts on "ON" each time.
uint8_t AskSoundFx() { return RunPicker(SoundFxHelp, SoundFxRow, SoundFxChoices, SoundFxOn); }

void PickPort() {
  // The accepted index is kept as well as the value, so the next call starts where this one ended.
  // The IRQ and DMA pickers do the same.
  PortChoice = RunPicker(PortHelp, PortRow, PortChoices, PortChoice);
  CurrentSettings.fxPort = PortChoices[PortChoice].value;
}

void PickIrq() {
  IrqChoice = RunPicker(IrqHelp, IrqRow, IrqChoices, IrqChoice);
  CurrentSettings.fxIrq = IrqChoices[IrqChoice].value;
}

void PickDma() {
  DmaChoice = RunPicker(DmaHelp, DmaRow, DmaChoices, DmaChoice);
  CurrentSettings.fxDma = DmaChoices[DmaChoice].value;
}

void ChooseSoundSettings() {
  SetForeground(ValueForeground);
  SetBackground(ValueBackground);
  uint8_t fx = AskSoundFx();
  CurrentSettings.fxEnabled = SoundFxChoices[fx].value;
  if (fx == SoundFxOff) {
    // The rows keep their labels and lose any value; the choices stay.
    for (const ValueRow* value_row : {&PortRow, &IrqRow, &DmaRow}) {
      PlaceCursor(ValueColumn, value_row->row);
      WriteText(value_row->blanking);
    }
    // Leaves fxPort, fxIrq and fxDma at their earlier values; only fxEnabled tells that the
    // effects are off.
    return;
  }
  PickPort();
  PickIrq();
  PickDma();
}
