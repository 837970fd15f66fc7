#include "platform/base/tell_user.h"

#include <unistd.h>

#include <string>

#include "platform/base/shown_text.h"
#include "platform/base/system_calls.h"
#include "platform/base/write_all.h"

void TellUser(std::string_view line) {
  std::string text = ProgramName();
  text += ": ";
  // A name in the line (a setting's path, the terminal's type) never
  // reaches the terminal as a control character, nor breaks the line.
  text += ShownText(line);
  text += '\n';
  WriteAll(STDERR_FILENO, text);
}
