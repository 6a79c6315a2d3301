// SPDX-License-Identifier: MIT
// an HFE image, read into D88 images in memory.
#ifndef D88_FORMATS_HFE_H
#define D88_FORMATS_HFE_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the an HFE image held in `bytes` (the whole file, `length` bytes).
LoadedDisk loadHfe(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_HFE_H
