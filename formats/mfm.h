// SPDX-License-Identifier: MIT
// Bits to sectors: the MFM and FM decoder of a track's bitstream, as a
// floppy controller reads it.
//
// A track is a stream of bit cells. MFM (double density) gives each data bit
// two cells, a clock cell and a data cell; the clock cell is 1 only between
// two data bits of 0. The address marks break that rule on purpose: the
// sync byte A1 written with one clock left out is the cell pattern 0x4489,
// which no byte of data can give. A controller's track, IBM System 34 style:
//
//   gap 4a (4E...)  12 x 00  3 x C2*  FC  gap 1
//   then for each sector:
//     12 x 00  3 x A1*  FE  C H R N  CRC CRC        the ID field
//     gap 2 (22 x 4E)
//     12 x 00  3 x A1*  FB  128 << N data bytes  CRC CRC   the data field
//     gap 3
//   gap 4b to the index
//
// (F8 in place of FB marks deleted data.) FM (single density) has no sync
// byte: its marks are bytes with a clock of C7 in place of FF, the cell
// patterns F57E (FE), F56F (FB) and F56A (F8). Each CRC is CRC-16 CCITT
// (polynomial 0x1021, preset 0xFFFF) over the field from its first A1 (MFM)
// or its mark (FM) to its last data byte.
#ifndef D88_FORMATS_MFM_H
#define D88_FORMATS_MFM_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

/// A track's bit cells in time order, packed 8 to a byte with the first
/// cell in the byte's top bit.
class BitStream {
 public:
  std::size_t size() const { return size_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  bool at(std::size_t cell) const {
    return cell < size_ && (bytes_[cell >> 3] >> (7 - (cell & 7))) & 1;
  }
  void push(bool one) {
    if ((size_ & 7) == 0) bytes_.push_back(0);
    if (one) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (size_ & 7));
    ++size_;
  }
  /// `zeros` cells of 0 and then a cell of 1, as a flux transition after a
  /// gap gives them.
  void pushRun(std::size_t zeros) {
    size_ += zeros;
    const std::size_t need = (size_ >> 3) + 1;
    if (bytes_.size() < need) bytes_.resize(need, 0);
    bytes_[size_ >> 3] |= static_cast<std::uint8_t>(0x80 >> (size_ & 7));
    ++size_;
  }
  /// Eight cells, the first in the top bit of `cells`.
  void pushEight(std::uint8_t cells) {
    const unsigned shift = size_ & 7;
    if (shift == 0) {
      bytes_.push_back(cells);
    } else {
      bytes_.back() |= static_cast<std::uint8_t>(cells >> shift);
      bytes_.push_back(static_cast<std::uint8_t>(cells << (8 - shift)));
    }
    size_ += 8;
  }
  /// Appends cells [first, first + count) of `from` (which may be this).
  void append(const BitStream& from, std::size_t first, std::size_t count);
  /// Sixteen cells from `cell` on, the first in the top bit; cells past the
  /// end read as 0.
  std::uint16_t word(std::size_t cell) const;
  void reserve(std::size_t cells) { bytes_.reserve((cells + 7) / 8); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t size_ = 0;
};

enum class Encoding : std::uint8_t { kMfm, kFm };

/// How a sector was read, as a controller reports it.
enum class SectorRead : std::uint8_t {
  kGood,
  kIdCrcError,    // the ID field's CRC does not match: no data is read
  kDataCrcError,  // the data field was read, and its CRC does not match
  kNoDataMark,    // no data mark follows the ID field closely enough
};

struct DecodedSector {
  std::uint8_t c = 0, h = 0, r = 0, n = 0;
  bool deleted = false;  // the data mark was F8
  SectorRead status = SectorRead::kGood;
  std::size_t position = 0;        // the cell where the ID mark starts
  std::size_t end = 0;             // the cell after its last field
  std::vector<std::uint8_t> data;  // 128 << N bytes (N at most 8), or none
};

/// The largest size code whose data is read: 32768 bytes. A larger N reads
/// as this one, as a controller that masks the code would.
constexpr std::uint8_t kMaxSizeCode = 8;

/// The most sectors one decode gives; a track has a few dozen at most.
constexpr std::size_t kMaxDecodedSectors = 256;

/// CRC-16 CCITT of `length` bytes, continued from `crc`.
std::uint16_t crc16(std::uint16_t crc, const std::uint8_t* bytes,
                    std::size_t length);

/// The sectors of `bits` whose ID mark starts at a cell in [begin, end), in
/// the order they stand. A field may run on past `end`: the cells after it
/// are what follows on the track (the next revolution, or the track's start
/// again). Each field is read whole once its mark is found, whatever marks
/// it holds, and the search goes on after it.
std::vector<DecodedSector> decodeTrack(const BitStream& bits, std::size_t begin,
                                       std::size_t end, Encoding encoding);

}  // namespace formats

#endif  // D88_FORMATS_MFM_H
