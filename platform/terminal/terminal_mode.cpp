#include "platform/terminal/terminal_mode.h"

#include <unistd.h>

#include <csignal>

namespace {

constexpr char EmergencyReset[] = "\x1b[0m\x1b[?25h\r\n";

termios saved = {};
int raw_fd = -1;
volatile sig_atomic_t raw = 0;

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
  raw_fd = fd;
  raw = 1;
  return true;
}

void LeaveRawMode(int when) {
  if (!raw) return;
  raw = 0;
  tcsetattr(raw_fd, when, &saved);
}

bool InRawMode() { return raw != 0; }

void RestoreTerminalFromSignal() {
  if (!raw) return;
  ssize_t ignored = write(STDOUT_FILENO, EmergencyReset, sizeof EmergencyReset - 1);
  (void)ignored;
  tcsetattr(raw_fd, TCSANOW, &saved);
  tcflush(raw_fd, TCIFLUSH);
  raw = 0;
}
