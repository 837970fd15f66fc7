#include "platform/files/pending_name.h"

namespace dos {

std::string PendingName(long pid, unsigned counter) {
  return ".hero-" + std::to_string(pid) + "-" + std::to_string(counter) + ".new";
}

namespace {

// Digits as std::to_string writes an unsigned number: no sign, no leading
// zero, at most ten; false for none, or for a number written otherwise.
bool ReadNumber(std::string_view& text, unsigned long& value) {
  size_t digits = 0;
  value = 0;
  for (; digits < text.size() && digits <= 10 && text[digits] >= '0' && text[digits] <= '9'; ++digits)
    value = value * 10 + static_cast<unsigned long>(text[digits] - '0');
  bool fits = digits > 0 && digits <= 10 && !(text[0] == '0' && digits > 1);
  text.remove_prefix(digits);
  return fits;
}

}  // namespace

long PidOfPendingName(std::string_view name) {
  constexpr std::string_view Prefix = ".hero-", Suffix = ".new";
  if (name.substr(0, Prefix.size()) != Prefix) return 0;
  name.remove_prefix(Prefix.size());
  unsigned long pid = 0, counter = 0;
  if (!ReadNumber(name, pid) || pid == 0 || pid > 0x7FFFFFFF || name.empty() || name[0] != '-') return 0;
  name.remove_prefix(1);
  if (!ReadNumber(name, counter) || counter > 0xFFFFFFFF || name != Suffix) return 0;
  return static_cast<long>(pid);
}

}  // namespace dos
