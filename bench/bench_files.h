// SPDX-License-Identifier: MIT
// The benchmark's files for d88extract, each of kBenchImages images, made by
// the tests' builder: what d88_bench times the tool and floor_extract on,
// and floor_check runs both on to see that they cut the same files.
#ifndef D88_BENCH_BENCH_FILES_H
#define D88_BENCH_BENCH_FILES_H

#include "tests/d88_builder.h"

namespace d88bench {

constexpr int kBenchImages = 64;

/// Full 2D data disks (80 tracks of 16 x 256 bytes, in natural order): 26
/// files cut from each.
d88test::Bytes dataDisks();

/// Full 2HD images (154 tracks of 8 x 1024 bytes) that match neither disk.
d88test::Bytes unmatchedDisks();

/// Images whose tracks all point at one shared track of 65,535 records, the
/// data signature and every cut sector at its end: each lookup walks the
/// whole track.
d88test::Bytes hostileDisks();

}  // namespace d88bench

#endif  // D88_BENCH_BENCH_FILES_H
