// One table of faults, each with the outcome it must give: failing disks,
// sources that change under the copy, unusable targets and data files,
// signals in the middle of the work, settings that cannot be written, and
// escape text typed at the terminal. Every row runs a built program.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/terminal_run.h"
#include "tests/platform/terminal/vt_screen.h"
#include "tests/support/drive_world.h"
#include "tests/support/scenario.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;
using scenario::GameFiles;
using scenario::Pattern;
using scenario::ReadFile;
using scenario::WriteFile;

namespace {

// TUNES.BIN takes three blocks: its first two end at the copy's pauses 3
// and 4 (pauses 1 and 2 are the tones of the drive and directory prompts).
const std::vector<size_t> SourceSizes = {25000, 768, 30000, 1200, 15000, 2048, 2048, 2048, 12000, 9000};

const std::string Enter = "\r";
const std::string Esc = "\x1b";
const std::string StartInstall = Enter + Enter + Enter;  // drive C, HERO, start

constexpr const char* CriticalText = "Critical File Error.Program stopped.";
constexpr const char* CompletedText = "Installation completed.";
constexpr const char* ClosingHint = "Please run HEROCFG.EXE before playing the game ...";
constexpr const char* CannotFind = "Error : Can`t find SHAPES.BIN";
constexpr const char* CannotWrite = "Error : Can`t write SHAPES.BIN";
constexpr const char* SavedHint = "Type HH to start the game ...";

// A private mount namespace for this test process, so a small tmpfs can
// stand for a full disk and vanishes with the process. False where the
// host allows none.
bool MountSmallDisk(const std::string& folder, const std::string& size) {
  static bool private_mounts = [] {
    if (unshare(CLONE_NEWNS) != 0) {
      // Without root: a user namespace of our own, with ourselves as its root.
      uid_t uid = geteuid();
      gid_t gid = getegid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
      WriteFile("/proc/self/setgroups", "deny");
      WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return private_mounts && mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// Fills a disk until it takes no more.
void FillDisk(const std::string& folder) {
  std::ofstream filler(folder + "/FILLER", std::ios::binary);
  const std::string block(512, 'F');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
}

// The world of one row: the drives with a kit of the ten sources, and a
// setup folder holding SHAPES.BIN for HEROCFG.
struct World : scenario::DriveWorld {
  std::string setup = temp.Sub("setup");
  std::string shapes = setup + "/SHAPES.BIN";
  std::vector<std::string> mounts;
  bool kitTouched = false;  // the row changed a source on purpose
  bool skip = false;
  std::string skipReason;

  World() {
    MakeKit(SourceSizes);
    WriteFile(shapes, Pattern(1000, 99));
  }
  ~World() {
    for (const std::string& m : mounts) umount2(m.c_str(), MNT_DETACH);
  }
  void SmallDisk(const std::string& folder, const std::string& size) {
    if (MountSmallDisk(folder, size)) {
      mounts.push_back(folder);
    } else {
      skip = true;
      skipReason = "no tmpfs can be mounted here (needs root or user namespaces)";
    }
  }
};

enum class Program { Install, Herocfg };
// Shell rows run a command line as a user types it, with $INSTALL and
// $HEROCFG for the programs and $TMP for a scratch folder.
enum class Console { Script, Terminal, Shell };

// What a run left: exit code, the final screen (from standard output, which
// every way out writes), the screens of the trace, standard error.
struct Result {
  int exitCode = -1;
  std::vector<std::string> finalRows;
  std::vector<std::string> screens;  // every traced screen, rows joined by '\n'
  std::string terminalOutput;
  bool terminalRestored = false;
  std::string err;
  int traceExit = -1;                        // the code the trace's exit event gives
  std::vector<std::string> strayTraceLines;  // trace lines that are no event
  bool FinalHasRow(const std::string& row) const {
    for (const std::string& r : finalRows)
      if (r == row) return true;
    return false;
  }
  bool EverShown(const std::string& text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

struct Fault {
  std::string name;
  Program program;
  std::string keys;                                            // script rows: standard input
  std::function<void(World&)> arrange;                         // makes the fault
  std::function<void(World&, scenario::RunOptions&)> trigger;  // how it strikes during a script run
  int signal = 0;                                              // sent once the program waits for key signalAtRead,
  int signalAtRead = 0;                                        // or while it is held at pause signalAtPause
  int signalAtPause = 0;
  // The outcome.
  int exitCode;
  std::string finalRow;                                    // a row the final screen must show
  std::vector<std::string> shown;                          // texts some traced screen showed
  std::vector<std::string> neverShown;                     // texts no traced screen showed
  std::function<void(const World&, const Result&)> holds;  // what must hold afterwards
  std::string errSays;                                     // what standard error must say; empty: nothing
  Console console = Console::Script;
  std::vector<std::string> typed;  // terminal rows: keys typed one chunk after another
  std::string command;             // shell rows
};

// Outcome helpers for the disk.
auto InstalledUpTo(int count) {
  return [count](const World& w, const Result&) {
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(ReadFile(w.c + "/HERO/" + GameFiles[i]) == w.sources[i]) << GameFiles[i] << " not installed";
    for (size_t i = static_cast<size_t>(count); i < GameFiles.size(); ++i)
      EXPECT_FALSE(fs::exists(w.c + "/HERO/" + GameFiles[i])) << GameFiles[i] << " should not be there";
  };
}
auto InstalledAll() { return InstalledUpTo(static_cast<int>(GameFiles.size())); }
auto DrivesUntouched() {
  return [](const World& w, const Result&) {
    EXPECT_TRUE(fs::is_empty(w.c)) << "drive C changed";
    EXPECT_TRUE(fs::is_empty(w.d)) << "drive D changed";
  };
}
// The old installation stays as it was from file `from` on: the run never reached those.
auto OldFilesKeptFrom(size_t from) {
  return [from](const World& w, const Result&) {
    for (size_t i = from; i < GameFiles.size(); ++i)
      EXPECT_EQ(ReadFile(w.c + "/HERO/" + GameFiles[i]), "old " + GameFiles[i]) << GameFiles[i];
  };
}
// Every destination either the new copy or the old file whole: nothing
// half written, and the old one kept where the copy failed.
auto NewOrOldWhole() {
  return [](const World& w, const Result&) {
    int old = 0;
    for (size_t i = 0; i < GameFiles.size(); ++i) {
      std::string now = ReadFile(w.c + "/HERO/" + GameFiles[i]);
      if (now == "old " + GameFiles[i]) ++old;
      EXPECT_TRUE(now == w.sources[i] || now == "old " + GameFiles[i]) << GameFiles[i] << " half written";
    }
    EXPECT_GT(old, 0) << "the failing file's old copy is gone";
  };
}
auto CwdFileNames(std::function<std::string(const World&)> folder) {
  return [folder](const World& w, const Result&) {
    EXPECT_EQ(ReadFile(w.cwdFile), fs::canonical(folder(w)).string() + "\n") << "HERO_CWD_FILE";
  };
}
auto ShapesSaved() {
  return [](const World& w, const Result&) { EXPECT_EQ(ReadFile(w.shapes).substr(0, 2), "\xFF\xFF"); };
}
auto TraceSaysExit(int code) {
  return [code](const World&, const Result& r) { EXPECT_EQ(r.traceExit, code) << "the trace's exit event"; };
}
auto ShapesUnchanged() {
  return [](const World& w, const Result&) {
    EXPECT_TRUE(ReadFile(w.shapes) == Pattern(1000, 99)) << "SHAPES.BIN changed";
  };
}
auto Both(std::function<void(const World&, const Result&)> a, std::function<void(const World&, const Result&)> b) {
  return [a, b](const World& w, const Result& r) {
    a(w, r);
    b(w, r);
  };
}

// The terminal took nothing but the renderer's own sequences: the title
// screen was never cleared, and the typed escapes stand as glyphs, the Esc
// key as its arrow, the bell as nothing, the bursts dropped as no keys.
void ShowsEscapeTextAsGlyphs(const World&, const Result& r) {
  // The bell a typed code 7 rings is the console's own (WriteChar rings it).
  std::string output = r.terminalOutput;
  std::erase(output, '\a');
  vt::Terminal terminal(80, 25);
  terminal.Feed(output);
  for (const std::string& fault : terminal.faults()) ADD_FAILURE() << "terminal got: " << fault;
  auto row = [&terminal](int column, int row_number, int count) {
    std::u32string text;
    for (int c = column; c < column + count; ++c) text += terminal.At(c, row_number).glyph;
    return text;
  };
  // The closing Ctrl-C leaves the shell below the screen, a row up.
  EXPECT_TRUE(row(1, 1, 80) == std::u32string(80, U'\u2591'));
  EXPECT_TRUE(row(7, 5, 27) == U"Directory: C:\\\u2190[2J\u2190]0;TITLE");
  EXPECT_EQ(r.terminalOutput.find("\x1b]"), std::string::npos);
  EXPECT_EQ(r.terminalOutput.find("\x1b[?1049h"), std::string::npos);
}

// Triggers.
auto FileSizeLimit(rlim_t bytes) {
  return [bytes](World&, scenario::RunOptions& o) { o.fileSizeLimit = bytes; };
}
auto AtPause(int pause, std::function<void(World&, pid_t)> act) {
  return [pause, act](World& w, scenario::RunOptions& o) {
    o.holdAtPause = pause;
    o.atPause = [&w, act](pid_t child) {
      w.kitTouched = true;
      act(w, child);
    };
  };
}
auto Setting(std::string name, std::function<std::string(const World&)> value) {
  return [name, value](World& w, scenario::RunOptions& o) { o.env.emplace_back(name, value(w)); };
}
auto ClosedAtStart(std::vector<int> fds) {
  return [fds](World&, scenario::RunOptions& o) {
    o.closedFds = fds;
    o.env.emplace_back("HERO_FM", "absent");
  };
}
auto Output(scenario::RunOptions::Output output, int stuck_after_keys = 0) {
  return [output, stuck_after_keys](World&, scenario::RunOptions& o) {
    o.output = output;
    o.env.emplace_back("HERO_FM", "absent");
    if (stuck_after_keys > 0) {
      o.killSignalWhenStuckAfterKeys = stuck_after_keys;
      o.killSignal = SIGTERM;
    }
  };
}

// The directory prompt's editor with a typed text.
std::string TypedDirectory(const std::string& text) { return Enter + "x" + text + Enter + Enter; }

// Destination writes that fail part way.
void AddWritesThatFailPartWay(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  // LAYERS.BIN is the first file to pass the limit.
  add({.name = "destination write fails part way under a file-size limit",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = FileSizeLimit(26000),
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = [](const World& w, const Result&) {
         EXPECT_TRUE(ReadFile(w.c + "/HERO/PALETTE.DAT") == w.sources[1]);
         EXPECT_FALSE(fs::exists(w.c + "/HERO/LAYERS.BIN")) << "left half written";
         EXPECT_FALSE(fs::exists(w.c + "/HERO/SHAPES.BIN"));
       }});
  add({.name = "destination write fails part way on a full disk",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .arrange = [](World& w) { w.SmallDisk(w.c, "48k"); },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = [](const World& w, const Result&) { EXPECT_FALSE(fs::exists(w.c + "/HERO/HH.EXE")); }});
}

// Sources that change between their length and their reads.
void AddChangingSources(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "source shrinks between its length and its reads",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(3, [](World& w, pid_t) { fs::resize_file(w.kit + "/TUNES.BIN", 12000); }),
       .exitCode = 0,
       .finalRow = "Installation-Error: 4",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = [](const World& w, const Result&) { EXPECT_FALSE(fs::exists(w.c + "/HERO/PALETTE.DAT")); }});
  add({.name = "source emptied between its length and its reads",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(3, [](World& w, pid_t) { fs::resize_file(w.kit + "/TUNES.BIN", 0); }),
       .exitCode = 0,
       .finalRow = "Installation-Error: 4",
       .shown = {CriticalText},
       .neverShown = {CompletedText}});
  // An open file removed from its folder can still be read to its end on
  // this host, so nothing is lost and the copy is complete.
  add({.name = "source removed from its folder after it was opened",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(3, [](World& w, pid_t) { fs::remove(w.kit + "/TUNES.BIN"); }),
       .exitCode = 0,
       .finalRow = ClosingHint,
       .shown = {CompletedText},
       .neverShown = {CriticalText},
       .holds = InstalledAll()});
  add({.name = "source removed during the copy, before its turn",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(3, [](World& w, pid_t) { fs::remove(w.kit + "/SHAPES.BIN"); }),
       .exitCode = 0,
       .finalRow = "Installation-Error: 4",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = InstalledUpTo(3)});
}

// Sources and targets of the wrong kind.
void AddSourcesAndTargetsOfTheWrongKind(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "source that is a folder",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .arrange =
           [](World& w) {
             fs::remove(w.kit + "/LAYERS.BIN");
             fs::create_directory(w.kit + "/LAYERS.BIN");
           },
       .exitCode = 0,
       .finalRow = "Installation-Error: 4",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = InstalledUpTo(2)});
  add({.name = "target that is a file",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange = [](World& w) { WriteFile(w.c + "/HERO", "a file"); },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {"C:\\HERO allready exist.", CriticalText},
       .neverShown = {CompletedText},
       .holds = [](const World& w, const Result&) { EXPECT_EQ(ReadFile(w.c + "/HERO"), "a file"); }});
  add({.name = "read-only file of a destination's name in the target",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange =
           [](World& w) {
             fs::create_directory(w.c + "/HERO");
             WriteFile(w.c + "/HERO/PALETTE.DAT", "kept");
             chmod((w.c + "/HERO/PALETTE.DAT").c_str(), 0444);
           },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds =
           [](const World& w, const Result&) {
             EXPECT_EQ(ReadFile(w.c + "/HERO/PALETTE.DAT"), "kept");
             EXPECT_TRUE(ReadFile(w.c + "/HERO/TUNES.BIN") == w.sources[0]);
           }});
}

// Targets that cannot be made.
void AddTargetsThatCannotBeMade(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "unready drive (mapped to a missing folder)",
       .program = Program::Install,
       .keys = "e" + Enter + Enter + "x",
       .exitCode = 0,
       .finalRow = "Installation-Error: 2",
       .shown = {"Error creating E:\\HERO"},
       .holds = DrivesUntouched()});
  add({.name = "drive without a mapping",
       .program = Program::Install,
       .keys = "f" + Enter + Enter + "x",
       .exitCode = 0,
       .finalRow = "Installation-Error: 2",
       .shown = {"Error creating F:\\HERO"},
       .holds = DrivesUntouched()});
  add({.name = "missing parent folder",
       .program = Program::Install,
       .keys = TypedDirectory("nope\\hero") + "x",
       .exitCode = 0,
       .finalRow = "Installation-Error: 2",
       .shown = {"Error creating C:\\NOPE\\HERO"},
       .holds = DrivesUntouched()});
  for (const char* name : {"GAM*S", "WHO?", "A.B.C", "CON", "NUL", "LPT1.TXT", "CLOCK$", "A\"B", "A|B", "A<B>"}) {
    add({.name = std::string("invalid or reserved name ") + name,
         .program = Program::Install,
         .keys = TypedDirectory(name) + "x",
         .exitCode = 0,
         .finalRow = "Installation-Error: 2",
         .holds = DrivesUntouched()});
  }
  add({.name = "over-long names are cut to 8.3",
       .program = Program::Install,
       .keys = TypedDirectory("verylongname.extension") + "x",
       .exitCode = 0,
       .finalRow = ClosingHint,
       .holds = [](const World& w, const Result&) {
         EXPECT_TRUE(ReadFile(w.c + "/VERYLONG.EXT/HH.EXE") == w.sources[9]);
         EXPECT_EQ(ReadFile(w.cwdFile), fs::canonical(w.c + "/VERYLONG.EXT").string() + "\n");
       }});
  add({.name = "'..' above the drive's root",
       .program = Program::Install,
       .keys = TypedDirectory("..\\outside\\hero") + "x",
       .exitCode = 0,
       .finalRow = "Installation-Error: 2",
       .holds = DrivesUntouched()});
  add({.name = "symlink to the outside on the target path",
       .program = Program::Install,
       .keys = TypedDirectory("out\\hero") + "x",
       .arrange = [](World& w) { fs::create_directory_symlink(w.outside, w.c + "/OUT"); },
       .exitCode = 0,
       .finalRow = "Installation-Error: 2"});
  add({.name = "symlink to the outside in the target's own name",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange = [](World& w) { fs::create_directory_symlink(w.outside, w.c + "/HERO"); },
       .exitCode = 0,
       .finalRow = "Installation-Error: 2"});
}

