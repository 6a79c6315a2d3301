// SPDX-License-Identifier: MIT
#include "formats/raw.h"

#include <cstring>

#include "d88/d88_reader.h"

namespace formats {

namespace {

// The raw sector images read as disks, by exact size. 1D is laid out as the
// tools look tracks up, at 2 x C + H with H 0: the odd entries stay absent.
constexpr RawGeometry kRawGeometries[] = {
    {"2D", 40, 2, 16, 256, d88::kMedia2D, 1},
    {"2DD", 80, 2, 16, 256, d88::kMedia2DD, 1},
    {"2DD", 80, 2, 9, 512, d88::kMedia2DD, 2},
    {"2HD", 77, 2, 8, 1024, d88::kMedia2HD, 3},
    {"2HD", 80, 2, 18, 512, d88::kMedia2HD, 2},
    {"2HC", 80, 2, 15, 512, d88::kMedia2HD, 2},
    {"1D", 40, 1, 16, 256, d88::kMedia1D, 1},
};

}  // namespace

// Only an exact size matches. The table's sizes all differ, for example 80 x 2 x 9 x 512 = 737280
// and 80 x 2 x 16 x 256 = 655360, so the order of its rows does not matter. The pointer is into a
// static table and stays valid.
const RawGeometry* rawGeometryOfSize(std::int64_t size) {
  for (const RawGeometry& g : kRawGeometries) {
    if (g.bytes() == size) return &g;
  }
  return nullptr;
}

std::string rawGeometryText(const RawGeometry& g) {
  return std::string(g.media) + ", " + std::to_string(g.cylinders) + " x " +
         std::to_string(g.heads) + " x " + std::to_string(g.sectors) + " x " +
         std::to_string(g.sectorBytes) +
         " (cylinders x heads x sectors x bytes)";
}

// Compares the FAT parameter block in the first sector with the geometry. The last field read is
// the 32-bit one at 0x20, hence at least 0x24 bytes. For 80 x 2 x 18 x 512 it must give 512, 18, 2
// and a total of 2880 sectors.
bool bootSectorAgrees(const RawGeometry& g, const std::uint8_t* start,
                      std::int32_t length) {
  if (length < 0x24) return false;
  const std::uint8_t media = start[0x15];
  // FAT media bytes are F0 and F8 to FF; anything else means there is no such parameter block to
  // compare.
  if (media != 0xf0 && media < 0xf8) return false;
  std::int64_t total = d88::readLe16(start + 0x13);
  // A 16-bit total of 0 means that the count stands in the 32-bit field instead.
  if (total == 0) {
    total = static_cast<std::uint32_t>(d88::readLe32(start + 0x20));
  }
  return d88::readLe16(start + 0x0b) == g.sectorBytes &&
         d88::readLe16(start + 0x18) == g.sectors &&
         d88::readLe16(start + 0x1a) == g.heads &&
         total == std::int64_t{g.cylinders} * g.heads * g.sectors;
}

// `raw` must hold the geometry's full cylinders x heads x sectors x sectorBytes, as nothing here
// checks its length. Sectors are taken in order of cylinder, head and then number from 1.
std::vector<std::uint8_t> d88FromRaw(const RawGeometry& g,
                                     const std::uint8_t* raw) {
  const std::int64_t tracks = std::int64_t{g.cylinders} * g.heads;
  const std::int64_t trackBytes =
      std::int64_t{g.sectors} * (d88::kRecordHeaderSize + g.sectorBytes);
  // The size is exact, so `at` ends at out.size(). Whatever is not written below stays 0, which
  // for a record means double density and data that is not deleted.
  std::vector<std::uint8_t> out(
      static_cast<std::size_t>(d88::kHeaderSize + tracks * trackBytes), 0);
  out[d88::kMediaTypeOffset] = g.mediaType;
  d88::writeLe32(out.data() + d88::kDiskSizeOffset,
                 static_cast<std::uint32_t>(out.size()));
  std::size_t at = d88::kHeaderSize;
  const std::uint8_t* data = raw;
  for (std::int32_t c = 0; c < g.cylinders; ++c) {
    for (std::int32_t h = 0; h < g.heads; ++h) {
      // The entry is 2 * c + h even with one head: cylinder 3 of a 1D image goes to entry 6, and
      // entry 7 stays 0, an absent track.
      d88::writeLe32(out.data() + d88::kTrackTableOffset +
                         d88::kTrackEntrySize * (2 * c + h),
                     static_cast<std::uint32_t>(at));
      for (std::int32_t r = 1; r <= g.sectors; ++r) {
        std::uint8_t* record = out.data() + at;
        record[0] = static_cast<std::uint8_t>(c);
        record[1] = static_cast<std::uint8_t>(h);
        record[2] = static_cast<std::uint8_t>(r);
        record[3] = g.sizeCode;
        d88::writeLe16(record + d88::kRecordCountOffset,
                       static_cast<std::uint32_t>(g.sectors));
        d88::writeLe16(record + d88::kRecordDataLengthOffset,
                       static_cast<std::uint32_t>(g.sectorBytes));
        std::memcpy(record + d88::kRecordHeaderSize, data,
                    static_cast<std::size_t>(g.sectorBytes));
        data += g.sectorBytes;
        at += static_cast<std::size_t>(d88::kRecordHeaderSize + g.sectorBytes);
      }
    }
  }
  return out;
}

}  // namespace formats
