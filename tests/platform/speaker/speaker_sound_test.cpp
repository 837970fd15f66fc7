// INSTALL's tones as they come out of the sound device: the script console
// in real time, SDL's disk audio driver recording what the speaker plays,
// and the samples measured back into tones and silences.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "installer/game_files.h"
#include "platform/speaker/speaker_wave.h"
#include "tests/support/scenario.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"

namespace {

using scenario::ReadFile;
using scenario::WriteFile;

const std::vector<std::string> GameFiles(std::begin(GameFileList), std::end(GameFileList));

using Environment = std::vector<std::pair<std::string, std::string>>;

// Keys typed delay_ms after the program begins its wait-th key wait (1-based).
struct KeysAtWait {
  int wait;
  int delay_ms;
  std::string keys;
};

struct Recorded {
  int exitCode = -1;
  std::string err;
  std::vector<int16_t> samples;
};

// A tone as measured: where it starts, how long, at what frequency.
struct Tone {
  double start_ms = 0, length_ms = 0, hz = 0;
  bool afterSilence = true;  // false: it follows the previous tone without a gap
  double EndMs() const { return start_ms + length_ms; }
};

double SampleMs(size_t samples) { return samples * 1000.0 / SpeakerSampleRate; }

// Splits a recording into tones. Within a tone every sample is +A or -A;
// silence is zeros. A tone is a stretch of at least four half cycles of
// about equal length; the partial half cycles at its edges, and the one at a
// change of frequency, are counted into its length but not its frequency.
std::vector<Tone> FindTones(const std::vector<int16_t>& s) {
  std::vector<Tone> tones;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    struct Run {
      size_t start, length;
    };
    std::vector<Run> runs;
    while (i < s.size() && s[i] != 0) {
      size_t j = i;
      while (j < s.size() && s[j] == s[i]) ++j;
      runs.push_back({i, j - i});
      i = j;
    }
    // Stretches of runs of similar length.
    struct Stretch {
      size_t first, count, samples;
    };
    std::vector<Stretch> stretches;
    for (size_t k = 0; k < runs.size(); ++k) {
      if (!stretches.empty()) {
        Stretch& last = stretches.back();
        size_t reference = runs[last.first + (last.count > 1 ? 1 : 0)].length;
        size_t gap = runs[k].length > reference ? runs[k].length - reference : reference - runs[k].length;
        if (gap <= std::max<size_t>(1, reference / 10)) {
          ++last.count;
          last.samples += runs[k].length;
          continue;
        }
      }
      stretches.push_back({k, 1, runs[k].length});
    }
    size_t segment_tones = tones.size();
    size_t pending_start = runs.front().start;  // short stretches before the first tone
    for (const Stretch& st : stretches) {
      const Run& first = runs[st.first];
      size_t end = runs[st.first + st.count - 1].start + runs[st.first + st.count - 1].length;
      if (st.count >= 4) {
        Tone tone;
        tone.start_ms = SampleMs(tones.size() > segment_tones ? first.start : pending_start);
        tone.length_ms = SampleMs(end) - tone.start_ms;
        tone.hz = SpeakerSampleRate * static_cast<double>(st.count) / (2.0 * static_cast<double>(st.samples));
        tone.afterSilence = tones.size() == segment_tones;
        tones.push_back(tone);
      } else if (tones.size() > segment_tones) {
        tones.back().length_ms = SampleMs(end) - tones.back().start_ms;
      }
    }
  }
  return tones;
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class Speaker : public ::testing::Test {
 protected:
  scenario::TempDir temp;
  std::string kit = temp.Sub("kit");
  std::string driveC = temp.Sub("c");
  std::string soundFile = temp.path + "/speaker.raw";

  // Tiny sources: the run's time is the copier's pauses, about 2.5 s.
  void SetUp() override {
    for (size_t i = 0; i < GameFiles.size(); ++i) WriteFile(kit + "/" + GameFiles[i], std::string(100 + i, 'h'));
  }

  Environment SoundOnDisk() const {
    return {{"HERO_DRIVE_C", driveC}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", soundFile}};
  }

  // INSTALL in the script console, real time, keys typed as the plan says:
  // the trace comes through a FIFO and tells when each key wait begins.
  Recorded Install(const std::vector<KeysAtWait>& plan, const Environment& env) {
    std::string trace_path = temp.path + "/trace.fifo";
    unlink(trace_path.c_str());
    if (mkfifo(trace_path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
    int trace_fd = open(trace_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::string err_path = temp.path + "/stderr";
    spawn::Options start = {.program = INSTALL_BINARY,
                            .cwd = kit,
                            .clean = true,
                            .set = {{"PATH", "/usr/bin:/bin"},
                                    {"HOME", temp.path},
                                    {"HERO_CONSOLE", "script"},
                                    {"HERO_REALTIME", "1"},
                                    {"HERO_TRACE", trace_path}},
                            .in = spawn::Piped(),
                            .out = spawn::Null(),
                            .err = spawn::OnFile(err_path)};
    start.set.insert(start.set.end(), env.begin(), env.end());
    spawn::Process child = spawn::Spawn(start);
    if (!child.started()) {
      ADD_FAILURE() << "cannot start INSTALL: " << std::strerror(child.error);
      close(trace_fd);
      return {};
    }
    signal(SIGPIPE, SIG_IGN);

    std::vector<int64_t> due_ms(plan.size(), -1);
    size_t typed = 0;
    int waits = 0;
    std::string pending;
    if (!scenario::WaitFor(
            [&] {
              char chunk[65536];
              ssize_t n;
              while ((n = read(trace_fd, chunk, sizeof chunk)) > 0) pending.append(chunk, static_cast<size_t>(n));
              for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                if (pending.compare(0, 15, "{\"event\":\"read\"") != 0) continue;
                ++waits;
                for (size_t k = 0; k < plan.size(); ++k)
                  if (plan[k].wait == waits) due_ms[k] = NowMs() + plan[k].delay_ms;
              }
              while (typed < plan.size() && due_ms[typed] >= 0 && NowMs() >= due_ms[typed]) {
                if (write(child.in, plan[typed].keys.data(), plan[typed].keys.size()) < 0) ADD_FAILURE() << "keys";
                if (++typed == plan.size()) child.CloseInput();
              }
              return child.TryWait();
            },
            std::chrono::seconds(30))) {
      child.Signal(SIGKILL);
      child.Wait();
      ADD_FAILURE() << "INSTALL did not end; it was at key wait " << waits;
    }
    child.CloseInput();
    close(trace_fd);

    Recorded r;
    r.exitCode = child.ExitCode();
    r.err = ReadFile(err_path);
    std::string raw = ReadFile(soundFile);
    r.samples.resize(raw.size() / sizeof(int16_t));
    std::copy(raw.begin(), raw.begin() + static_cast<long>(r.samples.size() * sizeof(int16_t)),
              reinterpret_cast<char*>(r.samples.data()));
    return r;
  }
};

// The default installation: Enter at drive, directory and confirmation,
// Space at the completion. The first key comes when a person's would, once
// the device had time to open; the keys at the directory prompt and at the
// completion come 150 ms late, so a missing stop would show as a long tone;
// well inside the idle time after which the speaker closes its device, which
// would start the disk driver's recording afresh.
TEST_F(Speaker, DefaultInstallationSoundsItsFourTonesWithSilenceBetween) {
  constexpr int LateMs = 150;
  constexpr int FirstKeyMs = 400;
  Recorded r = Install({{1, FirstKeyMs, "\r"}, {2, LateMs, "\r"}, {3, 0, "\r"}, {4, LateMs, " "}}, SoundOnDisk());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");  // the disk driver's own notice included
  ASSERT_FALSE(r.samples.empty()) << "nothing was recorded";

  std::vector<Tone> tones = FindTones(r.samples);
  for (const Tone& t : tones)
    std::printf("tone %.1f Hz, %.1f ms, at %.1f ms%s\n", t.hz, t.length_ms, t.start_ms,
                t.afterSilence ? "" : " (no gap before)");
  std::printf("recording %.1f ms\n", SampleMs(r.samples.size()));
  ASSERT_EQ(tones.size(), 4u);

  // Frequency within 3 %, length within 20 ms: the disk driver paces its
  // buffers with sleeps, so its clock drifts a little on a loaded machine.
  const double expected_hz[] = {150, 150, 100, 200};
  for (size_t k = 0; k < tones.size(); ++k) {
    EXPECT_NEAR(tones[k].hz, expected_hz[k], expected_hz[k] * 0.03) << "tone " << k;
    EXPECT_NEAR(tones[k].length_ms, 100, 20) << "tone " << k;
  }
  // Silence after each prompt's tone, through the copy, and after the end;
  // the completion's two tones follow each other without a gap.
  EXPECT_TRUE(tones[1].afterSilence);
  EXPECT_GT(tones[1].start_ms - tones[0].EndMs(), LateMs * 0.7);
  EXPECT_TRUE(tones[2].afterSilence);
  EXPECT_GT(tones[2].start_ms - tones[1].EndMs(), 1500);  // ten files, 250 ms of pauses each
  EXPECT_FALSE(tones[3].afterSilence);
  EXPECT_GT(SampleMs(r.samples.size()) - tones[3].EndMs(), LateMs * 0.7);
}

// Runs cut short at the confirmation (Esc, after the two prompt tones):
// where the speaker must stay shut, SDL is never started and no recording
// appears; where no device opens, the run goes on as usual. Nothing is
// ever printed.
TEST_F(Speaker, SilentOrDevicelessRunsPrintNothing) {
  struct Case {
    const char* name;
    Environment env;
    bool recorded;
  };
  const Case cases[] = {
      {"disk driver", {}, true},
      {"HERO_SOUND=off", {{"HERO_SOUND", "off"}}, false},
      {"virtual time", {{"HERO_REALTIME", "0"}}, false},
      {"unknown driver", {{"SDL_AUDIODRIVER", "no-such-driver"}}, false},
      {"ALSA, maybe without a card", {{"SDL_AUDIODRIVER", "alsa"}}, false},
  };
  for (const Case& c : cases) {
    unlink(soundFile.c_str());
    Environment env = SoundOnDisk();
    env.insert(env.end(), c.env.begin(), c.env.end());
    Recorded r = Install({{1, 0, "\r\r\x1b"}}, env);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    struct stat st;
    EXPECT_EQ(stat(soundFile.c_str(), &st) == 0, c.recorded) << c.name;
  }
}

}  // namespace
