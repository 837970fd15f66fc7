#include "platform/files/pending_name.h"

namespace dos {

std::string PendingName(long pid, unsigned counter) {
  return ".hero-" + std::to_string(pid) + "-" + std::to_string(counter) + ".new";
}

long PidOfPendingName(std::string_view name) {
  constexpr std::string_view Prefix = ".hero-", Suffix = ".new";
  if (name.substr(0, Prefix.size()) != Prefix) return 0;
  name.remove_prefix(Prefix.size());
  long pid = 0;
  size_t digits = 0;
  for (; digits < name.size() && name[digits] >= '0' && name[digits] <= '9'; ++digits)
    pid = pid * 10 + (name[digits] - '0');
  if (digits == 0 || digits > 9 || digits == name.size() || name[digits] != '-') return 0;
  name.remove_prefix(digits + 1);
  size_t counter = 0;
  while (counter < name.size() && name[counter] >= '0' && name[counter] <= '9') ++counter;
  if (counter == 0 || name.substr(counter) != Suffix) return 0;
  return pid;
}

}  // namespace dos
