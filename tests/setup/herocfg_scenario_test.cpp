// HEROCFG run through the script console, in a fresh folder with its own
// SHAPES.BIN: the record and fixed fields in the file, the screens at the
// key reads, and the runs that must leave the file alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace {

using scenario::Ext;
using ProgramRun = scenario::Run;
using scenario::Screen;

const std::string Enter = "\r";
const std::string Esc = "\x1b";

using Bytes = std::vector<uint8_t>;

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

std::string Hex(const Bytes& bytes) { return Hex(std::string(bytes.begin(), bytes.end()), 0, bytes.size()); }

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

// The row text from column 30 on, as long as expected.
std::string ValueRowText(const Screen& screen, int row, size_t length) {
  return screen.Text(30, row, static_cast<int>(length));
}

std::string Padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

// The record examples, each on a 1000-byte file: only the 33 bytes move.
struct RecordCase {
  const char* name;
  const char* fm;
  std::string keys;
  Bytes record;
};

TEST(HerocfgRecord, WritesTheChoicesAndFixedFieldsAndNothingElse) {
  const RecordCase cases[] = {
      {"no chip, German",
       "absent",
       Enter + " " + Enter,
       {0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"chip, English, first offers",
       "emulated",
       " " + Enter + Enter + Enter + Enter + Enter + Enter,
       {0xFF, 0xFF, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x02, 0x07, 0x00, 0x01, 0x00}},
      {"240h IRQ 5 DMA 3, Esc, English and OFF",
       "emulated",
       Enter + Enter + "  " + Enter + "    " + Enter + " " + Enter + Esc + " " + Enter + " " + Enter + Enter,
       {0xFF, 0xFF, 0x02, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x40, 0x02, 0x05, 0x00, 0x03, 0x00}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    const std::string before = Pattern(1000);
    folder.PutData(before);
    ProgramRun run = folder.Setup(c.keys, c.fm);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string after = folder.Data();
    ASSERT_EQ(after.size(), 1000u);
    EXPECT_EQ(Hex(after, 0, 14), Hex(c.record));
    int changed_elsewhere = 0;
    for (size_t i = 14; i < after.size(); ++i) {
      auto fixed = FixedFields().find(static_cast<int>(i));
      uint8_t expected = fixed != FixedFields().end() ? fixed->second : static_cast<uint8_t>(before[i]);
      if (static_cast<uint8_t>(after[i]) != expected && ++changed_elsewhere <= 5) ADD_FAILURE() << "byte " << i;
    }
    EXPECT_EQ(changed_elsewhere, 0);

    ASSERT_EQ(folder.Setup(c.keys, c.fm).exitCode, 0);
    EXPECT_EQ(folder.Data(), after) << "a second run with the same choices";
  }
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
  struct Case {
    const char* name;
    const char* fm;
    std::string keys;
  };
  const Case cases[] = {
      {"end of input at the language picker", "emulated", ""},
      {"Ctrl-Break at the language picker", "emulated", scenario::Break()},
      {"Ctrl-Break at the sound FX question", "emulated", Enter + scenario::Break()},
      {"Ctrl-Break in the port picker", "emulated", Enter + Enter + " " + scenario::Break()},
      {"end of input at the save prompt", "emulated", Enter + Enter + Enter + Enter + Enter},
      {"Ctrl-Break at the save prompt after Esc", "emulated",
       Enter + Enter + Enter + Enter + Enter + Esc + Enter + Enter + Enter + Enter + Enter + scenario::Break()},
      {"end of input at the notice", "absent", Enter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    const std::string before = Pattern(1000);
    folder.PutData(before);
    ProgramRun run = folder.Setup(c.keys, c.fm);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(folder.Data() == before);
  }
}

struct MissingCase {
  const char* name;
  void (*make)(const Folder&);
};

TEST(HerocfgStart, UnusableDataFileGivesOneMessageAtTheCursor) {
  const MissingCase cases[] = {
      {"missing", [](const Folder&) {}},
      {"read-only",
       [](const Folder& f) {
         f.PutData(Pattern(1000));
         chmod(f.DataPath().c_str(), 0444);
       }},
      {"a directory", [](const Folder& f) { mkdir(f.DataPath().c_str(), 0755); }},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    c.make(folder);
    ProgramRun run =
        folder.Setup(Enter + Enter + Enter, "emulated", {{"HERO_SCREEN_ATTR", "1E"}, {"HERO_CURSOR", "1,5"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.Count("read"), 0);
    const Screen& screen = run.FinalScreen();
    const std::string message = "Error : Can`t find SHAPES.BIN";
    EXPECT_EQ(screen.Row(6), message);
    EXPECT_EQ(screen.cursorColumn, 1);
    EXPECT_EQ(screen.cursorRow, 8);
    int other_cells_touched = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (screen.Attribute(column, row) != 0x1E) ++other_cells_touched;
        bool in_message = row == 6 && column <= static_cast<int>(message.size());
        if (!in_message && screen.Char(column, row) != ' ') ++other_cells_touched;
      }
    }
    EXPECT_EQ(other_cells_touched, 0);
    if (std::string(c.name) == "read-only") {
      EXPECT_TRUE(folder.Data() == Pattern(1000));
    }
  }
}

const std::string Heading = "                 ----------- COPPER BADGER SETUP ------------";

TEST(HerocfgScreens, MainScreenInStartUpColoursPickerRowsAndClosingInGrey) {
  Folder folder;
  folder.PutData(Pattern(1000));
  ProgramRun run =
      folder.Setup(Enter + Enter + Enter + Enter + Enter + Enter, "emulated", {{"HERO_SCREEN_ATTR", "1E"}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<Screen> reads = run.ReadScreens();
  ASSERT_EQ(reads.size(), 6u);

  const Screen& language = reads[0];
  EXPECT_EQ(language.Row(1), Heading);
  EXPECT_EQ(language.Attribute(1, 1), 0x1E);
  EXPECT_EQ(language.Attribute(80, 2), 0x1E) << "cleared in the start-up colours";
  EXPECT_EQ(ValueRowText(language, 4, 21), "Soundcard : Installed");
  EXPECT_EQ(language.Attribute(42, 4), 0x1E);
  EXPECT_EQ(ValueRowText(language, 3, 33), Padded("Language  : Deutsch", 33));
  EXPECT_EQ(language.Attribute(30, 3), 0x07);
  EXPECT_EQ(language.Attribute(62, 3), 0x07);
  EXPECT_EQ(language.Attribute(63, 3), 0x1E);
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(language.Attribute(30, row), 0x1E) << row;
  EXPECT_EQ(language.Text(14, 13, 45), "Space : Change game language / Enter : Accept");
  EXPECT_EQ(language.Attribute(14, 13), 0x1F);

  const Screen& fx = reads[1];
  EXPECT_EQ(fx.Text(16, 13, 41), "Do you want to install digital sound FX ?");
  EXPECT_EQ(fx.Text(14, 15, 45), "(Soundblaster or 100% compatible recommended)");
  EXPECT_EQ(fx.Text(16, 17, 41), "Space : Toggle FX output / Enter : Accept");
  EXPECT_EQ(ValueRowText(fx, 5, 33), Padded("Sound FX  : ON", 33));
  EXPECT_EQ(reads[2].Text(14, 13, 51), "Please choose port (220h -  if you are not shure ) ");
  EXPECT_EQ(reads[2].Text(14, 15, 44), "Space : change port adress / Enter : accept ");
  EXPECT_EQ(ValueRowText(reads[2], 6, 29), Padded("FX-Port   : 220h", 29));
  EXPECT_EQ(reads[3].Text(14, 13, 54), "Please choose interrupt (IRQ7 -  if you are not shure)");
  EXPECT_EQ(reads[3].Text(14, 15, 44), "Space : change port adress / Enter : accept ");
  EXPECT_EQ(ValueRowText(reads[3], 7, 29), Padded("FX-IRQ    : IRQ 7", 29));
  EXPECT_EQ(reads[4].Text(12, 13, 56), "Please choose DMA channel (DMA 1 - if you are not shure)");
  EXPECT_EQ(reads[4].Text(14, 15, 44), "Space : change DMA channel / Enter : accept ");
  EXPECT_EQ(ValueRowText(reads[4], 8, 29), Padded("FX-DMA    : DMA 1", 29));
  EXPECT_EQ(reads[4].Attribute(59, 8), 0x1E) << "the short rows end at column 58";

  const Screen& save = reads[5];
  EXPECT_EQ(save.Text(24, 13, 29), "Save the informations above ?");
  EXPECT_EQ(save.Text(14, 15, 45), "Enter : Save and exit / ESC : Change settings");
  EXPECT_EQ(save.Attribute(24, 13), 0x1F);

  const Screen& closing = run.FinalScreen();
  EXPECT_EQ(closing.Row(1), "");
  EXPECT_EQ(closing.Row(2), "Type HH to start the game ...");
  EXPECT_EQ(closing.cursorColumn, 1);
  EXPECT_EQ(closing.cursorRow, 4);
  for (int row = 1; row <= 25; ++row) {
    if (row != 2) {
      EXPECT_EQ(closing.Row(row), "") << row;
    }
    EXPECT_EQ(closing.Attribute(80, row), 0x07) << row;
  }
}

TEST(HerocfgScreens, WithoutAChipTheGreenNoticeEndsOnAnyKey) {
  Folder folder;
  folder.PutData(Pattern(1000));
  ProgramRun run = folder.Setup(Enter + Ext(72) + Esc + Enter + Enter + Ext(59) + Enter, "absent");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.Keys(), (std::vector<int>{13, 0, 72, 27, 13, 13, 0, 59, 13}));
  std::vector<Screen> reads = run.ReadScreens();
  ASSERT_EQ(reads.size(), 9u);
  EXPECT_EQ(ValueRowText(reads[0], 4, 25), "Soundcard : Not installed");
  const Screen& notice = reads[1];
  EXPECT_EQ(notice.Text(24, 13, 30), "Sorry - no soundcard detected.");
  EXPECT_EQ(notice.Text(24, 15, 29), "Press any key to continue ...");
  EXPECT_EQ(notice.Attribute(24, 13), 0x2F);
  EXPECT_EQ(notice.Attribute(12, 14) >> 4, 2) << "green window";
  EXPECT_EQ(ValueRowText(notice, 5, 12), "Sound FX  : ") << "no sound dialog ran";
  // The notice ended on the second code of the arrow key; Esc went to the
  // save prompt and back to the language picker, and the notice came again.
  EXPECT_EQ(reads[3].Text(24, 13, 29), "Save the informations above ?");
  EXPECT_EQ(reads[5].Text(24, 13, 30), "Sorry - no soundcard detected.");
  for (int i = 6; i <= 8; ++i) EXPECT_EQ(reads[i].cells, reads[6].cells) << "save prompt read " << i;
}

TEST(HerocfgScreens, EscAtTheSavePromptKeepsRowsOneToEightAndThePortChoice) {
  Folder folder;
  folder.PutData(Pattern(1000));
  // Pass 1: German, ON, 240h, IRQ 7, DMA 1; Esc. Pass 2: German, ON, all
  // offers accepted; Enter.
  const std::string pass = Enter + Enter;
  ProgramRun run = folder.Setup(pass + "  " + Enter + Enter + Enter + Esc + pass + Enter + Enter + Enter + Enter);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<Screen> reads = run.ReadScreens();
  ASSERT_EQ(reads.size(), 14u);
  const Screen& first_save = reads[7];
  const Screen& second_language = reads[8];
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(second_language.cells[row - 1], first_save.cells[row - 1]) << row;
  EXPECT_EQ(ValueRowText(second_language, 6, 29), Padded("FX-Port   : 240h", 29));
  EXPECT_EQ(ValueRowText(reads[10], 6, 29), Padded("FX-Port   : 240h", 29)) << "the port picker starts at 240h";
  EXPECT_EQ(Hex(folder.Data(), 0, 14), "FF FF 01 00 FF FF FF FF 40 02 07 00 01 00 ");
}

// Keys inside the pickers, and the row text at chosen key reads.
struct RowAt {
  size_t read;  // 1-based key read
  int row;
  std::string text;  // from column 30, blanks to the end of the row included
};

struct PickerCase {
  const char* name;
  std::string keys;
  std::vector<RowAt> rows;
  std::string record;
};

TEST(HerocfgPickers, StepWrapIgnoreAndAccept) {
  const std::string ToPort = Enter + Enter;
  const PickerCase cases[] = {
      {"six Spaces bring the port back",
       ToPort + "      " + Enter + Enter + Enter + Enter,
       {{3, 6, Padded("FX-Port   : 220h", 29)},
        {7, 6, Padded("FX-Port   : 260h", 29)},
        {8, 6, Padded("FX-Port   : 210h", 29)},
        {9, 6, Padded("FX-Port   : 220h", 29)}},
       "FF FF 01 00 FF FF FF FF 20 02 07 00 01 00 "},
      {"IRQ 10 to IRQ 2 and DMA 3 to DMA 0 leave nothing behind",
       ToPort + Enter + "  " + Enter + "  " + Enter + Enter,
       {{5, 7, Padded("FX-IRQ    : IRQ 10", 29)},
        {6, 7, Padded("FX-IRQ    : IRQ 2", 29)},
        {8, 8, Padded("FX-DMA    : DMA 3", 29)},
        {9, 8, Padded("FX-DMA    : DMA 0", 29)}},
       "FF FF 01 00 FF FF FF FF 20 02 02 00 00 00 "},
      {"Esc, a letter, Backspace and an arrow change nothing; Alt+D steps",
       ToPort + Esc + "a" + "\x08" + Ext(72) + Ext(32) + Enter + Enter + Enter + Enter,
       {{9, 6, Padded("FX-Port   : 220h", 29)}, {10, 6, Padded("FX-Port   : 230h", 29)}},
       "FF FF 01 00 FF FF FF FF 30 02 07 00 01 00 "},
      {"language and FX switch wrap",
       "  " + Enter + "  " + Enter + Enter + Enter + Enter + Enter,
       {{2, 3, Padded("Language  : English", 33)},
        {3, 3, Padded("Language  : Deutsch", 33)},
        {5, 5, Padded("Sound FX  : OFF", 33)},
        {6, 5, Padded("Sound FX  : ON", 33)}},
       "FF FF 01 00 FF FF FF FF 20 02 07 00 01 00 "},
      {"a later pass starts again at Deutsch and ON",
       " " + Enter + " " + Enter + Esc + Enter + Enter + Enter + Enter + Enter + Enter,
       {{4, 5, Padded("Sound FX  : OFF", 33)},
        {6, 3, Padded("Language  : Deutsch", 33)},
        {7, 5, Padded("Sound FX  : ON", 33)}},
       "FF FF 01 00 FF FF FF FF 20 02 07 00 01 00 "},
      {"OFF keeps the earlier port, IRQ and DMA but blanks their rows",
       ToPort + "   " + Enter + Enter + Enter + Esc + Enter + " " + Enter + Enter,
       {{10, 6, Padded("FX-Port   : 250h", 29)},
        {13, 6, Padded("FX-Port   :", 29)},
        {13, 7, Padded("FX-IRQ    :", 29)},
        {13, 8, Padded("FX-DMA    :", 29)}},
       "FF FF 01 00 FF FF 00 00 50 02 07 00 01 00 "},
  };
  for (const PickerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    folder.PutData(Pattern(1000));
    ProgramRun run = folder.Setup(c.keys);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<Screen> reads = run.ReadScreens();
    for (const RowAt& at : c.rows) {
      ASSERT_LE(at.read, reads.size());
      EXPECT_EQ(ValueRowText(reads[at.read - 1], at.row, at.text.size()), at.text) << "read " << at.read;
    }
    EXPECT_EQ(Hex(folder.Data(), 0, 14), c.record);
  }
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
  EXPECT_EQ(setup.FinalScreen().Row(2), "Type HH to start the game ...");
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
