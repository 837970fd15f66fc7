// The commands as Windows programs: their options and words, the demo, a
// folder and ZIPs installed onto a mapped drive byte for byte, archives and
// methods it cannot trust or read refused by name, DOSBox started with the
// saved sound.
#include <windows.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commands/launch/command_line.h"
#include "platform/files/wide_text_windows.h"
#include "setup/settings_record.h"
#include "tests/commands/archive_writers.h"
#include "tests/platform/files/host_files.h"

namespace fs = std::filesystem;

namespace {

// What one command left behind. status stays -1 when CreateProcessW fails, a value no test here
// expects, so a command that did not start shows up as a failed comparison.
struct CommandRun {
  int status = -1;
  std::string out, err;
};

// A name other than the first two falls through to the play command, so a misspelt name runs that
// one instead of failing here.
fs::path CommandPath(const std::string& command) {
  if (command == "hopping-hero-install") return INSTALL_COMMAND;
  if (command == "hopping-hero-setup") return SETUP_COMMAND;
  return PLAY_COMMAND;
}

// This process's environment with the changes (an empty value removes one),
// as CreateProcessW takes it.
std::wstring EnvironmentWith(const std::map<std::wstring, std::wstring>& changes) {
  // The whole environment is rebuilt because a block handed to CreateProcessW replaces the
  // parent's; the child would otherwise lose variables such as SystemRoot and PATH.
  std::map<std::wstring, std::wstring> all;
  wchar_t* block = GetEnvironmentStringsW();
  // The block is a run of null-terminated strings ended by an empty one, so each step skips the
  // text and its terminator.
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    std::wstring text = entry;
    // The search starts at 1 because Windows keeps each drive's current directory in entries that
    // begin with an equals sign: "=C:=C:\work" splits into the name "=C:" and the value "C:\work".
    // Searching from 0 would give an empty name.
    size_t equals = text.find(L'=', 1);
    if (equals != std::wstring::npos) all[text.substr(0, equals)] = text.substr(equals + 1);
  }
  FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : changes) {
    if (value.empty()) {
      all.erase(name);
    } else {
      all[name] = value;
    }
  }
  std::wstring out;
  for (const auto& [name, value] : all) out += name + L"=" + value + L'\0';
  // Each entry already ends in a null; this extra one is the empty string that ends the block.
  return out + L'\0';
}

