// SPDX-License-Identifier: MIT
// What the sector-image loaders (IMD, DSK, NFD, FDI, DIM) share: the budget
// that bounds what a file may make, the notes that count what a source
// marked, the media byte a disk's rate and size give, and the floppy
// controller's status registers put as a D88 record's bytes.
#ifndef D88_FORMATS_SECTOR_FORMATS_UTIL_H
#define D88_FORMATS_SECTOR_FORMATS_UTIL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/disk.h"

namespace formats {

/// The size code N of a sector of `bytes` bytes (128 << N, N 0-7), or -1
/// when `bytes` is no such size.
std::int32_t sizeCodeOf(std::int64_t bytes);

/// The largest N (0-7) with 128 << N at most `bytes`; 0 below 128: the code
/// a record of an odd length is given.
std::uint8_t sizeCodeAtMost(std::int64_t bytes);

/// The D88 track index of cylinder `c`, head `h` (2 * c + h), or -1 when it
/// is past the table's 164 entries or the head is not 0 or 1.
std::int32_t trackIndexOf(std::int64_t c, std::int64_t h);

/// Bounds what one disk may take as a D88 image: every record taken counts
/// its header and data, and nothing is allocated for a record the budget
/// refuses.
class LoadBudget {
 public:
  /// Counts a record of `dataBytes`; false once the image would pass
  /// kMaxLoadedBytes.
  bool take(std::int64_t dataBytes);
  /// The refusal a loader gives when take() says no.
  static std::string refusal();

 private:
  std::int64_t used_ = d88::kHeaderSize;
};

/// Counts the sectors of one kind that a source marks ("a data CRC error")
/// and the first few places, for one note of the kind, not one a sector.
class SectorTally {
 public:
  explicit SectorTally(const char* what) : what_(what) {}
  void add(std::int32_t track, std::uint8_t r);
  std::int64_t count() const { return count_; }
  /// "2 sectors with a data CRC error: track 4 R2, track 8 R1"; nothing
  /// when none was counted. At most kPlaces places are named.
  void addNote(std::vector<std::string>& notes) const;

  static constexpr std::int32_t kPlaces = 8;

 private:
  const char* what_;
  std::int64_t count_ = 0;
  std::string places_;
};

/// The tallies of what a D88 record's bytes say of a sector: its
/// deleted-data mark and each status the controller can give.
struct StatusTallies {
  SectorTally deleted{"a deleted-data mark"};
  SectorTally dataCrc{"a data CRC error"};
  SectorTally idCrc{"an ID CRC error"};
  SectorTally noAddressMark{"no ID address mark"};
  SectorTally noDataMark{"no data (no data address mark)"};
  /// Counts `s`, of track `track`, in the tallies its bytes call for.
  void count(const Sector& s, std::int32_t track);
  void addNotes(std::vector<std::string>& notes) const;
};

/// The status and deleted-data byte of a sector as the uPD765 reported its
/// read in status registers ST1 and ST2: a missing data address mark (ST2
/// MD), a data field's CRC error (ST2 DD), an ID field's CRC error (ST1 DE
/// without DD), a missing ID address mark (ST1 MA), in that order of
/// weight; a deleted-data mark is ST2 CM.
std::uint8_t statusFromFdc(std::uint8_t st1, std::uint8_t st2);
bool deletedFromFdc(std::uint8_t st2);

/// The most data bytes a track written at 250 or 300 kbit/s holds (a 2D or
/// 2DD track of 6,250 bytes raw): a track that holds more was written at
/// 500 kbit/s.
constexpr std::int64_t kMaxLowRateTrackBytes = 6250;

/// The highest cylinder of a 40-track (2D) disk, extra cylinders included.
constexpr std::int32_t kMaxCylinder2D = 45;

/// The media byte of a disk written at 500 kbit/s (`highRate`: 2HD), or
/// else by its highest cylinder (2D up to kMaxCylinder2D, 2DD above).
std::uint8_t mediaOf(bool highRate, std::int32_t highestCylinder);

/// The notes of the tracks a loader left out, where there are any: those
/// given again (the first of each is read), and those past what a D88
/// image's table holds, `past` saying where they stand ("past cylinder 81").
void addLeftOutNotes(std::int64_t repeated, std::int64_t outside,
                     const char* past, std::vector<std::string>& notes);

/// A comment from a file's header as a note: printable ASCII kept, line
/// breaks and tabs as spaces, other bytes as '?', at most kCommentShown
/// characters; nothing for an empty or all-blank comment.
void addCommentNote(const std::uint8_t* text, std::size_t length,
                    std::vector<std::string>& notes);
constexpr std::size_t kCommentShown = 120;

}  // namespace formats

#endif  // D88_FORMATS_SECTOR_FORMATS_UTIL_H
