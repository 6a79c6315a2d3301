// SPDX-License-Identifier: MIT
// NFD images of PC-98 disks, revisions 0 (a fixed sector table) and 1 (a
// table for each track).
//
// Header, both revisions; numbers little-endian:
//   0x000-0x00f  "T98FDDIMAGE.R0" or "T98FDDIMAGE.R1", padded with NUL bytes
//   0x010-0x10f  comment, NUL-terminated
//   0x110-0x113  header size: the sectors' data start here
//   0x114        write protection (0 not protected)
//   0x115        number of heads, 1 or 2
//   0x116-0x11f  reserved
// Revision 0, from 0x120: 163 tracks of 26 sector entries, 16 bytes each,
// one entry a sector in the order the data is stored:
//   0x00-0x03  C, H, R, N (C 0xff: the entry is unused)
//   0x04       1 MFM, 0 FM
//   0x05       1 deleted data (DDAM), 0 normal
//   0x06-0x08  the controller's ST0, ST1, ST2 of the read
//   0x09       PDA, the disk type the BIOS was set to (0x10 640K 2DD,
//              0x30 1.44M 2HD, 0x90 1.2M 2HD)
//   0x0a-0x0f  reserved
// Each used entry's sector, 128 << N bytes, follows in table order.
// Revision 1, from 0x120: 164 offsets, 32-bit, of each track's table within
// the header (0: no track), then at 0x3b0 an offset of additional
// information and 12 reserved bytes. A track's table is 16 bytes:
//   0x00-0x01  number of sectors
//   0x02-0x03  number of special-read records (diagnostic reads)
//   0x04-0x0f  reserved
// then 16 bytes a sector:
//   0x00-0x03  C, H, R, N
//   0x04       1 MFM, 0 FM
//   0x05       1 deleted data (DDAM), 0 normal
//   0x06-0x08  ST0, ST1, ST2
//   0x09       retries: copies of the data stored after the first
//   0x0a       PDA
//   0x0b-0x0f  reserved
// then 16 bytes a special-read record:
//   0x00       the controller command
//   0x01-0x04  C, H, R, N
//   0x05-0x07  ST0, ST1, ST2
//   0x08       retries, as for a sector
//   0x09-0x0c  data length, 32-bit
//   0x0d       PDA
//   0x0e-0x0f  reserved
// The data follows from the header size on, track after track in index
// order: each sector's 128 << N bytes (and its retries' copies), then each
// special-read record's data (and its copies).
//
// As D88: revision 0's table position, and revision 1's table index, is the
// track index when the disk has two heads, and the cylinder (index 2 * it)
// when it has one; FM sectors as single density; the DDAM flag or ST2's
// control mark as deleted data; ST1 and ST2 as the record's status (see
// statusFromFdc); of several copies, the first; special-read records are
// left out. The media byte is 2HD for a PDA of 0x30 or 0x90, or a track
// that holds more than a 2DD track can, else 2D or 2DD by the highest
// cylinder. A file that ends inside the data keeps the sectors before it;
// each of these is a note.
#include "formats/nfd.h"

#include <cstring>

#include "formats/sector_formats_util.h"

namespace formats {

namespace {

constexpr std::size_t kSignatureLength = 16;
constexpr std::size_t kCommentOffset = 0x10;
constexpr std::size_t kCommentLength = 0x100;
constexpr std::size_t kHeaderSizeOffset = 0x110;
constexpr std::size_t kWriteProtectOffset = 0x114;
constexpr std::size_t kHeadsOffset = 0x115;
constexpr std::size_t kTableOffset = 0x120;
constexpr std::size_t kEntrySize = 16;
constexpr std::int32_t kR0Tracks = 163;
constexpr std::int32_t kR0Sectors = 26;
constexpr std::size_t kR0HeaderEnd =
    kTableOffset + kEntrySize * kR0Tracks * kR0Sectors;
constexpr std::size_t kR1HeaderEnd = kTableOffset + 4 * 164 + 16;
constexpr std::uint8_t kUnusedC = 0xff;
constexpr std::uint8_t kMaxSizeCode = 7;

bool highRatePda(std::uint8_t pda) { return pda == 0x30 || pda == 0x90; }

std::string at(std::size_t position) {
  return " at byte " + std::to_string(position);
}

// One sector entry of either revision; `retriesAt` is where its retry
// count stands (revision 1), or 0 for none.
struct Entry {
  const std::uint8_t* bytes;
  std::size_t retriesAt;
};

// What the two revisions share: the sectors as they are read, the
// tallies, and the media.
struct Loading {
  LoadedDisk loaded;
  Disk disk;
  LoadBudget budget;
  StatusTallies tallies;
  SectorTally copies{"several copies of its data, the first kept"};
  bool highRate = false;
  std::int32_t highestCylinder = 0;
  std::int64_t outside = 0;
  bool ended = false;  // the file ended inside the data
  std::int32_t heads = 2;
  std::size_t length = 0;
  std::size_t data = 0;  // where the next data is read

