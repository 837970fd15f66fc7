// Runs an unpacker or its listing as a child: a fixed argument list, never
// a shell, standard input on /dev/null, its output kept for its own words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace unpack {

// The program in an absolute folder of PATH; empty when there is none.
// Relative entries are passed over: they would lead into folders the
// archive's owner chose, whose files are no programs to trust.
std::string FindTool(const std::string& program);

enum class ToolEnd { Exited, Signalled, OverCap, Interrupted, NotStarted };

struct ToolRun {
  ToolEnd end = ToolEnd::NotStarted;
  int status = 0;      // exit code or signal
  std::string output;  // standard output and error, the first 1 MiB
};

struct ToolCall {
  std::string program;  // absolute
  std::vector<std::string> args;
  std::string cwd;          // empty: the current directory
  uint64_t cap_bytes = 0;   // >0: the files below cwd may not grow past this
  bool keep_output = true;  // false: standard output to /dev/null, errors kept
};

// Runs the call to its end, or ends it when the files below cwd pass the
// cap or an ending signal reaches this command (unpack_folder.h).
ToolRun RunTool(const ToolCall& call);

// The total size of the regular files below a folder.
uint64_t FolderBytes(const std::string& folder);

}  // namespace unpack
