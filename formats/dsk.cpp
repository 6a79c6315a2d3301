// SPDX-License-Identifier: MIT
#include "formats/dsk.h"

namespace formats {

LoadedDisk loadDsk(const std::uint8_t*, std::size_t) {
  LoadedDisk loaded;
  loaded.refusal = "this format is recognised but not read yet";
  return loaded;
}

}  // namespace formats
