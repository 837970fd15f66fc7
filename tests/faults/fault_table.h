// The fault table's set-up: the world a row runs in, what a run left, the
// row itself, and the helpers that make a fault or check an outcome. The
// rows stand in the rows_*.cpp files by topic; fault_table_test.cpp runs
// them in one order.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tests/support/drive_world.h"
#include "tests/support/scenario.h"

namespace fault_table {

namespace fs = std::filesystem;

using scenario::GameFiles;
using scenario::Pattern;
using scenario::ReadFile;
using scenario::WriteFile;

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

// Fills a disk until it takes no more.
void FillDisk(const std::string& folder);

// The world of one row: the drives with a kit of the ten sources, and a
// setup folder holding SHAPES.BIN for HEROCFG.
struct World : scenario::DriveWorld {
  std::string setup = temp.Sub("setup");
  std::string shapes = setup + "/SHAPES.BIN";
  std::vector<std::string> mounts;
  bool kitTouched = false;  // the row changed a source on purpose
  bool skip = false;
  std::string skipReason;

  World();
  ~World();
  void SmallDisk(const std::string& folder, const std::string& size);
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

using Holds = std::function<void(const World&, const Result&)>;
using Trigger = std::function<void(World&, scenario::RunOptions&)>;

// Outcome helpers for the disk.
Holds InstalledUpTo(int count);
Holds InstalledAll();
Holds DrivesUntouched();
// The old installation stays as it was from file `from` on: the run never reached those.
Holds OldFilesKeptFrom(size_t from);
// Every destination either the new copy or the old file whole: nothing
// half written, and the old one kept where the copy failed.
Holds NewOrOldWhole();
Holds CwdFileNames(std::function<std::string(const World&)> folder);
Holds ShapesSaved();
Holds TraceSaysExit(int code);
Holds ShapesUnchanged();
Holds Both(Holds a, Holds b);

// Triggers.
Trigger FileSizeLimit(rlim_t bytes);
Trigger AtPause(int pause, std::function<void(World&, pid_t)> act);
Trigger Setting(std::string name, std::function<std::string(const World&)> value);
Trigger ClosedAtStart(std::vector<int> fds);
Trigger Output(scenario::RunOptions::Output output, int stuck_after_keys = 0);

// The directory prompt's editor with a typed text.
std::string TypedDirectory(const std::string& text);

// The row run on its console.
Result RunRow(const Fault& f, World& w);
// Files the copy writes before they take their names, wherever the row left one.
std::vector<std::string> PendingFiles(const World& w);
void PrintTo(const Fault& f, std::ostream* os);

// The rows, by topic, each added in its place of the one order.
void AddWritesThatFailPartWay(std::vector<Fault>& rows);
void AddChangingSources(std::vector<Fault>& rows);
void AddSourcesAndTargetsOfTheWrongKind(std::vector<Fault>& rows);
void AddTargetsThatCannotBeMade(std::vector<Fault>& rows);
void AddDataFileFaults(std::vector<Fault>& rows);
void AddSignals(std::vector<Fault>& rows);
void AddUnwritableSettings(std::vector<Fault>& rows);
void AddClosedDescriptors(std::vector<Fault>& rows);
void AddLinksInTheTarget(std::vector<Fault>& rows);
void AddTraceUnderAFileSizeLimit(std::vector<Fault>& rows);
void AddEndingSignalsOnTheTerminal(std::vector<Fault>& rows);
void AddStuckOutput(std::vector<Fault>& rows);
void AddSwappedDrive(std::vector<Fault>& rows);
void AddTypedEscapes(std::vector<Fault>& rows);
void AddKernelCopyRefused(std::vector<Fault>& rows);

}  // namespace fault_table
