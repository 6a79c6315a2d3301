// SPDX-License-Identifier: MIT
#include "tests/format_writers.h"

#include <algorithm>
#include <cstring>

#include "d88/d88_reader.h"

namespace d88test {

namespace {

// Converts between the loaders' disk model and file bytes: one function fills a formats::Disk from
// the first image of a D88 file, and a writer for each other format turns such a disk into a byte
// buffer. Tracks are found by index, which is 2 * cylinder + head throughout. The DSK and NFD
// writers keep sector IDs and take status through fdcStatusOf(), while the IMD writer folds status
// into its record types. The FDI and DIM writers go through fixedSector(), so they keep only data
// bytes, placed by sector number. Fields that depend on the final layout are patched in once the
// sizes before them are known.
void putBytes(Bytes& out, const void* data, std::size_t length) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + length);
}

void putText(Bytes& out, const std::string& text) {
  putBytes(out, text.data(), text.size());
}

// Only the low 16 bits are written, which appendLe32() relies on for its first half: 0x12345678
// gives 78 56, then 34 12.
void appendLe16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendLe32(Bytes& out, std::uint32_t value) {
  appendLe16(out, value);
  appendLe16(out, value >> 16);
}

// Returns null when no track has that index. A track without sectors is still returned, so callers
// that need sectors test for both.
const formats::Track* trackAt(const formats::Disk& disk, int index) {
  for (const formats::Track& t : disk.tracks) {
    if (t.index == index) return &t;
  }
  return nullptr;
}

// Tracks that are present but empty do not count, and a disk without sectors gives -1, which
// writeDsk() turns into 0 cylinders.
int highestIndex(const formats::Disk& disk) {
  int highest = -1;
  for (const formats::Track& t : disk.tracks) {
    if (!t.sectors.empty()) highest = std::max(highest, t.index);
  }
  return highest;
}

// Empty data gives false, so writeImd() can read data[0] whenever it chooses a compressed record.
bool oneByte(const Bytes& data) {
  return !data.empty() &&
         std::all_of(data.begin(), data.end(),
                     [&data](std::uint8_t b) { return b == data[0]; });
}

std::size_t sizeOf(const formats::Sector& s) { return std::size_t{128} << s.n; }

// The copies a sector's data stands for: k when it is k times its size.
std::size_t copiesOf(const formats::Sector& s) {
  // With N 1 the size is 256: 768 bytes give 3 copies, while 256, 300 or no bytes give 1.
  const std::size_t size = sizeOf(s);
  return s.data.size() > size && s.data.size() % size == 0
             ? s.data.size() / size
             : 1;
}

// A fixed geometry's sector R `r` of track `index`: the disk's, or filler.
Bytes fixedSector(const formats::Disk& disk, int index, int r,
                  std::size_t size) {
  const formats::Track* track = trackAt(disk, index);
  if (track != nullptr) {
    for (const formats::Sector& s : track->sectors) {
      if (s.r == r) {
        // The first sector with this R wins, whatever its C, H or N. Its data is cut or padded
        // with kFiller to exactly `size`, so the position of every later sector stays computable.
        Bytes data = s.data;
        data.resize(size, kFiller);
        return data;
      }
    }
  }
  return Bytes(size, kFiller);
}

}  // namespace

