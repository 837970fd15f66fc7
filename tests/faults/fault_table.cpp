// The fault table's set-up: the world, the helpers, and the runs on the
// script console, the terminal and the shell.
#include "tests/faults/fault_table.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/faults/terminal_run.h"
#include "tests/support/small_disk.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"

namespace fault_table {

// The folder must lie on a disk of limited size, since nothing but a failed write ends the loop.
// FILLER stays behind and goes on holding the space.
void FillDisk(const std::string& folder) {
  std::ofstream filler(folder + "/FILLER", std::ios::binary);
  const std::string block(512, 'F');
  // Without the flush a block could wait in the stream's buffer and a full disk would be noticed
  // late.
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
}

World::World() {
  MakeKit(SourceSizes);
  // ShapesUnchanged compares with this same Pattern(1000, 99); change both together.
  WriteFile(shapes, Pattern(1000, 99));
}

// The body runs before the members and the base are destroyed, so the disks are unmounted while
// the list and the base's temp still exist.
World::~World() {
  for (const std::string& m : mounts) scenario::UnmountSmallDisk(m);
}

// A machine that cannot mount marks the row to be skipped instead of failing it. Only disks really
// mounted are listed for the destructor.
void World::SmallDisk(const std::string& folder, const std::string& size) {
  if (scenario::MountSmallDisk(folder, size)) {
    mounts.push_back(folder);
  } else {
    skip = true;
    skipReason = "no tmpfs can be mounted here (needs root or user namespaces)";
  }
}

// Splits the files at count: with 3, files 0 to 2 must equal their sources and those from 3 on
// must not exist. EXPECT_TRUE on a comparison keeps the binary contents out of a failure's
// message.
Holds InstalledUpTo(int count) {
  return [count](const World& w, const Result&) {
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(ReadFile(w.c + "/HERO/" + GameFiles[i]) == w.sources[i]) << GameFiles[i] << " not installed";
    for (size_t i = static_cast<size_t>(count); i < GameFiles.size(); ++i)
      EXPECT_FALSE(fs::exists(w.c + "/HERO/" + GameFiles[i])) << GameFiles[i] << " should not be there";
  };
}
Holds InstalledAll() { return InstalledUpTo(static_cast<int>(GameFiles.size())); }
Holds DrivesUntouched() {
  return [](const World& w, const Result&) {
    EXPECT_TRUE(fs::is_empty(w.c)) << "drive C changed";
    EXPECT_TRUE(fs::is_empty(w.d)) << "drive D changed";
  };
}
// The old installation stays as it was from file `from` on: the run never reached those.
Holds OldFilesKeptFrom(size_t from) {
  // Relies on the row having put "old " and the file's name into each destination beforehand.
  return [from](const World& w, const Result&) {
    for (size_t i = from; i < GameFiles.size(); ++i)
      EXPECT_EQ(ReadFile(w.c + "/HERO/" + GameFiles[i]), "old " + GameFiles[i]) << GameFiles[i];
  };
}
// Every destination either the new copy or the old file whole: nothing
// half written, and the old one kept where the copy failed.
Holds NewOrOldWhole() {
  return [](const World& w, const Result&) {
    int old = 0;
    for (size_t i = 0; i < GameFiles.size(); ++i) {
      std::string now = ReadFile(w.c + "/HERO/" + GameFiles[i]);
      if (now == "old " + GameFiles[i]) ++old;
      EXPECT_TRUE(now == w.sources[i] || now == "old " + GameFiles[i]) << GameFiles[i] << " half written";
    }
    // A run that replaced every file fails here although each is whole: at least one copy must
    // have been stopped.
    EXPECT_GT(old, 0) << "the failing file's old copy is gone";
  };
}
// The folder is given as a function because rows are built without a World; it is asked once the
// run is over. fs::canonical resolves links and throws if the folder does not exist.
Holds CwdFileNames(std::function<std::string(const World&)> folder) {
  return [folder](const World& w, const Result&) {
    EXPECT_EQ(ReadFile(w.cwdFile), fs::canonical(folder(w)).string() + "\n") << "HERO_CWD_FILE";
  };
}
Holds ShapesSaved() {
  // Looks at the first two bytes only; an empty file gives an empty string and fails the
  // comparison.
  return [](const World& w, const Result&) { EXPECT_EQ(ReadFile(w.shapes).substr(0, 2), "\xFF\xFF"); };
}
// For script rows: RunScript alone fills traceExit, which is otherwise -1.
Holds TraceSaysExit(int code) {
  return [code](const World&, const Result& r) { EXPECT_EQ(r.traceExit, code) << "the trace's exit event"; };
}
Holds ShapesUnchanged() {
  return [](const World& w, const Result&) {
    EXPECT_TRUE(ReadFile(w.shapes) == Pattern(1000, 99)) << "SHAPES.BIN changed";
  };
}
// The second check runs even when the first has failed, as EXPECT does not stop a test.
Holds Both(Holds a, Holds b) {
  return [a, b](const World& w, const Result& r) {
    a(w, r);
    b(w, r);
  };
}

Trigger FileSizeLimit(rlim_t bytes) {
  return [bytes](World&, scenario::RunOptions& o) { o.fileSizeLimit = bytes; };
}
// The callback keeps a reference to the world, which must therefore outlive the run. kitTouched is
// set before act, so it is true whatever act does.
Trigger AtPause(int pause, std::function<void(World&, pid_t)> act) {
  return [pause, act](World& w, scenario::RunOptions& o) {
    o.holdAtPause = pause;
    o.atPause = [&w, act](pid_t child) {
      w.kitTouched = true;
      act(w, child);
    };
  };
}
// The value is worked out when the trigger runs, so it can name paths of that row's world.
Trigger Setting(std::string name, std::function<std::string(const World&)> value) {
  return [name, value](World& w, scenario::RunOptions& o) { o.env.emplace_back(name, value(w)); };
}
Trigger ClosedAtStart(std::vector<int> fds) {
  return [fds](World&, scenario::RunOptions& o) {
    o.closedFds = fds;
    o.env.emplace_back("HERO_FM", "absent");
  };
}
Trigger Output(scenario::RunOptions::Output output, int stuck_after_keys) {
  return [output, stuck_after_keys](World&, scenario::RunOptions& o) {
    o.output = output;
    o.env.emplace_back("HERO_FM", "absent");
    // With 0, the default, no signal is set and the program has to end by itself.
    if (stuck_after_keys > 0) {
      o.killSignalWhenStuckAfterKeys = stuck_after_keys;
      o.killSignal = SIGTERM;
    }
  };
}

// TypedDirectory("ABC") sends Enter, "xABC", Enter, Enter; the first Enter answers the drive
// prompt.
std::string TypedDirectory(const std::string& text) { return Enter + "x" + text + Enter + Enter; }

namespace {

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
  // Runs last so that a trigger can override what the row's fields set; AtPause, for one, replaces
  // the hold and callback of signalAtPause.
  if (f.trigger) f.trigger(w, o);
  scenario::Run run = scenario::RunProgram(o);
  Result r;
  r.exitCode = run.exitCode;
  r.err = run.err;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) r.finalRows.push_back(line);
  r.strayTraceLines = run.strayTraceLines;
  for (const scenario::Event& e : run.trace) {
    // Taken before the test for a screen, or an exit event without one would be passed over.
    if (e.event == "exit") r.traceExit = e.code;
    if (!e.screen) continue;
    std::string text;
    for (const std::string& row : e.screen->text) text += row + "\n";
    r.screens.push_back(text);
  }
  return r;
}

