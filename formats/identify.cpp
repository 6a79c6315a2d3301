// SPDX-License-Identifier: MIT
#include "formats/identify.h"

#include <cstring>

#include "formats/archive.h"
#include "formats/dim.h"
#include "formats/dsk.h"
#include "formats/fdi.h"
#include "formats/hfe.h"
#include "formats/imd.h"
#include "formats/mfi.h"
#include "formats/nfd.h"
#include "formats/scp.h"
#include "formats/teledisk.h"

namespace formats {

namespace {

using d88::readLe16;
using d88::readLe32;

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(readLe32(p));
}

// ---- The checks after a signature's bytes, for those short enough to be
// a D88 disk's name, and for formats that have no signature bytes.

// ImageDisk: "IMD v.vv: date time", the version's digits and its colon.
bool imdHeader(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  const auto digit = [](std::uint8_t b) { return b >= '0' && b <= '9'; };
  if (length < 9 || !digit(s[4]) || s[5] != '.') return false;
  std::int32_t i = 6;
  while (i < length && i < 10 && digit(s[i])) ++i;
  return i > 6 && i < length && s[i] == ':';
}

// HFE v1: revision 0, a track count, one or two sides.
bool hfeHeader(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  return length >= 12 && s[8] == 0 && s[9] != 0 && (s[10] == 1 || s[10] == 2);
}

// MFI: cylinders (in quarter tracks at most 84 x 4) and heads.
bool mfiHeader(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  if (length < 24) return false;
  const std::uint32_t cylinders = le32(s + 16), heads = le32(s + 20);
  return cylinders >= 1 && cylinders <= 84 * 4 && heads >= 1 && heads <= 2;
}

// SCP: revolutions and a track range that the format allows.
bool scpHeader(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  return length >= 16 && s[5] >= 1 && s[5] <= 32 && s[6] <= s[7] && s[7] <= 167;
}

// TeleDisk's CRC-16 (polynomial 0xa097, from 0) over the header's first ten
// bytes, stored after them.
std::uint16_t teleDiskCrc(const std::uint8_t* p, std::int32_t n) {
  std::uint16_t crc = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (p[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0xa097
                                                      : crc << 1);
    }
  }
  return crc;
}

bool teleDiskHeader(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  return length >= 12 && teleDiskCrc(s, 10) == readLe16(s + 10);
}

// gzip: the deflate method and no reserved flag.
bool gzipHeader(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  return length >= 10 && s[2] == 8 && (s[3] & 0xe0) == 0;
}

// bzip2: a block size digit, then a block's or the stream end's magic.
bool bzip2Header(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  static const std::uint8_t block[] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
  static const std::uint8_t end[] = {0x17, 0x72, 0x45, 0x38, 0x50, 0x90};
  return length >= 10 && s[3] >= '1' && s[3] <= '9' &&
         (std::memcmp(s + 4, block, 6) == 0 || std::memcmp(s + 4, end, 6) == 0);
}

// LZH: a method "-lh?-" or "-lz?-" at byte 2, and the header's checksum
// (levels 0 and 1: byte 1 is the sum of the byte 0 header bytes from byte 2)
// or level 2's byte 20.
bool lzhHeader(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  if (length < 22 || s[2] != '-' || s[3] != 'l' ||
      (s[4] != 'h' && s[4] != 'z') || s[6] != '-') {
    return false;
  }
  if (s[20] == 2) return true;
  const std::int32_t size = s[0];
  if (size < 22 || 2 + size > length) return false;  // level 0, no name
  std::uint8_t sum = 0;
  for (std::int32_t i = 2; i < 2 + size; ++i) sum += s[i];
  return sum == s[1];
}

// ZIP's spanning marker is followed by the first local header.
bool zipSpanned(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  return length >= 8 && std::memcmp(s + 4, "PK\x03\x04", 4) == 0;
}

// MSA: sectors per track, sides and the track range, big-endian.
bool msaHeader(const std::uint8_t* s, std::int32_t length, std::int64_t) {
  if (length < 10) return false;
  const std::int32_t sectors = s[2] << 8 | s[3], sides = s[4] << 8 | s[5];
  const std::int32_t first = s[6] << 8 | s[7], last = s[8] << 8 | s[9];
  return sectors >= 1 && sectors <= 64 && sides <= 1 && first <= last &&
         last < 256;
}

