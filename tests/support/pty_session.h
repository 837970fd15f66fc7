// A program on a pseudo-terminal, as a user's terminal would run it: what
// it writes is gathered, its cursor queries are answered, keys are typed
// and the terminal can be resized. A thread reads the terminal all along,
// so a query is answered at once, as a terminal does, whether the test is
// reading at the time or not.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/spawn.h"

class PtySession {
 public:
  // Starts the program as the options say, on a terminal of 80x25 unless
  // they give a size; its cursor queries are answered with cursor_row and
  // column 1.
  explicit PtySession(spawn::Options options, int cursor_row = 1);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return process_.started(); }
  pid_t pid() const { return process_.pid; }
  const spawn::Process& process() const { return process_; }
  // Everything the program wrote to the terminal so far.
  const std::string& output() const { return output_; }

  // Reads what the program wrote, waiting at most timeout_ms for the first
  // of it; false, with nothing read, once its side of the terminal has
  // closed.
  bool Pump(int timeout_ms);
  // Reads until done holds for the output so far; false when the program
  // ended first or patience_ms passed.
  bool ReadUntil(const std::function<bool(const std::string&)>& done, int patience_ms = 10'000);
  bool ReadUntil(std::string_view text, int patience_ms = 10'000);
  // Writes bytes to the terminal as they are; false when not all went.
  bool Type(std::string_view bytes);
  void Resize(int columns, int rows);
  void Signal(int signo) { process_.Signal(signo); }
  // True once the program has ended; it is then waited for.
  bool Ended() { return process_.TryWait(); }
  // Reads the rest, what is there and what comes within patience_ms, then
  // waits for the end, killing a program still running by then; the exit
  // code, or 128 + signal.
  int Finish(int patience_ms = 10'000);

 private:
  void ReadTerminal();

  int cursor_row_;
  spawn::Process process_;
  std::string output_;
  // What the reader took and Pump has not, and whether the terminal's
  // program side closed; under lock_.
  std::mutex lock_;
  std::condition_variable arrived_;
  std::string taken_;
  bool closed_ = false;
  std::atomic<bool> stopping_ = false;
  std::thread reader_;
};
