// The bench's programs on a pseudo-terminal of 80x25: keys typed one at a
// time, each once the program waits for it (seen in its HERO_TRACE file),
// and every byte it wrote to the terminal counted.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_session.h"

// program with its arguments in cwd, with env over the caller's environment
// less its console settings, and TERM=xterm-256color; trace_path (may be
// empty) is given as HERO_TRACE.
spawn::Options BenchTerminal(const std::string& program, const std::string& cwd,
                             const std::vector<std::pair<std::string, std::string>>& env, const std::string& trace_path,
                             const std::vector<std::string>& arguments = {});

// Follows the read and key events of a session's trace.
class TracedKeys {
 public:
  explicit TracedKeys(std::string trace_path) : trace_path_(std::move(trace_path)) {}
  // Waits until the program has asked for its count-th key (1-based).
  bool AwaitRead(PtySession& session, int count);
  // Types one key once the program waits for it, and waits until it took it.
  bool Type(PtySession& session, char key);

 private:
  void Scan();

  std::string trace_path_;
  long trace_offset_ = 0;
  std::string trace_tail_;  // the start of a line not yet complete
  int reads_ = 0, keys_ = 0, typed_ = 0;
};

// Reads to the end of the program; its exit code. With HERO_BENCH_DUMP set,
// what it wrote goes to that file, numbered by the session.
int FinishSession(PtySession& session);