// FDI (Anex86) has no signature bytes: a header whose size and data size add
// up to the file's size, and whose geometry fills the data exactly.
bool fdiHeader(const std::uint8_t* s, std::int32_t length, std::int64_t size) {
  if (length < 32 || le32(s) != 0) return false;
  const std::int64_t header = le32(s + 8), data = le32(s + 12);
  const std::int64_t bytes = le32(s + 16), sectors = le32(s + 20),
                     heads = le32(s + 24), cylinders = le32(s + 28);
  if (header < 32 || header + data != size) return false;
  if (bytes < 128 || bytes > 8192 || (bytes & (bytes - 1)) != 0) return false;
  if (sectors < 1 || sectors > 255 || heads < 1 || heads > 2 || cylinders < 1 ||
      cylinders > 255) {
    return false;
  }
  return bytes * sectors * heads * cylinders == data;
}

// clang-format off
#define BYTES(text) text, static_cast<std::int32_t>(sizeof text - 1)
// Longer and more particular signatures first.
constexpr Signature kSignatures[] = {
    {"edsk", "an extended CPC DSK image", FormatClass::kSectorImage, 0,
     BYTES("EXTENDED CPC DSK File\r\nDisk-Info\r\n"), nullptr, loadDsk},
    {"dsk", "a CPC DSK image", FormatClass::kSectorImage, 0,
     BYTES("MV - CPC"), nullptr, loadDsk},
    {"nfd", "an NFD r0 image", FormatClass::kSectorImage, 0,
     BYTES("T98FDDIMAGE.R0\0"), nullptr, loadNfd},
    {"nfd", "an NFD r1 image", FormatClass::kSectorImage, 0,
     BYTES("T98FDDIMAGE.R1\0"), nullptr, loadNfd},
    {"dim", "a DIM image", FormatClass::kSectorImage, 0xab,
     BYTES("DIFC HEADER  "), nullptr, loadDim},
    {"imd", "an ImageDisk (IMD) image", FormatClass::kSectorImage, 0,
     BYTES("IMD "), imdHeader, loadImd},
    {"teledisk", "a TeleDisk image", FormatClass::kSectorImage, 0,
     BYTES("TD\0"), teleDiskHeader, loadTeleDisk},
    {"teledisk", "a TeleDisk image (advanced compression)",
     FormatClass::kSectorImage, 0, BYTES("td\0"), teleDiskHeader,
     loadTeleDisk},
    {"mfi", "an MFI image", FormatClass::kFluxImage, 0, BYTES("MESSFLOPPY"),
     mfiHeader, loadMfi},
    {"mfi", "an MFI image", FormatClass::kFluxImage, 0, BYTES("MAMEFLOP"),
     mfiHeader, loadMfi},
    {"hfe", "an HFE image", FormatClass::kFluxImage, 0, BYTES("HXCPICFE"),
     hfeHeader, loadHfe},
    {"hfe", "an HFE v3 image", FormatClass::kFluxImage, 0, BYTES("HXCHFEV3"),
     hfeHeader, loadHfe},
    {"scp", "an SCP flux image", FormatClass::kFluxImage, 0, BYTES("SCP"),
     scpHeader, loadScp},
    {"86f", "an 86F image", FormatClass::kFluxImage, 0, BYTES("86BF"),
     nullptr, nullptr},
    {"woz", "a WOZ image (Apple II)", FormatClass::kOther, 0,
     BYTES("WOZ1\xff\n\r\n"), nullptr, nullptr},
    {"woz", "a WOZ image (Apple II)", FormatClass::kOther, 0,
     BYTES("WOZ2\xff\n\r\n"), nullptr, nullptr},
    {"sad", "a SAD image (SAM Coupe)", FormatClass::kOther, 0,
     BYTES("Aley's disk backup"), nullptr, nullptr},
    {"msa", "an MSA image (Atari ST)", FormatClass::kOther, 0,
     BYTES("\x0e\x0f"), msaHeader, nullptr},
    {"zip", "a ZIP archive", FormatClass::kArchive, 0, BYTES("PK\x03\x04"),
     nullptr, nullptr},
    {"zip", "a ZIP archive", FormatClass::kArchive, 0, BYTES("PK\x05\x06"),
     nullptr, nullptr},
    {"zip", "a ZIP archive", FormatClass::kArchive, 0, BYTES("PK\x07\x08"),
     zipSpanned, nullptr},
    {"gzip", "a gzip file", FormatClass::kArchive, 0, BYTES("\x1f\x8b"),
     gzipHeader, nullptr},
    {"bzip2", "a bzip2 file", FormatClass::kArchive, 0, BYTES("BZh"),
     bzip2Header, nullptr},
    {"xz", "an xz file", FormatClass::kArchive, 0,
     BYTES("\xfd" "7zXZ\0"), nullptr, nullptr},
    {"7z", "a 7z archive", FormatClass::kArchive, 0,
     BYTES("7z\xbc\xaf\x27\x1c"), nullptr, nullptr},
    {"lzh", "an LZH archive", FormatClass::kArchive, 2, BYTES("-l"),
     lzhHeader, nullptr},
    {"tar", "a tar archive", FormatClass::kArchive, 257, BYTES("ustar"),
     nullptr, nullptr},
    {"fdi", "an FDI image", FormatClass::kSectorImage, 0, "", 0, fdiHeader,
     loadFdi},
};
#undef BYTES
// clang-format on