// The setup tool's data file.
void AddDataFileFaults(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  auto cannot_find = [&add](const std::string& name, std::function<void(World&)> arrange) {
    add({.name = "SHAPES.BIN " + name,
         .program = Program::Herocfg,
         .keys = Enter + Enter + Enter,
         .arrange = std::move(arrange),
         .exitCode = 0,
         .finalRow = CannotFind,
         .neverShown = {SavedHint}});
  };
  cannot_find("missing", [](World& w) { fs::remove(w.shapes); });
  cannot_find("a folder", [](World& w) {
    fs::remove(w.shapes);
    fs::create_directory(w.shapes);
  });
  cannot_find("a FIFO", [](World& w) {
    fs::remove(w.shapes);
    mkfifo(w.shapes.c_str(), 0644);
  });
  add({.name = "SHAPES.BIN read-only for the user",
       .program = Program::Herocfg,
       .keys = Enter + Enter + Enter,
       .arrange = [](World& w) { chmod(w.shapes.c_str(), 0444); },
       .exitCode = 0,
       .finalRow = CannotFind,
       .holds = ShapesUnchanged()});
  add({.name = "SHAPES.BIN a symlink to a file outside",
       .program = Program::Herocfg,
       .keys = Enter + Enter + Enter,
       .arrange =
           [](World& w) {
             fs::remove(w.shapes);
             WriteFile(w.outside + "/SHAPES.BIN", Pattern(1000, 99));
             fs::create_symlink(w.outside + "/SHAPES.BIN", w.shapes);
             w.outsideBefore = scenario::FolderTree(w.outside);
           },
       .exitCode = 0,
       .finalRow = CannotFind});
  add({.name = "SHAPES.BIN failing during the save under a file-size limit",
       .program = Program::Herocfg,
       .keys = Enter + " " + Enter,
       .arrange = [](World& w) { WriteFile(w.shapes, ""); },
       .trigger =
           [](World&, scenario::RunOptions& o) {
             o.fileSizeLimit = 500;
             o.env.emplace_back("HERO_FM", "absent");
           },
       .exitCode = 0,
       .finalRow = CannotWrite,
       .neverShown = {SavedHint}});
  add({.name = "SHAPES.BIN failing during the save on a full disk",
       .program = Program::Herocfg,
       .keys = Enter + " " + Enter,
       .arrange =
           [](World& w) {
             w.SmallDisk(w.setup, "16k");
             WriteFile(w.shapes, "");
             FillDisk(w.setup);
           },
       .trigger = Setting("HERO_FM", [](const World&) { return "absent"; }),
       .exitCode = 0,
       .finalRow = CannotWrite,
       .neverShown = {SavedHint}});
}

