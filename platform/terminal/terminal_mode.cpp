#include "platform/terminal/terminal_mode.h"

#include <unistd.h>

#include <csignal>

namespace {

constexpr char EmergencyReset[] = "\x1b[0m\x1b[?25h\r\n";

termios saved = {};
termios raw_settings = {};
int raw_fd = -1;
volatile sig_atomic_t raw = 0;

bool Same(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
    return false;
  for (int i = 0; i < NCCS; ++i)
    if (a.c_cc[i] != b.c_cc[i]) return false;
  return true;
}

bool InForeground() { return tcgetpgrp(raw_fd) == getpgrp(); }

// Gives the saved settings back, from the background too: when the command
// that started this program is killed outright, the shell takes the
// terminal back, and a shell that restores no modes (dash) would be left
// with a raw one. With SIGTTOU let through, the kernel would stop this
// process or, as its group has no parent in the session any more, refuse
// (EIO); blocked, the change goes through. From the background only while
// the settings are still this program's: a shell that set its own (bash,
// readline) keeps them. Async-signal-safe.
void GiveBack() {
  if (!InForeground()) {
    termios now;
    if (tcgetattr(raw_fd, &now) != 0 || !Same(now, raw_settings)) return;
  }
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(raw_fd, TCSANOW, &saved);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

bool EnterRawMode(int fd) {
  if (tcgetattr(fd, &saved) != 0) return false;
  termios settings = saved;
  // CR and LF as they come; ISIG stays, so Ctrl-C, Ctrl-Z and Ctrl-\ arrive
  // as signals.
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed before the program started.
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return false;
  // As the terminal keeps them, to be told from what a shell sets later.
  if (tcgetattr(fd, &raw_settings) != 0) raw_settings = settings;
  raw_fd = fd;
  raw = 1;
  return true;
}

void LeaveRawMode(int when) {
  if (!raw) return;
  raw = 0;
  if (when == TCSANOW) {
    GiveBack();
  } else {
    tcsetattr(raw_fd, when, &saved);
  }
}

void DropTypedAhead(int fd) {
  // In the background what waits is the shell's, typed after this program lost the terminal.
  if (tcgetpgrp(fd) == getpgrp()) tcflush(fd, TCIFLUSH);
}

bool InRawMode() { return raw != 0; }

void RestoreTerminalFromSignal() {
  if (!raw) return;
  ssize_t ignored = write(STDOUT_FILENO, EmergencyReset, sizeof EmergencyReset - 1);
  (void)ignored;
  GiveBack();
  DropTypedAhead(raw_fd);
  raw = 0;
}