// Text: no control byte but white space, and DOS's end-of-file mark and
// escape; bytes above 0x7f may be UTF-8 or Shift_JIS.
bool text(const std::uint8_t* bytes, std::int32_t length) {
  if (length == 0) return false;
  for (std::int32_t i = 0; i < length; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == 0x7f) return false;
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' &&
        b != 0x1a && b != 0x1b) {
      return false;
    }
  }
  return true;
}

// Disk images of other computers known by their size alone: a hint for a
// file read as no disk, never a reading.
struct SizeHint {
  std::int64_t size;
  const char* name;
};
constexpr SizeHint kSizeHints[] = {
    {174848, "a D64 image (Commodore 1541)"},
    {175531, "a D64 image (Commodore 1541)"},
    {196608, "a D64 image (Commodore 1541)"},
    {197376, "a D64 image (Commodore 1541)"},
    {819200, "an MGT image (SAM Coupe), or a raw image of 80 x 2 x 10 x 512"},
};

}  // namespace

const Signature* findSignature(const std::uint8_t* start, std::int32_t length,
                               std::int64_t size) {
  for (const Signature& s : kSignatures) {
    if (s.at + s.length > length) continue;
    if (s.length > 0 && std::memcmp(start + s.at, s.bytes,
                                    static_cast<std::size_t>(s.length)) != 0) {
      continue;
    }
    if (s.check != nullptr && !s.check(start, length, size)) continue;
    return &s;
  }
  return nullptr;
}

std::int32_t plausibleImageCount(d88::D88Reader& reader) {
  std::int32_t count = 0;
  while (count < reader.imageCount() && reader.selectImage(count) &&
         plausibleImage(reader)) {
    ++count;
  }
  reader.selectImage(-1);
  return count;
}

HeaderFacts headerFacts(const d88::D88Reader& reader) {
  HeaderFacts f;
  if (reader.currentImage() < 0) return f;
  const std::int64_t base = reader.imageOffset(reader.currentImage());
  const std::int64_t fileSize = reader.fileSize();
  const std::int64_t holds = fileSize >= 0 ? fileSize - base : -1;
  f.mediaType = reader.mediaType();
  f.unknownMedia = !d88::knownMedia(f.mediaType);
  f.size = static_cast<std::uint32_t>(reader.diskSize());
  f.sizeBelowHeader = f.size < static_cast<std::uint32_t>(d88::kHeaderSize);
  f.sizePastFile = !f.sizeBelowHeader && holds >= 0 && f.size > holds;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    const std::int32_t offset = reader.trackOffset(t);
    if (offset == 0) continue;
    const auto at = static_cast<std::uint32_t>(offset);
    // Below the first track of an older tool's table of 160 entries.
    if (at < static_cast<std::uint32_t>(d88::kShortTableEnd) || at > f.size) {
      ++f.outside;
    }
    // Where it stands in the file, as the reader takes the entry, whether
    // or not the size lets it be read: a track of a later image may point
    // back into an earlier one.
    const std::int64_t position = base + offset;
    if (position >= 0 &&
        (fileSize < 0 || d88::headerWithin(position, fileSize))) {
      ++f.inFile;
    }
  }
  return f;
}

bool plausible(const HeaderFacts& f) {
  const bool oddSize = f.sizeBelowHeader || f.sizePastFile;
  if (f.inFile == 0 && (f.unknownMedia || oddSize)) return false;
  return !(f.unknownMedia && oddSize && f.outside > 0);
}

