// Faults of the ways in and out: a crafted terminfo entry, output that is
// never taken, files the settings name that are FIFOs, signals sent to the
// commands' wrappers, and files HH.EXE is pointed at that never end. Each
// row runs a built program and must end, promptly, with its outcome.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "installer/game_files.h"
#include "tests/faults/terminal_run.h"
#include "tests/support/scenario.h"

namespace fs = std::filesystem;
using scenario::ReadFile;
using scenario::WriteFile;

namespace {

const std::string Enter = "\r";
const std::string StartInstall = Enter + Enter + Enter;  // drive C, HERO, start
constexpr const char* ClosingHint = "Please run HEROCFG.EXE before playing the game ...";
constexpr const char* SavedHint = "Type HH to start the game ...";

// A record HEROCFG saved (English, no card), in a data file of full length.
std::string SavedShapes() {
  std::string bytes(1000, '\x11');
  bytes.replace(0, 14, std::string("\xFF\xFF\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14));
  return bytes;
}

// The world of one row: the ten sources, drive C, the setup folder with
// SHAPES.BIN, and a FIFO nobody opens.
struct World {
  scenario::TempDir temp;
  std::string kit = temp.Sub("kit");
  std::string c = temp.Sub("c");
  std::string setup = temp.Sub("setup");
  std::string fifo = temp.path + "/fifo";
  std::string cwdFile = temp.path + "/cwd";
  World() {
    for (std::string_view name : GameFileList) WriteFile(kit + "/" + std::string(name), std::string(name) + " bytes");
    WriteFile(setup + "/SHAPES.BIN", SavedShapes());
    mkfifo(fifo.c_str(), 0600);
  }
  std::vector<std::pair<std::string, std::string>> Drives() const {
    return {{"HERO_DRIVE_C", c}, {"HERO_FM", "absent"}, {"HERO_SOUND", "off"}};
  }
};

// What a run left.
struct Outcome {
  int exitCode = -1;
  bool exited = true;  // by exit rather than by a signal
  std::string out;     // the final screen, the terminal's output or HH.EXE's words
  std::string err;
  bool terminalRestored = true;
  int64_t ms = 0;
};

struct Row {
  std::string name;
  std::function<Outcome(World&)> run;
  int exitCode;
  std::string says;     // what the output must hold
  std::string errSays;  // what standard error must hold; empty: nothing at all
  std::function<void(const World&)> holds;
};

Outcome Script(World& w, const char* program, const std::string& keys,
               std::vector<std::pair<std::string, std::string>> env, bool traced = true,
               std::function<void(scenario::RunOptions&)> adjust = nullptr) {
  scenario::RunOptions o;
  o.program = program;
  o.keys = keys;
  o.cwd = std::string(program) == INSTALL_BINARY ? w.kit : w.setup;
  o.env = w.Drives();
  o.env.insert(o.env.end(), env.begin(), env.end());
  o.traced = traced;
  if (adjust) adjust(o);
  auto start = std::chrono::steady_clock::now();
  scenario::Run run = scenario::RunProgram(o);
  Outcome r;
  r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  r.exitCode = run.exitCode;
  r.out = run.out;
  r.err = run.err;
  return r;
}

Outcome Terminal(World& w, const std::string& program, std::vector<std::pair<std::string, std::string>> env,
                 std::vector<std::string> typed, int signo = 0) {
  pty::Options o;
  o.program = program;
  o.cwd = w.kit;
  o.env = w.Drives();
  o.env.insert(o.env.end(), env.begin(), env.end());
  o.typed = std::move(typed);
  o.signal = signo;
  o.signalAfterReads = signo ? 1 : 0;
  auto start = std::chrono::steady_clock::now();
  pty::Run run = pty::RunOnTerminal(o);
  Outcome r;
  r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  r.exitCode = run.exitCode;
  r.exited = run.exited;
  r.out = run.output;
  r.err = run.err;
  r.terminalRestored = run.settingsRestored;
  return r;
}

Outcome Hh(World& w, const std::string& path) {
  return Script(w, HH_BINARY, "", {}, false, [&path](scenario::RunOptions& o) { o.args = {path}; });
}

// Compiles a terminfo entry whose addressing reads its numbers as strings.
std::string CraftedTerminfo(const World& w) {
  std::string folder = w.temp.Sub("terminfo");
  WriteFile(folder + "/crafted.src",
            "hero-crafted|addresses that read numbers as strings,\n"
            "\tcup=%p1%s%p2%s, cuf=\\E[%p1%sC, csr=\\E[%p1%s;%p2%sr, rep=%p1%c\\E[%p2%sb, bce,\n"
            "\tech=\\E[%p1%sX, el=\\E[K, clear=\\E[H\\E[2J, civis=\\E[?25l, cnorm=\\E[?25h,\n");
  std::string command = "tic -o '" + folder + "' '" + folder + "/crafted.src' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << "tic (ncurses-bin) could not compile the entry";
  return folder;
}

std::function<void(const World&)> Installed() {
  return [](const World& w) {
    for (std::string_view name : GameFileList)
      EXPECT_EQ(ReadFile(w.c + "/HERO/" + std::string(name)), std::string(name) + " bytes") << name;
  };
}
auto CwdFileNames(std::function<std::string(const World&)> folder) {
  return [folder](const World& w) { EXPECT_EQ(ReadFile(w.cwdFile), fs::canonical(folder(w)).string() + "\n"); };
}

std::vector<Row> Rows() {
  std::vector<Row> rows;

  // A crafted terminfo entry: drawn in the built-in sequences instead.
  rows.push_back(
      {.name = "terminfo entry whose cup reads its numbers as strings",
       .run =
           [](World& w) {
             std::string folder = CraftedTerminfo(w);
             return Terminal(w, INSTALL_BINARY, {{"TERM", "hero-crafted"}, {"TERMINFO", folder}}, {"", "\x03"});
           },
       .exitCode = 255,
       .says = "INSTALLATION PROGRAM"});

  // The script console's final write to a pipe that is full for good:
  // Ctrl-C's SIGINT ends it as SIGTERM does; the run had ended, so its code
  // stands, and the rest of the ending (HERO_CWD_FILE) still runs.
  for (bool install : {true, false}) {
    rows.push_back({.name = std::string("SIGINT to ") + (install ? "INSTALL" : "HEROCFG") +
                            " stuck in its final write to a full pipe",
                    .run =
                        [install](World& w) {
                          return Script(w, install ? INSTALL_BINARY : HEROCFG_BINARY,
                                        install ? StartInstall + "x" : Enter + " " + Enter,
                                        {{"HERO_CWD_FILE", w.cwdFile}}, true, [install](scenario::RunOptions& o) {
                                          o.output = scenario::RunOptions::Output::FullPipe;
                                          o.killSignalWhenStuckAfterKeys = install ? 4 : 3;
                                          o.killSignal = SIGINT;
                                        });
                        },
                    .exitCode = 0,
                    .holds = CwdFileNames([install](const World& w) { return install ? w.c + "/HERO" : w.setup; })});
  }

  // A FIFO without a reader as a file the settings name: said in one line,
  // and the run goes on to its usual end.
  for (bool install : {true, false}) {
    for (const char* setting : {"HERO_TRACE", "HERO_CWD_FILE"}) {
      bool trace = std::string(setting) == "HERO_TRACE";
      rows.push_back(
          {.name = std::string(install ? "INSTALL" : "HEROCFG") + " with " + setting + " a FIFO without a reader",
           .run =
               [install, setting, trace](World& w) {
                 return Script(w, install ? INSTALL_BINARY : HEROCFG_BINARY,
                               install ? StartInstall + "x" : Enter + " " + Enter, {{setting, w.fifo}}, !trace);
               },
           .exitCode = 0,
           .says = install ? ClosingHint : SavedHint,
           .errSays = std::string(setting) + "): nothing reads it",
           .holds = install ? Installed() : nullptr});
    }
  }

  // A signal to the command's wrapper alone, while INSTALL waits at its
  // title: passed on, and the wrapper ends only once INSTALL has given the
  // terminal back. INSTALL ignores SIGPIPE, so a Ctrl-C ends that one.
  struct Passed {
    int signo;
    const char* name;
  };
  for (Passed p :
       {Passed{SIGUSR1, "SIGUSR1"}, Passed{SIGUSR2, "SIGUSR2"}, Passed{SIGALRM, "SIGALRM"}, Passed{SIGPIPE, "SIGPIPE"},
        Passed{SIGXCPU, "SIGXCPU"}, Passed{SIGPWR, "SIGPWR"}, Passed{SIGRTMIN + 2, "SIGRTMIN+2"}}) {
    bool ignored = p.signo == SIGPIPE;
    rows.push_back({.name = std::string(p.name) + " to hopping-hero-install while INSTALL waits",
                    .run =
                        [p, ignored](World& w) {
                          return Terminal(w, INSTALL_COMMAND, {{"HERO_DEMO_DIR", DEMO_DIR}},
                                          ignored ? std::vector<std::string>{"", "\x03"} : std::vector<std::string>{},
                                          p.signo);
                        },
                    .exitCode = ignored ? 255 : 128 + p.signo,
                    .says = "INSTALLATION PROGRAM"});
  }

  // HH.EXE pointed at files that never end or never come: refused in words.
  rows.push_back({.name = "HH.EXE of /dev/zero",
                  .run = [](World& w) { return Hh(w, "/dev/zero"); },
                  .exitCode = 1,
                  .errSays = "HH: cannot read /dev/zero: it is not a regular file"});
  rows.push_back({.name = "HH.EXE of a FIFO without a writer",
                  .run = [](World& w) { return Hh(w, w.fifo); },
                  .exitCode = 1,
                  .errSays = "it is not a regular file"});
  rows.push_back({.name = "HH.EXE of a folder",
                  .run = [](World& w) { return Hh(w, w.setup); },
                  .exitCode = 1,
                  .errSays = "it is a folder"});
  // A data file of 4 GiB, sparse: the record and the fixed fields are read, no more.
  rows.push_back({.name = "HH.EXE of a data file of 4 GiB",
                  .run =
                      [](World& w) {
                        std::string big = w.temp.path + "/BIG.BIN";
                        WriteFile(big, SavedShapes());
                        fs::resize_file(big, uintmax_t{4} << 30);
                        return Hh(w, big);
                      },
                  .exitCode = 0,
                  .says = "Language  : English"});
  return rows;
}

class SignalFaults : public ::testing::TestWithParam<Row> {};

TEST_P(SignalFaults, EndPromptlyWithTheirOutcome) {
  const Row& row = GetParam();
  World w;
  Outcome r = row.run(w);
  EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
  EXPECT_TRUE(r.exited) << "ended by a signal, not by its own exit";
  EXPECT_LT(r.ms, 15'000) << "held for " << r.ms << " ms";
  if (!row.says.empty()) {
    EXPECT_NE(r.out.find(row.says), std::string::npos) << "lacks: " << row.says;
  }
  if (row.errSays.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(row.errSays), std::string::npos) << "stderr: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_TRUE(r.terminalRestored) << "terminal settings not given back";
  if (row.holds) row.holds(w);
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return std::to_string(info.index) + "_" + name;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

INSTANTIATE_TEST_SUITE_P(Rows, SignalFaults, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
