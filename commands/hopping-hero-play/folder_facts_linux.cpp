// A folder's owner and mode bits as Linux's stat gives them; the sticky
// bit is beyond plain POSIX.
#include <sys/stat.h>

#include "commands/hopping-hero-play/scratch_parents.h"

FolderFacts FactsOf(const struct stat& st) {
  return {st.st_uid, (st.st_mode & (S_IWGRP | S_IWOTH)) != 0, (st.st_mode & S_ISVTX) != 0};
}
