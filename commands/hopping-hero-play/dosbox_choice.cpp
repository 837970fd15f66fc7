#include "commands/hopping-hero-play/dosbox_choice.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/launch/process_calls.h"
#include "platform/base/host_environment.h"

namespace {

constexpr size_t MaxVersionText = 4096;
constexpr off_t MaxUserConfigBytes = 1 << 20;

bool Executable(const std::string& path) {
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
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

bool Contains(std::string_view text, std::string_view part) {
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (strncasecmp(text.data() + i, part.data(), part.size()) == 0) return true;
  }
  return false;
}

// The word after "version " (up to a comma, blank or line end).
std::string VersionWord(std::string_view text) {
  size_t at = text.find("version ");
  if (at == std::string_view::npos) return "";
  std::string_view rest = text.substr(at + 8);
  size_t end = rest.find_first_of(", \t\r\n");
  return std::string(rest.substr(0, end));
}

// A version fit for a file name.
bool PlainVersion(const std::string& version) {
  if (version.empty() || version[0] == '.') return false;
  for (char ch : version) {
    bool plain = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '.' ||
                 ch == '-' || ch == '_';
    if (!plain) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view line) {
  size_t start = line.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  size_t end = line.find_last_not_of(" \t\r\n");
  return line.substr(start, end - start + 1);
}

}  // namespace

bool ChooseDosbox(const std::string& requested, const std::string& start_folder, std::string* program,
                  std::string* err) {
  std::string name = requested.empty() ? "dosbox" : requested;
  if (name.find('/') == std::string::npos) {
    if (SearchPath(name, program)) return true;
    *err = requested.empty() ? "DOSBox is needed to play the game and was not found on PATH.\n"
                               "Install it, on Debian or Ubuntu with: apt install dosbox"
                             : "the DOSBox program " + name + " was not found on PATH";
    return false;
  }
  std::string path = name[0] == '/' ? name : start_folder + "/" + name;
  if (!Executable(path)) {
    *err = "the DOSBox program " + name + " is no executable file";
    return false;
  }
  *program = path;
  return true;
}

DosboxKind KindOf(std::string_view version_text, const std::string& config_home, const std::string& home) {
  DosboxKind kind;
  std::string version = VersionWord(version_text);
  if (Contains(version_text, "staging")) {
    // Staging reads its primary and a local dosbox.conf beside any -conf.
    if (!config_home.empty()) kind.user_config = config_home + "/dosbox/dosbox-staging.conf";
    kind.quiet = {"--noprimaryconf", "--nolocalconf"};
  } else if (Contains(version_text, "DOSBox-X")) {
    if (!config_home.empty() && PlainVersion(version)) {
      kind.user_config = config_home + "/dosbox-x/dosbox-x-" + version + ".conf";
    }
  } else if (Contains(version_text, "DOSBox version") && PlainVersion(version) && !home.empty()) {
    kind.user_config = home + "/.dosbox/dosbox-" + version + ".conf";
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
    dup2(pipe_fds[1], 1);
    dup2(null_fd, 2);
    execl(program.c_str(), program.c_str(), "-version", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string text;
  char block[512];
  while (child > 0 && text.size() < MaxVersionText) {
    ssize_t got = read(pipe_fds[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(block, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return text;
}

std::string WithoutOurSections(std::string_view config) {
  std::string kept;
  bool ours = false;
  while (!config.empty()) {
    size_t end = config.find('\n');
    std::string_view line = config.substr(0, end == std::string_view::npos ? config.size() : end + 1);
    config.remove_prefix(line.size());
    std::string_view trimmed = Trimmed(line);
    size_t close = trimmed.find(']');
    if (!trimmed.empty() && trimmed[0] == '[' && close != std::string_view::npos) {
      std::string_view name = trimmed.substr(1, close - 1);
      ours = strncasecmp(name.data(), "autoexec", name.size()) == 0 && name.size() == 8;
      ours = ours || (name.size() == 8 && strncasecmp(name.data(), "sblaster", 8) == 0);
    }
    if (!ours) kept += line;
  }
  if (!kept.empty() && kept.back() != '\n') kept += '\n';
  return kept;
}

bool ReadUserConfig(const std::string& path, std::string* text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool usable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char block[4096];
  while (usable) {
    ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text->append(block, static_cast<size_t>(got));
    usable = text->size() <= static_cast<size_t>(MaxUserConfigBytes);
  }
  close(fd);
  return usable;
}