// Signals in the middle of the copy (held at a pause) and of a dialog.
void AddSignals(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  struct Signal {
    int signo;
    int code;
    const char* name;
  };
  for (Signal s : {Signal{SIGTERM, 128 + SIGTERM, "SIGTERM"}, Signal{SIGHUP, 128 + SIGHUP, "SIGHUP"},
                   Signal{SIGINT, 255, "SIGINT"}}) {
    const std::string name = s.name;
    add({.name = name + " in the middle of the copy",
         .program = Program::Install,
         .keys = StartInstall + Enter + "x",
         .arrange = [](World& w) { w.OldInstallation(); },
         .signal = s.signo,
         .signalAtPause = 4,
         .exitCode = s.code,
         .neverShown = {CompletedText, CriticalText},
         .holds = OldFilesKeptFrom(1)});
    add({.name = name + " at the confirmation dialog",
         .program = Program::Install,
         .keys = Enter + Enter,
         .signal = s.signo,
         .signalAtRead = 3,
         .exitCode = s.code,
         .holds = DrivesUntouched()});
    add({.name = name + " at the language picker",
         .program = Program::Herocfg,
         .signal = s.signo,
         .signalAtRead = 1,
         .exitCode = s.code,
         .neverShown = {SavedHint},
         .holds = ShapesUnchanged()});
    add({.name = name + " on the terminal at the confirmation dialog",
         .program = Program::Install,
         .signal = s.signo,
         .signalAtRead = 3,
         .exitCode = s.code,
         .holds = DrivesUntouched(),
         .console = Console::Terminal,
         .typed = {Enter + Enter}});
    add({.name = name + " on the terminal in the middle of the copy",
         .program = Program::Install,
         .arrange = [](World& w) { w.OldInstallation(); },
         .signal = s.signo,
         .signalAtPause = 4,
         .exitCode = s.code,
         .holds = OldFilesKeptFrom(1),
         .console = Console::Terminal,
         .typed = {StartInstall + Enter}});
  }
  // A signal must not wait for the typed-ahead keys to run out.
  add({.name = "SIGTERM while keys keep coming",
       .program = Program::Herocfg,
       .keys = std::string(3000, ' '),
       .signal = SIGTERM,
       .signalAtRead = 1,
       .exitCode = 128 + SIGTERM,
       .holds = ShapesUnchanged()});
  add({.name = "SIGQUIT at the confirmation dialog",
       .program = Program::Install,
       .keys = Enter + Enter,
       .signal = SIGQUIT,
       .signalAtRead = 3,
       .exitCode = 128 + SIGQUIT,
       .holds = DrivesUntouched()});
}

