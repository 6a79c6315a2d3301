// SPDX-License-Identifier: MIT
// A known disk's image, opened and cut as both tools do it: d88extract
// writes what a cut yields, d88info reports it. What a run of sectors
// yields is decided here alone; explain.h says why a cut is short.
#ifndef D88_DISKS_KNOWN_DISK_H
#define D88_DISKS_KNOWN_DISK_H

#include <cstdint>
#include <optional>

#include "d88/d88_reader.h"
#include "disks/file_lists.h"
#include "disks/recognition.h"

namespace disks {

/// The sector numbers of a track of both disks: a run goes on to the next
/// track after R16, at R1.
constexpr std::int32_t kFirstSector = 1;
constexpr std::int32_t kLastSector = 16;

/// Selects image `index` of the reader's file, sets the run's sector range
/// and recognises the disk, reading into `buffer` (kSignatureSectorSize
/// bytes at least). Nothing when the image cannot be selected.
std::optional<Recognition> openKnownDisk(d88::D88Reader& reader,
                                         std::int32_t index,
                                         std::uint8_t* buffer);

/// What becomes of one file: cut whole, cut short, or not cut at all.
enum class Outcome { kWhole, kShort, kNotCut };

/// What one cut read and what it yields.
struct CutResult {
  FileCut file = {};
  std::int32_t got = 0;  // bytes of the run (skip + length) read
  /// Bytes of the file: those read after the skip. 0 unless it is cut.
  std::int32_t bytes = 0;
  Outcome outcome = Outcome::kNotCut;
  /// The reader has seen a read fail since the file was opened: nothing is
  /// made of a run it may have cut short.
  bool readFailed = false;
  /// Where the run stopped: the sector it could not read whole, or after a
  /// whole run the sector after its last (stop.at).
  d88::SectorPosition stoppedAt = {0, 0, 0, 0};
  /// The reader's account of that stop, made by the run's own walk: the
  /// bytes it wanted there and its lookup of the sector. A run that is not
  /// read wants nothing there.
  d88::RunStop stop;
};

/// Reads the run of `file` from the selected image into `buffer`, which
/// holds `capacity` bytes, and decides what it yields: nothing when not
/// even its first sector could be read or a read failed; the bytes after
/// the skip otherwise, short when the run broke off. A run that is
/// negative or does not fit in `buffer` is not read and yields nothing.
/// The file's bytes then stand at `buffer + file.skip`.
CutResult cut(d88::D88Reader& reader, const FileCut& file, std::uint8_t* buffer,
              std::int32_t capacity);

}  // namespace disks

#endif  // D88_DISKS_KNOWN_DISK_H
