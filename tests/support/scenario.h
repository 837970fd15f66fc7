// Runs a deliverable through the script console and reads back what it did:
// exit code, standard output, and the JSON Lines trace of screens, keys,
// tones and pauses.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scenario {

// One screen as the trace gives it.
struct Screen {
  std::vector<std::string> text;   // 25 rows of 80 glyphs, UTF-8
  std::vector<std::string> cells;  // 25 rows of 320 hex digits
  int cursorColumn = 0, cursorRow = 0;
  int foreground = 0, background = 0;

  uint8_t Char(int column, int row) const;       // code page 437 code
  uint8_t Attribute(int column, int row) const;  // background * 16 + foreground
  // Row text with trailing blanks removed.
  std::string Row(int row) const;
  // The glyphs of a row from column for count cells.
  std::string Text(int column, int row, int count) const;
};

struct Event {
  std::string event;             // read, key, tone, silence, pause, break, exit
  int code = -1;                 // key, exit
  int hz = 0;                    // tone
  int ms = 0;                    // pause
  std::optional<Screen> screen;  // read, pause, exit
};

struct Run {
  int exitCode = -1;  // the process's exit code; 128 + signal when killed
  std::string out;    // standard output: the final screen
  std::string err;
  std::vector<Event> trace;
  std::vector<std::string> strayTraceLines;  // lines of the trace that are no event

  // The screen at each key read, in order.
  std::vector<Screen> ReadScreens() const;
  const Screen& FinalScreen() const;  // from the exit event
  // Codes GetKey returned, in order.
  std::vector<int> Keys() const;
  // Every event but read/key, as compact text: "tone 150", "pause 100", "silence", ...
  std::vector<std::string> Sounds() const;
  int Count(const std::string& event) const;
};

struct RunOptions {
  std::string program;                                   // binary path
  std::vector<std::string> args;                         // after the program's name
  std::string keys;                                      // bytes on standard input
  std::string cwd;                                       // working directory (must exist)
  std::vector<std::pair<std::string, std::string>> env;  // HERO_* etc., added to a clean environment
  std::optional<rlim_t> fileSizeLimit;                   // RLIMIT_FSIZE for the child
  int killSignalAfterReads = 0;                          // >0: send killSignal once this many key reads were traced
  int killSignal = 0;
  // >0: once the program has begun to trace its holdAtPause-th pause, atPause
  // runs with the program's pid while the program is held in that trace
  // write, so nothing after the pause has happened yet.
  int holdAtPause = 0;
  std::function<void(pid_t)> atPause;
  bool traced = true;          // false: no HERO_TRACE of its own (faster; trace stays empty)
  std::vector<int> closedFds;  // of 0, 1 and 2: closed when the program starts
  // Standard output a pipe: whose reader is gone before the program starts,
  // or one that is full and never read.
  enum class Output { File, BrokenPipe, FullPipe } output = Output::File;
  // >0: send killSignal once this many keys were traced and the program
  // sleeps: in a run whose keys are all at hand, the final write is stuck.
  int killSignalWhenStuckAfterKeys = 0;
  bool refuseKernelCopy = false;  // copy_file_range fails with ENOSYS, as on an old kernel
};

Run RunProgram(const RunOptions& options);

// The glyphs of a UTF-8 row, one per cell.
std::vector<std::string> Glyphs(const std::string& row);

// Key bytes: Ext(72) is an extended key (0, 72); Break() the 0, 0 pair.
std::string Ext(int scan);
std::string Break();

// A fresh temporary folder, removed when the object goes.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Sub(const std::string& name) const;  // path + "/" + name, created
};

std::string ReadFile(const std::string& path);
// Every entry below a folder, by relative path, with a fingerprint: a
// file's mode and contents, a link's target, or the kind of entry.
std::map<std::string, std::string> FolderTree(const std::string& folder);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace scenario