// Settings that cannot be written: the flow runs on and says so on stderr.
void AddUnwritableSettings(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  auto unwritable = [&add](Program program, const std::string& setting, const std::string& where) {
    bool install = program == Program::Install;
    std::function<void(const World&, const Result&)> disk;
    if (install) {
      disk = InstalledAll();
    } else {
      disk = [](const World& w, const Result&) { EXPECT_EQ(ReadFile(w.shapes).substr(0, 2), "\xFF\xFF"); };
    }
    add({.name = std::string(install ? "INSTALL" : "HEROCFG") + " with " + setting + " at " + where,
         .program = program,
         .keys = install ? StartInstall + "x" : Enter + " " + Enter,
         .trigger =
             [setting, where](World& w, scenario::RunOptions& o) {
               o.env.emplace_back(setting, where == "/dev/full" ? where : w.temp.path + "/no/such/folder/file");
               o.env.emplace_back("HERO_FM", "absent");
             },
         .exitCode = 0,
         .finalRow = install ? ClosingHint : SavedHint,
         .holds = disk,
         .errSays = setting});
  };
  for (Program p : {Program::Install, Program::Herocfg}) {
    for (const char* setting : {"HERO_TRACE", "HERO_CWD_FILE"}) {
      unwritable(p, setting, "a missing folder");
      unwritable(p, setting, "/dev/full");
    }
  }
}

