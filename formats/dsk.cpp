// SPDX-License-Identifier: MIT
// CPC DSK and extended DSK (EDSK) images.
//
// Disk information block, 0x100 bytes:
//   0x00-0x21  "MV - CPCEMU Disk-File\r\nDisk-Info\r\n" (DSK; "MV - CPC" is
//              enough), or "EXTENDED CPC DSK File\r\nDisk-Info\r\n" (EDSK)
//   0x22-0x2f  name of the program that wrote it
//   0x30       number of tracks (cylinders)
//   0x31       number of sides, 1 or 2
//   0x32-0x33  DSK: size of every track block, 16-bit little-endian
//   0x34-0xff  EDSK: size of each track block / 256, one byte a track and
//              side (cylinder 0 side 0, cylinder 0 side 1, ...); 0: the
//              track is not in the file
// Track blocks follow at 0x100 in the same order, each a track information
// block of 0x100 bytes and the sectors' data:
//   0x00-0x0b  "Track-Info\r\n"
//   0x10       cylinder
//   0x11       side
//   0x12       EDSK: data rate (0 unknown, 1 250/300 kbit/s, 2 500, 3 1000)
//   0x13       EDSK: recording mode (0 unknown, 1 FM, 2 MFM)
//   0x14       size code: DSK's sectors are each 128 << code bytes
//   0x15       number of sectors, at most 29
//   0x16       GAP#3 length
//   0x17       filler byte
//   0x18-      8 bytes a sector: C, H, R, N, ST1, ST2, and (EDSK) the
//              number of data bytes stored, 16-bit little-endian
// The sectors' data follow at 0x100 of the block, in the same order. An
// EDSK sector whose stored length is a multiple (2 or more) of 128 << N
// holds that many copies of a sector whose reads differed (weak data).
//
// As D88: track index 2 * cylinder + side from the track block's own fields;
// ST1 and ST2 as the record's status and deleted-data byte (see
// statusFromFdc); of several copies, the first. The media byte is 2HD for
// a rate of 500 kbit/s or more, or a track that holds more than a 2DD track
// can, else 2D or 2DD by the highest cylinder. A file that ends inside a
// track block keeps the tracks before it; a track given again, or past the
// table's 164 entries, is left out; each is a note.
#include "formats/dsk.h"

#include <cstring>

#include "formats/sector_formats_util.h"

