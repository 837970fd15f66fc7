// The ways the console can be presented: a real terminal, a window of its
// own, or a script (keys from standard input, the final screen on standard
// output). One is chosen at start. A host only presents and waits:
// whatever happens during a wait that is not a key (a signal, a
// Ctrl-Break) it hands back to its caller by returning, and is asked again.
// Ending the program is the program layer's (platform/program).
#pragma once
#include <cstdint>

// What NextKeyCode gives beside a key code 0..255.
constexpr int HostKeyBreak = -1;   // Ctrl-Break, or the keys came to an end
constexpr int HostKeySignal = -2;  // a signal arrived: act on it, then ask again

enum class PauseEnd { Elapsed, Signal, Break };

class Host {
 public:
  virtual ~Host() = default;
  // Lays the start-up screen and cursor into Screen; false, told to the
  // user, when there is nothing to present it on: the caller ends the
  // program.
  virtual bool Start() = 0;
  virtual void Flush() = 0;
  // 0..255, HostKeyBreak or HostKeySignal. An extended key is 0 and then
  // its scan code on the next call.
  virtual int NextKeyCode() = 0;
  virtual void DiscardKeys() = 0;
  // Waits until the monotonic clock reaches deadline_ms (a script without
  // real time returns at once), or something else ends the wait first.
  virtual PauseEnd PauseUntil(int64_t deadline_ms) = 0;
  // Leaves the last screen for the user and gives the terminal back;
  // cut_short when a signal (SIGTERM, SIGHUP ...) or a Ctrl-Break ended
  // the program before its own end.
  virtual void Finish(int exit_code, bool cut_short) = 0;
  // Once everything else has ended: a host that shows the last screen
  // itself (a window) keeps it up for the user until they are done.
  virtual void Linger(bool /*by_signal*/) {}
  // The console rang its bell (code 7 written).
  virtual void Bell() {}
  // After SIGWINCH, and after the program was stopped and continued.
  virtual void Resized() {}
  // Ctrl-Z: give the terminal back, stop, and take it again on continue.
  virtual void Suspend() {}
};
