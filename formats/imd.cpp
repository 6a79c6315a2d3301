// SPDX-License-Identifier: MIT
// ImageDisk (IMD) images.
//
// The file opens with an ASCII header line and a comment, together ended by
// one 0x1a byte:
//   "IMD v.vv: dd/mm/yyyy hh:mm:ss" CR LF, then the comment, then 0x1a
// Tracks follow back to back until the file ends, each:
//   0x00       mode: rate and encoding (0 500 kbit/s FM, 1 300 FM, 2 250 FM,
//              3 500 kbit/s MFM, 4 300 MFM, 5 250 MFM)
//   0x01       cylinder
//   0x02       head in bit 0; bit 7: a cylinder map follows, bit 6: a head
//              map follows; the other bits are 0
//   0x03       number of sectors
//   0x04       size code: 128 << code bytes a sector (0-6), or 0xff: a
//              table of each sector's size follows
//   then       the sector numbering map, one R a sector
//   then       the cylinder map, one C a sector (when bit 7 is set)
//   then       the head map, one H a sector (when bit 6 is set)
//   then       the size table, one 16-bit little-endian size a sector
//              (when the size code is 0xff)
//   then       one data record a sector, in the map's order: a type byte,
//              then the data:
//                0     data unavailable, nothing follows
//                1, 2  normal data: all the bytes, or (compressed) one byte
//                      that fills the sector
//                3, 4  deleted data, the same two ways
//                5, 6  data read with an error, the same two ways
//                7, 8  deleted data read with an error, the same two ways
//
// As D88: track index 2 * cylinder + head, from the track's own fields; C
// and H of each sector from the maps where given; FM tracks as single
// density; deleted data with the deleted-data byte, a data error as a data
// CRC error, unavailable data as a record without data and no data mark.
// The media byte is 2HD when a track was written at 500 kbit/s, else 2D or
// 2DD by the highest cylinder. A file that ends inside a track keeps the
// tracks before it; a track given again, or past the table's 164 entries,
// is left out; each is a note.
#include "formats/imd.h"

#include <cstring>

#include "formats/sector_formats_util.h"

namespace formats {

namespace {

constexpr std::uint8_t kCommentEnd = 0x1a;
constexpr std::uint8_t kMaxMode = 5;
constexpr std::uint8_t kCylinderMapFlag = 0x80;
constexpr std::uint8_t kHeadMapFlag = 0x40;
constexpr std::uint8_t kHeadBit = 0x01;
constexpr std::uint8_t kMaxSizeCode = 6;
constexpr std::uint8_t kSizeTable = 0xff;
constexpr std::uint8_t kMaxRecordType = 8;

bool highRateMode(std::uint8_t mode) { return mode == 0 || mode == 3; }
bool fmMode(std::uint8_t mode) { return mode <= 2; }

std::string at(std::size_t position) {
  return " at byte " + std::to_string(position);
}

}  // namespace

LoadedDisk loadImd(const std::uint8_t* bytes, std::size_t length) {
  LoadedDisk loaded;
  if (length < 4 || std::memcmp(bytes, "IMD ", 4) != 0) {
    loaded.refusal = "the file does not start with \"IMD \"";
    return loaded;
  }
  const void* end = std::memchr(bytes, kCommentEnd, length);
  if (end == nullptr) {
    loaded.refusal = "the header's comment has no end: no 0x1a byte follows it";
    return loaded;
  }
  const std::size_t headerEnd =
      static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - bytes);
  // The comment starts after the header line.
  std::size_t comment = 0;
  while (comment < headerEnd && bytes[comment] != '\n') ++comment;
  if (comment < headerEnd) ++comment;
  addCommentNote(bytes + comment, headerEnd - comment, loaded.notes);

