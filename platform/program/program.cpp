// A program's start and its one way out, whatever ends it: the host is
// chosen, signals, the speaker and the trace are set up, and at the end
// each is finished in turn before the exit code goes back to the caller.
#include "platform/program/program.h"

#include <cstdlib>

#include "kit/console_backend.h"
#include "platform/base/host_environment.h"
#include "platform/base/signals.h"
#include "platform/base/standard_fds.h"
#include "platform/program/cwd_handoff.h"
#include "platform/program/host_choice.h"
#include "platform/program/trace.h"
#include "platform/script/script_host.h"
#include "platform/speaker/speaker.h"

namespace {

Host* active = nullptr;
bool ending = false;

}  // namespace

Host& ActiveHost() { return *active; }

void BackendStart() {
  // Already done before main; named here so that no program can do without it.
  OpenStandardDescriptors();
  LoadHostEnvironment();
  active = &ChooseHost();
  InstallSignalHandling(RestoreHostFromSignal);
  SpeakerStart(active == &ScriptHost());
  if (!HostEnv().trace_path.empty()) TraceOpen(HostEnv().trace_path.c_str());
  if (!active->Start()) std::exit(EXIT_FAILURE);
}

void BackendEnd(int exit_code, ProgramEnd how) {
  if (ending) std::_Exit(exit_code);  // a signal while ending: already on the way out
  ending = true;
  SpeakerSilence();
  active->Flush();
  if (how == ProgramEnd::ByBreak) TraceBreak();
  // The last output may wait on a reader that takes nothing; a signal
  // that ends the program cuts it short and is the way out from there.
  bool by_signal = how == ProgramEnd::BySignal;
  active->Finish(exit_code, how != ProgramEnd::Finished);
  if (int signo = EndingSignalOf(TakeArrivedSignals()); signo != 0) exit_code = 128 + signo;
  TraceExit(exit_code);
  SpeakerClose();
  HandOffDirectory();
  TraceClose();
  active->Linger(by_signal);
  std::exit(exit_code);
}