// Opens a file as a standard stream for a child. The TRUE in the security attributes makes the
// handle inheritable, without which the child could not use it even though CreateProcessW is told
// to inherit. Reading needs the file to exist already; writing creates it or empties it.
HANDLE Inheritable(const fs::path& path, bool writing) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs a command in folder with keys on its standard input, as the script
// console reads them.
CommandRun RunCommand(const fs::path& folder, const std::string& command, const std::vector<std::string>& args,
                      const std::string& keys = "", std::map<std::wstring, std::wstring> env = {}) {
  // The streams are files rather than pipes, so a command can print any amount while this process
  // only waits for its end. The folder lies in the command's own working directory and is gone
  // again before the return, so a later run in the same folder starts without it.
  fs::path io = folder / ".io";
  fs::create_directories(io);
  WriteHost(io / "keys", keys);
  // Set on this function's own copy of env, so it overrides a caller's value and does not stay in
  // the fixture's map.
  env[L"HERO_CONSOLE"] = L"script";
  HANDLE in = Inheritable(io / "keys", false), out = Inheritable(io / "out", true), err = Inheritable(io / "err", true);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string program = CommandPath(command).string();
  // CreateProcessW may write into the command line it is given, so it gets the buffer of a local
  // string and not a constant.
  std::wstring line = WideOf(launch::CommandLine(program, args));
  std::wstring environment = EnvironmentWith(env);
  PROCESS_INFORMATION child = {};
  CommandRun run;
  // The environment is wide text, which CreateProcessW assumes only with
  // CREATE_UNICODE_ENVIRONMENT. The folder passed here becomes the child's current directory,
  // against which the tests' relative arguments are resolved.
  if (CreateProcessW(CommandPath(command).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                     environment.data(), folder.c_str(), &startup, &child)) {
    // The exit code is final only once the process has ended; asked earlier, it would read as
    // STILL_ACTIVE. There is no time limit, so a command that hangs holds up the test.
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  // These handles do not share deletion, so they must be closed before remove_all below can delete
  // the files behind them.
  for (HANDLE h : {in, out, err}) CloseHandle(h);
  run.out = ReadHost(io / "out");
  run.err = ReadHost(io / "err");
  fs::remove_all(io);
  return run;
}

// Enter for the drive, the directory and the confirmation, then a space for the dialog at the end.
// No key is meant for a question about an existing HERO folder, which is why tests that install
// twice remove it in between.
const std::string DefaultInstall = "\r\r\r ";

// Declared early because the self-extracting ZIP below needs a DOS program as its stub, while the
// definition stands with the play test.
std::string DosProgram();

// Gives each test a tree of its own under top: c stands for drive C, here is the usual working
// directory. RunCommand takes env by value, so what a test changes in env holds for its later
// runs, and what RunCommand adds does not.
class CommandsTest : public ::testing::Test {
 protected:
  fs::path top;
  std::map<std::wstring, std::wstring> env;

  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time in separate
    // processes out of each other's folders. Removing the folder first clears what a killed run
    // with the same id may have left.
    top = fs::temp_directory_path() / ("commands" + std::to_string(GetCurrentProcessId()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(top);
    fs::create_directories(top / "c");
    fs::create_directories(top / "here");
    // Each test's own settings folder and temporary folder: the commands
    // remember places there and unpack there.
    fs::create_directories(top / "appdata");
    fs::create_directories(top / "temp");
    env = {{L"HERO_DRIVE_C", (top / "c").wstring()},
           {L"HERO_DEMO_DIR", fs::path(DEMO_DIR).wstring()},
           {L"APPDATA", (top / "appdata").wstring()},
           {L"TMP", (top / "temp").wstring()},
           {L"TEMP", (top / "temp").wstring()}};
  }
  void TearDown() override { fs::remove_all(top); }

  // Compares byte for byte from the demo's side: each demo file must be in folder, but further
  // files there go unnoticed. INSTALL.EXE is passed over because it is not among the files
  // expected at the target.
  void ExpectTheDemoIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(DEMO_DIR)) {
      std::string name = entry.path().filename().string();
      if (name == "INSTALL.EXE") continue;
      EXPECT_EQ(ReadHost(folder / name), ReadHost(entry.path())) << name;
    }
  }
};

TEST_F(CommandsTest, AnswerTheirOptionsAsOnLinux) {
  auto refused = [](const std::string& command, const char* how, const std::string& arg) {
    return command + ": " + how + " argument '" + arg + "'; try '" + command + " --help'\n";
  };
  const std::string install = "hopping-hero-install", setup = "hopping-hero-setup";
  // out is a part of standard output, while err must match standard error in full.
  const struct {
    std::string command;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {install, {"-h"}, 0, "Usage: hopping-hero-install", ""},
      {install, {"--demo", "--version"}, 0, install + " " + HERO_VERSION + "\n", ""},
      {install, {"--frobnicate"}, 2, "", refused(install, "unknown", "--frobnicate")},
      {install, {"one", "two"}, 2, "", refused(install, "unknown", "two")},
      {setup, {"--help"}, 0, "Usage: hopping-hero-setup", ""},
      {setup, {"-x"}, 2, "", refused(setup, "unexpected", "-x")},
      {setup, {"one", "two"}, 2, "", refused(setup, "unexpected", "two")},
  };
  for (const auto& c : cases) {
    CommandRun run = RunCommand(top / "here", c.command, c.args, "", env);
    EXPECT_EQ(run.status, c.status) << c.command << ": " << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << c.command << ": " << run.out;
    // An empty string is found in any text, so the search above proves nothing for the refused
    // cases; this check is what holds their standard output to nothing.
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, c.err) << c.command;
  }
}

TEST_F(CommandsTest, InstallsTheDemoOntoAMappedDrive) {
  CommandRun run = RunCommand(top / "here", "hopping-hero-install", {"--demo"}, DefaultInstall, env);
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectTheDemoIn(top / "c" / "HERO");
  std::string folder = (top / "c" / "HERO").string();
  // The whole text is compared, so any further message would fail the test. The folder goes
  // through QuotedWord because a temporary path with a blank in it must stay one word in the
  // suggested command.
  EXPECT_EQ(run.err, "hopping-hero-install: the game is in " + folder + "\nConfigure it there: cd /d " +
                         launch::QuotedWord(folder) + " && hopping-hero-setup\n");
}

