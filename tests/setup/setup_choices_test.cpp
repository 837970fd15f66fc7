// HEROCFG's choices as the other readers of the record see them: HH.EXE
// names every value a picker offers, and the record test accepts what
// HEROCFG saves and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "setup/setup_choices.h"
#include "tests/support/scenario.h"

namespace {

constexpr int16_t Yes = SettingsYes;
constexpr int16_t No = SettingsNo;

// Wraps the index so that a short list starts over while a longer one is still being walked. The
// list must not be empty, since the remainder would then divide by zero.
const Choice& Cycled(std::span<const Choice> choices, size_t i) { return choices[i % choices.size()]; }

// Builds a whole SHAPES.BIN image: the encoded record first, then zero bytes up to FixedFieldsEnd.
// The string is built from a pointer range, so zero bytes inside the record don't cut it short.
std::string RecordFile(const SettingsRecord& record) {
  uint8_t bytes[SettingsRecordSize];
  PutSettingsRecord(record, bytes);
  return std::string(bytes, bytes + SettingsRecordSize) + std::string(FixedFieldsEnd - SettingsRecordSize, '\0');
}

TEST(HhDecoder, NamesEveryValueThePickersOffer) {
  // As many rounds as the longest list has entries show each value at least once, without running
  // every combination.
  size_t longest = std::max({std::size(LanguageChoices), std::size(SoundCardStates), std::size(SoundFxChoices),
                             std::size(PortChoices), std::size(IrqChoices), std::size(DmaChoices)});
  for (size_t i = 0; i < longest; ++i) {
    SCOPED_TRACE(i);
    // The order here must match both the record fields filled below and the row titles in rows,
    // because all three are paired by position.
    const Choice* line[] = {&Cycled(LanguageChoices, i), &Cycled(SoundCardStates, i), &Cycled(SoundFxChoices, i),
                            &Cycled(PortChoices, i),     &Cycled(IrqChoices, i),      &Cycled(DmaChoices, i)};
    scenario::TempDir dir;
    scenario::WriteFile(dir.path + "/SHAPES.BIN",
                        RecordFile({SettingsMarker, line[0]->value, line[1]->value, line[2]->value, line[3]->value,
                                    line[4]->value, line[5]->value}));
    scenario::Run hh = scenario::RunProgram({.program = HH_BINARY, .cwd = dir.path, .traced = false});
    ASSERT_EQ(hh.exitCode, 0) << hh.err;
    const char* rows[] = {
        "Language  : ", "Soundcard : ", "Sound FX  : ", "FX-Port   : ", "FX-IRQ    : ", "FX-DMA    : "};
    std::string expected;
    // The six rows are joined into one string, so the search also proves that they stand directly
    // below each other in this order.
    for (size_t k = 0; k < std::size(rows); ++k) expected += std::string(rows[k]) + std::string(line[k]->label) + "\n";
    EXPECT_NE(hh.out.find(expected), std::string::npos) << hh.out;
  }
}

struct RecordCase {
  const char* what;
  SettingsRecord record;
  bool herocfg;
};

TEST(SetupChoices, IsHerocfgRecordAcceptsWhatASaveCanHold) {
  // Most rejected rows change one field of the accepted 0x220, 7, 1 record, so a wrong answer
  // points at that field's check. DMA 0 is both a real channel and the unset value, so port and
  // IRQ must tell whether choices were made.
  const RecordCase cases[] = {
      {"no chip, German", {SettingsMarker, 1, No, No, 0, 0, 0}, true},
      {"chip, English, first offers", {SettingsMarker, 2, Yes, Yes, 0x220, 7, 1}, true},
      {"effects switched off again keep the choices", {SettingsMarker, 2, Yes, No, 0x240, 5, 3}, true},
      {"chip, effects never on", {SettingsMarker, 1, Yes, No, 0, 0, 0}, true},
      {"DMA 0 chosen", {SettingsMarker, 1, Yes, Yes, 0x260, 10, 0}, true},
      {"no marker", {0, 2, Yes, Yes, 0x220, 7, 1}, false},
      {"language 3", {SettingsMarker, 3, Yes, Yes, 0x220, 7, 1}, false},
      {"fmPresent neither yes nor no", {SettingsMarker, 2, 1, Yes, 0x220, 7, 1}, false},
      {"fxEnabled neither yes nor no", {SettingsMarker, 2, Yes, 1, 0x220, 7, 1}, false},
      {"effects on, nothing chosen", {SettingsMarker, 2, Yes, Yes, 0, 0, 0}, false},
      {"a port never offered", {SettingsMarker, 2, Yes, Yes, 0x300, 7, 1}, false},
      {"an IRQ never offered", {SettingsMarker, 2, Yes, Yes, 0x220, 9, 1}, false},
      {"a DMA channel never offered", {SettingsMarker, 2, Yes, Yes, 0x220, 7, 2}, false},
      {"only the port chosen", {SettingsMarker, 2, Yes, No, 0x220, 0, 0}, false},
      {"effects without the chip", {SettingsMarker, 2, No, Yes, 0x220, 7, 1}, false},
      {"choices without the chip", {SettingsMarker, 2, No, No, 0x220, 7, 1}, false},
  };
  for (const RecordCase& c : cases) EXPECT_EQ(IsHerocfgRecord(c.record), c.herocfg) << c.what;
}

// Every record HEROCFG saves passes, whatever way through the dialogs:
// the effects switched off after a first pass through the pickers, then
// walks of Space, Enter and Esc.
TEST(SetupChoices, IsHerocfgRecordAcceptsEveryRecordHerocfgSaves) {
  std::vector<std::string> walks = {"\r\r  \r    \r \r\x1b \r \r\r"};
  // The fixed seed gives the same 15 generated walks on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  while (walks.size() < 16) {
    std::string keys;
    for (int k = 0; k < 24; ++k) {
      seed = seed * 1103515245 + 12345;
      // Takes the higher bits because the low bits of this kind of generator repeat after short
      // periods. The remainder 0, 1 or 2 picks Space, Enter or Esc.
      keys += " \r\x1b"[(seed >> 16) % 3];
    }
    walks.push_back(keys);
  }
  for (size_t run = 0; run < walks.size(); ++run) {
    // Runs 2, 5, 8, 11 and 14 go without the chip; the handwritten walk, run 0, has it.
    const char* fm = run % 3 == 2 ? "absent" : "emulated";
    std::string keys = walks[run] + std::string(12, '\r');  // through the remaining pickers to the save
    SCOPED_TRACE(std::string(fm) + " keys " + ::testing::PrintToString(keys));
    scenario::TempDir dir;
    // The 0x55 filling is no valid record, as its language would be 0x5555, so a run that exits
    // with 0 but saves nothing still fails below.
    scenario::WriteFile(dir.path + "/SHAPES.BIN", std::string(FixedFieldsEnd, '\x55'));
    scenario::Run setup = scenario::RunProgram(
        {.program = HEROCFG_BINARY, .keys = keys, .cwd = dir.path, .env = {{"HERO_FM", fm}}, .traced = false});
    ASSERT_EQ(setup.exitCode, 0) << setup.err;
    std::string saved = scenario::ReadFile(dir.path + "/SHAPES.BIN");
    uint8_t bytes[SettingsRecordSize];
    std::copy_n(saved.begin(), SettingsRecordSize, bytes);
    EXPECT_TRUE(IsHerocfgRecord(GetSettingsRecord(bytes)));
  }
}

}  // namespace