// Standard descriptors closed at start: no file the program opens takes
// their numbers, so neither SHAPES.BIN nor the trace gets a screen or an
// error line.
void AddClosedDescriptors(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "HEROCFG with standard output and error closed and HERO_CWD_FILE unwritable",
       .program = Program::Herocfg,
       .exitCode = 255,
       .holds = ShapesUnchanged(),
       .console = Console::Shell,
       .command = R"(printf '\0\0' | HERO_CWD_FILE=/nonexistent/x "$HEROCFG" >&- 2>&-)"});
  add({.name = "HEROCFG with all three standard descriptors closed",
       .program = Program::Herocfg,
       .exitCode = 255,
       .holds = ShapesUnchanged(),
       .console = Console::Shell,
       .command = R"("$HEROCFG" <&- >&- 2>&-)"});
  add({.name = "SIGTERM to HEROCFG with standard output and error closed",
       .program = Program::Herocfg,
       .trigger = ClosedAtStart({1, 2}),
       .signal = SIGTERM,
       .signalAtRead = 1,
       .exitCode = 128 + SIGTERM,
       .holds = ShapesUnchanged()});
  add({.name = "HEROCFG with standard output closed and a trace",
       .program = Program::Herocfg,
       .keys = Enter + " " + Enter,
       .trigger = ClosedAtStart({1}),
       .exitCode = 0,
       .shown = {SavedHint},
       .holds = Both(ShapesSaved(), TraceSaysExit(0))});
  add({.name = "INSTALL with all three standard descriptors closed",
       .program = Program::Install,
       .exitCode = 255,
       .holds = DrivesUntouched(),
       .console = Console::Shell,
       .command = R"("$INSTALL" <&- >&- 2>&-)"});

  // A standard input that cannot be read is the end of the input: Ctrl-Break.
  // A spin would never end; the runner's deadline fails it.
  add({.name = "INSTALL with standard input closed",
       .program = Program::Install,
       .exitCode = 255,
       .holds = DrivesUntouched(),
       .console = Console::Shell,
       .command = R"("$INSTALL" <&-)"});
  // The terminal forced with no terminal to show the screen on: said why,
  // at once, nothing drawn (the keys' end on a real terminal is a pty test).
  add({.name = "INSTALL on the terminal console with standard input closed",
       .program = Program::Install,
       .exitCode = 1,
       .holds = DrivesUntouched(),
       .errSays = "INSTALL: HERO_CONSOLE=terminal, but standard output is not a terminal\n",
       .console = Console::Shell,
       .command = R"(HERO_CONSOLE=terminal "$INSTALL" <&-)"});
}

