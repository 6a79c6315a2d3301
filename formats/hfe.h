// SPDX-License-Identifier: MIT
// An HFE image (HxC floppy emulator), read into D88 images in memory.
//
// HFE holds each track as the bit cells a drive would read, one revolution:
//   0x000-0x007  "HXCPICFE" (version 1) or "HXCHFEV3" (version 3)
//   0x008        format revision (0)
//   0x009        number of tracks (cylinders)
//   0x00a        number of sides (1 or 2)
//   0x00b        track encoding (0 ISO MFM, 1 Amiga MFM, 2 ISO FM, 3 FM)
//   0x00c-0x00d  bit rate in kbit/s (250 for a 2D or 2DD disk, 500 for 2HD)
//   0x00e-0x00f  rotation speed in rpm
//   0x010        interface mode
//   0x012-0x013  where the track list starts, in 512-byte blocks
//   0x014        0x00 when the disk is write-protected
// The track list: for each cylinder, its data's start in 512-byte blocks
// (2 bytes) and its length in bytes, both sides together (2 bytes). A
// track's data is 512-byte blocks of 256 bytes of side 0 and then 256 of
// side 1; each byte holds 8 cells, the first in its lowest bit.
//
// Version 3 puts opcodes among the bytes, bytes that MFM cannot hold (their
// last four cells are 1): F0 no cells, F1 the index is here, F2 the bit
// rate changes (a byte follows), F3 skip cells (a byte follows: the next
// byte's first that-many cells are left out), F4 eight cells of weak bits,
// which read differently each time.
#ifndef D88_FORMATS_HFE_H
#define D88_FORMATS_HFE_H

#include <cstddef>
#include <cstdint>

#include "formats/disk.h"

namespace formats {

/// Reads the HFE image held in `bytes` (the whole file, `length` bytes).
LoadedDisk loadHfe(const std::uint8_t* bytes, std::size_t length);

}  // namespace formats

#endif  // D88_FORMATS_HFE_H
