#include "commands/launch/program_end.h"

#include <fstream>
#include <iterator>

#include "commands/launch/launch.h"
#include "platform/base/host_environment.h"

namespace launch {

namespace {

// The user's HERO_CWD_FILE, written as the program writes it.
void HandOn(std::string_view name, const std::string& path, const std::string& folder) {
  std::string err;
  if (!WriteTextFile(path, folder + "\n", &err))
    Complain(name, "cannot write the current directory to " + path + " (HERO_CWD_FILE): " + err);
}

// The lines of the program's HERO_WRITES_FILE record, the file gone; the
// user's own file, if named, gets them too.
std::vector<std::string> TakeRecord(std::string_view name, const std::string& own_file, const std::string& users) {
  std::vector<std::string> lines;
  if (own_file.empty()) return lines;
  std::string text;
  {
    std::ifstream record(own_file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(record), std::istreambuf_iterator<char>());
  }
  RemoveFile(own_file);
  if (!users.empty() && !text.empty()) {
    std::ofstream out(users, std::ios::binary | std::ios::app);
    out << text;
    out.close();
    if (!out) Complain(name, "cannot add what was written to " + users + " (HERO_WRITES_FILE)");
  }
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

}  // namespace

ProgramEnd RunToEnd(std::string_view name, const std::string& program, const std::string& users_cwd_file) {
  // A file of this run's own, empty until the program reaches its end: a
  // file the user named may hold an earlier run's folder.
  // Without one the program writes the user's file, if any, itself.
  std::string own_file = MakePrivateFile("hopping-hero-cwd");
  if (!own_file.empty()) SetEnvironment("HERO_CWD_FILE", own_file);
  SetEnvironment("HERO_OUTCOME_EXIT", "1");
  // What the program made on the drives, whatever ends it.
  const std::string users_writes_file = HostEnv().writes_file;
  std::string writes_file = MakePrivateFile("hopping-hero-writes");
  if (!writes_file.empty()) SetEnvironment("HERO_WRITES_FILE", writes_file);

  ProgramEnd end;
  end.outcome = RunChild(name, program, {});
  end.status = end.outcome;
  end.writes = TakeRecord(name, writes_file, users_writes_file);
  if (!own_file.empty()) {
    std::string unread;
    if (!ReadCwdFile(own_file, &end.folder, &unread)) end.folder.clear();
    RemoveFile(own_file);
    if (!end.folder.empty() && !users_cwd_file.empty()) HandOn(name, users_cwd_file, end.folder);
  }
  if (end.folder.empty()) {
    // Ended before its end (no window, not started): its status is no outcome.
    end.outcome = -1;
    return end;
  }
  // The DOS program ends with 0 after every outcome; the command tells a
  // failed one by 1, or by the outcome itself when the user asked for it.
  if (!HostEnv().outcome_exit && end.outcome > 0 && end.outcome < 128) end.status = FailedStatus;
  return end;
}

}  // namespace launch