// Hard links in the target are replaced, never written through; a copy
// that fails keeps the old file whole.
void AddLinksInTheTarget(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "hard links in the target to a file outside and to a source",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange =
           [](World& w) {
             fs::create_directory(w.c + "/HERO");
             fs::create_hard_link(w.outside + "/SECRET.TXT", w.c + "/HERO/README.DOC");
             fs::create_hard_link(w.kit + "/PALETTE.DAT", w.c + "/HERO/TUNES.BIN");
           },
       .exitCode = 0,
       .finalRow = ClosingHint,
       .shown = {CompletedText},
       .holds =
           [](const World& w, const Result& r) {
             InstalledAll()(w, r);
             EXPECT_EQ(ReadFile(w.outside + "/SECRET.TXT"), "secret");
             EXPECT_TRUE(ReadFile(w.kit + "/PALETTE.DAT") == w.sources[1]);
           }});
  add({.name = "reinstall on a disk that fills keeps the old file it could not replace",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange =
           [](World& w) {
             w.SmallDisk(w.c, "80k");
             w.OldInstallation();
           },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = NewOrOldWhole()});
  add({.name = "symlink in place of a destination",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange =
           [](World& w) {
             fs::create_directory(w.c + "/HERO");
             fs::create_symlink(w.outside + "/SECRET.TXT", w.c + "/HERO/TUNES.BIN");
           },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .holds = [](const World& w, const Result&) { EXPECT_TRUE(fs::is_symlink(w.c + "/HERO/TUNES.BIN")); }});
  // Reading through the user's own link is safe.
  add({.name = "kit files that are symlinks to the user's own files",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .arrange =
           [](World& w) {
             std::string own = w.temp.Sub("own");
             fs::rename(w.kit + "/TUNES.BIN", own + "/TUNES.BIN");
             fs::create_symlink(own + "/TUNES.BIN", w.kit + "/TUNES.BIN");
             fs::rename(w.kit + "/HH.EXE", own + "/hh-game");
             fs::create_symlink("../own/hh-game", w.kit + "/HH.EXE");
           },
       .exitCode = 0,
       .finalRow = ClosingHint,
       .holds =
           [](const World& w, const Result& r) {
             InstalledAll()(w, r);
             EXPECT_FALSE(fs::is_symlink(w.c + "/HERO/TUNES.BIN"));
           }});
}

// A file-size limit fails the writes (the trace's and the copy's); the
// run goes on to its end with one line on standard error.
void AddTraceUnderAFileSizeLimit(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "file-size limit while a trace is written",
       .program = Program::Install,
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .holds =
           [](const World& w, const Result& r) {
             EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
             EXPECT_FALSE(fs::exists(w.c + "/HERO/TUNES.BIN"));
           },
       .errSays = "HERO_TRACE",
       .console = Console::Shell,
       .command = R"(printf '\r\r\r\r ' | prlimit --fsize=5000 env HERO_TRACE="$TMP/t.jsonl" "$INSTALL")"});
}

// Every signal whose default action ends the process ends it through the
// one way out: exit code 128 + signal, the terminal given back.
void AddEndingSignalsOnTheTerminal(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  struct Ending {
    int signo;
    const char* name;
  };
  for (Ending e :
       {Ending{SIGUSR1, "SIGUSR1"}, Ending{SIGUSR2, "SIGUSR2"}, Ending{SIGALRM, "SIGALRM"}, Ending{SIGPIPE, "SIGPIPE"},
        Ending{SIGXCPU, "SIGXCPU"}, Ending{SIGVTALRM, "SIGVTALRM"}, Ending{SIGPROF, "SIGPROF"},
        Ending{SIGSYS, "SIGSYS"}, Ending{SIGTRAP, "SIGTRAP"}, Ending{SIGSTKFLT, "SIGSTKFLT"}, Ending{SIGPWR, "SIGPWR"},
        Ending{SIGIO, "SIGIO"}, Ending{SIGRTMIN + 1, "SIGRTMIN+1"}}) {
    // SIGPIPE is ignored: a reader gone is no reason to end.
    bool ignored = e.signo == SIGPIPE;
    add({.name = std::string(e.name) + " on the terminal at INSTALL's confirmation",
         .program = Program::Install,
         .signal = e.signo,
         .signalAtRead = 3,
         .exitCode = ignored ? 255 : 128 + e.signo,
         .holds = DrivesUntouched(),
         .console = Console::Terminal,
         .typed =
             ignored ? std::vector<std::string>{Enter + Enter, "", "\x03"} : std::vector<std::string>{Enter + Enter}});
    add({.name = std::string(e.name) + " on the terminal at HEROCFG's language picker",
         .program = Program::Herocfg,
         .signal = e.signo,
         .signalAtRead = 1,
         .exitCode = ignored ? 255 : 128 + e.signo,
         .holds = ShapesUnchanged(),
         .console = Console::Terminal,
         .typed = ignored ? std::vector<std::string>{"", "", "\x03"} : std::vector<std::string>{}});
  }
}

