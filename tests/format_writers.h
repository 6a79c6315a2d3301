// SPDX-License-Identifier: MIT
// Writers of the sector-image formats the loaders read (IMD, CPC DSK and
// EDSK, NFD, FDI, DIM), for the tests: each makes its format from a disk of
// the loaders' own model, which diskOfD88() takes from a D88 image that the
// builders made, so that a disk can go into a format and back.
//
// Each writer writes what its format says of a sector from the record's
// bytes: the deleted-data byte, and the status as the format holds it (the
// floppy controller's ST1 and ST2, IMD's record types). A sector whose data
// is k times 128 << N bytes, k 2 or more, is written as k copies of a sector
// where the format holds copies (EDSK, NFD revision 1).
#ifndef D88_TESTS_FORMAT_WRITERS_H
#define D88_TESTS_FORMAT_WRITERS_H

#include <cstdint>
#include <string>

#include "formats/disk.h"
#include "tests/d88_builder.h"

namespace d88test {

/// The first image of the D88 file `d88`: every usable track's records in
/// file order, walked with d88::D88Reader, and the header's name, media and
/// write protection.
formats::Disk diskOfD88(const Bytes& d88);

/// The filler byte of a sector the fixed-geometry writers make where the
/// disk has none.
constexpr std::uint8_t kFiller = 0xe5;

struct ImdOptions {
  std::string comment = "written by the tests\r\n";
  /// Sectors of one byte repeated as compressed records.
  bool compress = true;
  /// A cylinder map, a head map and a size table on every track, needed or
  /// not.
  bool maps = false;
};
Bytes writeImd(const formats::Disk& disk, const ImdOptions& options = {});

/// An EDSK file when `extended`, else a DSK file whose track blocks all
/// have the size of the largest.
Bytes writeDsk(const formats::Disk& disk, bool extended);

struct NfdOptions {
  int revision = 0;  // 0 or 1
  /// Revision 1: special-read records of `specialReadBytes` bytes each,
  /// on the first track.
  int specialReads = 0;
  std::uint32_t specialReadBytes = 100;
};
Bytes writeNfd(const formats::Disk& disk, const NfdOptions& options = {});

/// A fixed geometry: `sectors` sectors of 128 << `n` bytes a track, R 1
/// up; a sector the disk lacks is filled with kFiller.
struct Geometry {
  std::uint8_t sectors = 16;
  std::uint8_t n = 1;
  std::uint8_t heads = 2;
  std::uint8_t cylinders = 40;
};
/// An FDI file of FDD type `fddType`.
Bytes writeFdi(const formats::Disk& disk, const Geometry& geometry,
               std::uint32_t fddType);
/// A DIM file of media type `type`: its tracks are the disk's tracks
/// (present or not by the track flags), of `geometry`.
Bytes writeDim(const formats::Disk& disk, std::uint8_t type,
               const Geometry& geometry);

/// The status registers ST1 and ST2 that give a record's status and
/// deleted-data byte.
void fdcStatusOf(const formats::Sector& s, std::uint8_t& st1,
                 std::uint8_t& st2);

}  // namespace d88test

#endif  // D88_TESTS_FORMAT_WRITERS_H
