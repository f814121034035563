#pragma once

#include <sys/stat.h>

#include "fs/Attributes.h"

namespace calvenor {

// What a status read by stat or fstatat tells of an entry's target.
inline TargetStatus TargetStatusOf(const struct stat& info) {
  return TargetStatus{.is_folder = S_ISDIR(info.st_mode),
                      .is_regular = S_ISREG(info.st_mode),
                      .owner_may_write = (info.st_mode & S_IWUSR) != 0};
}

}  // namespace calvenor
