#include "platform/files/writes_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/host_environment.h"
#include "platform/base/tell_user.h"
#include "platform/base/write_all.h"

namespace dos {

namespace {

int record_fd = -1;
bool record_failed = false;

void Note(std::string line, std::string_view path) {
  const std::string& target = HostEnv().writes_file;
  if (target.empty() || record_failed) return;
  if (record_fd < 0) {
    // Not blocking: a FIFO without a reader must not hold the program.
    record_fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  }
  for (char c : path) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  line += '\n';
  // One write a line, so that a line is whole whenever the program ends.
  if (record_fd < 0 || !WriteAll(record_fd, line)) {
    record_failed = true;
    TellUser("cannot note what was written in " + target + " (HERO_WRITES_FILE): " + strerror(errno));
  }
}

}  // namespace

void NoteMade(std::string_view path) { Note("made ", path); }

void NoteWritten(std::string_view path) { Note("wrote ", path); }

void NoteFailed(std::string_view path, int status) { Note("failed " + std::to_string(status) + " ", path); }

void ForgetWritesRecord() {
  if (record_fd >= 0) close(record_fd);
  record_fd = -1;
  record_failed = false;
}

}  // namespace dos
