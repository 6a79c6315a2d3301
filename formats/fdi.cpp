// SPDX-License-Identifier: MIT
// FDI images of PC-98 disks, as the Anex86 emulator writes them: a header
// and the sectors of a fixed geometry, raw.
//
// Header, 32 bytes, eight 32-bit little-endian numbers:
//   0x00  reserved (0)
//   0x04  FDD type (0x10 640K 2DD, 0x30 1.2M 2HD, 0x90 1.44M 2HD, ...)
//   0x08  header size: the sectors start here (32 or more, usually 4096)
//   0x0c  data size in bytes
//   0x10  bytes a sector, 128 << N
//   0x14  sectors a track
//   0x18  heads, 1 or 2
//   0x1c  cylinders
// The sectors follow, cylinder by cylinder, head by head, R 1 up.
//
// As D88: track index 2 * cylinder + head, each sector's C, H and R as it
// stands, every sector MFM. The media byte is 2HD for an FDD type of 0x30
// or 0x90, or a track that holds more than a 2DD track can, else 2D or 2DD
// by the number of cylinders. A data size that differs from the
// geometry's is a note, and the geometry is read; a file that ends before
// the geometry's last sector keeps the whole sectors before it, as a note.
#include "formats/fdi.h"

#include "formats/sector_formats_util.h"

namespace formats {

namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::uint32_t kTypeHighRate1 = 0x30;
constexpr std::uint32_t kTypeHighRate2 = 0x90;
constexpr std::uint32_t kMaxSectors = 255;
constexpr std::uint32_t kMaxCylinders = d88::kTrackCount / 2;

std::uint32_t field(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(d88::readLe32(bytes + offset));
}

}  // namespace

LoadedDisk loadFdi(const std::uint8_t* bytes, std::size_t length) {
  LoadedDisk loaded;
  if (length < kHeaderBytes) {
    loaded.refusal = "the file ends inside its 32-byte header";
    return loaded;
  }
  const std::uint32_t type = field(bytes, 0x04);
  const std::uint32_t headerSize = field(bytes, 0x08);
  const std::uint32_t dataSize = field(bytes, 0x0c);
  const std::uint32_t sectorBytes = field(bytes, 0x10);
  const std::uint32_t sectors = field(bytes, 0x14);
  const std::uint32_t heads = field(bytes, 0x18);
  const std::uint32_t cylinders = field(bytes, 0x1c);
  if (headerSize < kHeaderBytes || headerSize > length) {
    loaded.refusal = "the header size " + std::to_string(headerSize) +
                     " is not between 32 and the file's " +
                     std::to_string(length) + " bytes";
    return loaded;
  }
  const std::int32_t n = sizeCodeOf(sectorBytes);
  if (n < 0) {
    loaded.refusal = "the sector size " + std::to_string(sectorBytes) +
                     " is not 128 << N bytes for an N of 0-7";
    return loaded;
  }
  if (sectors < 1 || sectors > kMaxSectors) {
    loaded.refusal = "the header gives " + std::to_string(sectors) +
                     " sectors a track, not 1-255";
    return loaded;
  }
  if (heads != 1 && heads != 2) {
    loaded.refusal =
        "the header gives " + std::to_string(heads) + " heads, not 1 or 2";
    return loaded;
  }
  if (cylinders < 1 || cylinders > kMaxCylinders) {
    loaded.refusal = "the header gives " + std::to_string(cylinders) +
                     " cylinders, not 1-82: a D88 image holds 164 tracks";
    return loaded;
  }
  const std::uint64_t trackBytes = std::uint64_t{sectors} * sectorBytes;
  const std::uint64_t total = trackBytes * heads * cylinders;
  if (dataSize != total) {
    loaded.notes.push_back("the header's data size " +
                           std::to_string(dataSize) + " differs from its " +
                           "geometry's " + std::to_string(total) +
                           " bytes: the geometry is read");
  }
  Disk disk;
  disk.mediaType = mediaOf(type == kTypeHighRate1 || type == kTypeHighRate2 ||
                               trackBytes > kMaxLowRateTrackBytes,
                           static_cast<std::int32_t>(cylinders) - 1);
  LoadBudget budget;
  ByteReader in(bytes, length);
  in.seek(headerSize);
  std::uint64_t read = 0;
  bool ended = false;
  for (std::uint32_t c = 0; c < cylinders && !ended; ++c) {
    for (std::uint32_t h = 0; h < heads && !ended; ++h) {
      Track track;
      track.index = trackIndexOf(c, h);
      for (std::uint32_t r = 1; r <= sectors; ++r) {
        const std::uint8_t* data = in.take(sectorBytes);
        if (data == nullptr) {
          ended = true;
          break;
        }
        if (!budget.take(sectorBytes)) {
          loaded.refusal = LoadBudget::refusal();
          return loaded;
        }
        Sector s;
        s.c = static_cast<std::uint8_t>(c);
        s.h = static_cast<std::uint8_t>(h);
        s.r = static_cast<std::uint8_t>(r);
        s.n = static_cast<std::uint8_t>(n);
        s.data.assign(data, data + sectorBytes);
        track.sectors.push_back(std::move(s));
        ++read;
      }
      if (!track.sectors.empty()) disk.tracks.push_back(std::move(track));
    }
  }
  if (ended) {
    loaded.notes.push_back(
        "the file ends after " + std::to_string(read) + " of the geometry's " +
        std::to_string(std::uint64_t{sectors} * heads * cylinders) +
        " sectors: the rest are left out");
  }
  loaded.disks.push_back(std::move(disk));
  return loaded;
}

}  // namespace formats
