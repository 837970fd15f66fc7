// The largest process id the host hands out: a pending file's name with a
// larger one was made by no program of this host.
#pragma once

namespace dos {

long LargestPid();

}  // namespace dos
