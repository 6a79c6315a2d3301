// SPDX-License-Identifier: MIT
// The files each recognised disk yields: fixed runs of 256-byte sectors.
#ifndef D88_DISKS_FILE_LISTS_H
#define D88_DISKS_FILE_LISTS_H

#include <cstdint>
#include <vector>

#include "disks/recognition.h"

namespace disks {

/// One output file: a run of sectors from (track; C, H, R, N) on. The first
/// `skip` bytes of the run are not part of the file.
struct FileCut {
  char name[8];
  std::int32_t track, c, h, r, n, skip, length;
};

/// A row of the data disk's music files: the file MUSkk of row kk.
struct MusicRow {
  std::int32_t track, r, length;
};

/// Rows MUS00-MUS24, then a row with track 0 that ends the table.
extern const MusicRow musicTable[26];

extern const FileCut kDriverCut;  // DRIVER: track 8, R1-R16
extern const FileCut kVoiceCut;   // VOICE: track 69, R1-R3

/// The files `kind` yields, in the order they are cut; none for kNone.
std::vector<FileCut> cutList(DiskKind kind);

}  // namespace disks

#endif  // D88_DISKS_FILE_LISTS_H
