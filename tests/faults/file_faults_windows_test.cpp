// The fault table's rows of the file layer that Windows has, under wine:
// INSTALL.EXE run on the demo kit through the script console, each row a
// fault of the target or the sources, its outcome on the screen and on
// the drives. (Rows of links, signals, full disks and file-size limits
// need what wine does not give and stay with the Linux table.)
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/files/host_files.h"

namespace fs = std::filesystem;

namespace {

const std::string Enter = "\r";
// Rows whose target already holds something named HERO add one more Enter after these three.
const std::string StartInstall = Enter + Enter + Enter;  // drive C, HERO, start
// Rows that must succeed look for this text instead of an Installation-Error number.
constexpr const char* ClosingHint = "Please run HEROCFG.EXE before playing the game ...";

// The x after the first Enter is not part of the name: TypedDirectory("verylongname.extension")
// must end in the folder VERYLONG.EXT.
std::string TypedDirectory(const std::string& text) { return Enter + "x" + text + Enter + Enter; }

// Plain paths that own nothing: the test body creates the folders below top and removes them at
// its end.
struct World {
  fs::path top, kit, c, outside;
};

// An empty arrange, holds or held skips that step. final_row is searched for anywhere in the
// captured output, and holds runs after INSTALL has ended and the held file is closed.
struct Row {
  std::string name;
  std::string keys;
  std::function<void(World&)> arrange;
  std::string final_row;
  std::function<void(const World&)> holds;
  // Held open by "another program" (this test) while INSTALL runs, sharing nothing.
  std::string held;
};

// The TRUE in the security attributes lets a child process inherit the handle. Writing starts from
// an empty file, while reading needs the file to exist.
HANDLE Inheritable(const fs::path& path, bool writing) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// INSTALL.EXE in the kit folder with keys on standard input; its final screen.
std::string RunInstall(const World& w, const std::string& keys) {
  WriteHost(w.top / "keys", keys);
  std::wstring environment;
  wchar_t* block = GetEnvironmentStringsW();
  // The block is a run of zero-terminated strings closed by an empty one, so the step is the
  // entry's length plus its zero.
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    std::wstring text = entry;
    // Inherited HERO_ settings are dropped, so the child sees just the ones added below.
    if (text.rfind(L"HERO_", 0) != 0) environment += text + L'\0';
  }
  FreeEnvironmentStringsW(block);
  // The folder absent is never created, which makes E: the mapped but unready drive of the first
  // row.
  const std::wstring settings[] = {L"HERO_CONSOLE=script", L"HERO_DRIVE_C=" + w.c.wstring(),
                                   L"HERO_DRIVE_E=" + (w.top / "absent").wstring()};
  for (const std::wstring& setting : settings) environment += setting + L'\0';
  // A second zero after the last entry ends the environment block.
  environment += L'\0';
  HANDLE in = Inheritable(w.top / "keys", false), out = Inheritable(w.top / "screen", true);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  // Errors share the screen file, so a failed expectation prints them too.
  startup.hStdError = out;
  fs::path program = w.kit / "INSTALL.EXE";
  std::wstring line = L"\"" + program.wstring() + L"\"";
  PROCESS_INFORMATION child = {};
  // The command line is passed as a writable buffer because CreateProcessW may modify it. If the
  // start fails, the screen file stays empty and the caller's search for final_row fails.
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                     environment.data(), w.kit.c_str(), &startup, &child)) {
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  CloseHandle(in);
  CloseHandle(out);
  return ReadHost(w.top / "screen");
}

// The test creates drive C empty, so anything found there was put there during the run.
void DrivesUntouched(const World& w) { EXPECT_TRUE(fs::is_empty(w.c)); }