// Standard output whose reader went away, or that is full for good.
void AddStuckOutput(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  for (Program p : {Program::Install, Program::Herocfg}) {
    bool install = p == Program::Install;
    std::string who = install ? "INSTALL" : "HEROCFG";
    std::function<void(const World&, const Result&)> disk;
    if (install) {
      disk = InstalledAll();
    } else {
      disk = ShapesSaved();
    }
    std::function<std::string(const World&)> folder = [install](const World& w) {
      return install ? w.c + "/HERO" : w.setup;
    };
    add({.name = who + " with a reader that went away",
         .program = p,
         .keys = install ? StartInstall + "x" : Enter + " " + Enter,
         .trigger = Output(scenario::RunOptions::Output::BrokenPipe),
         .exitCode = 0,
         .holds = Both(Both(disk, CwdFileNames(folder)), TraceSaysExit(0))});
    add({.name = "SIGTERM to " + who + " stuck in its final write to a full pipe",
         .program = p,
         .keys = install ? StartInstall + "x" : Enter + " " + Enter,
         .trigger = Output(scenario::RunOptions::Output::FullPipe, install ? 4 : 3),
         .exitCode = 128 + SIGTERM,
         .holds = Both(Both(disk, CwdFileNames(folder)), TraceSaysExit(128 + SIGTERM))});
  }
}

// The drive's root is held from its first use: swapping the folder for a
// link to the outside after the first file changes nothing.
void AddSwappedDrive(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "drive folder swapped for a symlink to the outside after the first file",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(6,
                          [](World& w, pid_t) {
                            fs::rename(w.c, w.c + ".moved");
                            fs::create_directory_symlink(w.outside, w.c);
                          }),
       .exitCode = 0,
       .finalRow = ClosingHint,
       .holds = [](const World& w, const Result&) {
         for (size_t i = 0; i < GameFiles.size(); ++i)
           EXPECT_TRUE(ReadFile(w.c + ".moved/HERO/" + GameFiles[i]) == w.sources[i]) << GameFiles[i];
         EXPECT_EQ(ReadFile(w.cwdFile), fs::canonical(w.c + ".moved/HERO").string() + "\n");
       }});
}

// Escape text typed into the directory editor: an Esc key with "[2J"
// after it, and the same as one burst, which is no key at all.
void AddTypedEscapes(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "escape text typed into the directory editor",
       .program = Program::Install,
       .exitCode = 255,
       .holds = Both(DrivesUntouched(), ShowsEscapeTextAsGlyphs),
       .console = Console::Terminal,
       .typed = {Enter + "x", Esc, "[2J", Esc, "]0;title\x07", "\x1b[2J\x1b[?1049h", Enter, "\x03"}});
}

// The copier's rows once more where the kernel refuses to copy a block.
void AddKernelCopyRefused(std::vector<Fault>& rows) {
  const size_t count = rows.size();
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].program != Program::Install || rows[i].console != Console::Script) continue;
    Fault refused = rows[i];
    refused.name += " (kernel copy refused)";
    refused.trigger = [trigger = rows[i].trigger](World& w, scenario::RunOptions& o) {
      if (trigger) trigger(w, o);
      o.refuseKernelCopy = true;
    };
    rows.push_back(std::move(refused));
  }
}

// Every row, in one order: a row's place is part of its test's name.
std::vector<Fault> Faults() {
  std::vector<Fault> rows;
  AddWritesThatFailPartWay(rows);
  AddChangingSources(rows);
  AddSourcesAndTargetsOfTheWrongKind(rows);
  AddTargetsThatCannotBeMade(rows);
  AddDataFileFaults(rows);
  AddSignals(rows);
  AddUnwritableSettings(rows);
  AddClosedDescriptors(rows);
  AddLinksInTheTarget(rows);
  AddTraceUnderAFileSizeLimit(rows);
  AddEndingSignalsOnTheTerminal(rows);
  AddStuckOutput(rows);
  AddSwappedDrive(rows);
  AddTypedEscapes(rows);
  AddKernelCopyRefused(rows);
  return rows;
}

Result RunScript(const Fault& f, World& w) {
  scenario::RunOptions o;
  o.program = f.program == Program::Install ? INSTALL_BINARY : HEROCFG_BINARY;
  o.keys = f.keys;
  o.cwd = f.program == Program::Install ? w.kit : w.setup;
  o.env = w.Settings();
  if (f.signalAtRead > 0) {
    o.killSignalAfterReads = f.signalAtRead;
    o.killSignal = f.signal;
  }
  if (f.signalAtPause > 0) {
    o.holdAtPause = f.signalAtPause;
    o.atPause = [signo = f.signal](pid_t child) { kill(child, signo); };
  }
  if (f.trigger) f.trigger(w, o);
  scenario::Run run = scenario::RunProgram(o);
  Result r;
  r.exitCode = run.exitCode;
  r.err = run.err;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) r.finalRows.push_back(line);
  r.strayTraceLines = run.strayTraceLines;
  for (const scenario::Event& e : run.trace) {
    if (e.event == "exit") r.traceExit = e.code;
    if (!e.screen) continue;
    std::string text;
    for (const std::string& row : e.screen->text) text += row + "\n";
    r.screens.push_back(text);
  }
  return r;
}

