// menu-entry: what the desktop's menu entries start. It runs one of the
// kit's commands and, when the command has something to tell (a refusal,
// or where the game went), shows it in the VGA window until a key: a
// desktop has no terminal where standard error would be read.
// Usage: menu-entry COMMAND [ARGUMENT...], COMMAND one of the kit's three.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/launch/launch.h"
#include "commands/menu-entry/notice.h"
#include "commands/menu-entry/run_captured.h"
#include "platform/base/host_environment.h"

namespace {

struct Entry {
  std::string_view command;
  std::string_view title;  // the menu entry's name
  bool tells_success;      // its last words after a run that worked are for the user too
};

// A game that ran has nothing to tell; the other two end with what comes next.
constexpr Entry Entries[] = {
    {"hopping-hero-install", "Hopping Hero Installer", true},
    {"hopping-hero-setup", "Hopping Hero Setup", true},
    {"hopping-hero-play", "Hopping Hero", false},
};

}  // namespace

int main(int argc, char** argv) {
  LoadHostEnvironment();
  const Entry* entry = nullptr;
  if (argc >= 2) {
    for (const Entry& e : Entries) {
      if (e.command == argv[1]) entry = &e;
    }
  }
  if (!entry) {
    launch::Complain("menu-entry",
                     "usage: menu-entry hopping-hero-install|hopping-hero-setup|hopping-hero-play [ARGUMENT...]");
    return 2;
  }
  std::string here = ".";
  launch::FolderOfThisProgram(&here);
  std::string program = here + "/" HERO_COMMANDS_FROM_MENU_ENTRY "/" + std::string(entry->command);
  std::vector<std::string> args(argv + 1, argv + argc);
  // The windows of what it starts (DOSBox's too) by the class the entries name.
  setenv("SDL_VIDEO_X11_WMCLASS", "hopping-hero", 0);
  // The command speaks of the menu's entries, its DOS program's window is
  // named after this one and closes at its end: the notice follows.
  setenv("HERO_MENU_ENTRY", std::string(entry->title).c_str(), 1);
  std::string said;
  int status = RunCaptured(program, args, said);

  // Ctrl-Break, a closed window or a signal: the user ended it and knows,
  // but not what an installation stopped in its copy left behind, which
  // only then is said.
  bool ended_by_user = status >= 128;
  bool tell = !said.empty() && (ended_by_user || status != 0 || entry->tells_success);
  if (!tell) return status;
  // The notice has the window of its own; scripts keep the script console.
  if (HostEnv().console != ConsoleChoice::Script) setenv("HERO_CONSOLE", "window", 1);
  unsetenv("HERO_CWD_FILE");
  unsetenv("HERO_MENU_ENTRY");  // the notice waits for its key
  // The notice ends its process as every program does; this one goes on
  // to end with the command's status.
  pid_t pid = fork();
  if (pid == 0) ShowNotice(entry->title, said);
  int notice = 0;
  while (pid > 0 && waitpid(pid, &notice, 0) < 0 && errno == EINTR) {
  }
  return status;
}
