// SPDX-License-Identifier: MIT
// TeleDisk images (.td0), as TeleDisk 1.x and 2.x write them. Every number
// is little-endian; "CRC" is TeleDisk's CRC-16 (teleDiskCrc), from 0.
//
// Image header, 12 bytes, never packed:
//   0x00-0x01  signature: "TD" normal, "td" advanced compression (all that
//              follows the header is one LZHUF stream, formats/lzhuf.h;
//              TeleDisk 1.x, version below 20, packed with another scheme,
//              which is not read)
//   0x02       volume sequence, 0 for the first file of a set
//   0x03       check signature, the same in every file of a set
//   0x04       version of TeleDisk, 10 times major plus minor (21 = 2.1)
//   0x05       data rate: 0 250, 1 300, 2 500 kbit/s; bit 7 FM (all tracks)
//   0x06       drive type
//   0x07       stepping; bit 7: a comment block follows the header
//   0x08       DOS allocation: nonzero when only the sectors DOS had
//              allocated were read
//   0x09       sides
//   0x0a-0x0b  CRC of bytes 0x00-0x09
// Comment block, when header byte 0x07 has bit 7:
//   0x00-0x01  CRC of bytes 0x02-0x09 and the text
//   0x02-0x03  length of the text
//   0x04-0x09  year - 1900, month 0-11, day, hour, minute, second
//   0x0a-      the text, its lines ended by NUL bytes
// Then tracks, each a header and its sectors, up to a track header whose
// sector count is 255 (the end mark; nothing after it is read):
//   0x00       number of sectors, 0-254
//   0x01       cylinder
//   0x02       head; bit 7 FM (this track)
//   0x03       low byte of the CRC of bytes 0x00-0x02
// Each sector: a header, then its data block unless flag 0x10 or 0x20 is
// set or N is above 6 (TeleDisk keeps no data for such a sector):
//   0x00-0x03  C, H, R, N of its ID field (128 << N data bytes)
//   0x04       flags: 0x01 found more than once on the track, 0x02 read
//              with a data CRC error, 0x04 deleted-data mark, 0x10 not read
//              (DOS had not allocated it), 0x20 an ID without data, 0x40
//              data without an ID field
//   0x05       low byte of the CRC of the sector's 128 << N data bytes
// Data block:
//   0x00-0x01  length of what follows: the encoding byte and its bytes
//   0x02       encoding: 0 the data as it is; 1 a 2-byte pattern repeated
//              (a count of 2 bytes, then the pattern); 2 runs, each either
//              0, a length L and L bytes as they are, or n (1 or more), a
//              count and a pattern of 2^n bytes repeated count times
//
// A track goes to D88 track 2C + H, its sectors in file order with their
// own IDs. What the flags say goes into each record as a dumping tool's
// controller would have said it: a deleted-data mark, a data CRC error (for
// flag 0x02 and for data that fails its CRC), no data mark and no data (an
// ID without data, a sector not read), no ID address mark (data without
// an ID). Of a sector found twice, the first is kept; of a track given
// twice, the first.
#include "formats/teledisk.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "formats/lzhuf.h"