  // The D88 index of table track `t`.
  std::int32_t indexOf(std::int32_t t) const {
    return heads == 2 ? (t < d88::kTrackCount ? t : -1) : trackIndexOf(t, 0);
  }
  // Reads the sector of `e` into `track`; false after a refusal.
  bool sector(const Entry& e, const std::uint8_t* file, Track& track,
              std::int64_t& trackBytes, bool& pdaHigh);
  void finish();
};

bool Loading::sector(const Entry& e, const std::uint8_t* file, Track& track,
                     std::int64_t& trackBytes, bool& pdaHigh) {
  const std::uint8_t* id = e.bytes;
  if (id[3] > kMaxSizeCode) {
    loaded.refusal = "the sector entry" +
                     at(static_cast<std::size_t>(id - file)) +
                     " gives size code " + std::to_string(id[3]) + ", not 0-7";
    return false;
  }
  const std::size_t size = std::size_t{128} << id[3];
  const std::size_t stored = size * (1 + (e.retriesAt ? id[e.retriesAt] : 0));
  if (ended || stored > length - data) {
    ended = true;
    return true;
  }
  if (!budget.take(static_cast<std::int64_t>(size))) {
    loaded.refusal = LoadBudget::refusal();
    return false;
  }
  Sector s;
  s.c = id[0];
  s.h = id[1];
  s.r = id[2];
  s.n = id[3];
  s.density = id[4] == 0 ? d88::kSingleDensity : 0;
  s.deleted = id[5] != 0 || deletedFromFdc(id[8]) ? d88::kDeletedData : 0;
  s.status = statusFromFdc(id[7], id[8]);
  s.data.assign(file + data, file + data + size);
  data += stored;
  if (stored > size && track.index >= 0) copies.add(track.index, s.r);
  trackBytes += static_cast<std::int64_t>(size);
  const std::uint8_t pda = e.retriesAt ? id[10] : id[9];
  pdaHigh = pdaHigh || highRatePda(pda);
  track.sectors.push_back(std::move(s));
  return true;
}

}  // namespace

namespace {

void keepTrack(Loading& l, Track& track, std::int32_t t, std::int64_t bytes,
               bool pdaHigh) {
  if (track.sectors.empty()) return;
  if (track.index < 0) {
    ++l.outside;
    return;
  }
  l.highRate = l.highRate || pdaHigh || bytes > kMaxLowRateTrackBytes;
  const std::int32_t cylinder = l.heads == 2 ? t / 2 : t;
  if (cylinder > l.highestCylinder) l.highestCylinder = cylinder;
  for (const Sector& s : track.sectors) l.tallies.count(s, track.index);
  l.disk.tracks.push_back(std::move(track));
}

bool loadR0(Loading& l, const std::uint8_t* bytes) {
  for (std::int32_t t = 0; t < kR0Tracks; ++t) {
    Track track;
    track.index = l.indexOf(t);
    std::int64_t trackBytes = 0;
    bool pdaHigh = false;
    for (std::int32_t i = 0; i < kR0Sectors; ++i) {
      const std::uint8_t* e =
          bytes + kTableOffset + kEntrySize * (t * kR0Sectors + i);
      if (e[0] == kUnusedC) continue;
      if (!l.sector({e, 0}, bytes, track, trackBytes, pdaHigh)) return false;
    }
    keepTrack(l, track, t, trackBytes, pdaHigh);
  }
  return true;
}

bool loadR1(Loading& l, const std::uint8_t* bytes, std::size_t headerSize) {
  std::int64_t specials = 0;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    const std::size_t table = static_cast<std::uint32_t>(
        d88::readLe32(bytes + kTableOffset + 4 * static_cast<std::size_t>(t)));
    if (table == 0) continue;
    if (table < kR1HeaderEnd || table > headerSize ||
        headerSize - table < kEntrySize) {
      l.loaded.refusal = "the table of track " + std::to_string(t) + at(table) +
                         " is not inside the header's " +
                         std::to_string(headerSize) + " bytes";
      return false;
    }
    const std::size_t sectors = d88::readLe16(bytes + table);
    const std::size_t diags = d88::readLe16(bytes + table + 2);
    if ((sectors + diags) * kEntrySize > headerSize - table - kEntrySize) {
      l.loaded.refusal = "the table of track " + std::to_string(t) + " lists " +
                         std::to_string(sectors) + " sectors and " +
                         std::to_string(diags) +
                         " special reads, more than the header holds";
      return false;
    }
    Track track;
    track.index = l.indexOf(t);
    std::int64_t trackBytes = 0;
    bool pdaHigh = false;
    const std::uint8_t* e = bytes + table + kEntrySize;
    for (std::size_t i = 0; i < sectors; ++i, e += kEntrySize) {
      if (!l.sector({e, 9}, bytes, track, trackBytes, pdaHigh)) return false;
    }
    for (std::size_t i = 0; i < diags && !l.ended; ++i, e += kEntrySize) {
      const std::uint64_t copies = 1 + std::uint64_t{e[8]};
      const std::uint64_t stored =
          copies * static_cast<std::uint32_t>(d88::readLe32(e + 9));
      if (stored > l.length - l.data) {
        l.ended = true;
      } else {
        l.data += static_cast<std::size_t>(stored);
        ++specials;
      }
    }
    keepTrack(l, track, t, trackBytes, pdaHigh);
  }
  if (specials > 0) {
    l.loaded.notes.push_back(std::to_string(specials) +
                             " special-read record(s) are left out: D88 "
                             "holds only the sectors");
  }
  return true;
}

}  // namespace

