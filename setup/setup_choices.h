// HEROCFG's choices: the values each setting of the record can take, in
// the order the pickers step through them, with the text the main screen
// shows for each; HH.EXE prints the same words.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "setup/settings_record.h"

struct Choice {
  int16_t value;
  std::string_view label;
};

constexpr Choice LanguageChoices[] = {{1, "Deutsch"}, {2, "English"}};
// What the FM probe found; not picked, shown beside "Soundcard : ".
constexpr Choice SoundCardStates[] = {{SettingsYes, "Installed"}, {SettingsNo, "Not installed"}};
constexpr Choice SoundFxChoices[] = {{SettingsYes, "ON"}, {SettingsNo, "OFF"}};
constexpr Choice PortChoices[] = {{0x210, "210h"}, {0x220, "220h"}, {0x230, "230h"},
                                  {0x240, "240h"}, {0x250, "250h"}, {0x260, "260h"}};
constexpr Choice IrqChoices[] = {{2, "IRQ 2"}, {3, "IRQ 3"}, {5, "IRQ 5"}, {7, "IRQ 7"}, {10, "IRQ 10"}};
constexpr Choice DmaChoices[] = {{0, "DMA 0"}, {1, "DMA 1"}, {3, "DMA 3"}};

// The index of value in choices, or -1 when HEROCFG never offers it.
constexpr int FindChoice(std::span<const Choice> choices, int16_t value) {
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].value == value) return static_cast<int>(i);
  }
  return -1;
}

// True for a record HEROCFG can save: a run without the chip never asks
// for the effects, and once they are switched on all three of port, IRQ
// and DMA are picked and kept, also when they are switched off again.
constexpr bool IsHerocfgRecord(const SettingsRecord& record) {
  if (record.marker != SettingsMarker || FindChoice(LanguageChoices, record.language) < 0 ||
      FindChoice(SoundCardStates, record.fmPresent) < 0 || FindChoice(SoundFxChoices, record.fxEnabled) < 0) {
    return false;
  }
  bool chosen = FindChoice(PortChoices, record.fxPort) >= 0 && FindChoice(IrqChoices, record.fxIrq) >= 0 &&
                FindChoice(DmaChoices, record.fxDma) >= 0;
  bool never_chosen =
      record.fxPort == SettingsNotChosen && record.fxIrq == SettingsNotChosen && record.fxDma == SettingsNotChosen;
  if (record.fmPresent == SettingsNo) return record.fxEnabled == SettingsNo && never_chosen;
  return chosen || (never_chosen && record.fxEnabled == SettingsNo);
}