formats::Disk diskOfD88(const Bytes& d88) {
  formats::Disk disk;
  d88::D88Reader reader;
  reader.openMemory(d88, d88::FileIdentity());
  // A file whose first image cannot be selected gives a disk with no tracks instead of an error.
  if (!reader.selectImage(0)) return disk;
  disk.name = reader.diskName();
  disk.mediaType = static_cast<std::uint8_t>(reader.mediaType());
  disk.writeProtected = reader.writeProtect() == d88::kWriteProtected;
  // These buffers are shared by all calls and overwritten for each track or record, so their
  // contents are copied into the model before the next read, and calls must not overlap.
  static d88::RecordInfo records[4096];
  static std::uint8_t data[65536];
  for (int t = 0; t < d88::kTrackCount; ++t) {
    // Skipped tracks leave gaps in disk.tracks, so a position in that vector is not a track index;
    // trackAt() searches for this reason.
    if (!reader.trackUsable(t)) continue;
    formats::Track track;
    track.index = t;
    const std::int32_t count = reader.listRecords(t, records, 4096);
    for (std::int32_t i = 0; i < count; ++i) {
      const d88::RecordInfo& r = records[i];
      formats::Sector s;
      s.c = r.c;
      s.h = r.h;
      s.r = r.r;
      s.n = r.n;
      s.density = r.density;
      s.deleted = r.deleted;
      s.status = r.status;
      const std::int32_t got = reader.readRecordData(r, data, r.dataLength);
      // The length kept is what the read returned, which the writers then use as the sector's real
      // data size.
      s.data.assign(data, data + got);
      track.sectors.push_back(std::move(s));
    }
    disk.tracks.push_back(std::move(track));
  }
  return disk;
}

void fdcStatusOf(const formats::Sector& s, std::uint8_t& st1,
                 std::uint8_t& st2) {
  st1 = 0;
  st2 = 0;
  switch (s.status) {
    case d88::kStatusNoDataMark:
      st1 = 0x01;
      st2 = 0x01;
      break;
    case d88::kStatusDataCrcError:
      st1 = 0x20;
      st2 = 0x20;
      break;
    // An ID error sets only ST1; the same bit in ST2 as well is what marks a data error.
    case d88::kStatusIdCrcError:
      st1 = 0x20;
      break;
    case d88::kStatusNoAddressMark:
      st1 = 0x01;
      break;
    default:
      break;
  }
  // Added after the switch so that it combines with an error: deleted data with a data CRC error
  // gives ST1 0x20 and ST2 0x60.
  if (s.deleted == d88::kDeletedData) st2 |= 0x40;
}

Bytes writeImd(const formats::Disk& disk, const ImdOptions& options) {
  Bytes out;
  putText(out, "IMD 1.18: 01/02/2024 03:04:05\r\n" + options.comment);
  out.push_back(0x1a);
  const bool high = disk.mediaType == d88::kMedia2HD;
  for (const formats::Track& track : disk.tracks) {
    if (track.sectors.empty()) continue;
    const std::uint8_t cylinder = static_cast<std::uint8_t>(track.index / 2);
    const std::uint8_t head = static_cast<std::uint8_t>(track.index % 2);
    // The option only sets the starting value; the loop below can switch a map on but never off,
    // so a track that needs one has it even when `maps` is false.
    bool cylinderMap = options.maps;
    bool headMap = options.maps;
    bool sizeTable = options.maps;
    for (const formats::Sector& s : track.sectors) {
      cylinderMap = cylinderMap || s.c != cylinder;
      headMap = headMap || s.h != head;
      // One size code serves the whole track only if all sectors share N and hold exactly that
      // many bytes. A sector without data does not force the table, as it is listed there at its
      // nominal size.
      sizeTable = sizeTable || s.n != track.sectors[0].n ||
                  (s.data.size() != sizeOf(s) && !s.data.empty());
    }
    const bool fm = track.sectors[0].density == d88::kSingleDensity;
    // The mode byte joins data rate and encoding: 0 and 3 are FM and MFM at the high rate, 2 and 5
    // at the low one. A track has one mode, so the first sector's density decides.
    out.push_back(fm ? (high ? 0 : 2) : (high ? 3 : 5));
    out.push_back(cylinder);
    out.push_back(static_cast<std::uint8_t>(head | (cylinderMap ? 0x80 : 0) |
                                            (headMap ? 0x40 : 0)));
    out.push_back(static_cast<std::uint8_t>(track.sectors.size()));
    // 0xff in place of a size code announces the table of 16-bit sizes that follows the maps.
    out.push_back(sizeTable ? 0xff : track.sectors[0].n);
    // The order is fixed by the format: sector numbers, cylinder map, head map, size table, then
    // the data records in the same sector order.
    for (const formats::Sector& s : track.sectors) out.push_back(s.r);
    if (cylinderMap) {
      for (const formats::Sector& s : track.sectors) out.push_back(s.c);
    }
    if (headMap) {
      for (const formats::Sector& s : track.sectors) out.push_back(s.h);
    }
    if (sizeTable) {
      for (const formats::Sector& s : track.sectors) {
        appendLe16(out, static_cast<std::uint32_t>(
                            s.data.empty() ? sizeOf(s) : s.data.size()));
      }
    }
    for (const formats::Sector& s : track.sectors) {
      if (s.data.empty() && s.status == d88::kStatusNoDataMark) {
        // Type 0 means no data is available, and no bytes follow it.
        out.push_back(0);
        continue;
      }
      const bool deleted = s.deleted == d88::kDeletedData;
      const bool error = s.status == d88::kStatusDataCrcError;
      const bool compressed = options.compress && oneByte(s.data);
      // The odd types hold full data and the next even one its compressed form: deleted data with
      // a CRC error, all one byte, is 7 + 1 = 8. Other error statuses have no type here and are
      // written as 1 or 3.
      std::uint8_t type = error ? (deleted ? 7 : 5) : (deleted ? 3 : 1);
      if (compressed) ++type;
      out.push_back(type);
      if (compressed) {
        out.push_back(s.data[0]);
      } else {
        putBytes(out, s.data.data(), s.data.size());
      }
    }
  }
  return out;
}