// A row's place matters: it is the test's parameter, and the test body skips place 1, the F: row,
// by number.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"unready drive (mapped to a missing folder)", "e" + Enter + Enter + "x", nullptr, "Installation-Error: 2",
       DrivesUntouched},
      {"drive the machine lacks (F: in the test prefix)", "f" + Enter + Enter + "x", nullptr, "Installation-Error: 2",
       DrivesUntouched},
      {"missing parent folder", TypedDirectory("nope\\hero") + "x", nullptr, "Installation-Error: 2", DrivesUntouched},
      {"reserved name CON", TypedDirectory("CON") + "x", nullptr, "Installation-Error: 2", DrivesUntouched},
      {"reserved name LPT1.TXT", TypedDirectory("LPT1.TXT") + "x", nullptr, "Installation-Error: 2", DrivesUntouched},
      {"invalid name GAM*S", TypedDirectory("GAM*S") + "x", nullptr, "Installation-Error: 2", DrivesUntouched},
      {"invalid name A|B", TypedDirectory("A|B") + "x", nullptr, "Installation-Error: 2", DrivesUntouched},
      {"'..' above the drive's root", TypedDirectory("..\\outside\\hero") + "x", nullptr, "Installation-Error: 2",
       DrivesUntouched},
      {"over-long names are cut to 8.3", TypedDirectory("verylongname.extension") + "x", nullptr, ClosingHint,
       [](const World& w) { EXPECT_EQ(ReadHost(w.c / "VERYLONG.EXT" / "HH.EXE"), ReadHost(w.kit / "HH.EXE")); }},
      {"source that is a folder", StartInstall + "x",
       [](World& w) {
         // The name still exists in the kit, but as a folder it cannot be read as a file.
         fs::remove(w.kit / "LAYERS.BIN");
         fs::create_directory(w.kit / "LAYERS.BIN");
       },
       "Installation-Error: 4", [](const World& w) { EXPECT_FALSE(fs::exists(w.c / "HERO" / "LAYERS.BIN")); }},
      {"target that is a file", StartInstall + Enter + "x", [](World& w) { WriteHost(w.c / "HERO", "a file"); },
       "Installation-Error: 5", [](const World& w) { EXPECT_EQ(ReadHost(w.c / "HERO"), "a file"); }},
      {"read-only file of a destination's name in the target", StartInstall + Enter + "x",
       [](World& w) {
         fs::create_directory(w.c / "HERO");
         WriteHost(w.c / "HERO" / "PALETTE.DAT", "kept");
         SetFileAttributesW((w.c / "HERO" / "PALETTE.DAT").c_str(), FILE_ATTRIBUTE_READONLY);
       },
       "Installation-Error: 5",
       [](const World& w) {
         EXPECT_EQ(ReadHost(w.c / "HERO" / "PALETTE.DAT"), "kept");
         // One refused destination must not keep another file from being copied whole.
         EXPECT_EQ(ReadHost(w.c / "HERO" / "TUNES.BIN"), ReadHost(w.kit / "TUNES.BIN"));
       }},
      {"destination another program holds open", StartInstall + Enter + "x",
       [](World& w) {
         fs::create_directory(w.c / "HERO");
         WriteHost(w.c / "HERO" / "PALETTE.DAT", "in use");
       },
       "Installation-Error: 5", [](const World& w) { EXPECT_EQ(ReadHost(w.c / "HERO" / "PALETTE.DAT"), "in use"); },
       "HERO\\PALETTE.DAT"},
      {"source another program holds open", StartInstall + "x", nullptr, "Installation-Error: 4",
       [](const World& w) { EXPECT_FALSE(fs::exists(w.c / "HERO" / "TUNES.BIN")); }, "KIT:TUNES.BIN"},
      {"hard link in the target to a file outside", StartInstall + Enter + "x",
       [](World& w) {
         fs::create_directory(w.c / "HERO");
         // Both names share one file's data, so writing into README.DOC in place would change
         // VICTIM.TXT. The checks below pass only if the name gets a new file.
         fs::create_hard_link(w.outside / "VICTIM.TXT", w.c / "HERO" / "README.DOC");
       },
       ClosingHint,
       [](const World& w) {
         EXPECT_EQ(ReadHost(w.outside / "VICTIM.TXT"), "victim");
         EXPECT_EQ(ReadHost(w.c / "HERO" / "README.DOC"), ReadHost(w.kit / "README.DOC"));
       }},
  };
  return rows;
}

class FileFaultsWindows : public ::testing::TestWithParam<size_t> {};

TEST_P(FileFaultsWindows, EndsAsItShould) {
  const Row& row = Rows()[GetParam()];
  SCOPED_TRACE(row.name);
  // Bit 0 of the mask is A:, so F: is bit 5, value 32.
  if (GetParam() == 1 && (GetLogicalDrives() & (1u << ('F' - 'A'))) != 0) GTEST_SKIP() << "this machine has an F:";
  World w;
  // Process id and row number keep runs apart; a leftover folder of the same name is cleared
  // first.
  w.top =
      fs::temp_directory_path() / ("faults" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetParam()));
  fs::remove_all(w.top);
  w.kit = w.top / "kit";
  w.c = w.top / "c";
  w.outside = w.top / "outside";
  fs::create_directories(w.c);
  fs::create_directories(w.outside);
  fs::copy(DEMO_DIR, w.kit);
  WriteHost(w.outside / "VICTIM.TXT", "victim");
  // Runs once the kit and VICTIM.TXT exist, and before the hold, which can only open a file that
  // is already there.
  if (row.arrange) row.arrange(w);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (!row.held.empty()) {
    // "KIT:TUNES.BIN" loses its four-character prefix and names kit/TUNES.BIN; without the prefix
    // the path is taken below drive C.
    fs::path path = row.held.rfind("KIT:", 0) == 0 ? w.kit / row.held.substr(4) : w.c / row.held;
    // Share mode 0 makes other opens of the file for reading or writing fail until this handle is
    // closed.
    held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  }
  std::string screen = RunInstall(w, row.keys);
  // Closed before holds runs, since that may read the same file.
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  EXPECT_NE(screen.find(row.final_row), std::string::npos) << screen;
  if (row.holds) row.holds(w);
  // Windows refuses to delete read-only files, so the attribute is cleared before the folder is
  // removed.
  for (const auto& entry : fs::recursive_directory_iterator(w.top))
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove_all(w.top);
}

// The range must match the number of rows, now 15: a row added without raising it would not run,
// and a larger range would index past the end.
INSTANTIATE_TEST_SUITE_P(Rows, FileFaultsWindows, ::testing::Range<size_t>(0, 15));

}  // namespace