// Without HERO_DRIVE_C the game goes to the machine's own C:\HERO, as under DOS.
TEST_F(CommandsTest, InstallsTheDemoOntoTheMachinesDriveC) {
  const fs::path game = L"C:\\HERO";
  // This must come before anything is installed: the test ends by deleting C:\HERO whole, which is
  // right only if the test itself made it.
  if (fs::exists(game)) GTEST_SKIP() << "C:\\HERO is there already, a game of this machine's own: left alone";
  // EnvironmentWith drops a variable whose value is empty, so the command sees HERO_DRIVE_C as
  // unset, even when this process has it.
  env[L"HERO_DRIVE_C"] = L"";
  CommandRun run = RunCommand(top / "here", "hopping-hero-install", {"--demo"}, DefaultInstall, env);
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectTheDemoIn(game);
  EXPECT_NE(run.err.find("the game is in C:\\HERO\n"), std::string::npos) << run.err;
  fs::remove_all(game);
}

TEST_F(CommandsTest, InstallsFromAFolderGivenRelativeAndTellsWhatOneLacks) {
  // The blank in the name also tests the quoting: unquoted, the command would get two operands and
  // refuse the second.
  fs::copy(DEMO_DIR, top / "here" / "game files");
  CommandRun run = RunCommand(top / "here", "hopping-hero-install", {"game files"}, DefaultInstall, env);
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectTheDemoIn(top / "c" / "HERO");
  // A name beyond the ANSI code page reaches the command whole.
  fs::copy(DEMO_DIR, top / "here" / fs::path(u8"Spiele f\u00fcr \u0416"));
  fs::remove_all(top / "c" / "HERO");
  // The same name as UTF-8 bytes: C3 BC is U+00FC and D0 96 is U+0416. WideOf turns the command
  // line into wide text before the process starts.
  run = RunCommand(top / "here", "hopping-hero-install", {"Spiele f\xC3\xBCr \xD0\x96"}, DefaultInstall, env);
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectTheDemoIn(top / "c" / "HERO");

  fs::remove(top / "here" / "game files" / "TUNES.BIN");
  run = RunCommand(top / "here", "hopping-hero-install", {"game files"}, DefaultInstall, env);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("game files lacks game files INSTALL copies: TUNES.BIN"), std::string::npos) << run.err;
}

// Writes the low 16 bits, low byte first, as ZIP fields are stored; higher bits are dropped.
// 0x1234 becomes 34 12.
void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

// Low half first, so the four bytes come out in little-endian order: 0x12345678 becomes 78 56 34
// 12.
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::string Deflated(const std::string& bytes) {
  z_stream stream = {};
  // The negative window size asks zlib for a raw deflate stream without its own header and
  // checksum, which is the form ZIP's method 8 holds.
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so the single deflate call with Z_FINISH can
  // complete; the string is then cut to the bytes really written.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// One file for DeflatedZip, with two ways to make its headers lie about contents that are
// themselves packed correctly.
struct Entry {
  std::string name, bytes;
  uint32_t claimed_size = 0;  // the size the directory says, when not 0
  bool bad_crc = false;
};

// A ZIP of deflated entries, behind stub (a self-extractor's program).
std::string DeflatedZip(const std::vector<Entry>& entries, const std::string& stub = "") {
  std::string out = stub, directory;
  for (const Entry& e : entries) {
    std::string packed = Deflated(e.bytes);
    // Flipping the lowest bit gives a checksum that is certain to be wrong. The same value goes
    // into the local header and the directory, so the two agree and the mismatch shows only
    // against the unpacked bytes.
    uint32_t crc = writers::Crc32(e.bytes) ^ (e.bad_crc ? 1u : 0u);
    uint32_t size = e.claimed_size ? e.claimed_size : static_cast<uint32_t>(e.bytes.size());
    // Offsets count from the end of the stub, not from the start of the file. Behind a 512-byte
    // stub the first entry is recorded at 0 though it lies at byte 512, so a reader has to work
    // out the shift itself.
    auto at = static_cast<uint32_t>(out.size() - stub.size());
    out += "PK\3\4";
    // Version needed 2.0, no flags, method 8 for deflate, and a zero time and date. The order and
    // width of these fields are fixed by the ZIP format.
    for (uint32_t v : {20u, 0u, 8u, 0u, 0u}) Put16(out, v);
    for (uint32_t v : {crc, static_cast<uint32_t>(packed.size()), size}) Put32(out, v);
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, 0);
    out += e.name + packed;
    directory += "PK\1\2";
    for (uint32_t v : {20u, 20u, 0u, 8u, 0u, 0u}) Put16(directory, v);
    for (uint32_t v : {crc, static_cast<uint32_t>(packed.size()), size}) Put32(directory, v);
    Put16(directory, static_cast<uint32_t>(e.name.size()));
    // No extra field, no comment, disk 0, no internal attributes; the 32-bit external attributes
    // and the local header's offset follow.
    for (uint32_t v : {0u, 0u, 0u, 0u}) Put16(directory, v);
    Put32(directory, 0);
    Put32(directory, at);
    directory += e.name;
  }
  auto directory_at = static_cast<uint32_t>(out.size() - stub.size());
  out += directory + "PK\5\6";
  // Both disk numbers, then the entry count twice: for this disk and for the whole archive. The
  // last field written below is the length of the archive comment, here 0.
  for (uint32_t v : {0u, 0u, static_cast<uint32_t>(entries.size()), static_cast<uint32_t>(entries.size())})
    Put16(out, v);
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directory_at);
  Put16(out, 0);
  return out;
}

