// Rows of what the programs write beside the drives: the settings files
// HERO_TRACE and HERO_CWD_FILE, the standard descriptors, standard output
// stuck or gone.
#include <signal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_table.h"

namespace fault_table {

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

}  // namespace fault_table
