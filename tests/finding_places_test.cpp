// SPDX-License-Identifier: MIT
// Findings about an image as a whole have no place in it (no track, record
// or count of records), and trailing data is told by the track offsets that
// point outside the image, the first track of an older tool's 160-entry
// table (0x2a0) and the image's size still inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/analysis.h"
#include "tests/d88_builder.h"
#include "tests/temp_files.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using info::FindingKind;

const info::Image& onlyImage(const info::FileReport& report) {
  static const info::Image none;
  return report.images.size() == 1 ? report.images[0] : none;
}

info::FileReport analysed(const Bytes& file) {
  d88test::TempDir dir;
  return info::analyse(dir.write("disk.d88", file), info::Depth{});
}

// One image of media `media` whose track 0, one 256-byte sector, the table
// says starts at `offset`.
Bytes imageWithTrack0At(std::uint8_t media, std::int32_t offset) {
  D88Builder b;
  b.image("PLACES", media)
      .track(0)
      .sector({0, 0, 1, 1}, d88test::sectorData(0, 1));
  b.trackOffset(0, offset);
  return b.build();
}

TEST(FindingPlacesTest, WholeImageFindingsHaveNoPlace) {
  struct Case {
    const char* why;
    Bytes file;
    FindingKind kind;
  };
  Bytes pastEnd = imageWithTrack0At(0x00, 0x2b0);
  pastEnd.resize(pastEnd.size() - 10);
  const Case cases[] = {
      {"trailing data", imageWithTrack0At(0x77, 0x29f),
       FindingKind::kTrailingData},
      {"a table of 160 entries", imageWithTrack0At(0x00, 0x2a0),
       FindingKind::kTrackTable160},
      {"an image past the file's end", pastEnd, FindingKind::kImagePastEnd},
      {"single-sided media", imageWithTrack0At(0x30, 0x2b0),
       FindingKind::kSingleSided},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const info::FileReport report = analysed(k.file);
    bool found = false;
    for (const info::Finding& f : onlyImage(report).findings.places) {
      if (f.kind != k.kind) continue;
      found = true;
      EXPECT_EQ(f.track, -1);
      EXPECT_EQ(f.record, -1);
      EXPECT_EQ(f.records, -1);
    }
    EXPECT_TRUE(found);
  }
}

TEST(FindingPlacesTest, TrailingDataByOffsetsOutsideTheImage) {
  struct Case {
    const char* why;
    std::int32_t offset;  // of track 0, in an image of an unknown media byte
    bool trailing;        // the offset is the second sign of trailing data
  };
  const std::int32_t size = 0x2b0 + 16 + 256;
  const Case cases[] = {
      {"the first track of a 160-entry table", 0x2a0, false},
      {"a byte before it", 0x29f, true},
      {"the image's end", size, false},
      {"a byte past it", size + 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const info::FileReport report = analysed(imageWithTrack0At(0x77, k.offset));
    EXPECT_EQ(onlyImage(report).trailingData, k.trailing);
  }
}

}  // namespace