// folder is put straight before each name, so it must end in a slash or be empty. The entries come
// in the order the directory iterator gives, which is not specified.
std::vector<Entry> TheDemo(const std::string& folder) {
  std::vector<Entry> entries;
  for (const auto& file : fs::directory_iterator(DEMO_DIR)) {
    std::string name = file.path().filename().string();
    if (name != "INSTALL.EXE") entries.push_back({folder + name, ReadHost(file.path())});
  }
  return entries;
}

// The private folders left in a test's temporary folder.
size_t UnpackFoldersLeft(const fs::path& temp) {
  size_t left = 0;
  for (const auto& entry : fs::directory_iterator(temp))
    left += entry.path().filename().string().rfind("hopping-hero-unpack.", 0) == 0;
  return left;
}

TEST_F(CommandsTest, InstallsFromAZipOfDeflatedEntriesBehindAStub) {
  // The entries lie below HERO/, so the command must also find the game files in a folder inside
  // the archive.
  WriteHost(top / "here" / "HERO.EXE", DeflatedZip(TheDemo("HERO/"), DosProgram()));
  CommandRun run = RunCommand(top / "here", "hopping-hero-install", {"HERO.EXE"}, DefaultInstall, env);
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectTheDemoIn(top / "c" / "HERO");
  EXPECT_EQ(UnpackFoldersLeft(top / "temp"), 0u);
}

