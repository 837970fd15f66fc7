// The ways the console can be presented: a real terminal, a script (keys
// from standard input, the final screen on standard output), or a window
// of its own. One of them is chosen at start; the console's host calls go
// to it.
#pragma once

class Host {
 public:
  virtual ~Host() = default;
  // Lays the start-up screen and cursor into Screen.
  virtual void Start() = 0;
  virtual void Flush() = 0;
  // 0..255, or HostKeyBreak for Ctrl-Break and for the end of the input.
  virtual int NextKeyCode() = 0;
  virtual void DiscardKeys() = 0;
  virtual void Pause(int ms) = 0;
  // Leaves the last screen for the user and gives the terminal back.
  virtual void Finish(int exit_code) = 0;
  // The console rang its bell (code 7 written).
  virtual void Bell() {}
  // Called on SIGWINCH, and after the program was stopped and continued.
  virtual void Resized() {}
  // Ctrl-Z: give the terminal back, stop, and take it again on continue.
  virtual void Suspend() {}
  // From a fatal-signal handler: only async-signal-safe calls.
  virtual void EmergencyRestore() {}
};

Host& ScriptHost();
Host& TerminalHost();
Host& WindowHost();

// The host in use; valid after StartConsole.
Host& ActiveHost();

// Acts on the signals that arrived since the last call: Ctrl-Break is noted,
// SIGTERM, SIGHUP and SIGQUIT end the program, a resize or a stop goes to
// the host. Every wait calls it on waking.
void ActOnSignals();
// Notes a Ctrl-Break from the keyboard, to be acted on by the console.
void NoteBreak();
