// SPDX-License-Identifier: MIT
#include "d88/disk_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace d88 {

namespace {

// The raw sector images read as disks, by exact size. 1D is laid out as the
// tools look tracks up, at 2 x C + H with H 0: the odd entries stay absent.
constexpr RawGeometry kRawGeometries[] = {
    {"2D", 40, 2, 16, 256, 0x00, 1},  {"2DD", 80, 2, 16, 256, 0x10, 1},
    {"2DD", 80, 2, 9, 512, 0x10, 2},  {"2HD", 77, 2, 8, 1024, 0x20, 3},
    {"2HD", 80, 2, 18, 512, 0x20, 2}, {"2HC", 80, 2, 15, 512, 0x20, 2},
    {"1D", 40, 1, 16, 256, 0x30, 1},
};

// The first record of the 160-entry table some older tools wrote starts
// here; a track below it stands inside any header.
constexpr std::int32_t kFirstTrackLeast = 0x2a0;

bool knownMedia(std::int32_t type) {
  return type == 0x00 || type == 0x10 || type == 0x20 || type == 0x30 ||
         type == 0x40;
}

bool startsWith(const std::uint8_t* bytes, std::int32_t length, std::int32_t at,
                const char* text) {
  const auto n = static_cast<std::int32_t>(std::strlen(text));
  return at + n <= length && std::memcmp(bytes + at, text, n) == 0;
}

// Other disk-image formats and archives, by the bytes they start with.
struct Signature {
  std::int32_t at;
  const char* bytes;
  const char* name;
};
constexpr Signature kSignatures[] = {
    {0, "IMD ", "an ImageDisk (IMD) image"},
    {0, "HXCPICFE", "an HFE image"},
    {0, "HXCHFEV3", "an HFE image"},
    {0, "MAMEFLOP", "an MFI image"},
    {0, "MESSFLOPPY", "an MFI image"},
    {0, "SCP", "an SCP flux image"},
    {0, "86BF", "an 86F image"},
    {0, "T98FDDIMAGE.R", "an NFD image"},
    {0, "MV - CPC", "a DSK image"},
    {0, "EXTENDED CPC DSK File", "an extended DSK image"},
    {0, "PK\x03\x04", "a ZIP archive (unpack it first)"},
    {0, "PK\x05\x06", "a ZIP archive (unpack it first)"},
    {0, "\x1f\x8b", "a gzip archive (unpack it first)"},
};

// TeleDisk: "TD" or, compressed, "td", then a volume sequence byte of 0.
bool teleDisk(const std::uint8_t* bytes, std::int32_t length) {
  return length >= 3 && bytes[2] == 0 &&
         (startsWith(bytes, length, 0, "TD") ||
          startsWith(bytes, length, 0, "td"));
}

// LZH: a method name "-lh5-" (or -lhN-, -lzs-, -lz5-) at offset 2.
bool lzh(const std::uint8_t* bytes, std::int32_t length) {
  return length >= 7 && bytes[2] == '-' && bytes[3] == 'l' &&
         (bytes[4] == 'h' || bytes[4] == 'z') && bytes[6] == '-';
}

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

// What the bytes say, before the size: a signature outweighs a size that
// happens to be a raw image's.
const char* signatureName(const std::uint8_t* bytes, std::int32_t length) {
  for (const Signature& s : kSignatures) {
    if (startsWith(bytes, length, s.at, s.bytes)) return s.name;
  }
  if (teleDisk(bytes, length)) return "a TeleDisk image";
  if (lzh(bytes, length)) return "an LZH archive (unpack it first)";
  return nullptr;
}

void putLe16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putLe32(std::uint8_t* at, std::uint32_t value) {
  putLe16(at, value);
  putLe16(at + 2, value >> 16);
}

}  // namespace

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

