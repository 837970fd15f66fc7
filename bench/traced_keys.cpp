/*
 * Types keys into a program on a pseudo-terminal in step with the trace it writes. Scan keeps
 * running totals of read and key events; AwaitRead and Type poll them while pumping the session,
 * so each key is sent only after the program has asked for it and is confirmed before the next.
 */
#include "bench/traced_keys.h"

#include <cstdio>
#include <cstdlib>

#include "bench/bench_table.h"

namespace {

// The same limit of 30 seconds in two units: nanoseconds for the polling loops, milliseconds for
// Finish.
constexpr int64_t Patience_ns = 30'000'000'000;
constexpr int Patience_ms = 30'000;

}  // namespace

spawn::Options BenchTerminal(const std::string& program, const std::string& cwd,
                             const std::vector<std::pair<std::string, std::string>>& env, const std::string& trace_path,
                             const std::vector<std::string>& arguments) {
  spawn::Options options = {
      .program = program,
      .arguments = arguments,
      .cwd = cwd,
      .unset = {"HERO_CONSOLE", "HERO_TRACE", "HERO_REALTIME", "COLORTERM", "HERO_SCREEN_ATTR", "HERO_CURSOR"},
      .set = {{"TERM", "xterm-256color"}},
      .terminalColumns = 80,
      .terminalRows = 25};
  if (!trace_path.empty()) options.set.emplace_back("HERO_TRACE", trace_path);
  options.set.insert(options.set.end(), env.begin(), env.end());
  return options;
}

// Counts the read and key events of the lines the trace has gained since
// the last look; a line not yet complete waits for the next.
void TracedKeys::Scan() {
  FILE* file = std::fopen(trace_path_.c_str(), "r");
  // The program may not have created its trace yet; that counts as nothing new, and the next look
  // tries again.
  if (!file) return;
  std::fseek(file, trace_offset_, SEEK_SET);
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    trace_offset_ += static_cast<long>(n);
    trace_tail_.append(buffer, n);
  }
  std::fclose(file);
  size_t line_start = 0;
  for (size_t end; (end = trace_tail_.find('\n', line_start)) != std::string::npos; line_start = end + 1) {
    // The lengths 15 and 14 are those of the two prefixes, so only the start of a line is compared
    // and the same text further on does not count.
    if (trace_tail_.compare(line_start, 15, "{\"event\":\"read\"") == 0) ++reads_;
    if (trace_tail_.compare(line_start, 14, "{\"event\":\"key\"") == 0) ++keys_;
  }
  // Complete lines are dropped and a half-written last one stays, to be joined with what the next
  // look reads.
  trace_tail_.erase(0, line_start);
}

bool TracedKeys::AwaitRead(PtySession& session, int count) {
  int64_t started = NowNs();
  for (;;) {
    Scan();
    if (reads_ >= count) return true;
    // Pumping takes in the program's output between looks and paces the loop at about a
    // millisecond; the wait fails when the program ends or the time is up.
    if (!session.Pump(1) || NowNs() - started > Patience_ns) return false;
  }
}

bool TracedKeys::Type(PtySession& session, char key) {
  // Totals run over the whole session: with two keys typed, the third waits for the third read
  // event, then for the third key event.
  if (!AwaitRead(session, typed_ + 1)) return false;
  if (!session.Type(std::string(1, key))) return false;
  ++typed_;
  int64_t started = NowNs();
  for (;;) {
    Scan();
    if (keys_ >= typed_) return true;
    if (!session.Pump(1) || NowNs() - started > Patience_ns) return false;
  }
}

int FinishSession(PtySession& session) {
  static int sessions = 0;
  // Counted even when no dump is wanted, so the suffix is the session's place in the order of
  // finishing: the first gets ".1".
  ++sessions;
  int code = session.Finish(Patience_ms);
  if (const char* dump = std::getenv("HERO_BENCH_DUMP")) {
    // For a look at the bytes themselves.
    std::string path = std::string(dump) + "." + std::to_string(sessions);
    if (FILE* out = std::fopen(path.c_str(), "a")) {
      std::fwrite(session.output().data(), 1, session.output().size(), out);
      std::fclose(out);
    }
  }
  return code;
}
