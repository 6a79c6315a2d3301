// SPDX-License-Identifier: MIT
#include "formats/disk.h"

#include <cstring>

namespace formats {

// Works in two passes: the first only validates and adds up the image's size, the second writes
// into space reserved at that size. Every refusal comes before `out` is touched, which is what
// leaves it unchanged on failure.
bool appendD88Image(const Disk& disk, std::vector<std::uint8_t>& out,
                    std::string& why) {
  std::int64_t size = d88::kHeaderSize;
  bool used[d88::kTrackCount] = {};
  for (const Track& track : disk.tracks) {
    if (track.index < 0 || track.index >= d88::kTrackCount) {
      why = "track " + std::to_string(track.index) + " is outside 0-163";
      return false;
    }
    if (used[track.index]) {
      why = "track " + std::to_string(track.index) + " is given twice";
      return false;
    }
    used[track.index] = true;
    // The count goes into a 16-bit field of each record, where 65536 would wrap to 0.
    if (track.sectors.size() > 0xffff) {
      why = "track " + std::to_string(track.index) +
            " holds more than 65535 records";
      return false;
    }
    for (const Sector& s : track.sectors) {
      if (s.data.size() > 0xffff) {
        why = "a sector of track " + std::to_string(track.index) +
              " holds more than 65535 bytes";
        return false;
      }
      size += d88::kRecordHeaderSize + static_cast<std::int64_t>(s.data.size());
      // Stopping early is enough: a size already past the limit fails the check after the loops,
      // whatever the remaining tracks hold.
      if (size > kMaxLoadedBytes) break;
    }
    if (size > kMaxLoadedBytes) break;
  }
  if (size + static_cast<std::int64_t>(out.size()) > kMaxLoadedBytes) {
    why = "the disk would take more than " +
          std::to_string(kMaxLoadedBytes >> 20) + " MiB as a D88 file";
    return false;
  }
  const std::size_t base = out.size();
  // The zero fill matters: track entries not set below stay 0, and a short name is padded with
  // zeros.
  out.resize(base + static_cast<std::size_t>(size), 0);
  // Taken only after the resize, which may move the buffer.
  std::uint8_t* header = out.data() + base;
  std::memcpy(header + d88::kNameOffset, disk.name.data(),
              disk.name.size() < static_cast<std::size_t>(d88::kNameLength)
                  ? disk.name.size()
                  : static_cast<std::size_t>(d88::kNameLength));
  header[d88::kWriteProtectOffset] =
      disk.writeProtected ? static_cast<std::uint8_t>(d88::kWriteProtected) : 0;
  header[d88::kMediaTypeOffset] = disk.mediaType;
  d88::writeLe32(header + d88::kDiskSizeOffset,
                 static_cast<std::uint32_t>(size));
  // Offsets count from this image's own header, not from the start of `out`, so images can stand
  // back to back.
  std::size_t at = d88::kHeaderSize;
  for (const Track& track : disk.tracks) {
    // A track without records stays absent: an entry must point at one.
    if (track.sectors.empty()) continue;
    d88::writeLe32(
        header + d88::kTrackTableOffset + d88::kTrackEntrySize * track.index,
        static_cast<std::uint32_t>(at));
    for (const Sector& s : track.sectors) {
      std::uint8_t* record = header + at;
      record[0] = s.c;
      record[1] = s.h;
      record[2] = s.r;
      record[3] = s.n;
      // Every record repeats its track's record count.
      d88::writeLe16(record + d88::kRecordCountOffset,
                     static_cast<std::uint16_t>(track.sectors.size()));
      record[d88::kDensityOffset] = s.density;
      record[d88::kDeletedOffset] = s.deleted;
      record[d88::kStatusOffset] = s.status;
      d88::writeLe16(record + d88::kRecordDataLengthOffset,
                     static_cast<std::uint16_t>(s.data.size()));
      if (!s.data.empty()) {
        std::memcpy(record + d88::kRecordHeaderSize, s.data.data(),
                    s.data.size());
      }
      // Must advance exactly as the first pass counted: two records of 256 bytes move it by 2 *
      // (16 + 256) = 544.
      at += d88::kRecordHeaderSize + s.data.size();
    }
  }
  return true;
}

std::vector<std::uint8_t> d88File(const LoadedDisk& loaded, std::string& why) {
  std::vector<std::uint8_t> out;
  for (const Disk& disk : loaded.disks) {
    // One refused disk discards the images already built. With no disks the result is empty too,
    // but `why` is left untouched.
    if (!appendD88Image(disk, out, why)) return {};
  }
  return out;
}

}  // namespace formats