Result RunTerminal(const Fault& f, World& w) {
  pty::Options o;
  o.program = f.program == Program::Install ? INSTALL_BINARY : HEROCFG_BINARY;
  o.cwd = f.program == Program::Install ? w.kit : w.setup;
  o.env = w.Settings();
  o.typed = f.typed;
  o.gapMs = 250;  // far beyond the escape delay of 10 ms, even on a loaded machine
  o.signal = f.signal;
  o.signalAfterReads = f.signalAtRead;
  o.signalAtPause = f.signalAtPause;
  pty::Run run = pty::RunOnTerminal(o);
  Result r;
  r.exitCode = run.exitCode;
  r.err = run.err;
  r.terminalOutput = run.output;
  r.terminalRestored = run.settingsRestored;
  return r;
}

Result RunShell(const Fault& f, World& w) {
  scenario::TempDir work;
  std::string out_path = work.path + "/stdout";
  std::string err_path = work.path + "/stderr";
  std::string home = work.Sub("home");
  std::string scratch = work.Sub("tmp");
  std::vector<std::pair<std::string, std::string>> settings = {{"PATH", "/usr/bin:/bin"},
                                                               {"HOME", home},
                                                               {"INSTALL", INSTALL_BINARY},
                                                               {"HEROCFG", HEROCFG_BINARY},
                                                               {"TMP", scratch}};
  for (const auto& setting : w.Settings()) settings.push_back(setting);
  spawn::Process child = spawn::Spawn({.program = "/bin/bash",
                                       .arguments = {"-c", f.command},
                                       .cwd = f.program == Program::Install ? w.kit : w.setup,
                                       .clean = true,
                                       .set = settings,
                                       .in = spawn::Null(),
                                       .out = spawn::OnFile(out_path),
                                       .err = spawn::OnFile(err_path),
                                       .ownProcessGroup = true});
  EXPECT_TRUE(child.started()) << "cannot start bash: " << std::strerror(child.error);
  // Far beyond any of these runs; a program that spins never gets there.
  if (child.started() &&
      !scenario::WaitFor([&] { return child.TryWait(); }, std::chrono::seconds(30), std::chrono::milliseconds(2))) {
    child.SignalGroup(SIGKILL);
    child.Wait();
    ADD_FAILURE() << "still running after 30 s: " << f.command;
  }
  child.SignalGroup(SIGKILL);  // nothing of the row outlives it
  Result r;
  r.exitCode = child.ExitCode();
  r.err = ReadFile(err_path);
  std::istringstream out(ReadFile(out_path));
  for (std::string line; std::getline(out, line);) r.finalRows.push_back(line);
  return r;
}

// Files the copy writes before they take their names, wherever the row left one.
std::vector<std::string> PendingFiles(const World& w) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(w.temp.path))
    if (entry.path().filename().string().rfind(".hero-", 0) == 0) found.push_back(entry.path().string());
  return found;
}

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class FaultTable : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTable, GivesItsOutcome) {
  const Fault& f = GetParam();
  World w;
  if (f.arrange) f.arrange(w);
  if (w.skip) GTEST_SKIP() << w.skipReason;
  Result r = f.console == Console::Script     ? RunScript(f, w)
             : f.console == Console::Terminal ? RunTerminal(f, w)
                                              : RunShell(f, w);

  EXPECT_EQ(r.exitCode, f.exitCode) << r.err;
  if (!f.finalRow.empty()) {
    EXPECT_TRUE(r.FinalHasRow(f.finalRow)) << "final screen lacks: " << f.finalRow;
  }
  for (const std::string& text : f.shown) EXPECT_TRUE(r.EverShown(text)) << "never shown: " << text;
  for (const std::string& text : f.neverShown) EXPECT_FALSE(r.EverShown(text)) << "shown: " << text;
  if (f.holds) f.holds(w, r);
  if (f.errSays.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(f.errSays), std::string::npos) << "stderr: " << r.err;
  }
  // Whatever the fault: the kit and the folder outside every drive stay as they were.
  for (size_t i = 0; i < GameFiles.size(); ++i) {
    if (!fs::is_regular_file(w.kit + "/" + GameFiles[i])) continue;  // the row's own doing
    std::string now = ReadFile(w.kit + "/" + GameFiles[i]);
    EXPECT_TRUE(now == w.sources[i] || w.kitTouched) << GameFiles[i] << " changed in the kit";
  }
  EXPECT_EQ(scenario::FolderTree(w.outside), w.outsideBefore) << "the folder outside the drives changed";
  EXPECT_EQ(PendingFiles(w), std::vector<std::string>{}) << "a file left before it took its name";
  EXPECT_EQ(r.strayTraceLines, std::vector<std::string>{}) << "the trace holds what is no event";
  if (f.console == Console::Terminal) {
    EXPECT_TRUE(r.terminalRestored) << "terminal settings not given back";
  }
}

std::string RowName(const ::testing::TestParamInfo<Fault>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(Faults()), RowName);

}  // namespace
