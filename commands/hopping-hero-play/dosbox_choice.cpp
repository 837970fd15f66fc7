/*
 * Finds a DOSBox program, asks it for its version text, and derives from that text where the
 * user's configuration lies. The results chain: the path from ChooseDosbox suits VersionText,
 * whose output KindOf sorts into a DosboxKind, which FindUserConfig turns into a path for
 * ReadUserConfig. No state is kept between the calls. A version text that cannot be had is empty,
 * which leads to the guess folder instead of an error.
 */
#include "commands/hopping-hero-play/dosbox_choice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/hopping-hero-play/dosbox_text.h"
#include "commands/launch/process_calls.h"
#include "commands/launch/shown_text.h"
#include "platform/base/host_environment.h"

namespace {

constexpr size_t MaxVersionText = 4096;
constexpr off_t MaxUserConfigBytes = 1 << 20;

bool Executable(const std::string& path) {
  // A folder can pass the X_OK test too, so the file type is checked as well.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Relative entries of PATH are passed over: they would lead into the game
// folder, whose files are no programs to trust.
bool SearchPath(const std::string& name, std::string* program) {
  std::string_view rest = HostEnv().search_path;
  while (true) {
    size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (!folder.empty() && folder[0] == '/' && Executable(folder + "/" + name)) {
      *program = folder + "/" + name;
      return true;
    }
    // Tested after the lookup, so the last entry, which no colon follows, is still tried. Of
    // "/usr/bin::games" only /usr/bin is searched.
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

bool ChooseDosbox(const std::string& requested, const std::string& start_folder, std::string* program,
                  std::string* err) {
  std::string name = requested.empty() ? "dosbox" : requested;
  if (name.find('/') == std::string::npos) {
    if (SearchPath(name, program)) return true;
    // Installing takes root: a user is told the sudo that gets it.
    std::string apt = geteuid() == 0 ? "apt install dosbox" : "sudo apt install dosbox";
    *err = requested.empty() ? "DOSBox is needed to play the game and was not found on PATH.\n"
                               "Install it, on Debian or Ubuntu with: " +
                                   apt
                             : "the DOSBox program " + ShownText(name) + " was not found on PATH";
    return false;
  }
  // "bin/dosbox" with the start folder /home/u becomes /home/u/bin/dosbox.
  std::string path = name[0] == '/' ? name : start_folder + "/" + name;
  if (!Executable(path)) {
    *err = "the DOSBox program " + ShownText(name) + " is not an executable file";
    return false;
  }
  *program = path;
  return true;
}

// The first match decides, so a text holding both "staging" and "DOSBox version" counts as
// Staging. A known DOSBox whose version PlainVersion turns down gets no user_config and no guess
// folder either, so nothing is read for it.
DosboxKind KindOf(std::string_view version_text, const std::string& config_home, const std::string& home) {
  DosboxKind kind;
  std::string version = VersionWord(version_text);
  if (ContainsAnyCase(version_text, "staging")) {
    // Staging reads its primary and a local dosbox.conf beside any -conf.
    if (!config_home.empty()) kind.user_config = config_home + "/dosbox/dosbox-staging.conf";
    kind.quiet = {"--noprimaryconf", "--nolocalconf"};
  } else if (ContainsAnyCase(version_text, "DOSBox-X")) {
    if (!config_home.empty() && PlainVersion(version)) {
      kind.user_config = config_home + "/dosbox-x/dosbox-x-" + version + ".conf";
    }
  } else if (ContainsAnyCase(version_text, "DOSBox version")) {
    if (PlainVersion(version) && !home.empty()) kind.user_config = home + "/.dosbox/dosbox-" + version + ".conf";
  } else if (!home.empty()) {
    kind.guess_folder = home + "/.dosbox";
  }
  return kind;
}

std::string VersionText(const std::string& program) {
  int pipe_fds[2];
  if (launch::MakePipe(pipe_fds) != 0) return "";
  pid_t child = fork();
  if (child == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    // A descriptor made by dup2 stays open across exec.
    dup2(pipe_fds[1], 1);
    dup2(null_fd, 2);
    execl(program.c_str(), program.c_str(), "-version", static_cast<char*>(nullptr));
    // _exit, as exit would run the parent's exit handlers and flush its copied buffers a second
    // time.
    _exit(127);
  }
  // While this end stayed open, read would never report the end of the output.
  close(pipe_fds[1]);
  std::string text;
  char block[512];
  // The limit is tested before each read, so the text can reach 4095 + 512 = 4607 bytes. A failed
  // fork skips the loop.
  while (child > 0 && text.size() < MaxVersionText) {
    ssize_t got = read(pipe_fds[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(block, static_cast<size_t>(got));
  }
  // Closed before the wait: a program with more to say then fails to write, where it would
  // otherwise block on a full pipe while we wait for it.
  close(pipe_fds[0]);
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return text;
}

std::string FindUserConfig(const DosboxKind& kind, bool* guessed) {
  *guessed = false;
  // A known path is returned without looking whether the file exists; ReadUserConfig reports a
  // missing one quietly.
  if (!kind.user_config.empty() || kind.guess_folder.empty()) return kind.user_config;
  DIR* dir = opendir(kind.guess_folder.c_str());
  if (!dir) return "";
  std::vector<ConfigSeen> seen;
  while (dirent* entry = readdir(dir)) {
    struct stat st;
    std::string path = kind.guess_folder + "/" + entry->d_name;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) seen.push_back({entry->d_name, st.st_mtime});
  }
  closedir(dir);
  std::string newest = NewestConfig(seen);
  *guessed = !newest.empty();
  return newest.empty() ? "" : kind.guess_folder + "/" + newest;
}

bool ReadUserConfig(const std::string& path, std::string* text, std::string* why) {
  why->clear();
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the type is
  // then checked on the open descriptor, so it is that of the very file read.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) *why = strerror(errno);
    return false;
  }
  struct stat st;
  bool usable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!usable) *why = "it is not a regular file";
  char block[4096];
  while (usable) {
    ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) *why = strerror(errno);
    if (got <= 0) break;
    text->append(block, static_cast<size_t>(got));
    // Counted while reading, so a file that grows meanwhile is held to the limit too. Exactly
    // 1048576 bytes pass. Text already in *text counts, and after a failure it may hold part of
    // the file.
    usable = text->size() <= static_cast<size_t>(MaxUserConfigBytes);
    if (!usable) *why = "it is larger than 1 MiB";
  }
  close(fd);
  return usable && why->empty();
}
