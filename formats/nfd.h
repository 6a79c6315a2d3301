// SPDX-License-Identifier: MIT
// An NFD image (PC-98, revisions 0 and 1), read into a D88 image in memory.
#ifndef D88_FORMATS_NFD_H
#define D88_FORMATS_NFD_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the NFD image (revision 0 or 1) held in `bytes` (the whole file,
/// `length` bytes) as one disk.
LoadedDisk loadNfd(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_NFD_H