// Uses the row's typed chunks and signals, not its keys or trigger. The final rows, screens and
// trace exit keep their defaults, so a terminal row is judged by terminalOutput, terminalRestored,
// exit code and standard error.
Result RunTerminal(const Fault& f, World& w) {
  pty::Options o;
  o.program = f.program == Program::Install ? INSTALL_BINARY : HEROCFG_BINARY;
  o.cwd = f.program == Program::Install ? w.kit : w.setup;
  o.env = w.Settings();
  o.typed = f.typed;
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

// Runs the row's command alone; keys, typed chunks, signals and trigger have no effect here.
// Output goes to files, which are read once the child has ended.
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
  // The process group of its own lets SignalGroup reach programs bash started without hitting the
  // test itself.
  spawn::Process child = spawn::Spawn({.program = "/bin/bash",
                                       .arguments = {"-c", f.command},
                                       .cwd = f.program == Program::Install ? w.kit : w.setup,
                                       .clean = true,
                                       .set = settings,
                                       .in = spawn::Null(),
                                       .out = spawn::OnFile(out_path),
                                       .err = spawn::OnFile(err_path),
                                       .ownProcessGroup = true});
  // EXPECT and not ASSERT, which returns without a value and so does not compile in a function
  // returning Result.
  EXPECT_TRUE(child.started()) << "cannot start bash: " << std::strerror(child.error);
  // Far beyond any of these runs; a program that spins never gets there.
  if (child.started() &&
      !scenario::WaitFor([&] { return child.TryWait(); }, std::chrono::seconds(30), std::chrono::milliseconds(2))) {
    child.SignalGroup(SIGKILL);
    // Collects the killed child, so that the exit code and the output files can be read below even
    // for a row that hung.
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

}  // namespace

// Only runs the program: the row's arrange and the world's skip are not looked at here, so the
// caller deals with both first.
Result RunRow(const Fault& f, World& w) {
  return f.console == Console::Script     ? RunScript(f, w)
         : f.console == Console::Terminal ? RunTerminal(f, w)
                                          : RunShell(f, w);
}

// Searches everything below the world's temp, folders included. rfind with position 0 tests for a
// prefix: ".hero-1" is found, "a.hero-1" is not. Linked folders are not entered.
std::vector<std::string> PendingFiles(const World& w) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(w.temp.path))
    if (entry.path().filename().string().rfind(".hero-", 0) == 0) found.push_back(entry.path().string());
  return found;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Fault's namespace; a
// failing row is then shown by its name.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

}  // namespace fault_table
