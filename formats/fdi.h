// SPDX-License-Identifier: MIT
// An FDI image (PC-98, Anex86), read into a D88 image in memory.
#ifndef D88_FORMATS_FDI_H
#define D88_FORMATS_FDI_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the FDI image held in `bytes` (the whole file, `length` bytes).
LoadedDisk loadFdi(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_FDI_H
