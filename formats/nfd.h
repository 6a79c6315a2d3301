// SPDX-License-Identifier: MIT
// an NFD image, read into D88 images in memory.
#ifndef D88_FORMATS_NFD_H
#define D88_FORMATS_NFD_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the an NFD image held in `bytes` (the whole file, `length` bytes).
LoadedDisk loadNfd(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_NFD_H
