// SPDX-License-Identifier: MIT
// Where a run of sectors stops, as readSectors says it: the sector it could
// not read whole, or after a whole run the one after its last, across a
// track's end as the run steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/d88_builder.h"
#include "tests/temp_files.h"

namespace {

using d88::SectorPosition;
using d88test::D88Builder;

struct Row {
  const char* name;
  std::int32_t r, n, length;  // the run from track 4 (C2 H0), R `r`
  std::int32_t got;
  SectorPosition stoppedAt;
};

const Row kRows[] = {
    {"whole within the track", 1, 1, 2 * 256, 512, {4, 2, 0, 3}},
    {"whole to the track's last sector", 15, 1, 2 * 256, 512, {5, 2, 1, 1}},
    {"whole onto the next track", 15, 1, 3 * 256, 768, {5, 2, 1, 2}},
    {"broken on the next track", 15, 1, 4 * 256, 768, {5, 2, 1, 2}},
    {"a part of a sector", 16, 1, 300, 300, {5, 2, 1, 2}},
    {"broken at its first sector", 17, 1, 256, 0, {4, 2, 0, 17}},
    {"a size code no record has", 1, 256, 256, 0, {4, 2, 0, 1}},
    {"nothing asked for", 1, 1, 0, 0, {4, 2, 0, 1}},
};

TEST(RunStopTest, RunSaysWhereItStopped) {
  D88Builder b;
  b.image("RUN").fullTrack(4);
  b.track(5).sector({2, 1, 1, 1}, d88test::sectorData(5, 1));
  d88test::TempDir dir;
  const std::string path = dir.write("run.d88", b.build());
  d88::D88Reader reader;
  ASSERT_TRUE(reader.open(path.c_str()));
  ASSERT_TRUE(reader.selectImage(0));
  reader.setSectorRange(1, 16);
  std::vector<std::uint8_t> buffer(4 * 256);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    SectorPosition at = {-1, -1, -1, -1};
    EXPECT_EQ(reader.readSectors(4, 2, 0, row.r, row.n, buffer.data(),
                                 row.length, &at),
              row.got);
    EXPECT_EQ(at.track, row.stoppedAt.track);
    EXPECT_EQ(at.c, row.stoppedAt.c);
    EXPECT_EQ(at.h, row.stoppedAt.h);
    EXPECT_EQ(at.r, row.stoppedAt.r);
    // Without the out-parameter, the same run.
    EXPECT_EQ(
        reader.readSectors(4, 2, 0, row.r, row.n, buffer.data(), row.length),
        row.got);
  }
}

}  // namespace
