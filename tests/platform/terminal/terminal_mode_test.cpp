// The terminal's settings given back by a program whose command was killed
// outright (SIGKILL): the shell has taken the terminal back by then, and
// the program's process group, its parent gone, is an orphan in the
// background. A shell that restores no modes (dash) must not be left with
// a raw terminal; one that set modes of its own keeps them.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/terminal/terminal_mode.h"

namespace {

enum class Leave { ByEnd, BySignalHandler };

bool SameLine(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

void Await(int fd) {
  char byte;
  if (read(fd, &byte, 1) != 1) _exit(3);
}

void Tell(int fd) {
  if (write(fd, "x", 1) != 1) _exit(3);
}

// The shell, a session leader on a terminal of its own: it runs the
// command in a group of its own in the foreground, the command the
// program; the program makes the terminal raw, the command is killed and
// the shell takes the terminal back (setting its own modes when
// shell_sets_own), and only then does the program leave. 0 when the
// terminal then has what the shell expects.
[[noreturn]] void Shell(const char* terminal, Leave leave, bool shell_sets_own) {
  alarm(10);  // a hang fails the case rather than the whole run
  setsid();
  int tty = open(terminal, O_RDWR);
  if (tty < 0) _exit(3);
  signal(SIGTTOU, SIG_IGN);  // as a shell with job control has it
  termios cooked;
  tcgetattr(tty, &cooked);
  int ready[2], go[2], foreground[2];
  if (pipe(ready) != 0 || pipe(go) != 0 || pipe(foreground) != 0) _exit(3);
  pid_t command = fork();
  if (command == 0) {
    alarm(10);
    setpgid(0, 0);
    signal(SIGTTOU, SIG_DFL);
    Await(foreground[0]);  // the terminal is the command's before the program makes it raw
    if (fork() == 0) {
      alarm(10);
      dup2(tty, STDOUT_FILENO);
      if (!EnterRawMode(tty)) _exit(3);
      Tell(ready[1]);
      Await(go[0]);
      if (leave == Leave::ByEnd) {
        LeaveRawMode(TCSANOW);
      } else {
        RestoreTerminalFromSignal();
      }
      Tell(ready[1]);
      _exit(0);
    }
    pause();
    _exit(0);
  }
  setpgid(command, command);
  if (tcsetpgrp(tty, command) != 0) _exit(3);
  Tell(foreground[1]);
  Await(ready[0]);
  kill(command, SIGKILL);
  waitpid(command, nullptr, 0);
  tcsetpgrp(tty, getpgrp());
  termios own = cooked;
  if (shell_sets_own) {
    own.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    own.c_cc[VMIN] = 1;
    own.c_cc[VTIME] = 5;
    tcsetattr(tty, TCSANOW, &own);
  }
  Tell(go[1]);
  Await(ready[0]);
  termios now;
  _exit(tcgetattr(tty, &now) == 0 && SameLine(now, own) ? 0 : 1);
}

TEST(TerminalMode, GivenBackFromTheBackgroundAfterTheCommandWasKilled) {
  struct Case {
    const char* what;
    Leave leave;
    bool shell_sets_own;
  };
  const Case cases[] = {
      {"at the program's end, a shell that restores nothing", Leave::ByEnd, false},
      {"from a fatal signal's handler, a shell that restores nothing", Leave::BySignalHandler, false},
      {"at the program's end, a shell with modes of its own", Leave::ByEnd, true},
      {"from a fatal signal's handler, a shell with modes of its own", Leave::BySignalHandler, true},
  };
  for (const Case& c : cases) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const char* terminal = ptsname(master);
    ASSERT_NE(terminal, nullptr);
    pid_t keeper = fork();
    if (keeper == 0) {
      // Outside the shell's session, the keeper of the orphaned program,
      // so nothing is left behind.
      prctl(PR_SET_CHILD_SUBREAPER, 1);
      pid_t shell = fork();
      if (shell == 0) Shell(terminal, c.leave, c.shell_sets_own);
      int status = 0;
      waitpid(shell, &status, 0);
      while (wait(nullptr) > 0) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(keeper, &status, 0), keeper);
    close(master);
    EXPECT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what
                                      << (WEXITSTATUS(status) == 1 ? ": the terminal is not as the shell left it" : "");
  }
}

}  // namespace
