// HEROCFG run through the script console, in a fresh folder with its own
// SHAPES.BIN: the record and fixed fields in the file, the screens at the
// key reads (golden files in tests/golden/herocfg), and the runs that must
// leave the file alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/scenario.h"
#include "tests/support/table.h"

namespace {

using scenario::ExpectGoldenScreens;
using scenario::Ext;
using ProgramRun = scenario::Run;

const std::string Enter = "\r";
const std::string Esc = "\x1b";

// What every save writes beyond the record, by offset.
const std::map<int, uint8_t>& FixedFields() {
  static const std::map<int, uint8_t> fields = {
      {100, 'C'},  {145, 'O'},  {198, 'P'},  {200, 'B'},  {245, 'A'},  {298, 'D'},  {300, 'G'},
      {345, 'E'},  {398, 'R'},  {422, 0x00}, {423, 0x00}, {456, 0x01}, {457, 0x00}, {532, 0xD0},
      {533, 0x07}, {753, 0xE8}, {754, 0x03}, {948, 0x20}, {949, 0x03},
  };
  return fields;
}

std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

std::string Hex(const std::string& bytes, size_t from, size_t count) {
  std::string out;
  char cell[4];
  for (size_t i = from; i < from + count && i < bytes.size(); ++i) {
    snprintf(cell, sizeof cell, "%02X ", static_cast<uint8_t>(bytes[i]));
    out += cell;
  }
  return out;
}

struct Folder {
  scenario::TempDir dir;
  std::string DataPath() const { return dir.path + "/SHAPES.BIN"; }
  void PutData(const std::string& bytes) const { scenario::WriteFile(DataPath(), bytes); }
  std::string Data() const { return scenario::ReadFile(DataPath()); }

  ProgramRun Setup(const std::string& keys, const std::string& fm = "emulated",
                   std::vector<std::pair<std::string, std::string>> env = {}) const {
    env.emplace_back("HERO_FM", fm);
    return scenario::RunProgram({.program = HEROCFG_BINARY, .keys = keys, .cwd = dir.path, .env = env});
  }
};

// The chip as HERO_FM gives it, and the keys.
struct Typed {
  std::string fm;
  std::string keys;
};
void PrintTo(const Typed& t, std::ostream* os) {
  *os << "HERO_FM=" << t.fm << ", keys " << ::testing::PrintToString(t.keys);
}

// The record examples, each on a 1000-byte file: only the 33 bytes move.
TEST(HerocfgRecord, WritesTheChoicesAndFixedFieldsAndNothingElse) {
  using RecordCase = table::Case<Typed, std::string>;
  const std::vector<RecordCase> cases = {
      {"no chip, German", {"absent", Enter + " " + Enter}, "FF FF 01 00 00 00 00 00 00 00 00 00 00 00 "},
      {"chip, English, first offers",
       {"emulated", " " + Enter + Enter + Enter + Enter + Enter + Enter},
       "FF FF 02 00 FF FF FF FF 20 02 07 00 01 00 "},
      {"240h IRQ 5 DMA 3, Esc, English and OFF",
       {"emulated",
        Enter + Enter + "  " + Enter + "    " + Enter + " " + Enter + Esc + " " + Enter + " " + Enter + Enter},
       "FF FF 02 00 FF FF 00 00 40 02 05 00 03 00 "},
  };
  table::ExpectEachMatches(cases, [](const RecordCase& c) {
    Folder folder;
    const std::string before = Pattern(1000);
    folder.PutData(before);
    ProgramRun run = folder.Setup(c.input.keys, c.input.fm);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string after = folder.Data();
    EXPECT_EQ(after.size(), 1000u);
    int changed_elsewhere = 0;
    for (size_t i = 14; i < after.size(); ++i) {
      auto fixed = FixedFields().find(static_cast<int>(i));
      uint8_t expected = fixed != FixedFields().end() ? fixed->second : static_cast<uint8_t>(before[i]);
      if (static_cast<uint8_t>(after[i]) != expected && ++changed_elsewhere <= 5) ADD_FAILURE() << "byte " << i;
    }
    EXPECT_EQ(changed_elsewhere, 0);

    EXPECT_EQ(folder.Setup(c.input.keys, c.input.fm).exitCode, 0);
    EXPECT_EQ(folder.Data(), after) << "a second run with the same choices";
    return Hex(after, 0, 14);
  });
}

TEST(HerocfgRecord, EmptyFileGrowsTo950Bytes) {
  Folder folder;
  folder.PutData("");
  ProgramRun run = folder.Setup(Enter + " " + Enter, "absent");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string after = folder.Data();
  ASSERT_EQ(after.size(), 950u);
  EXPECT_EQ(Hex(after, 0, 4), "FF FF 01 00 ");
  for (const auto& [offset, value] : FixedFields()) EXPECT_EQ(static_cast<uint8_t>(after[offset]), value) << offset;
}

TEST(HerocfgRecord, FailedSaveIsReportedNotCalledSaved) {
  Folder folder;
  folder.PutData("");
  // The size limit would cut the trace short as well, so the final screen
  // is read from standard output.
  ProgramRun run = scenario::RunProgram({.program = HEROCFG_BINARY,
                                         .keys = Enter + " " + Enter,
                                         .cwd = folder.dir.path,
                                         .env = {{"HERO_FM", "absent"}, {"HERO_TRACE", "/dev/null"}},
                                         .fileSizeLimit = 500});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "\nError : Can`t write SHAPES.BIN\n" + std::string(23, '\n'));
  EXPECT_LE(folder.Data().size(), 500u);
}

