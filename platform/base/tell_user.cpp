/*
 * Joins name, text and newline in one string first; the result of WriteAll is dropped.
 */
#include "platform/base/tell_user.h"

#include <errno.h>
#include <unistd.h>

#include <string>

#include "platform/base/write_all.h"

void TellUser(std::string_view line) {
  std::string text = program_invocation_short_name;
  text += ": ";
  text += line;
  text += '\n';
  WriteAll(STDERR_FILENO, text);
}
