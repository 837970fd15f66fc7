// The hidden name a created file is written under until it is complete:
// ".hero-PID-N.new", no DOS name can be it, and the process id tells a
// later program whose file it was.
#pragma once
#include <string>
#include <string_view>

namespace dos {

std::string PendingName(long pid, unsigned counter);

// The process id in a name PendingName can have made (no leading zeros, a
// pid and a counter that fit), or 0 for any other name.
long PidOfPendingName(std::string_view name);

}  // namespace dos
