// SPDX-License-Identifier: MIT
// Raw sector images (.2d, .2dd, .2hd, .img, .xdf): nothing but the sectors
// of every track, in order: cylinder 0 head 0, cylinder 0 head 1, cylinder 1
// ... Only its size tells its geometry, so only the exact sizes below are
// taken as one; a FAT boot sector whose BIOS parameter block gives the same
// geometry makes the reading sure. It is read as a D88 file made from it in
// memory, one regular image whose records say C, H, R from 1 and N, so that
// the reader's rules stay one.
//
// FAT boot sector, the fields weighed (little-endian):
//   0x0b-0x0c  bytes per sector
//   0x13-0x14  total sectors (0: the 32-bit count at 0x20 holds it)
//   0x15       media descriptor (0xf0, 0xf8-0xff)
//   0x18-0x19  sectors per track
//   0x1a-0x1b  heads
#ifndef D88_FORMATS_RAW_H
#define D88_FORMATS_RAW_H

#include <cstdint>
#include <string>
#include <vector>

namespace formats {

/// The shape of a raw sector image of a known kind of disk.
struct RawGeometry {
  const char* media;  // "2D", "2DD", "2HD", "2HC", "1D"
  std::int32_t cylinders, heads, sectors, sectorBytes;
  std::uint8_t mediaType;  // the D88 media byte it is given
  std::uint8_t sizeCode;   // N: 128 << N is sectorBytes

  std::int64_t bytes() const {
    return std::int64_t{cylinders} * heads * sectors * sectorBytes;
  }
};

/// The geometry whose raw sector image is exactly `size` bytes; null when
/// none is.
const RawGeometry* rawGeometryOfSize(std::int64_t size);

/// "2D, 40 x 2 x 16 x 256 (cylinders x heads x sectors x bytes)".
std::string rawGeometryText(const RawGeometry& geometry);

/// Whether `start` (the file's first `length` bytes) is a FAT boot sector
/// whose parameter block gives `geometry`'s sector size, sectors per track,
/// heads and total sectors.
bool bootSectorAgrees(const RawGeometry& geometry, const std::uint8_t* start,
                      std::int32_t length);

/// The one D88 image a raw sector image of `geometry` stands for: every
/// track at entry 2 x C + H, its records C, H, R 1 up, N, in order, with
/// the data of `raw` (geometry.bytes() of it).
std::vector<std::uint8_t> d88FromRaw(const RawGeometry& geometry,
                                     const std::uint8_t* raw);

}  // namespace formats

#endif  // D88_FORMATS_RAW_H