// ZIPs it cannot trust, and other kinds, refused by name; nothing installed, no folder left.
TEST_F(CommandsTest, RefusesArchivesByNameWithAdvice) {
  std::vector<Entry> short_demo = TheDemo(""), bad_crc = TheDemo("");
  // Which file goes missing depends on the iterator's order, so the message expected for SHORT.ZIP
  // stops before the name.
  short_demo.pop_back();
  bad_crc[0].bad_crc = true;
  WriteHost(top / "here" / "SHRUNK.ZIP", writers::Zip({{"README.DOC", "text", 1}}));
  WriteHost(top / "here" / "REDUCED.ZIP", writers::Zip({{"README.DOC", "text", 3}}));
  WriteHost(top / "here" / "CLIMBS.ZIP", DeflatedZip({{"..\\EVIL.TXT", "evil"}}));
  // On NTFS a colon after a file name addresses an alternate data stream of that file, so this
  // name would not create an ordinary file.
  WriteHost(top / "here" / "STREAM.ZIP", DeflatedZip({{"README.DOC:hidden", "evil"}}));
  // One byte that the headers give as 0x7FFFFFFF, just under 2 GiB, so it is the claimed size that
  // exceeds the limit.
  WriteHost(top / "here" / "HUGE.ZIP", DeflatedZip({{"BIG.BIN", "x", 0x7FFFFFFF}}));
  WriteHost(top / "here" / "CRC.ZIP", DeflatedZip(bad_crc));
  WriteHost(top / "here" / "SHORT.ZIP", DeflatedZip(short_demo));
  WriteHost(top / "here" / "HERO.LZH", writers::Lzh({{"README.DOC", "text"}}));
  WriteHost(top / "here" / "NOTES.TXT", "just text");
  const struct {
    std::string file, told;
  } cases[] = {
      {"SHRUNK.ZIP", "README.DOC is packed with PKZIP's \"shrink\" method, which hopping-hero-install does not unpack"},
      {"REDUCED.ZIP", "README.DOC is packed with PKZIP's \"reduce\" method"},
      {"CLIMBS.ZIP", "would be written outside the folder it is unpacked into"},
      {"STREAM.ZIP", "is no file name Windows can hold"},
      {"HUGE.ZIP", "more than the 64 MiB hopping-hero-install unpacks from it"},
      {"CRC.ZIP", "CRC.ZIP is damaged or incomplete"},
      {"SHORT.ZIP", "SHORT.ZIP lacks game files INSTALL copies: "},
      {"HERO.LZH",
       "HERO.LZH is an LZH archive, which hopping-hero-install does not unpack on Windows; unpack it first"},
      {"NOTES.TXT", "NOTES.TXT is not an archive or disk image that hopping-hero-install can read"},
  };
  for (const auto& c : cases) {
    CommandRun run = RunCommand(top / "here", "hopping-hero-install", {c.file}, DefaultInstall, env);
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
  }
  // Checked once after all the cases: an install by any of them would have left something on the
  // drive.
  EXPECT_TRUE(fs::is_empty(top / "c"));
  EXPECT_EQ(UnpackFoldersLeft(top / "temp"), 0u);
}

// The demo's ten files as a ZIP in one method, below folder.
std::string DemoZip(uint16_t method, const std::string& folder = "") {
  std::vector<writers::ZipFile> files;
  // The folder gets an entry of its own, empty and stored, ahead of its files; its name is folder
  // as given, with the slash at the end.
  if (!folder.empty()) files.push_back({folder, "", 0});
  for (const auto& entry : fs::directory_iterator(DEMO_DIR)) {
    std::string name = entry.path().filename().string();
    if (name != "INSTALL.EXE") files.push_back({folder + name, ReadHost(entry.path()), method});
  }
  return writers::Zip(files);
}

