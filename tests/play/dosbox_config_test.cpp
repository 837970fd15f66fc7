// The settings record against the DOSBox configuration it yields: the
// sound hardware lines, the refusals that name what works, and the autoexec.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "commands/hopping-hero-play/dosbox_config.h"
#include "setup/setup_choices.h"

namespace {

// Builds settings records and mounts, passes them to MakeDosboxConfig and checks which of its two
// outputs it fills: the configuration on true, the refusal on false. Accepted sound settings are
// compared line for line through SoundLines, while refusals are searched for the phrases a user
// needs. Another test walks the setup program's own choice lists, so a value added there is
// covered without a new row. The remaining tests keep the sound settings acceptable and vary the
// mount, so that only the folder, path or drive letter decides the outcome.
constexpr int16_t Yes = SettingsYes;
constexpr int16_t No = SettingsNo;

// The values are positional and must follow the field order of SettingsRecord. The marker and the
// 2 are the same in each record, so a test varies only the sound settings unless it changes a
// field afterwards.
SettingsRecord Record(int16_t fm, int16_t fx, int16_t port, int16_t irq, int16_t dma) {
  return SettingsRecord{SettingsMarker, 2, fm, fx, port, irq, dma};
}

GameMount OnC() { return GameMount{'C', "/home/u/.local/share/hopping-hero/C", "\\HERO"}; }

// The [sblaster] section's lines, without the section line.
std::string SoundLines(const std::string& config) {
  // When the section is absent, start + 1 wraps to 0 and the next search is harmless; the check
  // below then reports it.
  size_t start = config.find("[sblaster]\n");
  size_t end = config.find("\n[", start + 1);
  if (start == std::string::npos || end == std::string::npos) return "(no section)";
  // The section line with its newline is 11 characters. The cut stops before the newline that
  // directly precedes the next "[", so the last setting keeps its own newline only because a blank
  // line separates the sections.
  return config.substr(start + 11, end - start - 11);
}

struct SoundCase {
  const char* what;
  SettingsRecord record;
  const char* lines;
};

// The effects setting decides sbtype and whether port, IRQ and DMA lines appear at all; the FM
// setting decides oplmode alone. Hence port 210h with IRQ 2 passes while the effects are off,
// though the refusal table rejects each of them with the effects on.
TEST(DosboxConfig, RecordsYieldTheirHardware) {
  const SoundCase cases[] = {
      {"HEROCFG's first offers", Record(Yes, Yes, 0x220, 7, 1),
       "sbtype=sb16\nsbbase=220\nirq=7\ndma=1\nhdma=5\noplmode=opl2\n"},
      {"the last of each list", Record(Yes, Yes, 0x260, 10, 3),
       "sbtype=sb16\nsbbase=260\nirq=10\ndma=3\nhdma=5\noplmode=opl2\n"},
      {"DMA 0 with the effects on is channel 0", Record(Yes, Yes, 0x240, 3, 0),
       "sbtype=sb16\nsbbase=240\nirq=3\ndma=0\nhdma=5\noplmode=opl2\n"},
      {"effects off keeps the chip, drops the card", Record(Yes, No, 0x240, 5, 3), "sbtype=none\noplmode=opl2\n"},
      {"effects off ignores a port DOSBox lacks", Record(Yes, No, 0x210, 2, 0), "sbtype=none\noplmode=opl2\n"},
      {"no chip, never offered", Record(No, No, 0, 0, 0), "sbtype=none\noplmode=none\n"},
  };
  for (const SoundCase& c : cases) {
    std::string config, refusal;
    EXPECT_TRUE(MakeDosboxConfig(c.record, OnC(), &config, &refusal)) << c.what << ": " << refusal;
    EXPECT_EQ(SoundLines(config), c.lines) << c.what;
    EXPECT_EQ(refusal, "") << c.what;
  }
}

struct RefusalCase {
  const char* what;
  SettingsRecord record;
  std::vector<std::string> told;  // each must stand in the refusal
};

// Two kinds of refusal are told apart: values HEROCFG offers but DOSBox lacks, which list
// alternatives, and values HEROCFG would not save. With effects off, 220h with IRQ 0 and DMA 0
// counts as chosen in part, yet 210h, IRQ 2 and DMA 0 passes above, because 0 is a real DMA
// channel.
TEST(DosboxConfig, WhatDosboxCannotEmulateIsRefusedNamingWhatWorks) {
  const RefusalCase cases[] = {
      {"port 210h", Record(Yes, Yes, 0x210, 7, 1), {"port 210h", "choose 220h, 240h or 260h"}},
      {"port 230h", Record(Yes, Yes, 0x230, 7, 1), {"port 230h", "choose 220h, 240h or 260h"}},
      {"port 250h", Record(Yes, Yes, 0x250, 7, 1), {"port 250h", "choose 220h, 240h or 260h"}},
      {"IRQ 2", Record(Yes, Yes, 0x220, 2, 1), {"IRQ 2", "choose IRQ 3, IRQ 5, IRQ 7 or IRQ 10"}},
      {"port and IRQ together", Record(Yes, Yes, 0x250, 2, 3), {"port 250h", "IRQ 2"}},
      {"a port HEROCFG never offers", Record(Yes, Yes, 0x300, 7, 1), {"no port HEROCFG offers (300h)"}},
      {"effects on, nothing chosen", Record(Yes, Yes, 0, 0, 0), {"(0h)", "IRQ HEROCFG offers (0)"}},
      {"a DMA channel HEROCFG never offers", Record(Yes, Yes, 0x220, 7, 2), {"no DMA channel HEROCFG offers (2)"}},
      // Records HEROCFG never saves, however playable they look.
      {"effects on without the chip", Record(No, Yes, 0x220, 5, 1), {"without an FM chip"}},
      {"a card chosen without the chip", Record(No, No, 0x220, 5, 1), {"without an FM chip"}},
      {"FM chip state 5", Record(5, No, 0x220, 5, 1), {"no FM chip state HEROCFG saves (5)"}},
      {"effects state 2", Record(Yes, 2, 0x220, 5, 1), {"no sound effects state HEROCFG saves (2)"}},
      {"a card chosen in part", Record(Yes, No, 0x220, 0, 0), {"chosen only in part"}},
  };
  // Record takes no language, so this row is built by hand. Its sound settings are acceptable,
  // which leaves the language as the sole reason to refuse.
  SettingsRecord language = Record(Yes, No, 0, 0, 0);
  language.language = 7;
  std::vector<RefusalCase> all(std::begin(cases), std::end(cases));
  all.push_back({"language 7", language, {"no language HEROCFG offers (7)"}});
  for (const RefusalCase& c : all) {
    std::string config, refusal;
    EXPECT_FALSE(MakeDosboxConfig(c.record, OnC(), &config, &refusal)) << c.what;
    for (const std::string& text : c.told)
      EXPECT_NE(refusal.find(text), std::string::npos) << c.what << ": " << refusal;
  }
}

struct CardColumn {
  const char* line;  // the [sblaster] key that carries the value
  std::span<const Choice> choices;
  // A pointer to member lets one loop put the value into a different field for each column.
  int16_t SettingsRecord::*field;
};

// A value a picker offers is either given to the card or refused as beyond
// DOSBox, never as one HEROCFG does not offer.
TEST(DosboxConfig, EveryPickerValueIsGivenOrRefusedAsBeyondDosbox) {
  const CardColumn columns[] = {
      {"sbbase", PortChoices, &SettingsRecord::fxPort},
      {"irq", IrqChoices, &SettingsRecord::fxIrq},
      {"dma", DmaChoices, &SettingsRecord::fxDma},
  };
  for (const CardColumn& column : columns) {
    for (const Choice& choice : column.choices) {
      SCOPED_TRACE(std::string(choice.label));
      // Rebuilt for each choice from settings that are accepted as they stand, so a refusal can
      // only come from the one field replaced next.
      SettingsRecord record = Record(Yes, Yes, 0x220, 7, 1);
      record.*column.field = choice.value;
      std::string config, refusal;
      if (MakeDosboxConfig(record, OnC(), &config, &refusal)) {
        // The port is written in hexadecimal without the h, so the label's first three characters
        // serve; to_string(0x220) would give 544. IRQ and DMA are plain decimal.
        std::string value = column.field == &SettingsRecord::fxPort ? std::string(choice.label.substr(0, 3))
                                                                    : std::to_string(choice.value);
        // The newline in the pattern keeps irq=1 from matching irq=10.
        EXPECT_NE(SoundLines(config).find(std::string(column.line) + "=" + value + "\n"), std::string::npos) << config;
      } else {
        // rfind with position 0 can match only at the start, so this tests the refusal's opening
        // words.
        EXPECT_EQ(refusal.rfind("DOSBox cannot ", 0), 0u) << refusal;
        EXPECT_NE(refusal.find(std::string(choice.label) + "; choose "), std::string::npos) << refusal;
        EXPECT_EQ(refusal.find("HEROCFG offers"), std::string::npos) << refusal;
      }
    }
  }
}

TEST(DosboxConfig, AutoexecMountsTheDriveAsItsLetterAndRunsTheGameThere) {
  std::string config, refusal;
  GameMount mount{'D', "/srv/my games", "\\GAMES\\HERO"};
  // ASSERT ends the test here on a refusal; without an [autoexec] section the substr below would
  // throw.
  ASSERT_TRUE(MakeDosboxConfig(Record(Yes, Yes, 0x220, 7, 1), mount, &config, &refusal)) << refusal;
  // Taken to the end of the text, so the comparison also requires [autoexec] to be the last
  // section.
  std::string autoexec = config.substr(config.find("[autoexec]\n"));
  EXPECT_EQ(autoexec,
            "[autoexec]\n@echo off\nmount D \"/srv/my games\" > nul\nD:\ncd \\GAMES\\HERO\ncls\nHH.EXE\nexit\n");
}

// The autoexec is a batch file: each "%" that must reach DOS is doubled,
// or "%NAME%" would become a variable and a lone "%" vanish.
TEST(DosboxConfig, PercentSignsReachDosAsTheyAre) {
  std::string config, refusal;
  GameMount mount{'C', "/srv/100%", "\\%PATH%\\HERO%"};
  ASSERT_TRUE(MakeDosboxConfig(Record(No, No, 0, 0, 0), mount, &config, &refusal)) << refusal;
  // Both the Linux folder and the DOS path are doubled: 100% becomes 100%%, and %PATH% becomes
  // %%PATH%%.
  EXPECT_NE(config.find("mount C \"/srv/100%%\" > nul\nC:\ncd \\%%PATH%%\\HERO%%\n"), std::string::npos) << config;
}

TEST(DosboxConfig, FoldersTheMountLineCannotCarryAreRefused) {
  const GameMount mounts[] = {
      {'C', "/srv/a\"b", "\\HERO"},     // ends the quoted folder early
      {'C', "/srv/a\nexit", "\\HERO"},  // a second autoexec line
      {'C', "relative", "\\HERO"},
      {'C', "/srv", "\\H\xC9RO"},   // a name DOSBox spells otherwise
      {'C', "/srv/a>b", "\\HERO"},  // a redirection in the mount line
      {'Z', "/srv", "\\HERO"},      // DOSBox's own drive
      // Deeper than the 64 characters DOS keeps of a current directory.
      {'C', "/srv", "\\DIR00001\\DIR00002\\DIR00003\\DIR00004\\DIR00005\\DIR00006\\ABCDEF.XYZ"},
  };
  for (const GameMount& mount : mounts) {
    std::string config, refusal;
    // The same record is accepted with the deep mount below, so the mount alone causes these
    // refusals.
    EXPECT_FALSE(MakeDosboxConfig(Record(Yes, No, 0, 0, 0), mount, &config, &refusal)) << mount.folder;
    EXPECT_NE(refusal.find(mount.letter == 'Z' ? "drive Z:" : "DOSBox cannot"), std::string::npos) << mount.folder;
  }
  // Just within DOS's limit.
  std::string config, refusal;
  // Six parts of 9 characters make 54, and \ABCDEF.XY adds 10, giving 64 with the leading
  // backslash. The refused path above ends in one more letter and reaches 65.
  GameMount deep{'C', "/srv", "\\DIR00001\\DIR00002\\DIR00003\\DIR00004\\DIR00005\\DIR00006\\ABCDEF.XY"};
  EXPECT_TRUE(MakeDosboxConfig(Record(Yes, No, 0, 0, 0), deep, &config, &refusal)) << refusal;
}

// The refusal quotes the folder, and a terminal would act on raw escape bytes in it, here a title
// change and a screen clear.
TEST(DosboxConfig, RefusalsShowControlCharactersEscaped) {
  std::string config, refusal;
  GameMount mount{'C', "/srv/\x1b]0;owned\x07\x1b[2J", "\\HERO"};
  EXPECT_FALSE(MakeDosboxConfig(Record(Yes, No, 0, 0, 0), mount, &config, &refusal));
  EXPECT_NE(refusal.find("/srv/\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << refusal;
}

}  // namespace
