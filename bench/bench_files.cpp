// SPDX-License-Identifier: MIT
#include "bench/bench_files.h"

#include "tests/sample_disks.h"

namespace d88bench {

using d88test::Bytes;
using d88test::D88Builder;

// Tracks in natural order, 0 to 79, as every real image has them.
Bytes dataDisks() {
  D88Builder b;
  for (int image = 0; image < kBenchImages; ++image) {
    const auto salt = static_cast<std::uint8_t>(image);
    b.image("DATA", 0x00).track(0);
    for (int r = 1; r <= 16; ++r) {
      b.sector({0, 0, static_cast<std::uint8_t>(r), 1},
               r == 2 ? d88test::textSector("WELCOME TO THE DATA DISK", 2)
                      : d88test::saltedData(0, r, salt));
    }
    // Track 0 is built apart from these because its R2 carries, from byte 2, the text by which
    // floor_extract knows a data disk.
    for (int track = 1; track < 80; ++track) {
      d88test::addSaltedTrack(b, track, salt);
    }
  }
  // The images must all be the same size: floor_check's oneDataDisk keeps the first 1/kBenchImages
  // of these bytes as one whole disk.
  return b.build();
}

// Each record has N = 3, while floor_extract takes only N = 1, so its walks find no signature and
// nothing is cut. The last track, 153, is C76 H1.
Bytes unmatchedDisks() {
  D88Builder b;
  const d88test::Bytes data(1024, 0xe5);
  for (int image = 0; image < kBenchImages; ++image) {
    b.image("2HD", 0x20);
    for (int track = 0; track < 154; ++track) {
      b.track(track);
      for (int r = 1; r <= 8; ++r) {
        b.sector({static_cast<std::uint8_t>(track / 2),
                  static_cast<std::uint8_t>(track % 2),
                  static_cast<std::uint8_t>(r), 3},
                 data);
      }
    }
  }
  return b.build();
}

Bytes hostileDisks() { return d88test::sharedTrackDisks(kBenchImages); }

}  // namespace d88bench