// Runs that end before the save: Ctrl-Break or the end of the keys at each
// kind of key wait.
TEST(HerocfgRecord, RunsEndingBeforeTheSaveLeaveTheFileAlone) {
  using EndCase = table::Case<Typed, int>;
  const std::vector<EndCase> cases = {
      {"end of input at the language picker", {"emulated", ""}, 255},
      {"Ctrl-Break at the language picker", {"emulated", scenario::Break()}, 255},
      {"Ctrl-Break at the sound FX question", {"emulated", Enter + scenario::Break()}, 255},
      {"Ctrl-Break in the port picker", {"emulated", Enter + Enter + " " + scenario::Break()}, 255},
      {"end of input at the save prompt", {"emulated", Enter + Enter + Enter + Enter + Enter}, 255},
      {"Ctrl-Break at the save prompt after Esc",
       {"emulated",
        Enter + Enter + Enter + Enter + Enter + Esc + Enter + Enter + Enter + Enter + Enter + scenario::Break()},
       255},
      {"end of input at the notice", {"absent", Enter}, 255},
  };
  table::ExpectEachMatches(cases, [](const EndCase& c) {
    Folder folder;
    const std::string before = Pattern(1000);
    folder.PutData(before);
    ProgramRun run = folder.Setup(c.input.keys, c.input.fm);
    EXPECT_TRUE(folder.Data() == before);
    return run.exitCode;
  });
}

// The message in the start-up colours at the cursor, the rest untouched.
TEST(HerocfgStart, UnusableDataFileGivesOneMessageAtTheCursor) {
  using MissingCase = table::Case<void (*)(const Folder&), int>;
  const std::vector<MissingCase> cases = {
      {"missing", [](const Folder&) {}, 0},
      {"read-only",
       [](const Folder& f) {
         f.PutData(Pattern(1000));
         chmod(f.DataPath().c_str(), 0444);
       },
       0},
      {"a directory", [](const Folder& f) { mkdir(f.DataPath().c_str(), 0755); }, 0},
  };
  table::ExpectEachMatches(cases, [](const MissingCase& c) {
    Folder folder;
    c.input(folder);
    ProgramRun run =
        folder.Setup(Enter + Enter + Enter, "emulated", {{"HERO_SCREEN_ATTR", "1E"}, {"HERO_CURSOR", "1,5"}});
    EXPECT_EQ(run.Count("read"), 0);
    std::string name = c.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    ExpectGoldenScreens("herocfg/unusable_data_file/" + name, run);
    if (c.name == "read-only") {
      EXPECT_TRUE(folder.Data() == Pattern(1000));
    }
    return run.exitCode;
  });
}

