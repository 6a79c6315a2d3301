// SPDX-License-Identifier: MIT
// A CPC DSK or extended DSK image, read into a D88 image in memory.
#ifndef D88_FORMATS_DSK_H
#define D88_FORMATS_DSK_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the CPC DSK or extended DSK (EDSK) image held in `bytes` (the
/// whole file, `length` bytes) as one disk.
LoadedDisk loadDsk(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_DSK_H