std::vector<std::uint8_t> d88FromRaw(const RawGeometry& g,
                                     const std::uint8_t* raw) {
  const std::int64_t tracks = std::int64_t{g.cylinders} * g.heads;
  const std::int64_t trackBytes =
      std::int64_t{g.sectors} * (kRecordHeaderSize + g.sectorBytes);
  std::vector<std::uint8_t> out(
      static_cast<std::size_t>(kHeaderSize + tracks * trackBytes), 0);
  out[kMediaTypeOffset] = g.mediaType;
  putLe32(out.data() + kDiskSizeOffset, static_cast<std::uint32_t>(out.size()));
  std::size_t at = kHeaderSize;
  const std::uint8_t* data = raw;
  for (std::int32_t c = 0; c < g.cylinders; ++c) {
    for (std::int32_t h = 0; h < g.heads; ++h) {
      putLe32(out.data() + kTrackTableOffset + 4 * (2 * c + h),
              static_cast<std::uint32_t>(at));
      for (std::int32_t r = 1; r <= g.sectors; ++r) {
        std::uint8_t* record = out.data() + at;
        record[0] = static_cast<std::uint8_t>(c);
        record[1] = static_cast<std::uint8_t>(h);
        record[2] = static_cast<std::uint8_t>(r);
        record[3] = g.sizeCode;
        putLe16(record + kRecordCountOffset,
                static_cast<std::uint32_t>(g.sectors));
        putLe16(record + kRecordDataLengthOffset,
                static_cast<std::uint32_t>(g.sectorBytes));
        std::memcpy(record + kRecordHeaderSize, data,
                    static_cast<std::size_t>(g.sectorBytes));
        data += g.sectorBytes;
        at += static_cast<std::size_t>(kRecordHeaderSize + g.sectorBytes);
      }
    }
  }
  return out;
}

bool plausibleImage(const D88Reader& reader) {
  if (reader.currentImage() < 0) return false;
  const std::int64_t base = reader.imageOffset(reader.currentImage());
  const std::int64_t fileSize = reader.fileSize();
  const std::int64_t holds = fileSize >= 0 ? fileSize - base : -1;
  const auto size = static_cast<std::uint32_t>(reader.diskSize());
  const bool unknownMedia = !knownMedia(reader.mediaType());
  const bool oddSize = size < static_cast<std::uint32_t>(kHeaderSize) ||
                       (holds >= 0 && size > holds);
  bool anyInFile = false, anyOutside = false;
  for (std::int32_t t = 0; t < kTrackCount; ++t) {
    const std::int32_t offset = reader.trackOffset(t);
    if (offset == 0) continue;
    const auto at = static_cast<std::uint32_t>(offset);
    if (at < static_cast<std::uint32_t>(kFirstTrackLeast) || at > size) {
      anyOutside = true;
    }
    // Where it stands in the file, as the reader takes the entry, whether
    // or not the size field lets it be read: a track of a later image may
    // point back into an earlier one.
    const std::int64_t position = base + offset;
    if (position >= 0 &&
        (fileSize < 0 || position + kRecordHeaderSize <= fileSize)) {
      anyInFile = true;
    }
  }
  if (!anyInFile && (unknownMedia || oddSize)) return false;
  return !(unknownMedia && oddSize && anyOutside);
}

std::string looksLike(const std::uint8_t* start, std::int32_t length,
                      std::int64_t size) {
  if (const char* name = signatureName(start, length)) return name;
  if (const RawGeometry* g = rawGeometryOfSize(size)) {
    return "a raw sector image of " + rawGeometryText(*g);
  }
  if (text(start, length)) return "text";
  return "";
}

OpenedDiskFile openDiskFile(D88Reader& reader, const char* path, bool d88Only) {
  OpenedDiskFile file;
  if (!reader.open(path)) {
    file.error = errno;
    return file;
  }
  file.opened = true;
  file.fileSize = reader.fileSize();
  if (reader.imageCount() > 0 && reader.selectImage(0) &&
      plausibleImage(reader)) {
    reader.selectImage(-1);
    return file;
  }
  reader.selectImage(-1);
  file.kind = DiskFileKind::kNotD88;
  InputFile input;
  if (!input.open(path)) return file;
  std::uint8_t start[kLookBytes];
  const std::int32_t got = input.readAt(0, start, kLookBytes);
  if (got < 0) return file;
  file.looksLike = looksLike(start, got, file.fileSize);
  const RawGeometry* g = rawGeometryOfSize(file.fileSize);
  if (d88Only || g == nullptr || signatureName(start, got) != nullptr) {
    return file;
  }
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(g->bytes()));
  if (input.readAt(0, raw.data(), static_cast<std::int32_t>(raw.size())) !=
      static_cast<std::int32_t>(raw.size())) {
    return file;
  }
  reader.openMemory(d88FromRaw(*g, raw.data()), input.identity());
  file.kind = DiskFileKind::kRaw;
  file.raw = g;
  file.looksLike.clear();
  return file;
}

std::string notD88Text(const OpenedDiskFile& file) {
  if (file.fileSize == 0) return "not a D88 file: it is empty";
  if (file.looksLike.empty()) return "not a D88 file";
  return "not a D88 file: it looks like " + file.looksLike;
}

}  // namespace d88