TEST_F(CommandsTest, InstallsFromStoredAndDeflatedZips) {
  WriteHost(top / "here" / "STORED.ZIP", DemoZip(0));
  WriteHost(top / "here" / "DEFLATED.ZIP", DemoZip(8, "HERO/"));
  // What killed runs left: one whose lock nobody holds goes, one whose
  // run still lives stays.
  for (const char* left : {"hopping-hero-unpack.killed", "hopping-hero-unpack.living"}) {
    fs::create_directories(top / "temp" / left / "files");
    WriteHost(top / "temp" / left / ".lock", "");
    WriteHost(top / "temp" / left / "files" / "HH.EXE", "left");
  }
  // Held open without sharing writes or deletion, the lock file looks as it would while another
  // run is using the folder.
  HANDLE living = CreateFileW((top / "temp" / "hopping-hero-unpack.living" / ".lock").c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Without this handle the folder would count as abandoned, and the checks below would fail for
  // the wrong reason.
  ASSERT_NE(living, INVALID_HANDLE_VALUE);
  for (const char* archive : {"STORED.ZIP", "DEFLATED.ZIP"}) {
    fs::remove_all(top / "c" / "HERO");
    CommandRun run = RunCommand(top / "here", "hopping-hero-install", {archive}, DefaultInstall, env);
    EXPECT_EQ(run.status, 0) << archive << ": " << run.err;
    ExpectTheDemoIn(top / "c" / "HERO");
    // The one left is the living folder. The first run must have cleared the killed one, and each
    // run its own.
    EXPECT_EQ(UnpackFoldersLeft(top / "temp"), 1u) << archive;
  }
  // Closed before TearDown, which could not delete the folder while the lock file is open.
  CloseHandle(living);
  EXPECT_TRUE(fs::exists(top / "temp" / "hopping-hero-unpack.living" / "files" / "HH.EXE"));
}

TEST_F(CommandsTest, RefusesWhatAZipMustNotDo) {
  std::string demo = ReadHost(fs::path(DEMO_DIR) / "HH.EXE");
  // A directory whose sizes lie: 80 MiB told as 100 bytes, past the cap of a small archive.
  writers::ZipFile bomb{"HH.EXE", std::string(80 * 1024 * 1024, '\0'), 8};
  // HUGE.ZIP above claims too much; this one claims too little, so the listed size cannot give it
  // away and the limit has to hold for the bytes that really come out.
  bomb.listed_bytes = 100;
  // A second directory in the first one's comment, itself followed by a
  // byte: the last end record is the one read, as unzip reads it.
  std::string outer = writers::Zip({{"HH.EXE", demo, 0}});
  // hidden is appended right behind outer, so outer's length is passed as the place where it will
  // start.
  std::string hidden = writers::Zip({{"HH.EXE", "C:\\WINDOWS", 0, true}}, static_cast<uint32_t>(outer.size())) + "X";
  // The last two bytes of an archive without a comment are its comment length. They are set, low
  // byte first, to the size of hidden with its trailing X: 300 bytes, for example, would be
  // written as 2C 01. The size must fit in 16 bits.
  outer[outer.size() - 2] = static_cast<char>(hidden.size() & 0xFF);
  outer[outer.size() - 1] = static_cast<char>(hidden.size() >> 8);
  const struct {
    const char* file;
    std::string zip, told;
  } cases[] = {
      {"IMPLODED.ZIP", DemoZip(6),
       "is packed with PKZIP's \"implode\" method, which hopping-hero-install does not unpack on Windows; unpack it "
       "first"},
      {"DEVICE.ZIP", writers::Zip({{"HERO/CON.TXT", demo, 0}}), "HERO/CON.TXT is no file name Windows can hold"},
      {"LINK.ZIP", writers::Zip({{"HH.EXE", "C:\\WINDOWS", 0, true}}), "is a symbolic link"},
      {"TWICE.ZIP", writers::Zip({{"HH.EXE", demo, 0}, {"hh.exe", demo, 0}}), "holds hh.exe twice"},
      {"BOMB.ZIP", writers::Zip({bomb}), "BOMB.ZIP unpacks to more than the 64 MiB hopping-hero-install unpacks"},
      {"HIDDEN.ZIP", outer + hidden, "HIDDEN.ZIP is damaged, a ZIP archive whose list of files cannot be read"},
  };
  for (const auto& c : cases) {
    WriteHost(top / "here" / c.file, c.zip);
    CommandRun run = RunCommand(top / "here", "hopping-hero-install", {c.file}, DefaultInstall, env);
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    EXPECT_EQ(UnpackFoldersLeft(top / "temp"), 0u) << c.file;
  }
  // A damaged entry: one byte of the stored HH.EXE changed, behind its
  // local header's name.
  std::string zip = DemoZip(0);
  // 6 steps over the name and 40 goes on into the file's contents. This relies on method 0, which
  // keeps the bytes as they are, so one changed byte damages the contents and not a compressed
  // stream.
  size_t at = zip.find("HH.EXE") + 6 + 40;
  // The exclusive or changes the byte whatever its value; writing a constant could leave it as it
  // was.
  zip[at] = static_cast<char>(zip[at] ^ 1);
  WriteHost(top / "here" / "DAMAGED.ZIP", zip);
  CommandRun run = RunCommand(top / "here", "hopping-hero-install", {"DAMAGED.ZIP"}, DefaultInstall, env);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("DAMAGED.ZIP is damaged or incomplete: HH.EXE does not come out as it went in"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_empty(top / "c"));
  EXPECT_EQ(UnpackFoldersLeft(top / "temp"), 0u);
}

TEST_F(CommandsTest, SetupRunsHerocfgInTheGameFolder) {
  // Run before anything is installed, while neither the current folder nor the mapped drive holds
  // a game.
  CommandRun run = RunCommand(top / "here", "hopping-hero-setup", {}, "", env);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "hopping-hero-setup: no SHAPES.BIN here and no game in C:\\HERO; give the game folder, or install the game "
            "first (hopping-hero-install)\n");
  ASSERT_EQ(RunCommand(top / "here", "hopping-hero-install", {"--demo"}, DefaultInstall, env).status, 0);
  // Esc leaves HEROCFG without saving; the outcome passes when asked for.
  env[L"HERO_OUTCOME_EXIT"] = L"1";
  run = RunCommand(top / "here", "hopping-hero-setup", {}, "\x1b\x1b\x1b", env);
  // The message gives both the DOS name and the host folder that HERO_DRIVE_C maps it to.
  EXPECT_NE(run.err.find("C:\\HERO (" + (top / "c" / "HERO").string() + ")"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("COPPER BADGER SETUP"), std::string::npos) << run.out;
}

// SHAPES.BIN as HEROCFG leaves it, the effects on a Sound Blaster at 240h, IRQ 5, DMA 3.
std::string SavedDataFile() {
  // The settings record goes at the start of the file; the filler brings it to 950 bytes in all.
  uint8_t bytes[SettingsRecordSize];
  PutSettingsRecord(SettingsRecord{SettingsMarker, 2, SettingsYes, SettingsYes, 0x240, 5, 3}, bytes);
  std::string file(reinterpret_cast<const char*>(bytes), sizeof bytes);
  file.resize(950, 'x');
  return file;
}

// A DOS program as DOSBox would run it: "MZ" without a PE header behind it.
std::string DosProgram() {
  // The zeros matter: a Windows program keeps the offset of its PE header at 3Ch. Here that offset
  // is 0, which leads back to "MZ" and not to a PE signature.
  std::string program = "MZ";
  program.resize(512, '\0');
  return program;
}

TEST_F(CommandsTest, PlayStartsDosboxWithTheSavedSoundAndPassesItsEnd) {
  // Not the default C:\HERO, so play has to take the game from the folder it is started in and
  // pass its deeper path on to DOSBox.
  fs::create_directories(top / "c" / "GAMES" / "HERO");
  WriteHost(top / "c" / "GAMES" / "HERO" / "SHAPES.BIN", SavedDataFile());
  WriteHost(top / "c" / "GAMES" / "HERO" / "HH.EXE", DosProgram());
  env[L"DOSBOX"] = fs::path(DOSBOX_STAND_IN).wstring();
  env[L"DOSBOX_RECORD"] = (top / "record.txt").wstring();
  // 7 differs from the 0, 1 and 2 that the commands end with elsewhere in these tests, so seeing
  // it shows that DOSBox's own exit code was passed on.
  env[L"DOSBOX_EXIT"] = L"7";
  CommandRun run = RunCommand(top / "c" / "GAMES" / "HERO", "hopping-hero-play", {"--", "-fullscreen"}, "", env);
  EXPECT_EQ(run.status, 7) << run.err;
  std::string record = ReadHost(top / "record.txt");
  EXPECT_NE(record.find("-conf"), std::string::npos) << record;
  EXPECT_NE(record.find(" -fullscreen"), std::string::npos) << record;
  // The port is saved as the number 0x240 and must appear in hexadecimal digits; in decimal it
  // would read 576.
  EXPECT_NE(record.find("sbbase=240"), std::string::npos) << record;
  EXPECT_NE(record.find("irq=5"), std::string::npos) << record;
  EXPECT_NE(record.find("dma=3"), std::string::npos) << record;
  // The drive's folder as the same letter, the game's directory current.
  EXPECT_NE(record.find("mount C \""), std::string::npos) << record;
  EXPECT_NE(record.find("\\GAMES\\HERO"), std::string::npos) << record;
  // The scratch folder went with the run.
  EXPECT_EQ(run.err, "");

  // --dosbox names another one; one that is not there is said so.
  run = RunCommand(top / "c" / "GAMES" / "HERO", "hopping-hero-play", {"--dosbox", "C:\\NO\\dosbox.exe"}, "", env);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is not an executable file"), std::string::npos) << run.err;

  // The demo kit's HH.EXE is a Windows program, which DOSBox cannot run.
  fs::copy_file(fs::path(DEMO_DIR) / "HH.EXE", top / "c" / "GAMES" / "HERO" / "HH.EXE",
                fs::copy_options::overwrite_existing);
  run = RunCommand(top / "c" / "GAMES" / "HERO", "hopping-hero-play", {}, "", env);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("stand-in for the game, a Windows program"), std::string::npos) << run.err;
}

}  // namespace