bool plausibleImage(const d88::D88Reader& reader) {
  return reader.currentImage() >= 0 && plausible(headerFacts(reader));
}

D88Evidence d88Evidence(d88::D88Reader& reader, bool weigh) {
  D88Evidence e;
  if (reader.imageCount() == 0 || !reader.selectImage(0)) return e;
  e.headerRead = true;
  e.mediaType = reader.mediaType();
  e.knownMedia = d88::knownMedia(e.mediaType);
  e.sizeMended = reader.sizeMended();
  e.plausible = plausibleImage(reader);
  e.weighed = weigh;
  for (std::int32_t t = 0;
       weigh && t < d88::kTrackCount && e.examined < kExamined; ++t) {
    if (!reader.trackUsable(t)) continue;
    ++e.examined;
    d88::RecordInfo record;
    if (reader.listRecords(t, &record, 1) != 1) continue;
    // By track (C = t / 2, H = t % 2), or by cylinder as some one-sided
    // images index their table; N a size code a controller writes.
    const bool ofTrack = (record.c == t / 2 && record.h == t % 2) ||
                         (record.c == t && record.h == 0);
    if (ofTrack && record.n <= 7) ++e.agree;
  }
  reader.selectImage(-1);
  if (e.agree > 0 && 2 * e.agree >= e.examined) {
    e.strength = Strength::kStrong;
  } else if (e.plausible) {
    e.strength = Strength::kWeak;
  }
  return e;
}

RawEvidence rawEvidence(const std::uint8_t* start, std::int32_t length,
                        std::int64_t size) {
  RawEvidence e;
  e.geometry = rawGeometryOfSize(size);
  if (e.geometry == nullptr) return e;
  e.bootSector = bootSectorAgrees(*e.geometry, start, length);
  e.strength = e.bootSector ? Strength::kStrong : Strength::kWeak;
  return e;
}

Identification decide(const Signature* signature, const D88Evidence& d88,
                      const RawEvidence& raw, FormatChoice choice) {
  Identification id;
  id.signature = signature;
  id.d88 = d88;
  id.raw = raw;
  switch (choice) {
    case FormatChoice::kD88:
      id.reading = Reading::kD88;
      id.by = DecidedBy::kOption;
      return id;
    case FormatChoice::kRaw:
      id.reading = raw.geometry != nullptr ? Reading::kRaw : Reading::kNotD88;
      id.by = DecidedBy::kOption;
      return id;
    case FormatChoice::kD88Only:
    case FormatChoice::kAny:
      break;
  }
  if (signature != nullptr) {
    id.by = DecidedBy::kSignature;
    id.reading = Reading::kNotD88;
    if (choice == FormatChoice::kAny && signature->load != nullptr) {
      id.reading = Reading::kFormat;
    } else if (choice == FormatChoice::kAny &&
               signature->kind == FormatClass::kArchive && archivesRead()) {
      id.reading = Reading::kArchive;
    }
    return id;
  }
  const bool rawAllowed = choice == FormatChoice::kAny;
  if (rawAllowed && raw.strength != Strength::kNone) {
    id.by = DecidedBy::kEvidence;
    // A size that happens to be a geometry's does not outweigh a table that
    // agrees with its records; a boot sector that gives the geometry does
    // outweigh a header that is merely not clearly something else.
    id.closeCall = raw.strength == d88.strength;
    id.reading = d88.strength > raw.strength ||
                         (id.closeCall && d88.strength == Strength::kStrong)
                     ? Reading::kD88
                     : Reading::kRaw;
    return id;
  }
  id.by = d88.strength == Strength::kStrong ? DecidedBy::kEvidence
                                            : DecidedBy::kDefault;
  id.reading =
      d88.strength != Strength::kNone ? Reading::kD88 : Reading::kNotD88;
  return id;
}

std::string looksLike(const std::uint8_t* start, std::int32_t length,
                      std::int64_t size) {
  if (const Signature* s = findSignature(start, length, size)) {
    return s->kind == FormatClass::kArchive
               ? std::string(s->name) + " (unpack it first)"
               : std::string(s->name);
  }
  if (const RawGeometry* g = rawGeometryOfSize(size)) {
    return "a raw sector image of " + rawGeometryText(*g);
  }
  for (const SizeHint& hint : kSizeHints) {
    if (hint.size == size) return hint.name;
  }
  if (text(start, length)) return "text";
  return "";
}

}  // namespace formats
