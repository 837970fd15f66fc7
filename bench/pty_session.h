// A program on a pseudo-terminal of 80x25 of the bench's own: every byte
// it writes to the terminal is counted, its cursor query is answered, and
// keys are typed one at a time, each once the program waits for it (seen
// in its HERO_TRACE file).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PtySession {
 public:
  // Starts program with its arguments in cwd, with env over the caller's
  // and TERM=xterm-256color; trace_path (may be empty) is given as HERO_TRACE.
  PtySession(const std::string& program, const std::string& cwd,
             const std::vector<std::pair<std::string, std::string>>& env, const std::string& trace_path,
             const std::vector<std::string>& arguments = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  long bytes() const { return bytes_; }

  // Reads what the program wrote, for at most timeout_ms; false at its end.
  bool Pump(int timeout_ms);
  // Waits until the program has asked for its count-th key (1-based).
  bool AwaitRead(int count);
  // Types one key once the program waits for it, and waits until it took it.
  bool Type(char key);
  // Writes bytes to the terminal as they are, without waiting.
  void Send(const std::string& bytes);
  // Reads to the end of the program; its exit code.
  int Finish();

 private:
  void ScanTrace();

  int master_ = -1;
  pid_t pid_ = -1;
  long bytes_ = 0;
  std::string trace_path_;
  long trace_offset_ = 0;
  std::string trace_tail_;  // the start of a line not yet complete
  int reads_ = 0, keys_ = 0, typed_ = 0;
  std::string output_tail_;
  bool ended_ = false;
  int number_ = 0;  // the how-manieth session of this process, for HERO_BENCH_DUMP
};
