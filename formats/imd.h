// SPDX-License-Identifier: MIT
// An ImageDisk (IMD) image, read into a D88 image in memory.
#ifndef D88_FORMATS_IMD_H
#define D88_FORMATS_IMD_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the ImageDisk (IMD) image held in `bytes` (the whole file, `length`
/// bytes) as one disk.
LoadedDisk loadImd(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_IMD_H