namespace formats {

namespace {

constexpr std::size_t kInfoSize = 0x100;
constexpr std::size_t kTracksOffset = 0x30;
constexpr std::size_t kSidesOffset = 0x31;
constexpr std::size_t kTrackSizeOffset = 0x32;
constexpr std::size_t kSizeTableOffset = 0x34;
constexpr std::size_t kSizeTableLength = kInfoSize - kSizeTableOffset;
constexpr std::size_t kCylinderOffset = 0x10;
constexpr std::size_t kSideOffset = 0x11;
constexpr std::size_t kRateOffset = 0x12;
constexpr std::size_t kModeOffset = 0x13;
constexpr std::size_t kSizeCodeOffset = 0x14;
constexpr std::size_t kSectorCountOffset = 0x15;
constexpr std::size_t kSectorInfoOffset = 0x18;
constexpr std::size_t kSectorInfoSize = 8;
constexpr std::uint8_t kMaxSectors = 29;
constexpr std::uint8_t kMaxSizeCode = 7;
constexpr std::uint8_t kRateHigh = 2;
constexpr std::uint8_t kModeFm = 1;

std::string at(std::size_t position) {
  return " at byte " + std::to_string(position);
}

}  // namespace

LoadedDisk loadDsk(const std::uint8_t* bytes, std::size_t length) {
  LoadedDisk loaded;
  const bool extended = length >= 8 && std::memcmp(bytes, "EXTENDED", 8) == 0;
  if (!extended && (length < 8 || std::memcmp(bytes, "MV - CPC", 8) != 0)) {
    loaded.refusal =
        "the file starts with neither \"MV - CPC\" nor \"EXTENDED\"";
    return loaded;
  }
  if (length < kInfoSize) {
    loaded.refusal = "the file ends inside its 256-byte disk information block";
    return loaded;
  }
  const std::uint8_t tracks = bytes[kTracksOffset];
  const std::uint8_t sides = bytes[kSidesOffset];
  if (sides != 1 && sides != 2) {
    loaded.refusal = "the disk information gives " + std::to_string(sides) +
                     " sides, not 1 or 2";
    return loaded;
  }
  const std::size_t blocks = std::size_t{tracks} * sides;
  if (extended && blocks > kSizeTableLength) {
    loaded.refusal = "the disk information gives " + std::to_string(blocks) +
                     " track blocks, more than the 204 its size table holds";
    return loaded;
  }
  const std::size_t fixedSize = d88::readLe16(bytes + kTrackSizeOffset);
  if (!extended && blocks > 0 && fixedSize < kInfoSize) {
    loaded.refusal = "the disk information gives a track size of " +
                     std::to_string(fixedSize) +
                     " bytes, less than a track information block";
    return loaded;
  }

  Disk disk;
  LoadBudget budget;
  StatusTallies tallies;
  SectorTally copies("several copies of its data (weak data), the first kept");
  bool seen[d88::kTrackCount] = {};
  std::int64_t repeated = 0;
  std::int64_t outside = 0;
  bool highRate = false;
  std::int32_t highestCylinder = 0;
  std::size_t position = kInfoSize;
  for (std::size_t block = 0; block < blocks; ++block) {
    const std::size_t blockSize =
        extended ? std::size_t{bytes[kSizeTableOffset + block]} * 256
                 : fixedSize;
    if (blockSize == 0) continue;  // not in the file: an unformatted track
    if (blockSize > length - position || blockSize < kInfoSize) {
      if (blockSize >= kInfoSize) {
        loaded.notes.push_back("the file ends inside the track block" +
                               at(position) +
                               ": it and those after it are "
                               "left out");
        break;
      }
      loaded.refusal = "the track block" + at(position) + " is " +
                       std::to_string(blockSize) +
                       " bytes, less than its information block";
      return loaded;
    }
    const std::uint8_t* info = bytes + position;
    if (std::memcmp(info, "Track-Info", 10) != 0) {
      loaded.refusal = "the track block" + at(position) +
                       " does not start with \"Track-Info\"";
      return loaded;
    }
    const std::uint8_t count = info[kSectorCountOffset];
    if (count > kMaxSectors) {
      loaded.refusal = "the track block" + at(position) + " lists " +
                       std::to_string(count) +
                       " sectors, more than its 29 places";
      return loaded;
    }
    const std::uint8_t trackCode = info[kSizeCodeOffset];
    if (!extended && count > 0 && trackCode > kMaxSizeCode) {
      loaded.refusal = "the track block" + at(position) + " gives size code " +
                       std::to_string(trackCode) + ", not 0-7";
      return loaded;
    }
    const std::uint8_t cylinder = info[kCylinderOffset];
    const std::uint8_t side = info[kSideOffset];
    const bool fm = extended && info[kModeOffset] == kModeFm;
    Track track;
    track.index = trackIndexOf(cylinder, side);
    std::size_t data = position + kInfoSize;
    const std::size_t blockEnd = position + blockSize;
    std::int64_t trackBytes = 0;
    std::vector<std::uint8_t> weak;  // R of each sector kept from copies
    for (std::uint8_t i = 0; i < count; ++i) {
      const std::uint8_t* id = info + kSectorInfoOffset + kSectorInfoSize * i;
      const std::size_t stored =
          extended ? d88::readLe16(id + 6) : std::size_t{128} << trackCode;
      if (stored > blockEnd - data) {
        loaded.refusal = "the sectors of the track block" + at(position) +
                         " hold more than its " + std::to_string(blockSize) +
                         " bytes";
        return loaded;
      }
      Sector s;
      s.c = id[0];
      s.h = id[1];
      s.r = id[2];
      s.n = id[3];
      s.density = fm ? d88::kSingleDensity : 0;
      s.status = statusFromFdc(id[4], id[5]);
      s.deleted = deletedFromFdc(id[5]) ? d88::kDeletedData : 0;
      std::size_t kept = stored;
      if (extended && s.n <= kMaxSizeCode) {
        const std::size_t size = std::size_t{128} << s.n;
        if (stored > size && stored % size == 0) {
          kept = size;
          weak.push_back(s.r);
        }
      }
      if (!budget.take(static_cast<std::int64_t>(kept))) {
        loaded.refusal = LoadBudget::refusal();
        return loaded;
      }
      s.data.assign(bytes + data, bytes + data + kept);
      data += stored;
      trackBytes += static_cast<std::int64_t>(kept);
      track.sectors.push_back(std::move(s));
    }
    position = blockEnd;
    if (track.sectors.empty()) continue;
    if (track.index < 0) {
      ++outside;
      continue;
    }
    if (seen[track.index]) {
      ++repeated;
      continue;
    }
    seen[track.index] = true;
    const std::uint8_t rate = extended ? info[kRateOffset] : 0;
    highRate = highRate || rate >= kRateHigh ||
               (rate == 0 && trackBytes > kMaxLowRateTrackBytes);
    if (cylinder > highestCylinder) highestCylinder = cylinder;
    for (const Sector& s : track.sectors) tallies.count(s, track.index);
    for (const std::uint8_t r : weak) copies.add(track.index, r);
    disk.tracks.push_back(std::move(track));
  }
  tallies.addNotes(loaded.notes);
  copies.addNote(loaded.notes);
  addLeftOutNotes(repeated, outside, "past cylinder 81 or side 1",
                  loaded.notes);
  disk.mediaType = mediaOf(highRate, highestCylinder);
  loaded.disks.push_back(std::move(disk));
  return loaded;
}

}  // namespace formats
