// SPDX-License-Identifier: MIT
#include "formats/imd.h"

namespace formats {

LoadedDisk loadImd(const std::uint8_t*, std::size_t) {
  LoadedDisk loaded;
  loaded.refusal = "this format is recognised but not read yet";
  return loaded;
}

}  // namespace formats
