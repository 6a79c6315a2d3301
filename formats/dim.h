// SPDX-License-Identifier: MIT
// A DIM image (PC-98 and X68000), read into a D88 image in memory.
#ifndef D88_FORMATS_DIM_H
#define D88_FORMATS_DIM_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the DIM image held in `bytes` (the whole file, `length` bytes).
LoadedDisk loadDim(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_DIM_H
