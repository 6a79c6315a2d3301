// SPDX-License-Identifier: MIT
// an ImageDisk (IMD) image, read into D88 images in memory.
#ifndef D88_FORMATS_IMD_H
#define D88_FORMATS_IMD_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the an ImageDisk (IMD) image held in `bytes` (the whole file, `length`
/// bytes).
LoadedDisk loadImd(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_IMD_H
