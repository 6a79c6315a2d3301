// SPDX-License-Identifier: MIT
#include "formats/mfm.h"

#include <algorithm>
#include <array>

namespace formats {

namespace {

std::array<std::uint16_t, 256> makeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    }
    table[byte] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

const std::array<std::uint16_t, 256> kCrcTable = makeCrcTable();

// The data cells of a byte of cells (its 2nd, 4th, 6th and 8th), as 4 bits.
std::array<std::uint8_t, 256> makeDataBits() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned cells = 0; cells < 256; ++cells) {
    table[cells] =
        static_cast<std::uint8_t>(((cells >> 3) & 8) | ((cells >> 2) & 4) |
                                  ((cells >> 1) & 2) | (cells & 1));
  }
  return table;
}

const std::array<std::uint8_t, 256> kDataBits = makeDataBits();

std::uint8_t dataByte(std::uint16_t cells) {
  return static_cast<std::uint8_t>((kDataBits[cells >> 8] << 4) |
                                   kDataBits[cells & 0xff]);
}

constexpr std::uint16_t kMfmSync = 0x4489;        // A1 without its fifth clock
constexpr std::uint16_t kFmIdMark = 0xf57e;       // FE, clock C7
constexpr std::uint16_t kFmDataMark = 0xf56f;     // FB, clock C7
constexpr std::uint16_t kFmDeletedMark = 0xf56a;  // F8, clock C7
constexpr std::size_t kCellsPerByte = 16;
// A controller gives up on the data mark some 40 bytes after the ID field
// (gap 2 and the sync); this leaves room for a writer's longer gap.
constexpr std::size_t kDataMarkWindow = 64 * kCellsPerByte;

struct Mark {
  std::size_t start = 0;  // the first cell of the mark (of its first A1)
  std::size_t after = 0;  // the first cell after the mark byte
  std::uint8_t byte = 0;
};

bool isFmMark(std::uint16_t cells) {
  return cells == kFmIdMark || cells == kFmDataMark || cells == kFmDeletedMark;
}

// The first mark that starts at a cell in [from, limit).
bool findMark(const BitStream& bits, std::size_t from, std::size_t limit,
              Encoding encoding, Mark& mark) {
  const std::vector<std::uint8_t>& bytes = bits.bytes();
  const std::size_t stop =
      std::min(bits.size(), limit + kCellsPerByte - 1);  // last cell read + 1
  std::uint32_t cells = 0;
  const std::size_t primed = from + kCellsPerByte - 1;
  for (std::size_t i = from; i < stop; ++i) {
    cells = (cells << 1) | ((bytes[i >> 3] >> (7 - (i & 7))) & 1);
    const auto word = static_cast<std::uint16_t>(cells);
    if (i < primed) continue;
    if (encoding == Encoding::kMfm ? word != kMfmSync : !isFmMark(word)) {
      continue;
    }
    mark.start = i + 1 - kCellsPerByte;
    std::size_t at = i + 1;
    if (encoding == Encoding::kMfm) {
      // The rest of the sync (three A1s as written), then the mark byte.
      while (bits.word(at) == kMfmSync) at += kCellsPerByte;
      mark.byte = dataByte(bits.word(at));
      at += kCellsPerByte;
    } else {
      mark.byte = dataByte(word);
    }
    mark.after = at;
    return true;
  }
  return false;
}

void readBytes(const BitStream& bits, std::size_t cell, std::size_t count,
               std::uint8_t* out) {
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = dataByte(bits.word(cell + kCellsPerByte * k));
  }
}

// The CRC a field starts from: MFM's covers its three A1s.
std::uint16_t fieldCrc(Encoding encoding, std::uint8_t mark) {
  static const std::uint8_t kSync[3] = {0xa1, 0xa1, 0xa1};
  std::uint16_t crc = 0xffff;
  if (encoding == Encoding::kMfm) crc = crc16(crc, kSync, 3);
  return crc16(crc, &mark, 1);
}

bool isDataMark(std::uint8_t mark) { return mark >= 0xf8 && mark <= 0xfb; }

}  // namespace

void BitStream::append(const BitStream& from, std::size_t first,
                       std::size_t count) {
  reserve(size_ + count);
  // From this stream too: each read is of cells already there.
  for (; count >= 8; count -= 8, first += 8) {
    pushEight(static_cast<std::uint8_t>(from.word(first) >> 8));
  }
  for (std::size_t k = 0; k < count; ++k) push(from.at(first + k));
}

std::uint16_t BitStream::word(std::size_t cell) const {
  if (cell >= size_) return 0;
  const std::size_t at = cell >> 3;
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    v = (v << 8) | (at + k < bytes_.size() ? bytes_[at + k] : 0);
  }
  // Cells past the end are 0: push() and pushRun() set only the 1s.
  return static_cast<std::uint16_t>(v >> (8 - (cell & 7)));
}

std::uint16_t crc16(std::uint16_t crc, const std::uint8_t* bytes,
                    std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^
                                     kCrcTable[(crc >> 8) ^ bytes[i]]);
  }
  return crc;
}

std::vector<DecodedSector> decodeTrack(const BitStream& bits, std::size_t begin,
                                       std::size_t end, Encoding encoding) {
  std::vector<DecodedSector> sectors;
  std::size_t at = begin;
  Mark mark;
  while (sectors.size() < kMaxDecodedSectors &&
         findMark(bits, at, end, encoding, mark)) {
    if (mark.byte != 0xfe) {
      // A data field without its ID, or the index mark: passed over.
      at = mark.after;
      continue;
    }
    std::uint8_t id[6];
    readBytes(bits, mark.after, 6, id);
    DecodedSector s;
    s.c = id[0];
    s.h = id[1];
    s.r = id[2];
    s.n = id[3];
    s.position = mark.start;
    const std::size_t idEnd = mark.after + 6 * kCellsPerByte;
    const std::uint16_t idCrc = crc16(fieldCrc(encoding, 0xfe), id, 4);
    if (idCrc != ((id[4] << 8) | id[5])) {
      // A controller reads no data after an ID it cannot trust.
      s.status = SectorRead::kIdCrcError;
      s.end = idEnd;
      sectors.push_back(std::move(s));
      at = idEnd;
      continue;
    }
    Mark data;
    if (findMark(bits, idEnd, idEnd + kDataMarkWindow, encoding, data) &&
        isDataMark(data.byte)) {
      const std::size_t size = std::size_t{128} << std::min(s.n, kMaxSizeCode);
      s.data.resize(size);
      readBytes(bits, data.after, size, s.data.data());
      std::uint8_t stored[2];
      readBytes(bits, data.after + kCellsPerByte * size, 2, stored);
      const std::uint16_t crc =
          crc16(fieldCrc(encoding, data.byte), s.data.data(), size);
      s.status = crc == ((stored[0] << 8) | stored[1])
                     ? SectorRead::kGood
                     : SectorRead::kDataCrcError;
      s.deleted = data.byte <= 0xf9;
      at = data.after + kCellsPerByte * (size + 2);
    } else {
      // The next ID mark, if that is what was found, is found again.
      s.status = SectorRead::kNoDataMark;
      at = idEnd;
    }
    s.end = at;
    sectors.push_back(std::move(s));
  }
  return sectors;
}

}  // namespace formats
