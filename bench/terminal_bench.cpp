// The terminal host on a pseudo-terminal of 80x25, measured from outside.
//   terminal_bench bytes          bytes written for complete default sessions,
//                                 beside ncurses drawing the same frames
//   terminal_bench idle SECONDS   CPU used while waiting at a key prompt
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/process.h"
#include "bench/trace_frames.h"
#include "bench/traced_keys.h"

namespace fs = std::filesystem;

namespace {

// Set by LayOut; the session builders and the trace paths below depend on it.
fs::path work;

void Fail(const std::string& what) {
  std::fprintf(stderr, "terminal_bench: %s\n", what.c_str());
  std::exit(1);
}

Program Install() {
  fs::remove_all(work / "c" / "HERO");
  return InstallSession(DEMO_DIR, work.string(), {{"HERO_CONSOLE", "terminal"}, {"HERO_SOUND", "off"}});
}

Program Herocfg() {
  return HerocfgSession(DEMO_DIR, work.string(), {{"HERO_CONSOLE", "terminal"}, {"HERO_SOUND", "off"}});
}

void LayOut() {
  work = LayOutWork(DEMO_DIR, "terminal");
  if (work.empty()) Fail("mkdtemp");
}

// A complete default session on the terminal; its bytes, its frames kept
// in the trace.
long SessionBytes(const Program& p, const std::string& trace) {
  // The same trace path goes to the program, which writes it, and to TracedKeys, which follows it
  // to see when the next key is due.
  PtySession session(BenchTerminal(p.binary, p.cwd, p.env, trace));
  if (!session.started()) Fail("cannot start " + p.binary + " on a terminal");
  TracedKeys keys(trace);
  for (char key : p.keys) {
    if (!keys.Type(session, key)) Fail(p.name + " did not take its keys on the terminal");
  }
  int code = FinishSession(session);
  if (code != 0) Fail(p.name + " on the terminal ended with " + std::to_string(code));
  // Taken after FinishSession, so the bytes written while the program was ending are included.
  return static_cast<long>(session.output().size());
}

long ReplayBytes(const std::string& trace) {
  // The replay gets the recorded trace as its argument and no HERO_TRACE of its own. It runs
  // through BenchTerminal like the programs, so both sides draw for the same TERM and the same
  // 80x25 cells.
  PtySession session(BenchTerminal(NCURSES_REPLAY, "/", {{"LANG", "C.UTF-8"}}, "", {trace}));
  if (!session.started()) Fail("cannot start the ncurses replay");
  int code = FinishSession(session);
  if (code != 0) Fail("the ncurses replay ended with " + std::to_string(code));
  return static_cast<long>(session.output().size());
}

void BytesRows() {
  // Both programs are built before the first pass of the loop, so INSTALL's old folder is removed
  // once, ahead of either session.
  for (const Program& p : {Install(), Herocfg()}) {
    std::string trace = (work / (p.name + ".jsonl")).string();
    long ours = SessionBytes(p, trace);
    std::vector<Frame> frames = ReadFrames(trace);
    if (frames.empty()) Fail("no frames in " + trace);
    // The first frame has no predecessor and is compared with an empty screen of spaces in 07. If
    // the frames differ from the ones before them by 2000, 0 and 5 cells, changed ends at 2005 and
    // changing_frames at 2.
    Frame blank;
    std::memset(blank.ch, ' ', sizeof blank.ch);
    std::memset(blank.attribute, 0x07, sizeof blank.attribute);
    long changed = ChangedCells(blank, frames[0]);
    int changing_frames = changed > 0 ? 1 : 0;
    for (size_t i = 1; i < frames.size(); ++i) {
      int n = ChangedCells(frames[i - 1], frames[i]);
      changed += n;
      if (n > 0) ++changing_frames;
    }
    long curses = ReplayBytes(trace);
    std::string measured = std::to_string(ours) + " bytes; ncurses " + std::to_string(curses) + " bytes (" +
                           Format("%.2f", static_cast<double>(ours) / static_cast<double>(curses)) + " × ncurses); " +
                           std::to_string(frames.size()) + " frames, " + std::to_string(changing_frames) +
                           " with changes, " + std::to_string(changed) + " cells changed (" +
                           Format("%.2f", static_cast<double>(ours) / static_cast<double>(changed)) +
                           " bytes per cell)";
    // The verdict compares the byte counts themselves, not the printed ratio: 10010 bytes against
    // 10000 print as 1.00 but miss the target.
    PrintRow("3", "Terminal bytes, " + p.name + ", complete default session, 16 colours, TERM=xterm-256color", measured,
             "≤ 1.0 × ncurses", ours <= curses);
  }
}

struct IdleSample {
  double cpu_ms = 0;
  long switches = 0;
  double opening_cpu_ms = 0;  // with a sound device: its opening, before the window
};

// Waits at the first key prompt for the given time, then ends the program
// with Ctrl-C.
IdleSample IdleAtFirstPrompt(const Program& p, int seconds, bool sound_device) {
  std::string trace = (work / (p.name + "-idle.jsonl")).string();
  // A copy, since the program description is shared and must keep its sound setting. With a sound
  // device the existing HERO_SOUND entry is changed in the copy, and SDL's disk driver writes its
  // samples to /dev/null.
  std::vector<std::pair<std::string, std::string>> env = p.env;
  if (sound_device) {
    // A device that always opens: SDL's disk driver, played in real time.
    for (auto& [name, value] : env)
      if (name == "HERO_SOUND") value = "on";
    env.emplace_back("SDL_AUDIODRIVER", "disk");
    env.emplace_back("SDL_DISKAUDIOFILE", "/dev/null");
  }
  PtySession session(BenchTerminal(p.binary, p.cwd, env, trace));
  TracedKeys keys(trace);
  if (!session.started() || !keys.AwaitRead(session, 1)) Fail(p.name + " did not reach its first key prompt");
  ThreadUse opening(session.pid());
  while (!InKeyWait(session.pid())) session.Pump(1);
  // The read event in the trace can come before the program really sleeps, so the loop above waits
  // for the key wait itself. These further 50 ms take in output still on its way, before anything
  // is measured.
  session.Pump(50);
  IdleSample s;
  if (sound_device) {
    // The device opens in the background from the first key wait on; the
    // window starts once it is open, when SDL's audio thread has joined the
    // program's and the speaker's.
    int64_t give_up = NowNs() + 2'000'000'000;
    // Three tasks are the program's, the speaker's and SDL's. The wait lasts 2 s at most, and its
    // CPU time is kept apart from that of the window.
    while (TaskCount(session.pid()) < 3 && NowNs() < give_up) {
      session.Pump(1);
      opening.Sample();
    }
    opening.Sample();
    s.opening_cpu_ms = static_cast<double>(opening.CpuNs()) / 1e6;
  }
  // A second counter, so that the CPU used for start-up and for opening the device does not enter
  // the idle figure.
  ThreadUse use(session.pid());
  // Widened before the multiplication: 10 s are 10,000,000,000 ns, more than an int holds.
  int64_t until = NowNs() + static_cast<int64_t>(seconds) * 1'000'000'000;
  while (NowNs() < until) {
    // Pumping goes on while idle, because a program whose output nobody reads would block once the
    // terminal's buffer is full. It also paces the loop at 20 ms or less per sample.
    session.Pump(20);
    use.Sample();
  }
  s.cpu_ms = static_cast<double>(use.CpuNs()) / 1e6;
  s.switches = use.Switches();
  // Byte 3 is what a terminal sends for Ctrl-C. The exit code of FinishSession is not checked
  // here, since the program is broken off and does not complete its session.
  if (!session.Type("\x03")) std::perror("pty write");
  FinishSession(session);
  return s;
}

void IdleRows(int seconds) {
  for (const Program& p : {Install(), Herocfg()}) {
    IdleSample quiet = IdleAtFirstPrompt(p, seconds, false);
    PrintRow("4",
             p.name + ": CPU while waiting " + std::to_string(seconds) + " s at its first key prompt, terminal host",
             Format("%.3f", quiet.cpu_ms) + " ms, " + std::to_string(quiet.switches) + " context switches", "< 5 ms",
             quiet.cpu_ms < 5.0);
  }
  // INSTALL is measured once more with sound on; its opening cost is shown in the row but does not
  // count towards the 5 ms.
  IdleSample sound = IdleAtFirstPrompt(Install(), seconds, true);
  PrintRow("4", "INSTALL, the same with a sound device open (SDL's disk driver), from the moment it is open",
           Format("%.3f", sound.cpu_ms) + " ms, " + std::to_string(sound.switches) +
               " context switches; opening it, once, in the background before: " +
               Format("%.3f", sound.opening_cpu_ms) + " ms",
           "< 5 ms", sound.cpu_ms < 5.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: terminal_bench bytes | idle [SECONDS]\n");
    return 2;
  }
  std::string mode = argv[1];
  // Comes before either mode, as Install and Herocfg both build on the work folder.
  LayOut();
  if (mode == "bytes") {
    BytesRows();
  } else if (mode == "idle") {
    IdleRows(argc > 2 ? std::atoi(argv[2]) : 10);
  } else {
    std::fprintf(stderr, "terminal_bench: unknown figure %s\n", mode.c_str());
    return 2;
  }
  fs::remove_all(work);
  return 0;
}
