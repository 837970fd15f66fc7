// Rows of signals: in the middle of the copy and of a dialog, on the
// script console and on the terminal.
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_table.h"

namespace fault_table {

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

}  // namespace fault_table