namespace formats {

namespace {

constexpr std::uint16_t kPolynomial = 0xa097;
constexpr std::uint8_t kEndMark = 255;
constexpr int kFirstPackedVersion = 20;  // TeleDisk 2.0: LZHUF
constexpr int kMaxDataSizeCode = 6;      // 8192 bytes
// Cylinders of a 2D disk, with the two extra that some drives reach.
constexpr int kMax2DCylinders = 42;

constexpr std::uint8_t kFlagDuplicated = 0x01;
constexpr std::uint8_t kFlagCrcError = 0x02;
constexpr std::uint8_t kFlagDeleted = 0x04;
constexpr std::uint8_t kFlagNotAllocated = 0x10;
constexpr std::uint8_t kFlagNoData = 0x20;
constexpr std::uint8_t kFlagNoId = 0x40;

// The CRC of each byte value, shifted through the polynomial bit by bit.
struct CrcTable {
  std::uint16_t of[256];
};

constexpr CrcTable makeCrcTable() {
  CrcTable table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned crc = value << 8;
    for (int k = 0; k < 8; ++k) {
      crc = (crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1;
    }
    table.of[value] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr CrcTable kCrcTable = makeCrcTable();

// The bytes after the image header: the file's own, or unpacked from its
// LZHUF stream.
class Records {
 public:
  Records(const std::uint8_t* bytes, std::size_t length, LzhufDecoder* packed)
      : plain_(bytes, length), packed_(packed) {}
  // The next `count` bytes, or null where the records end first; valid
  // until the next call.
  const std::uint8_t* take(std::size_t count) {
    static const std::uint8_t kNothing = 0;
    if (count == 0) return &kNothing;
    if (packed_ == nullptr) return plain_.take(count);
    buffer_.resize(count);
    if (packed_->read(buffer_.data(), count) < count) return nullptr;
    return buffer_.data();
  }
  bool limitReached() const {
    return packed_ != nullptr && packed_->limitReached();
  }

 private:
  ByteReader plain_;
  LzhufDecoder* packed_;
  std::vector<std::uint8_t> buffer_;
};

std::string sizeText(std::size_t bytes) {
  if (bytes != 0 && bytes % (std::size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  return std::to_string(bytes) + " bytes";
}

std::string hex16(unsigned value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) {
    text += kDigits[(value >> shift) & 0xf];
  }
  return text;
}

// Turns a data block (its encoding byte and what follows) into the
// sector's `size` bytes; false with `why` set when it does not make them.
bool decodeBlock(const std::uint8_t* block, std::size_t length,
                 std::size_t size, std::vector<std::uint8_t>& data,
                 std::string& why) {
  const std::uint8_t* body = block + 1;
  const std::size_t bodyLength = length - 1;
  data.clear();
  switch (block[0]) {
    case 0:
      if (bodyLength != size) {
        why = "its data block holds " + std::to_string(bodyLength) +
              " bytes, not the sector's " + std::to_string(size);
        return false;
      }
      data.assign(body, body + bodyLength);
      return true;
    case 1: {
      if (bodyLength != 4) {
        why = "its repeated pattern takes " + std::to_string(bodyLength) +
              " bytes, not 4";
        return false;
      }
      const std::size_t count = d88::readLe16(body);
      if (count * 2 != size) {
        why = "its pattern repeated " + std::to_string(count) +
              " times makes " + std::to_string(count * 2) +
              " bytes, not the sector's " + std::to_string(size);
        return false;
      }
      for (std::size_t k = 0; k < count; ++k) {
        data.push_back(body[2]);
        data.push_back(body[3]);
      }
      return true;
    }
    case 2: {
      std::size_t at = 0;
      while (at < bodyLength) {
        const std::uint8_t type = body[at++];
        if (at >= bodyLength) {
          why = "a run of its data block ends early";
          return false;
        }
        const std::size_t count = body[at++];
        // A literal run is `count` bytes; a repeat, a pattern of 2^type.
        std::size_t patternLength = count;
        std::size_t repeats = 1;
        if (type != 0) {
          if (type > 13) {
            why = "a run of its data block repeats a pattern of 2^" +
                  std::to_string(type) + " bytes";
            return false;
          }
          patternLength = std::size_t{1} << type;
          repeats = count;
        }
        if (patternLength > bodyLength - at) {
          why = "a run of its data block ends early";
          return false;
        }
        if (patternLength * repeats > size - data.size()) {
          why = "its runs make more than the sector's " + std::to_string(size) +
                " bytes";
          return false;
        }
        for (std::size_t k = 0; k < repeats; ++k) {
          data.insert(data.end(), body + at, body + at + patternLength);
        }
        at += patternLength;
      }
      if (data.size() != size) {
        why = "its runs make " + std::to_string(data.size()) +
              " bytes, not the sector's " + std::to_string(size);
        return false;
      }
      return true;
    }
    default:
      why = "its data block is in encoding " + std::to_string(block[0]) +
            ", not one of TeleDisk's (0 as it is, 1 a repeated pattern, 2 "
            "runs)";
      return false;
  }
}

}  // namespace

std::uint16_t teleDiskCrc(const std::uint8_t* bytes, std::size_t length,
                          std::uint16_t crc) {
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^
                                     kCrcTable.of[(crc >> 8) ^ bytes[i]]);
  }
  return crc;
}

bool teleDiskHeaderCrcHolds(const std::uint8_t* bytes, std::size_t length) {
  if (length < kTeleDiskHeaderSize) return false;
  const bool normal = bytes[0] == 'T' && bytes[1] == 'D';
  const bool advanced = bytes[0] == 't' && bytes[1] == 'd';
  return (normal || advanced) &&
         teleDiskCrc(bytes, 10) == d88::readLe16(bytes + 10);
}

LoadedDisk loadTeleDisk(const std::uint8_t* bytes, std::size_t length) {
  return loadTeleDiskWithin(bytes, length, kMaxTeleDiskUnpacked);
}

LoadedDisk loadTeleDiskWithin(const std::uint8_t* bytes, std::size_t length,
                              std::size_t unpackLimit) {
  LoadedDisk loaded;
  std::size_t notesLeftOut = 0;
  auto note = [&loaded, &notesLeftOut](std::string text) {
    if (loaded.notes.size() < kMaxTeleDiskNotes) {
      loaded.notes.push_back(std::move(text));
    } else {
      ++notesLeftOut;
    }
  };
  auto refuse = [&loaded](std::string why) {
    loaded.refusal = std::move(why);
    loaded.disks.clear();
    loaded.notes.clear();
    return std::move(loaded);
  };

  if (length < kTeleDiskHeaderSize) {
    return refuse("the file ends inside TeleDisk's 12-byte image header");
  }
  const bool normal = bytes[0] == 'T' && bytes[1] == 'D';
  const bool advanced = bytes[0] == 't' && bytes[1] == 'd';
  if (!normal && !advanced) {
    return refuse(
        "the file does not start with TeleDisk's signature, TD or td");
  }
  const std::uint16_t storedCrc = d88::readLe16(bytes + 10);
  const std::uint16_t headerCrc = teleDiskCrc(bytes, 10);
  if (storedCrc != headerCrc) {
    return refuse("the image header fails its check (CRC " + hex16(storedCrc) +
                  " stored, " + hex16(headerCrc) + " computed)");
  }
  if (bytes[2] != 0) {
    return refuse("the file is a later volume (" + std::to_string(bytes[2]) +
                  " from 0) of a TeleDisk set; only an image whole in one "
                  "file is read");
  }
  if (advanced && bytes[4] < kFirstPackedVersion) {
    return refuse(
        "the image is packed with the advanced compression of "
        "TeleDisk 1.x (version " +
        std::to_string(bytes[4]) +
        "), which is not read; TeleDisk 2.x can unpack it");
  }
  const int rate = bytes[5] & 0x7f;
  if (rate > 2) {
    return refuse("the data rate code " + std::to_string(rate) +
                  " is not one of TeleDisk's (0 250, 1 300, 2 500 kbit/s)");
  }
  const bool diskFm = (bytes[5] & 0x80) != 0;
  if (bytes[8] != 0) {
    note(
        "TeleDisk read only the sectors DOS had allocated; the others are "
        "kept without data");
  }

  // The decoder's tables take 13 KB: on the heap, for the page's stack.
  std::unique_ptr<LzhufDecoder> decoder;
  if (advanced) {
    decoder = std::make_unique<LzhufDecoder>(
        bytes + kTeleDiskHeaderSize, length - kTeleDiskHeaderSize, unpackLimit);
  }
  Records records(bytes + kTeleDiskHeaderSize, length - kTeleDiskHeaderSize,
                  decoder.get());
  auto ended = [&records, unpackLimit, &refuse](const std::string& where) {
    if (records.limitReached()) {
      return refuse("the packed records unpack to more than " +
                    sizeText(unpackLimit));
    }
    return refuse("the file ends inside " + where);
  };

  if (bytes[7] & 0x80) {
    const std::uint8_t* p = records.take(10);
    if (p == nullptr) return ended("the comment block's header");
    std::uint8_t header[10];
    std::memcpy(header, p, sizeof header);
    const std::size_t textLength = d88::readLe16(header + 2);
    const std::uint8_t* text = records.take(textLength);
    if (text == nullptr) return ended("the comment");
    const std::uint16_t crc =
        teleDiskCrc(text, textLength, teleDiskCrc(header + 2, 8));
    if (crc != d88::readLe16(header)) {
      note("the comment block fails its check (CRC " +
           hex16(d88::readLe16(header)) + " stored, " + hex16(crc) +
           " computed)");
    }
  }

  Disk disk;
  std::int64_t d88Size = d88::kHeaderSize;
  bool used[d88::kTrackCount] = {};
  int highestCylinder = -1;
  for (int record = 0;; ++record) {
    // Names are made only for a message: most tracks need none.
    auto recordName = [record] {
      return "track record " + std::to_string(record);
    };
    const std::uint8_t* p = records.take(1);
    if (p == nullptr) {
      return ended("the tracks, before the end mark (a track of 255 sectors)");
    }
    const std::uint8_t count = p[0];
    if (count == kEndMark) break;
    p = records.take(3);
    if (p == nullptr) return ended("the header of " + recordName());
    const std::uint8_t trackHeader[3] = {count, p[0], p[1]};
    const int cylinder = p[0];
    const int head = p[1] & 0x7f;
    const bool fm = diskFm || (p[1] & 0x80) != 0;
    auto trackName = [cylinder, head] {
      return "cylinder " + std::to_string(cylinder) + " head " +
             std::to_string(head);
    };
    if ((teleDiskCrc(trackHeader, 3) & 0xff) != p[2]) {
      return refuse("the header of " + recordName() + " (" + trackName() +
                    ") fails its check");
    }
    const int index = 2 * cylinder + head;
    bool keep = false;
    if (head > 1) {
      note(recordName() + " gives head " + std::to_string(head) + "; left out");
    } else if (index >= d88::kTrackCount) {
      note(trackName() + " is past the " + std::to_string(d88::kTrackCount) +
           " tracks of a D88 image; left out");
    } else if (used[index]) {
      note(trackName() + " is given again; the first is kept");
    } else {
      keep = true;
    }
    Track track;
    track.index = index;
    for (int s = 0; s < count; ++s) {
      p = records.take(6);
      if (p == nullptr) {
        return ended("sector header " + std::to_string(s) + " of " +
                     trackName());
      }
      Sector sector;
      sector.c = p[0];
      sector.h = p[1];
      sector.r = p[2];
      sector.n = p[3];
      const std::uint8_t flags = p[4];
      const std::uint8_t crcByte = p[5];
      auto sectorName = [&sector, &trackName] {
        return "sector C" + std::to_string(sector.c) + " H" +
               std::to_string(sector.h) + " R" + std::to_string(sector.r) +
               " N" + std::to_string(sector.n) + " of " + trackName();
      };
      const bool hasBlock = (flags & (kFlagNotAllocated | kFlagNoData)) == 0 &&
                            sector.n <= kMaxDataSizeCode;
      if (hasBlock) {
        p = records.take(2);
        if (p == nullptr) {
          return ended("the data block of " + sectorName());
        }
        const std::size_t blockLength = d88::readLe16(p);
        if (blockLength == 0) {
          return refuse("the data block of " + sectorName() +
                        " is empty, without its encoding");
        }
        p = records.take(blockLength);
        if (p == nullptr) return ended("the data block of " + sectorName());
        std::string why;
        if (!decodeBlock(p, blockLength, std::size_t{128} << sector.n,
                         sector.data, why)) {
          return refuse(sectorName() + ": " + why);
        }
      }
      if (!keep) continue;
      bool twice = false;
      for (const Sector& other : track.sectors) {
        twice |= other.c == sector.c && other.h == sector.h &&
                 other.r == sector.r && other.n == sector.n;
      }
      if ((flags & kFlagDuplicated) && twice) {
        note(sectorName() + " stands twice on the track; the first is kept");
        continue;
      }
      if (fm) sector.density = d88::kSingleDensity;
      if (flags & kFlagDeleted) sector.deleted = d88::kDeletedData;
      if (flags & kFlagNoData) {
        sector.status = d88::kStatusNoDataMark;
        note(sectorName() + " has an ID without data; kept without data");
      } else if (flags & kFlagNotAllocated) {
        sector.status = d88::kStatusNoDataMark;
        note(sectorName() +
             " was not read, as DOS had not allocated it; kept "
             "without data");
      } else if (!hasBlock) {
        sector.status = d88::kStatusNoDataMark;
        note(sectorName() +
             " is larger than TeleDisk keeps data for; kept "
             "without data");
      } else if (flags & kFlagNoId) {
        sector.status = d88::kStatusNoAddressMark;
        note(sectorName() +
             " was found without an ID field; kept with no ID "
             "address mark");
      } else if (flags & kFlagCrcError) {
        sector.status = d88::kStatusDataCrcError;
        note(sectorName() + " was read with a data CRC error");
      }
      if (hasBlock && (teleDiskCrc(sector.data.data(), sector.data.size()) &
                       0xff) != crcByte) {
        if (sector.status == d88::kStatusGood) {
          sector.status = d88::kStatusDataCrcError;
        }
        note(sectorName() +
             ": its data fails its check; kept as a data CRC "
             "error");
      }
      d88Size += d88::kRecordHeaderSize +
                 static_cast<std::int64_t>(sector.data.size());
      if (d88Size > kMaxLoadedBytes) {
        return refuse("the disk would take more than " +
                      std::to_string(kMaxLoadedBytes >> 20) +
                      " MiB as a D88 file");
      }
      track.sectors.push_back(std::move(sector));
    }
    if (keep && !track.sectors.empty()) {
      used[index] = true;
      if (cylinder > highestCylinder) highestCylinder = cylinder;
      disk.tracks.push_back(std::move(track));
    }
  }
  if (rate == 2) {
    disk.mediaType = d88::kMedia2HD;
  } else if (highestCylinder + 1 > kMax2DCylinders) {
    disk.mediaType = d88::kMedia2DD;
  }  // else 2D, a Disk's own
  if (notesLeftOut > 0) {
    loaded.notes.push_back(
        notesLeftOut == 1 ? std::string("1 more note of this image is left out")
                          : std::to_string(notesLeftOut) +
                                " more notes of this image are left out");
  }
  loaded.disks.push_back(std::move(disk));
  return loaded;
}

}  // namespace formats
