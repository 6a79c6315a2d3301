// SPDX-License-Identifier: MIT
// The records laid out in a track's room, at the room's edge: a record
// header that ends where the room does stands in it, one that ends a byte
// later does not. The reader's listing of them and d88info's count of them
// (in the record-count-mismatch finding) go by that one rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "info/analysis.h"
#include "tests/d88_builder.h"
#include "tests/temp_files.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::Sector;

// Track 0 of one image: R1 and R2 of 256 bytes and R3 without data, each
// saying the track has `count` records, so that R3's header ends at byte
// 1248 of the file, where the image ends when its size is 1248.
Bytes track0(int count, std::int32_t imageSize) {
  D88Builder b;
  b.image("EDGE").track(0);
  for (std::uint8_t r = 1; r <= 3; ++r) {
    Sector s;
    s.id = {0, 0, r, 1};
    s.data = r == 3 ? Bytes() : d88test::sectorData(0, r);
    s.count = count;
    b.sector(s);
  }
  b.sizeField(imageSize);
  return b.build();
}

struct Row {
  const char* name;
  int count;                // the records' record count
  std::int32_t imageSize;   // where the track's room ends
  std::int32_t laidOut;     // records whose header ends by then
  std::int32_t mismatched;  // records the finding counts; -1: no finding
};

const Row kRows[] = {
    // The walk stops by the count; the records after it are looked for.
    {"R3's header ends with the room", 2, 1248, 3, 3},
    {"R3's header ends a byte past the room", 2, 1247, 2, -1},
    // The walk takes R3 too; the room decides how many stand in it.
    {"the count's last ends with the room", 3, 1248, 3, -1},
    {"the count's last ends a byte past the room", 3, 1247, 2, 2},
};

TEST(LaidOutTest, HeaderEndingWithTheRoomStandsInIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    d88test::TempDir dir;
    const std::string path =
        dir.write("edge.d88", track0(row.count, row.imageSize));

    d88::D88Reader reader;
    ASSERT_TRUE(reader.open(path.c_str()));
    ASSERT_TRUE(reader.selectImage(0));
    EXPECT_EQ(reader.trackRoomEnd(0), row.imageSize);
    std::vector<d88::RecordInfo> records(8);
    EXPECT_EQ(reader.listLaidOut(0, reader.trackRoomEnd(0), records.data(), 8),
              row.laidOut);

    const info::FileReport report = info::analyse(path, info::Depth{});
    ASSERT_EQ(report.images.size(), 1u);
    std::int32_t mismatched = -1;
    for (const info::Finding& f : report.images[0].findings.places) {
      if (f.kind == info::FindingKind::kRecordCountMismatch) {
        EXPECT_EQ(f.track, 0);
        mismatched = f.records;
      }
    }
    EXPECT_EQ(mismatched, row.mismatched);
  }
}

}  // namespace
