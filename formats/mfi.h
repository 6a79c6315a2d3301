// SPDX-License-Identifier: MIT
// An MFI image (MAME's floppy image), read into D88 images in memory.
//
// MFI holds each track as the flux of one revolution:
//   0x00-0x0f  "MESSFLOPPYIMAGE" or "MAMEFLOPPYIMAGE", NUL-ended
//   0x10-0x13  cylinders; in a MAMEFLOPPYIMAGE file the top 2 bits give the
//              track resolution (0 whole, 1 half, 2 quarter tracks)
//   0x14-0x17  heads
//   0x18-0x1b  form factor ("35  ", "525 ", "8   ")
//   0x1c-0x1f  variant ("DSDD", "DSHD", ...)
//   0x20       for each track position, cylinder by cylinder and head by
//              head within it, 16 bytes: offset, compressed size,
//              uncompressed size and write splice, each 4 bytes
// Every number is little-endian. A track is its cells, compressed with
// zlib: 4 bytes each, the type in the top 4 bits and the cell's length in
// the rest, in units of 1/200,000,000 of a turn. In a MAMEFLOPPYIMAGE file a
// cell of type 0 starts with a flux transition, and types 1 and 2 start a
// zone without flux (unmagnetised, damaged) that type 3 ends; in a
// MESSFLOPPYIMAGE file types 0 and 1 are the two directions of
// magnetisation, so a transition stands where one follows the other, and
// types 2 and 3 are zones without flux.
//
// The build reads MFI images only with zlib (D88_HAVE_ZLIB); the page's has
// none, and refuses them with a sentence.
#ifndef D88_FORMATS_MFI_H
#define D88_FORMATS_MFI_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the MFI image held in `bytes` (the whole file, `length` bytes).
LoadedDisk loadMfi(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_MFI_H
