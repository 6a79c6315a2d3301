// SPDX-License-Identifier: MIT
#include "disks/file_lists.h"

#include <cstdio>

namespace disks {

// Holds the fixed sector runs of both disks and turns a recognised kind into the list of files to
// cut. DRIVER and VOICE are single constants; the music files are built on each call from this
// table, where a row's position gives the MUS number and the row with track 0 ends the walk.
const MusicRow musicTable[26] = {
    {60, 1, 1536},  {60, 7, 2560},  {61, 1, 2048},  {61, 9, 2048},
    {62, 1, 1536},  {62, 7, 1536},  {62, 13, 1024}, {63, 1, 1792},
    {63, 8, 2304},  {64, 1, 2048},  {64, 9, 512},   {64, 11, 1536},
    {65, 1, 2304},  {65, 10, 1024}, {65, 14, 768},  {66, 1, 2304},
    {66, 10, 512},  {66, 12, 1280}, {67, 1, 512},   {67, 3, 1280},
    {67, 8, 1024},  {67, 12, 1280}, {68, 1, 1280},  {68, 6, 1536},
    {68, 12, 1280}, {0, 0, 0},
};

const FileCut kDriverCut = {"DRIVER", 8, 4, 0, 1, 1, 0, 4096};
const FileCut kVoiceCut = {"VOICE", 69, 34, 1, 1, 1, 0, 768};

std::vector<FileCut> cutList(DiskKind kind) {
  std::vector<FileCut> cuts;
  if (kind == DiskKind::kProgram) {
    cuts.push_back(kDriverCut);
  } else if (kind == DiskKind::kData) {
    cuts.push_back(kVoiceCut);
    for (int row = 0; row < 26 && musicTable[row].track != 0; ++row) {
      const MusicRow& m = musicTable[row];
      // Row 3, {61, 9, 2048}, becomes MUS03 at track 61, C30 H1 R9: 61 / 2 is 30 and 61 % 2 is 1.
      FileCut cut = {{},  m.track, m.track / 2, m.track % 2,
                     m.r, 1,       0,           m.length};
      std::snprintf(cut.name, sizeof cut.name, "MUS%02d", row);
      cuts.push_back(cut);
    }
  }
  return cuts;
}

}  // namespace disks