Bytes writeDsk(const formats::Disk& disk, bool extended) {
  const int highest = highestIndex(disk);
  std::uint8_t sides = 1;
  for (const formats::Track& t : disk.tracks) {
    if (t.index % 2 == 1 && !t.sectors.empty()) sides = 2;
  }
  // Indexes 4 and 5 both belong to cylinder 2, so either as the highest gives 3 cylinders.
  const int cylinders = highest < 0 ? 0 : highest / 2 + 1;
  std::vector<Bytes> blocks;
  for (int c = 0; c < cylinders; ++c) {
    for (int h = 0; h < sides; ++h) {
      const formats::Track* track = trackAt(disk, 2 * c + h);
      if (track == nullptr || track->sectors.empty()) {
        // The empty block holds the track's place, keeping blocks[i] at cylinder i / sides and
        // head i % sides.
        blocks.emplace_back();
        continue;
      }
      Bytes block(0x100, 0);
      std::memcpy(block.data(), "Track-Info\r\n", 12);
      block[0x10] = static_cast<std::uint8_t>(c);
      block[0x11] = static_cast<std::uint8_t>(h);
      if (extended) {
        block[0x12] = disk.mediaType == d88::kMedia2HD ? 2 : 1;
        block[0x13] = track->sectors[0].density == d88::kSingleDensity ? 1 : 2;
      }
      block[0x14] = track->sectors[0].n;
      block[0x15] = static_cast<std::uint8_t>(track->sectors.size());
      block[0x16] = 0x4e;
      block[0x17] = kFiller;
      for (std::size_t i = 0; i < track->sectors.size(); ++i) {
        const formats::Sector& s = track->sectors[i];
        // Taken afresh for each sector, because inserting data at the end of the loop can move the
        // block's storage.
        std::uint8_t* id = block.data() + 0x18 + 8 * i;
        id[0] = s.c;
        id[1] = s.h;
        id[2] = s.r;
        id[3] = s.n;
        fdcStatusOf(s, id[4], id[5]);
        if (extended) {
          // The actual length is stored, so 768 bytes under N 1 read as three copies of a 256-byte
          // sector.
          d88::writeLe16(id + 6, static_cast<std::uint32_t>(s.data.size()));
        }
        Bytes data = s.data;
        // Plain DSK has no length for each sector, so all of them take the size given by the first
        // sector's N, being cut or filled to fit.
        if (!extended) data.resize(std::size_t{128} << block[0x14], kFiller);
        block.insert(block.end(), data.begin(), data.end());
      }
      // Rounds up to whole 256-byte units, since the extended header counts in them: 256 + 3 * 128
      // = 640 becomes 768.
      block.resize((block.size() + 255) / 256 * 256, 0);
      blocks.push_back(std::move(block));
    }
  }
  std::size_t largest = 0;
  for (const Bytes& b : blocks) largest = std::max(largest, b.size());
  Bytes out(0x100, 0);
  const char* signature = extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n"
                                   : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
  // Both signatures are 34 bytes long, so the creator text at 0x22 follows directly.
  std::memcpy(out.data(), signature, 34);
  std::memcpy(out.data() + 0x22, "d88 tests", 9);
  out[0x30] = static_cast<std::uint8_t>(cylinders);
  out[0x31] = sides;
  if (!extended)
    d88::writeLe16(out.data() + 0x32, static_cast<std::uint32_t>(largest));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Bytes block = blocks[i];
    if (extended) {
      // A 4864-byte block is entered as 19. An empty one is entered as 0 and adds no bytes to the
      // file.
      out[0x34 + i] = static_cast<std::uint8_t>(block.size() / 256);
    } else {
      if (block.empty()) {
        // An unformatted track: a block that lists no sectors.
        block.assign(0x100, 0);
        std::memcpy(block.data(), "Track-Info\r\n", 12);
        block[0x10] = static_cast<std::uint8_t>(i / sides);
        block[0x11] = static_cast<std::uint8_t>(i % sides);
      }
      // The header gives a single track size, so every block must fill it for the next to be
      // found.
      block.resize(largest, 0);
    }
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

Bytes writeNfd(const formats::Disk& disk, const NfdOptions& options) {
  Bytes out(0x120, 0);
  std::memcpy(out.data(),
              options.revision == 0 ? "T98FDDIMAGE.R0" : "T98FDDIMAGE.R1", 14);
  std::memcpy(out.data() + 0x10, "written by the tests", 20);
  out[0x114] = disk.writeProtected ? 1 : 0;
  out[0x115] = 2;
  const std::uint8_t pda = disk.mediaType == d88::kMedia2HD ? 0x90 : 0x10;
  auto entry = [pda, &options](Bytes& to, const formats::Sector& s) {
    const std::size_t at = to.size();
    // Resizing comes before taking the pointer, as growing the buffer may move it.
    to.resize(at + 16, 0);
    std::uint8_t* e = to.data() + at;
    e[0] = s.c;
    e[1] = s.h;
    e[2] = s.r;
    e[3] = s.n;
    e[4] = s.density == d88::kSingleDensity ? 0 : 1;
    e[5] = s.deleted == d88::kDeletedData ? 1 : 0;
    fdcStatusOf(s, e[7], e[8]);
    e[8] = static_cast<std::uint8_t>(e[8] & ~0x40);  // the DDAM flag says it
    if (options.revision == 0) {
      e[9] = pda;
    } else {
      // Counts the repeats after the first copy: three copies are stored as 2.
      e[9] = static_cast<std::uint8_t>(copiesOf(s) - 1);
      e[10] = pda;
    }
  };
  Bytes data;
  if (options.revision == 0) {
    // Revision 0 has no track pointers: its 163 rows of 26 entries are always complete, so the
    // headers end at 288 + 163 * 26 * 16 = 68096. Sectors past the 26th are left out, data
    // included.
    for (int t = 0; t < 163; ++t) {
      const formats::Track* track = trackAt(disk, t);
      const std::size_t count = track ? track->sectors.size() : 0;
      for (std::size_t i = 0; i < 26; ++i) {
        if (i < count) {
          entry(out, track->sectors[i]);
          putBytes(data, track->sectors[i].data.data(),
                   track->sectors[i].data.size());
        } else {
          out.resize(out.size() + 16, 0xff);
        }
      }
    }
  } else {
    // The 164 four-byte pointers from 0x120 end at 0x3b0, and 16 zero bytes bring the first track
    // header to 0x3c0. Pointers of tracks without sectors stay 0.
    out.resize(0x3c0, 0);
    bool first = true;
    for (int t = 0; t < 164; ++t) {
      const formats::Track* track = trackAt(disk, t);
      if (track == nullptr || track->sectors.empty()) continue;
      const int specials = first ? options.specialReads : 0;
      first = false;
      // Written before the track's header is appended, while out.size() is still that header's
      // offset.
      d88::writeLe32(out.data() + 0x120 + 4 * t,
                     static_cast<std::uint32_t>(out.size()));
      appendLe16(out, static_cast<std::uint32_t>(track->sectors.size()));
      appendLe16(out, static_cast<std::uint32_t>(specials));
      out.resize(out.size() + 12, 0);
      for (const formats::Sector& s : track->sectors) {
        entry(out, s);
        putBytes(data, s.data.data(), s.data.size());
      }
      for (int i = 0; i < specials; ++i) {
        const std::size_t at = out.size();
        out.resize(at + 16, 0);
        out[at] = 0x02;  // read diagnostic
        out[at + 1] = static_cast<std::uint8_t>(t / 2);
        out[at + 2] = static_cast<std::uint8_t>(t % 2);
        out[at + 3] = static_cast<std::uint8_t>(i + 1);
        d88::writeLe32(out.data() + at + 9, options.specialReadBytes);
        // Special-read data goes after the data of the same track's sectors, matching the order of
        // the entries.
        data.insert(data.end(), options.specialReadBytes, 0x5a);
      }
    }
  }
  // Must come before the data is appended: at this point the size is that of all headers, which is
  // where the data starts.
  d88::writeLe32(out.data() + 0x110, static_cast<std::uint32_t>(out.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes writeFdi(const formats::Disk& disk, const Geometry& geometry,
               std::uint32_t fddType) {
  const std::size_t size = std::size_t{128} << geometry.n;
  Bytes out;
  const std::uint32_t headerSize = 4096;
  // The default geometry gives 256 * 16 * 2 * 40 = 327680 bytes, which the loops below produce
  // exactly, as missing sectors are filled.
  const std::uint32_t dataSize = static_cast<std::uint32_t>(
      size * geometry.sectors * geometry.heads * geometry.cylinders);
  for (const std::uint32_t v :
       {0u, fddType, headerSize, dataSize, static_cast<std::uint32_t>(size),
        std::uint32_t{geometry.sectors}, std::uint32_t{geometry.heads},
        std::uint32_t{geometry.cylinders}}) {
    appendLe32(out, v);
  }
  out.resize(headerSize, 0);
  for (int c = 0; c < geometry.cylinders; ++c) {
    for (int h = 0; h < geometry.heads; ++h) {
      for (int r = 1; r <= geometry.sectors; ++r) {
        // The index steps by 2 for each cylinder even with one head, so a single-sided geometry
        // takes only the even tracks.
        const Bytes s = fixedSector(disk, 2 * c + h, r, size);
        out.insert(out.end(), s.begin(), s.end());
      }
    }
  }
  return out;
}

Bytes writeDim(const formats::Disk& disk, std::uint8_t type,
               const Geometry& geometry) {
  const std::size_t size = std::size_t{128} << geometry.n;
  Bytes out(0x100, 0);
  out[0] = type;
  std::memcpy(out.data() + 0xab, "DIFC HEADER  ", 13);
  // Both sides are always walked; geometry.heads is not consulted.
  for (int t = 0; t < 2 * geometry.cylinders; ++t) {
    const formats::Track* track = trackAt(disk, t);
    if (track == nullptr || track->sectors.empty()) continue;
    // Tracks without sectors keep flag 0 and add no data, so a track's offset depends on how many
    // flags before it are set. A flagged track is written in full, with filler for any sector it
    // lacks.
    out[1 + t] = 1;
    for (int r = 1; r <= geometry.sectors; ++r) {
      const Bytes s = fixedSector(disk, t, r, size);
      out.insert(out.end(), s.begin(), s.end());
    }
  }
  return out;
}

}  // namespace d88test
