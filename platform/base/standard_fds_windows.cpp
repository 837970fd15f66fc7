// Standard input, output and error in binary mode, each on something: keys
// come as the bytes they are (no CR-LF joined, no Ctrl-Z as the end) and
// the screen and the trace leave as they are written.
#include <fcntl.h>
#include <io.h>

#include <cstdlib>

#include "platform/base/standard_fds.h"

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    intptr_t handle = _get_osfhandle(fd);
    if (handle == -1 || handle == -2) {
      // A program started without one: NUL takes its number, so nothing
      // the program opens later receives what is meant for it.
      int nul = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (nul < 0) std::_Exit(71);
      if (nul != fd) {
        if (_dup2(nul, fd) != 0) std::_Exit(71);
        _close(nul);
      }
    }
    _setmode(fd, _O_BINARY);
  }
}

namespace {

__attribute__((constructor(101))) void OpenStandardDescriptorsAtStart() { OpenStandardDescriptors(); }

}  // namespace
