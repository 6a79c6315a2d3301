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

// The report must outlive the image looked at.
const info::Image& onlyImage(const info::FileReport&& report) = delete;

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

// Tracks that start at one place: the place is the second track, and no
// record.
TEST(FindingPlacesTest, OverlapIsAtTheSecondTrack) {
  D88Builder b;
  b.image("OVERLAP").track(0).sector({0, 0, 1, 1}, d88test::sectorData(0, 1));
  b.track(1).sector({0, 1, 1, 1}, d88test::sectorData(1, 1));
  b.trackOffset(1, 0x2b0);
  const info::FileReport report = analysed(b.build());
  bool found = false;
  for (const info::Finding& f : onlyImage(report).findings.places) {
    if (f.kind != FindingKind::kTracksOverlap) continue;
    found = true;
    EXPECT_EQ(f.text, "tracks 0 and 1 start at the same place");
    EXPECT_EQ(f.track, 1);
    EXPECT_EQ(f.record, -1);
    EXPECT_EQ(f.records, -1);
  }
  EXPECT_TRUE(found);
}

// Each probe names the sector its text stands in.
TEST(FindingPlacesTest, ProbesNameTheirSectors) {
  const info::FileReport report = analysed(imageWithTrack0At(0x00, 0x2b0));
  const info::Image& im = onlyImage(report);
  EXPECT_EQ(im.program.disk, "program disk");
  EXPECT_EQ(im.program.at.track, 4);
  EXPECT_EQ(im.program.at.c, 2);
  EXPECT_EQ(im.program.at.r, 4);
  EXPECT_EQ(im.program.n, 1);
  EXPECT_EQ(im.program.offset, 0);
  EXPECT_EQ(im.data.disk, "data disk");
  EXPECT_EQ(im.data.at.track, 0);
  EXPECT_EQ(im.data.at.r, 2);
  EXPECT_EQ(im.data.n, 1);
  EXPECT_EQ(im.data.offset, 2);
}

// The second image of a file, of an unknown media byte, is trailing data
// when no track it lists lies in the file, or when its size field is beyond
// the file and a track lies outside the image too: each sign at its edge.
TEST(FindingPlacesTest, TrailingDataAtTheEdgesOfItsSigns) {
  struct Case {
    const char* why;
    std::int32_t track0;  // where track 0 starts, from the image's header
    std::int32_t track1;  // where track 1 starts; 0 for none
    bool oddSize;         // the size field reaches a byte past the file
    bool trailing;
  };
  const std::int32_t size = 0x2b0 + 16 + 256;
  const Case cases[] = {
      {"a record header ends where the file does", size - 16, 0, false, false},
      {"a byte past it", size - 15, 0, false, true},
      {"a track at 0x2a0, past the size", 0x2b0, 0x2a0, true, false},
      {"a track at 0x29f, past the size", 0x2b0, 0x29f, true, true},
      {"a track at 0x29f, in the size", 0x2b0, 0x29f, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Bytes file = imageWithTrack0At(0x00, 0x2b0);
    const std::size_t first = file.size();
    D88Builder b;
    b.image("ODD", 0x77)
        .track(0)
        .sector({0, 0, 1, 1}, d88test::sectorData(0, 1));
    b.trackOffset(0, k.track0);
    if (k.track1 != 0) b.trackOffset(1, k.track1);
    if (k.oddSize) b.sizeField(size + 1);
    const Bytes odd = b.build();
    file.insert(file.end(), odd.begin(), odd.end());
    const info::FileReport report = analysed(file);
    EXPECT_EQ(report.images.size(), k.trailing ? 1u : 2u);
    EXPECT_EQ(report.trailingOffset,
              k.trailing ? static_cast<std::int64_t>(first) : -1);
  }
}

}  // namespace
