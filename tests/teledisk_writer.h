// SPDX-License-Identifier: MIT
// Writes TeleDisk images (.td0) for the tests, in either compression, from
// a model of the file's records or from a D88 image; and an LZHUF packer,
// the other side of formats/lzhuf.h, with its own copy of the adaptive
// tree, so that a slip in one side shows against the other.
//
//   d88test::TdImage image = d88test::teleDiskFromD88(d88test::dataDisk());
//   image.advanced = true;
//   d88test::Bytes td0 = d88test::writeTeleDisk(image);
//
// Every CRC, count and length is worked out by the writer unless a field
// overrides it, to make damaged images.
#ifndef D88_TESTS_TELEDISK_WRITER_H
#define D88_TESTS_TELEDISK_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/d88_builder.h"

namespace d88test {

/// TeleDisk's CRC-16 (polynomial 0xA097, from `crc`), by a table.
std::uint16_t tdCrc(const Bytes& bytes, std::uint16_t crc = 0);

/// Packs with LZHUF: literals and matches given one by one.
class LzhufPacker {
 public:
  LzhufPacker();
  void literal(std::uint8_t byte);
  /// A match of `length` (3-60) bytes, `distance` (1-4096) back.
  void match(int distance, int length);
  /// The stream, its last byte padded with zero bits.
  Bytes finish();

 private:
  void putSymbol(int symbol);
  void putBits(std::uint32_t bits, int count);
  void bump(int symbol);
  void rebuild();

  Bytes out_;
  int bitsInLast_ = 8;  // bits used of out_'s last byte
  // The tree as the decoder keeps it: weights in sibling order, each
  // node's children (first of a pair) or symbol + kNodes, each parent.
  std::vector<unsigned> weight_;
  std::vector<int> child_;
  std::vector<int> up_;
};

/// `plain` packed greedily, with matches wherever three or more bytes
/// repeat within the window.
Bytes lzhufPack(const Bytes& plain);

/// One sector: its ID, flags and data, and how its data block is written.
struct TdSector {
  std::uint8_t c = 0, h = 0, r = 0, n = 1, flags = 0;
  Bytes data;
  /// 0 as it is, 1 a repeated pattern (of data's first two bytes), 2 runs;
  /// -1: 1 where the data is one 2-byte pattern, else the shorter of 0
  /// and 2.
  int encoding = -1;
  int crc = -1;  // the CRC byte; -1: the data's
  /// When not empty, the data block's bytes after its length field (the
  /// encoding byte first), written as they are.
  Bytes block;
  int blockLength = -1;  // the length field; -1: the block's
};

struct TdTrack {
  std::uint8_t cylinder = 0, head = 0;  // head bit 7: FM
  std::vector<TdSector> sectors;
  int count = -1;  // the sector count; -1: sectors.size()
  int crc = -1;    // the CRC byte; -1: the header's
};

struct TdImage {
  bool advanced = false;  // "td" and the records packed
  std::uint8_t volume = 0, check = 0x5a, version = 21, rate = 0, drive = 1,
               stepping = 0, dos = 0, sides = 2;
  int headerCrc = -1;  // -1: the header's
  bool comment = false;
  Bytes commentText;
  std::uint8_t date[6] = {90, 3, 4, 12, 34, 56};
  int commentCrc = -1;
  int commentLength = -1;  // -1: commentText.size()
  std::vector<TdTrack> tracks;
  bool endMark = true;
};

/// The bytes after the image header, unpacked.
Bytes teleDiskRecords(const TdImage& image);
/// The 12-byte image header.
Bytes teleDiskHeader(const TdImage& image);
/// The whole file: the header, then the records, packed when advanced.
Bytes writeTeleDisk(const TdImage& image);

/// The first image of the D88 file `d88` as TeleDisk records: its tracks
/// in index order, each sector as a dumping tool would give it to TeleDisk
/// (deleted data 0x04, a data CRC error 0x02, no data 0x20, FM in the
/// head's bit 7), with data blocks in `encoding` (as TdSector's).
TdImage teleDiskFromD88(const Bytes& d88, int encoding = -1);

/// Small TeleDisk images for the fuzz targets' seeds: the sample disks in
/// both compressions, every encoding and flag, a comment; each named.
std::vector<std::pair<std::string, Bytes>> teleDiskSeeds();
/// Writes teleDiskSeeds() into `dir` as NAME.td0; false after saying why.
bool writeTeleDiskSeeds(const std::string& dir);

}  // namespace d88test

#endif  // D88_TESTS_TELEDISK_WRITER_H
