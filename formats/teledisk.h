// SPDX-License-Identifier: MIT
// a TeleDisk image, read into D88 images in memory.
#ifndef D88_FORMATS_TELEDISK_H
#define D88_FORMATS_TELEDISK_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the a TeleDisk image held in `bytes` (the whole file, `length` bytes).
LoadedDisk loadTeleDisk(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_TELEDISK_H