  ByteReader in(bytes, length);
  in.seek(headerEnd + 1);
  Disk disk;
  LoadBudget budget;
  StatusTallies tallies;
  SectorTally unavailable("data unavailable in the source");
  bool seen[d88::kTrackCount] = {};
  std::int64_t repeated = 0;
  std::int64_t outside = 0;
  bool highRate = false;
  std::int32_t highestCylinder = 0;
  while (!in.atEnd()) {
    const std::size_t trackAt = in.position();
    std::uint8_t mode = 0, cylinder = 0, head = 0, count = 0, sizeCode = 0;
    const bool whole = in.u8(mode) && in.u8(cylinder) && in.u8(head) &&
                       in.u8(count) && in.u8(sizeCode);
    if (whole && mode > kMaxMode) {
      loaded.refusal = "the track" + at(trackAt) + " gives mode " +
                       std::to_string(mode) + ", not 0-5";
      return loaded;
    }
    if (whole && (head & ~(kCylinderMapFlag | kHeadMapFlag | kHeadBit))) {
      loaded.refusal = "the track" + at(trackAt) + " gives head byte " +
                       std::to_string(head) + ", with bits other than 0, 6, 7";
      return loaded;
    }
    if (whole && sizeCode > kMaxSizeCode && sizeCode != kSizeTable) {
      loaded.refusal = "the track" + at(trackAt) + " gives size code " +
                       std::to_string(sizeCode) + ", not 0-6 or 0xff";
      return loaded;
    }
    const std::uint8_t* numbers = whole ? in.take(count) : nullptr;
    const std::uint8_t* cylinders =
        numbers && (head & kCylinderMapFlag) ? in.take(count) : numbers;
    const std::uint8_t* heads =
        cylinders && (head & kHeadMapFlag) ? in.take(count) : cylinders;
    const std::uint8_t* sizes = heads && sizeCode == kSizeTable
                                    ? in.take(2 * std::size_t{count})
                                    : heads;
    Track track;
    track.index = trackIndexOf(cylinder, head & kHeadBit);
    bool complete = sizes != nullptr;
    for (std::uint8_t i = 0; complete && i < count; ++i) {
      const std::size_t recordAt = in.position();
      std::uint8_t type = 0;
      if (!in.u8(type)) {
        complete = false;
        break;
      }
      if (type > kMaxRecordType) {
        loaded.refusal = "the sector record" + at(recordAt) + " has type " +
                         std::to_string(type) + ", not 0-8";
        return loaded;
      }
      const std::int64_t size = sizeCode == kSizeTable
                                    ? d88::readLe16(sizes + 2 * i)
                                    : std::int64_t{128} << sizeCode;
      Sector s;
      s.c = (head & kCylinderMapFlag) ? cylinders[i] : cylinder;
      s.h = (head & kHeadMapFlag) ? heads[i] : (head & kHeadBit);
      s.r = numbers[i];
      s.n = sizeCodeAtMost(size);
      s.density = fmMode(mode) ? d88::kSingleDensity : 0;
      if (type == 0) {
        s.status = d88::kStatusNoDataMark;
        if (!budget.take(0)) {
          loaded.refusal = LoadBudget::refusal();
          return loaded;
        }
      } else {
        const bool compressed = type % 2 == 0;
        const std::uint8_t* data = in.take(compressed ? 1 : size);
        if (data == nullptr) {
          complete = false;
          break;
        }
        if (!budget.take(size)) {
          loaded.refusal = LoadBudget::refusal();
          return loaded;
        }
        if (compressed) {
          s.data.assign(static_cast<std::size_t>(size), data[0]);
        } else {
          s.data.assign(data, data + size);
        }
        if (type == 3 || type == 4 || type == 7 || type == 8) {
          s.deleted = d88::kDeletedData;
        }
        if (type >= 5) s.status = d88::kStatusDataCrcError;
      }
      track.sectors.push_back(std::move(s));
    }
    if (!complete) {
      loaded.notes.push_back("the file ends inside the track" + at(trackAt) +
                             ": it is left out");
      break;
    }
    if (track.sectors.empty()) continue;  // an unformatted track
    if (track.index < 0) {
      ++outside;
      continue;
    }
    if (seen[track.index]) {
      ++repeated;
      continue;
    }
    seen[track.index] = true;
    highRate = highRate || highRateMode(mode);
    if (cylinder > highestCylinder) highestCylinder = cylinder;
    for (const Sector& s : track.sectors) {
      if (s.status == d88::kStatusNoDataMark) {
        unavailable.add(track.index, s.r);
      } else {
        tallies.count(s, track.index);
      }
    }
    disk.tracks.push_back(std::move(track));
  }
  tallies.addNotes(loaded.notes);
  unavailable.addNote(loaded.notes);
  addLeftOutNotes(repeated, outside, "past cylinder 81", loaded.notes);
  disk.mediaType = mediaOf(highRate, highestCylinder);
  loaded.disks.push_back(std::move(disk));
  return loaded;
}

}  // namespace formats
