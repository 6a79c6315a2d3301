// SPDX-License-Identifier: MIT
// a CPC DSK or extended DSK image, read into D88 images in memory.
#ifndef D88_FORMATS_DSK_H
#define D88_FORMATS_DSK_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the a CPC DSK or extended DSK image held in `bytes` (the whole file,
/// `length` bytes).
LoadedDisk loadDsk(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_DSK_H
