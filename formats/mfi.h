// SPDX-License-Identifier: MIT
// an MFI image, read into D88 images in memory.
#ifndef D88_FORMATS_MFI_H
#define D88_FORMATS_MFI_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the an MFI image held in `bytes` (the whole file, `length` bytes).
LoadedDisk loadMfi(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_MFI_H