TEST(HerocfgScreens, MainScreenInStartUpColoursPickerRowsAndClosingInGrey) {
  Folder folder;
  folder.PutData(Pattern(1000));
  ProgramRun run =
      folder.Setup(Enter + Enter + Enter + Enter + Enter + Enter, "emulated", {{"HERO_SCREEN_ATTR", "1E"}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The language picker on the screen cleared in the start-up colours, its
  // row in grey, the dialogs in turn, the save prompt, and the closing
  // screen in grey.
  ExpectGoldenScreens("herocfg/main_screen", run);
}

TEST(HerocfgScreens, WithoutAChipTheGreenNoticeEndsOnAnyKey) {
  Folder folder;
  folder.PutData(Pattern(1000));
  ProgramRun run = folder.Setup(Enter + Ext(72) + Esc + Enter + Enter + Ext(59) + Enter, "absent");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.Keys(), (std::vector<int>{13, 0, 72, 27, 13, 13, 0, 59, 13}));
  // The notice ended on the second code of the arrow key; Esc went to the
  // save prompt and back to the language picker, and the notice came again.
  ExpectGoldenScreens("herocfg/without_a_chip", run);
}

TEST(HerocfgScreens, EscAtTheSavePromptKeepsRowsOneToEightAndThePortChoice) {
  Folder folder;
  folder.PutData(Pattern(1000));
  // Pass 1: German, ON, 240h, IRQ 7, DMA 1; Esc. Pass 2: German, ON, all
  // offers accepted; Enter.
  const std::string pass = Enter + Enter;
  ProgramRun run = folder.Setup(pass + "  " + Enter + Enter + Enter + Esc + pass + Enter + Enter + Enter + Enter);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The second pass's language picker keeps rows 1 to 8 of the first save
  // prompt, and its port picker starts at 240h.
  ExpectGoldenScreens("herocfg/esc_at_the_save_prompt", run);
  EXPECT_EQ(Hex(folder.Data(), 0, 14), "FF FF 01 00 FF FF FF FF 40 02 07 00 01 00 ");
}

// Keys inside the pickers: the screens at each key read, and the record.
TEST(HerocfgPickers, StepWrapIgnoreAndAccept) {
  const std::string ToPort = Enter + Enter;
  using PickerCase = table::Case<std::string, std::string>;
  const std::vector<PickerCase> cases = {
      // The port steps 220h .. 260h, 210h, 220h.
      {"six_spaces_bring_the_port_back", ToPort + "      " + Enter + Enter + Enter + Enter,
       "FF FF 01 00 FF FF FF FF 20 02 07 00 01 00 "},
      // IRQ 10 to IRQ 2 and DMA 3 to DMA 0 leave nothing behind.
      {"irq_and_dma_wrap", ToPort + Enter + "  " + Enter + "  " + Enter + Enter,
       "FF FF 01 00 FF FF FF FF 20 02 02 00 00 00 "},
      // Esc, a letter, Backspace and an arrow change nothing; Alt+D steps.
      {"other_keys_change_nothing_alt_d_steps",
       ToPort + Esc + "a" + "\x08" + Ext(72) + Ext(32) + Enter + Enter + Enter + Enter,
       "FF FF 01 00 FF FF FF FF 30 02 07 00 01 00 "},
      {"language_and_fx_switch_wrap", "  " + Enter + "  " + Enter + Enter + Enter + Enter + Enter,
       "FF FF 01 00 FF FF FF FF 20 02 07 00 01 00 "},
      // A later pass starts again at Deutsch and ON.
      {"a_later_pass_starts_again", " " + Enter + " " + Enter + Esc + Enter + Enter + Enter + Enter + Enter + Enter,
       "FF FF 01 00 FF FF FF FF 20 02 07 00 01 00 "},
      // OFF keeps the earlier port, IRQ and DMA but blanks their rows.
      {"off_blanks_the_rows", ToPort + "   " + Enter + Enter + Enter + Esc + Enter + " " + Enter + Enter,
       "FF FF 01 00 FF FF 00 00 50 02 07 00 01 00 "},
  };
  table::ExpectEachMatches(cases, [](const PickerCase& c) {
    Folder folder;
    folder.PutData(Pattern(1000));
    ProgramRun run = folder.Setup(c.input);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectGoldenScreens("herocfg/pickers/" + c.name, run);
    return Hex(folder.Data(), 0, 14);
  });
}

TEST(HhDecoder, TellsTheSavedChoicesInWords) {
  Folder folder;
  folder.PutData(Pattern(1000));
  ASSERT_EQ(folder.Setup(" " + Enter + Enter + "  " + Enter + "    " + Enter + " " + Enter + Enter).exitCode, 0);
  ProgramRun hh = scenario::RunProgram({.program = HH_BINARY, .cwd = folder.dir.path});
  EXPECT_EQ(hh.exitCode, 0) << hh.err;
  EXPECT_EQ(hh.out,
            "Settings in SHAPES.BIN\n"
            "Language  : English\n"
            "Soundcard : Installed\n"
            "Sound FX  : ON\n"
            "FX-Port   : 240h\n"
            "FX-IRQ    : IRQ 5\n"
            "FX-DMA    : DMA 3\n"
            "Entries   : COP BAD GER\n"
            "Numbers   : 0 1 2000 1000 800\n");

  folder.PutData(Pattern(1000));
  hh = scenario::RunProgram({.program = HH_BINARY, .cwd = folder.dir.path});
  EXPECT_EQ(hh.exitCode, 1);
  EXPECT_EQ(hh.out, "SHAPES.BIN holds no settings: run HEROCFG first.\n");
}

#ifdef DEMO_DIR
TEST(DemoDistribution, InstallThenHerocfgThenHhShowsTheChoices) {
  namespace fs = std::filesystem;
  scenario::TempDir temp;
  const std::string demo = temp.Sub("demo");
  const std::string drive_c = temp.Sub("c");
  fs::copy(DEMO_DIR, demo, fs::copy_options::recursive);

  ProgramRun install = scenario::RunProgram({.program = demo + "/INSTALL",
                                             .keys = Enter + Enter + Enter + " ",
                                             .cwd = demo,
                                             .env = {{"HERO_DRIVE_C", drive_c}}});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  const std::string game = drive_c + "/HERO";
  const std::string shapes_before = scenario::ReadFile(game + "/SHAPES.BIN");
  ASSERT_GE(shapes_before.size(), 950u);

  // English, effects on, 240h, IRQ 5, DMA 3, save.
  ProgramRun setup =
      scenario::RunProgram({.program = game + "/HEROCFG.EXE",
                            .keys = " " + Enter + Enter + "  " + Enter + "    " + Enter + " " + Enter + Enter,
                            .cwd = game});
  ASSERT_EQ(setup.exitCode, 0) << setup.err;
  ExpectGoldenScreens("herocfg/demo_distribution", setup);
  const std::string shapes_after = scenario::ReadFile(game + "/SHAPES.BIN");
  ASSERT_EQ(shapes_after.size(), shapes_before.size());
  for (size_t i = 0; i < shapes_after.size(); ++i) {
    if (i >= 14 && FixedFields().count(static_cast<int>(i)) == 0) {
      ASSERT_EQ(shapes_after[i], shapes_before[i]) << "byte " << i;
    }
  }

  ProgramRun hh = scenario::RunProgram({.program = game + "/HH.EXE", .cwd = game});
  EXPECT_EQ(hh.exitCode, 0) << hh.err;
  EXPECT_NE(hh.out.find("Language  : English\n"
                        "Soundcard : Installed\n"
                        "Sound FX  : ON\n"
                        "FX-Port   : 240h\n"
                        "FX-IRQ    : IRQ 5\n"
                        "FX-DMA    : DMA 3\n"),
            std::string::npos)
      << hh.out;
}
#endif

}  // namespace
