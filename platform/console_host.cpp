// The console's host calls, dispatched to the host chosen at start, with
// the trace and the speaker beside them, and the one way out of a program.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/console.h"
#include "kit/console_host.h"
#include "platform/dos_files.h"
#include "platform/host.h"
#include "platform/signals.h"
#include "platform/speaker.h"
#include "platform/trace.h"

namespace {

Host* active = nullptr;
bool break_noted = false;
bool ending = false;

Host& ChooseHost() {
  const char* choice = std::getenv("HERO_CONSOLE");
  if (choice && std::strcmp(choice, "script") == 0) return ScriptHost();
  if (choice && std::strcmp(choice, "terminal") == 0) return TerminalHost();
  if (choice && std::strcmp(choice, "window") == 0) return WindowHost();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return TerminalHost();
  return ScriptHost();
}

}  // namespace

Host& ActiveHost() { return *active; }

void NoteBreak() { break_noted = true; }

void ActOnSignals() {
  unsigned long arrived = TakeArrivedSignals();
  if (arrived == 0) return;
  auto has = [arrived](int signo) { return (arrived & (1UL << signo)) != 0; };
  if (has(SIGINT)) NoteBreak();
  for (int signo : {SIGTERM, SIGHUP, SIGQUIT}) {
    if (has(signo)) EndProgram(128 + signo);
  }
  if (has(SIGTSTP)) active->Suspend();
  if (has(SIGWINCH) || has(SIGCONT)) active->Resized();
}

void HostStart() {
  active = &ChooseHost();
  InstallSignalHandling();
  SpeakerStart(active == &ScriptHost());
  if (const char* path = std::getenv("HERO_TRACE"); path && *path) TraceOpen(path);
  active->Start();
}

void HostFlush() { active->Flush(); }

int HostNextKeyCode() {
  TraceRead();
  // The first tone always follows a key: the device opens while the user reads.
  SpeakerPrepare();
  int code = active->NextKeyCode();
  SpeakerAwake();
  return code;
}

void HostKeyTaken(uint8_t code) { TraceKey(code); }

bool HostTakeBreak() {
  bool noted = break_noted;
  break_noted = false;
  return noted;
}

void HostDiscardKeys() { active->DiscardKeys(); }

void HostBell() { active->Bell(); }

void HostTone(int hz) {
  TraceTone(hz);
  SpeakerTone(hz);
}

void HostSilence() {
  TraceSilence();
  SpeakerSilence();
}

void HostPause(int ms) {
  TracePause(ms);
  active->Pause(ms);
}

void HostBreakEnding() { TraceBreak(); }

void EndProgram(int exit_code) {
  if (ending) std::_Exit(exit_code);  // a signal while ending: already on the way out
  ending = true;
  SpeakerSilence();
  active->Flush();
  TraceExit(exit_code);
  active->Finish(exit_code);
  SpeakerClose();
  FinishFiles();
  TraceClose();
  std::exit(exit_code);
}