void Loading::finish() {
  tallies.addNotes(loaded.notes);
  copies.addNote(loaded.notes);
  if (ended) {
    loaded.notes.push_back(
        "the file ends inside the sectors' data: the sectors from there on "
        "are left out");
  }
  addLeftOutNotes(0, outside, "past cylinder 81", loaded.notes);
  disk.mediaType = mediaOf(highRate, highestCylinder);
  loaded.disks.push_back(std::move(disk));
}

LoadedDisk loadNfd(const std::uint8_t* bytes, std::size_t length) {
  Loading l;
  const char* kR0 = "T98FDDIMAGE.R0";
  const char* kR1 = "T98FDDIMAGE.R1";
  const bool r0 =
      length >= kSignatureLength && std::memcmp(bytes, kR0, 14) == 0;
  const bool r1 =
      length >= kSignatureLength && std::memcmp(bytes, kR1, 14) == 0;
  if (!r0 && !r1) {
    l.loaded.refusal =
        "the file does not start with \"T98FDDIMAGE.R0\" or \"T98FDDIMAGE.R1\"";
    return l.loaded;
  }
  const std::size_t tablesEnd = r0 ? kR0HeaderEnd : kR1HeaderEnd;
  if (length < tablesEnd) {
    l.loaded.refusal = "the file ends inside its " + std::to_string(tablesEnd) +
                       "-byte header";
    return l.loaded;
  }
  const std::size_t headerSize =
      static_cast<std::uint32_t>(d88::readLe32(bytes + kHeaderSizeOffset));
  if (headerSize < tablesEnd || headerSize > length) {
    l.loaded.refusal = "the header size " + std::to_string(headerSize) +
                       " is not between its tables' end (" +
                       std::to_string(tablesEnd) + ") and the file's end (" +
                       std::to_string(length) + ")";
    return l.loaded;
  }
  const std::uint8_t heads = bytes[kHeadsOffset];
  if (heads != 1 && heads != 2) {
    l.loaded.refusal =
        "the header gives " + std::to_string(heads) + " heads, not 1 or 2";
    return l.loaded;
  }
  const std::uint8_t* comment = bytes + kCommentOffset;
  const void* nul = std::memchr(comment, 0, kCommentLength);
  addCommentNote(comment,
                 nul ? static_cast<std::size_t>(
                           static_cast<const std::uint8_t*>(nul) - comment)
                     : kCommentLength,
                 l.loaded.notes);
  l.heads = heads;
  l.length = length;
  l.data = headerSize;
  l.disk.writeProtected = bytes[kWriteProtectOffset] != 0;
  if (!(r0 ? loadR0(l, bytes) : loadR1(l, bytes, headerSize))) {
    l.loaded.disks.clear();
    return l.loaded;
  }
  l.finish();
  return l.loaded;
}

}  // namespace formats
