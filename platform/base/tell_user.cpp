#include "platform/base/tell_user.h"

#include <unistd.h>

#include <string>

#include "platform/base/system_calls.h"
#include "platform/base/write_all.h"

void TellUser(std::string_view line) {
  std::string text = ProgramName();
  text += ": ";
  text += line;
  text += '\n';
  WriteAll(STDERR_FILENO, text);
}
