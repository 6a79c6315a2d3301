// SPDX-License-Identifier: MIT
// Tests of D88Reader: the image container and sector access.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/d88_builder.h"
#include "tests/temp_files.h"

#ifdef __linux__
#include <unistd.h>
#endif

namespace {

using d88::D88Reader;
using d88test::Bytes;
using d88test::D88Builder;
using d88test::Sector;
using d88test::sectorData;

// Builds disk images in memory, sometimes cuts them short or rewrites their header fields, and
// compares what D88Reader reports with the bytes put in. The fixture writes an image to a scratch
// file and opens it; a test then has to select an image, because reads give nothing before that.
// Sectors come back singly, as runs over several tracks, as lists of IDs, or as lookups that give
// a reason. Failure shows in return values such as 0 bytes, index -1 or an empty name. The
// builder's own layout is pinned first, since the later expectations rest on it.
constexpr std::size_t kHeader = 0x2b0;

// One image whose track 0 holds sectors R1, R2, ... of `size` bytes, with
// the record counts given.
Bytes countedTrack(const std::vector<int>& counts, int size = 256) {
  D88Builder b;
  b.image("D").track(0);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    Sector s;
    // The ID keeps size code 1 whatever `size` is, so a caller that passes 16 or 0 gets records
    // whose data length disagrees with their code.
    s.id = {0, 0, static_cast<std::uint8_t>(r), 1};
    s.data = sectorData(0, r, size);
    // Takes the place of the count the builder would work out itself, which lets neighbouring
    // records of one track contradict each other.
    s.count = counts[i];
    b.sector(s);
  }
  return b.build();
}

// Holds one reader and the scratch directory its files live in, fresh for each test. The directory
// is declared first, so it is destroyed last and outlives the reader that has a file in it open.
class ReaderTest : public ::testing::Test {
 protected:
  // Writes `bytes` to a scratch file and opens it with `reader`.
  void openBytes(const Bytes& bytes) {
    // An ASSERT in a helper leaves the helper, not the test, so a failed open is reported while
    // the test runs on with a closed reader. Opening also drops the selection, which is why tests
    // select again after each call.
    ASSERT_TRUE(reader.open(dir.write("image.d88", bytes).c_str()));
  }

  // Reads one 256-byte sector of size code 1 into a vector as long as the
  // count returned.
  Bytes sector(int track, int c, int h, int r, int n = 1, int limit = 256) {
    // A negative limit would turn into a huge size in the cast, so the vector is empty then, while
    // the reader still gets the negative value. The 0xee fill makes bytes that were counted but
    // not written stand out.
    Bytes out(static_cast<std::size_t>(limit > 0 ? limit : 0), 0xee);
    const std::int32_t got =
        reader.readSector(track, c, h, r, n, out.data(), limit);
    // Relies on failure being reported as 0: a negative count would become a huge size here.
    out.resize(static_cast<std::size_t>(got));
    return out;
  }

  d88test::TempDir dir;
  D88Reader reader;
};

// --- The builder itself, pinned once byte for byte ---

TEST(D88BuilderTest, LaysOutHeaderTrackTableAndRecord) {
  D88Builder b;
  b.image("AB", 0x20).track(2).sector({1, 0, 3, 0}, {0xaa, 0xbb});
  const Bytes file = b.build();
  // The header is 0x20 bytes of fields and 164 table entries of 4 bytes: 32 + 656 = 688 = 0x2b0.
  // One record adds its own 16-byte header and here 2 data bytes, so the file has 706 bytes.
  ASSERT_EQ(file.size(), kHeader + 16 + 2);
  // The expected bytes are set by hand rather than with the builder's helpers, so that a mistake
  // in the builder cannot cancel itself out.
  Bytes want(kHeader, 0);
  want[0] = 'A';
  want[1] = 'B';
  want[0x1b] = 0x20;
  want[0x1c] = 0xc2;  // size 0x2c2 = 688 + 16 + 2
  want[0x1d] = 0x02;
  // The table entry of track t is at 0x20 + 4 * t, which for track 2 is 0x28.
  want[0x28] = 0xb0;  // track 2 starts right after the header, at 0x2b0
  want[0x29] = 0x02;
  // The four ID bytes come first, then the record count 1 in bytes 4-5 and the data length 2 in
  // bytes 14-15, both low byte first; the data follows at byte 16.
  const Bytes record = {1, 0, 3, 0, 1, 0, 0, 0,    0,
                        0, 0, 0, 0, 0, 2, 0, 0xaa, 0xbb};
  want.insert(want.end(), record.begin(), record.end());
  EXPECT_EQ(d88test::describeDifference(want, file), "");
}

TEST(ByteOrderTest, AssemblesLittleEndianWhateverTheHost) {
  const std::uint8_t bytes[] = {0x34, 0x12, 0xff, 0xff, 0x00, 0x00, 0x00, 0x80};
  // The 16-bit value comes back unsigned, 0xffff and not -1, whereas the 32-bit one is signed.
  // Sizes and track offsets can therefore be negative, which several tests below make use of.
  EXPECT_EQ(d88::readLe16(bytes), 0x1234);
  EXPECT_EQ(d88::readLe16(bytes + 2), 0xffff);
  EXPECT_EQ(d88::readLe32(bytes), -0xedcc);  // 0xffff1234
  EXPECT_EQ(d88::readLe32(bytes + 4), INT32_MIN);
  const std::uint8_t max[] = {0xff, 0xff, 0xff, 0x7f};
  EXPECT_EQ(d88::readLe32(max), INT32_MAX);
}

// --- Image container ---

TEST_F(ReaderTest, ConstructedReaderIsClosedWithNothingSelected) {
  EXPECT_EQ(reader.imageCount(), 0);
  EXPECT_EQ(reader.currentImage(), -1);
  EXPECT_EQ(reader.mediaType(), -1);
  // The name is an empty string and not a null pointer, so callers can print it without a
  // selection.
  EXPECT_STREQ(reader.diskName(), "");
  EXPECT_FALSE(reader.selectImage(0));
  std::uint8_t buffer[256];
  EXPECT_EQ(reader.readSector(0, 0, 0, 1, 1, buffer, 256), 0);
  EXPECT_EQ(reader.listSectorIds(0, buffer, 256), 0);
}

TEST_F(ReaderTest, EmptyFileOpensWithNoImages) {
  // A file without any header is no error: open succeeds, and the count of 0 is what tells the
  // caller.
  openBytes({});
  EXPECT_EQ(reader.imageCount(), 0);
  EXPECT_FALSE(reader.selectImage(0));
}

TEST_F(ReaderTest, FindsImagesBackToBackAndIgnoresShortTail) {
  D88Builder b;
  b.image("FIRST", 0x00).fullTrack(0);
  b.image("SECOND", 0x20).fullTrack(3);
  Bytes file = b.build();
  // A full track is 16 records of 16 + 256 bytes, 4352 in all, so the first image is 688 + 4352 =
  // 5040 bytes long and the second header starts at 5040.
  const std::size_t firstSize = kHeader + 16 * (16 + 256);
  file.resize(file.size() + kHeader - 1, 0x55);  // too short for a header
  openBytes(file);

  ASSERT_EQ(reader.imageCount(), 2);
  EXPECT_EQ(reader.imageOffset(0), 0);
  EXPECT_EQ(reader.imageOffset(1), static_cast<std::int32_t>(firstSize));
  EXPECT_EQ(reader.imageOffset(2), -1);

  ASSERT_TRUE(reader.selectImage(1));
  EXPECT_EQ(reader.currentImage(), 1);
  EXPECT_STREQ(reader.diskName(), "SECOND");
  EXPECT_EQ(reader.mediaType(), 0x20);
  EXPECT_EQ(reader.diskSize(), static_cast<std::int32_t>(firstSize));
  // Track offsets count from the selected image's own header.
  EXPECT_EQ(sector(3, 1, 1, 9), sectorData(3, 9));
  // Track 0 exists in the first image only. Finding it here would mean that the reader used the
  // wrong table or forgot the image's base.
  EXPECT_TRUE(sector(0, 0, 0, 1).empty());

  ASSERT_TRUE(reader.selectImage(0));
  EXPECT_STREQ(reader.diskName(), "FIRST");
  EXPECT_EQ(reader.mediaType(), 0);
  EXPECT_EQ(sector(0, 0, 0, 16), sectorData(0, 16));
}

TEST_F(ReaderTest, SizeFieldZeroFindsTheSameImageSixtyFourTimes) {
  // A header whose table lists no track in the file: nothing tells where
  // the image ends, and the scan finds it again until the limit.
  D88Builder b;
  b.image("LOOP").sizeField(0);
  openBytes(b.build());
  ASSERT_EQ(reader.imageCount(), d88::kMaxImages);
  for (int i = 0; i < d88::kMaxImages; ++i) EXPECT_EQ(reader.imageOffset(i), 0);
  ASSERT_TRUE(reader.selectImage(63));
  EXPECT_FALSE(reader.sizeMended());
  EXPECT_EQ(reader.diskSize(), 0);
}

// A size field that cannot be right is taken as the end of the image's last
// track; one that may be right is kept.
TEST_F(ReaderTest, ASizeFieldThatCannotBeRightEndsAtTheLastTrack) {
  D88Builder b;
  b.image("FIRST").fullTrack(0).fullTrack(1);
  const Bytes first = b.build();
  const std::int32_t size = d88::readLe32(first.data() + 0x1c);
  const std::int32_t track1 = d88::readLe32(first.data() + 0x20 + 4);
  D88Builder second;
  second.image("SECOND").fullTrack(0);
  const Bytes next = second.build();
  struct Case {
    std::int32_t field;
    bool withNext;  // a second image follows
    std::int32_t taken;
    const char* why;
  };
  const Case cases[] = {
      {size, true, size, "the right size"},
      {0, true, size, "0"},
      {-1, true, size, "negative"},
      {INT32_MIN, true, size, "the most negative"},
      {100, true, size, "less than a header"},
      {0x2b0 - 1, true, size, "a header less one byte"},
      {track1, true, size, "the last track's start: that track left out"},
      {track1 - 1, true, track1 - 1,
       "ends before the last track starts: the bytes there may be another "
       "image's"},
      {track1 + 1, true, track1 + 1, "ends inside the last track: kept"},
      {size + 1, true, size + 1, "past the end: kept"},
      {0, false, size, "0, with nothing after the image"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Bytes file = first;
    d88test::putLe32(file, 0x1c, k.field);
    if (k.withNext) file.insert(file.end(), next.begin(), next.end());
    openBytes(file);
    ASSERT_GE(reader.imageCount(), 1);
    ASSERT_TRUE(reader.selectImage(0));
    EXPECT_EQ(reader.sizeField(), k.field);
    EXPECT_EQ(reader.diskSize(), k.taken);
    EXPECT_EQ(reader.sizeMended(), k.field != k.taken);
    if (k.taken == size) {
      EXPECT_EQ(sector(1, 0, 1, 16), sectorData(1, 16));
      if (k.withNext) {
        ASSERT_EQ(reader.imageCount(), 2);
        EXPECT_EQ(reader.imageOffset(1), size);
        ASSERT_TRUE(reader.selectImage(1));
        EXPECT_STREQ(reader.diskName(), "SECOND");
      } else {
        EXPECT_EQ(reader.imageCount(), 1);
      }
    }
  }
}

// Whether the last track is one is told by its first record: of its track
// by track (C = t / 2, H = t % 2) or by cylinder (C = t, H = 0).
TEST_F(ReaderTest, AMendedSizeNeedsARecordOfTheLastTrack) {
  struct Case {
    int c, h;
    bool mended;
  };
  const Case cases[] = {
      {2, 1, true}, {5, 0, true}, {5, 1, false}, {4, 0, false}, {2, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.c) + " " + std::to_string(k.h));
    D88Builder b;
    b.image("D").fullTrack(0).track(5).sector(
        {static_cast<std::uint8_t>(k.c), static_cast<std::uint8_t>(k.h), 1, 1},
        sectorData(5, 1));
    b.sizeField(0);
    Bytes file = b.build();
    openBytes(file);
    ASSERT_TRUE(reader.selectImage(0));
    EXPECT_EQ(reader.sizeMended(), k.mended);
    if (k.mended) {
      EXPECT_EQ(reader.diskSize(), static_cast<std::int32_t>(file.size()));
    }
  }
}

// The last track's end is where its records, as its first record counts
// them, end whole in the file; records the file cuts off are not the image's.
TEST_F(ReaderTest, AMendedSizeEndsWithTheLastWholeRecord) {
  D88Builder b;
  b.image("D").fullTrack(0).fullTrack(1).sizeField(0);
  const Bytes whole = b.build();
  const std::int32_t track1 = d88::readLe32(whole.data() + 0x20 + 4);
  const std::int32_t record = 16 + 256;
  struct Case {
    std::size_t length;
    std::int32_t taken;  // 0: not mended
  };
  const Case cases[] = {
      {whole.size(), static_cast<std::int32_t>(whole.size())},
      {whole.size() - 1, track1 + 15 * record},
      {static_cast<std::size_t>(track1) + record, track1 + record},
      {static_cast<std::size_t>(track1) + record - 1, track1},
      // The last track's first record header not whole in the file: the
      // track before it is the last one the file holds.
      {static_cast<std::size_t>(track1) + 15, track1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    openBytes(Bytes(whole.begin(), whole.begin() + k.length));
    ASSERT_TRUE(reader.selectImage(0));
    EXPECT_EQ(reader.diskSize(), k.taken);
  }
}

TEST_F(ReaderTest, LimitCutsTheSectorAndNothingMoreIsWritten) {
  D88Builder b;
  b.image("D").fullTrack(0);
  openBytes(b.build());
  ASSERT_TRUE(reader.selectImage(0));
  std::uint8_t buffer[4096];
  std::memset(buffer, 0xee, sizeof buffer);
  ASSERT_EQ(reader.readSector(0, 0, 0, 5, 1, buffer, 100), 100);
  const Bytes want = sectorData(0, 5);
  EXPECT_EQ(0, std::memcmp(buffer, want.data(), 100));
  EXPECT_EQ(buffer[100], 0xee);

  // The limit is an upper bound and not a demand, so asking for 4096 bytes of a 256-byte sector
  // succeeds with 256. The fill from before the first read is still in place behind them.
  EXPECT_EQ(reader.readSector(0, 0, 0, 5, 1, buffer, 4096), 256);
  EXPECT_EQ(buffer[256], 0xee);
  EXPECT_EQ(reader.readSector(0, 0, 0, 5, 1, buffer, 0), 0);
  EXPECT_EQ(reader.readSector(0, 0, 0, 5, 1, buffer, -5), 0);
}

TEST_F(ReaderTest, RecordCountEndsTheSearch) {
  // The count of the record just read decides: record 2 says the track has
  // 3 records, so record 3 is still searched.
  openBytes(countedTrack({2, 3, 3}));
  ASSERT_TRUE(reader.selectImage(0));
  EXPECT_EQ(sector(0, 0, 0, 2), sectorData(0, 2));
  EXPECT_EQ(sector(0, 0, 0, 3), sectorData(0, 3));

  // R3 stands in the file, but the count read from record 2 is already met after two records, so
  // the search stops there.
  openBytes(countedTrack({2, 2, 2}));
  ASSERT_TRUE(reader.selectImage(0));
  EXPECT_EQ(sector(0, 0, 0, 2), sectorData(0, 2));
  EXPECT_TRUE(sector(0, 0, 0, 3).empty());
}

TEST_F(ReaderTest, RecordCountZeroEndsTheTrack) {
  openBytes(countedTrack({0, 2}));
  ASSERT_TRUE(reader.selectImage(0));
  // The count is looked at before the ID: record 1 carries the wanted ID and is still not found.
  // The listing of IDs treats a count of 0 differently and goes on past it.
  EXPECT_TRUE(sector(0, 0, 0, 1).empty());
  EXPECT_TRUE(sector(0, 0, 0, 2).empty());
}

TEST_F(ReaderTest, FileEndingInsideSectorDataGivesTheBytesThatArrived) {
  D88Builder b;
  b.image("D").fullTrack(0);
  Bytes file = b.build();
  file.resize(file.size() - 56);  // R16 keeps 200 of its 256 bytes
  openBytes(file);
  ASSERT_TRUE(reader.selectImage(0));
  // A single read hands over the 200 bytes that arrived, whereas a run drops a sector that comes
  // up short and counts just the whole ones before it.
  const Bytes got = sector(0, 0, 0, 16);
  const Bytes full = sectorData(0, 16);
  EXPECT_EQ(got, Bytes(full.begin(), full.begin() + 200));
  // A run that reaches that sector ends before it.
  std::uint8_t buffer[16 * 256];
  EXPECT_EQ(reader.readSectors(0, 0, 0, 14, 1, buffer, 3 * 256), 2 * 256);
}

TEST_F(ReaderTest, PositionsOutsideTheFileRangeReadNothing) {
  // The second image's base is not 0, so base + offset would pass 2^31 - 1
  // (and overflow 32 bits); an offset far below 0 would seek before the file.
  D88Builder b;
  b.image("A").fullTrack(0);
  b.image("B")
      .fullTrack(0)
      .track(1)
      .sector({0, 1, 1, 1}, sectorData(1, 1))
      .sizeField(INT32_MAX)
      .trackOffset(0, INT32_MAX - 16)
      .trackOffset(1, INT32_MIN);
  // B's header starts at 5040, so track 0 would lie at 5040 + 2147483631, beyond the largest
  // signed 32-bit position.
  openBytes(b.build());
  ASSERT_EQ(reader.imageCount(), 2);
  ASSERT_TRUE(reader.selectImage(1));
  std::uint8_t buffer[256];
  // The track number doubles as the head: track 0 is C0 H0 and track 1 is C0 H1.
  for (const int track : {0, 1}) {
    // Both offsets pass because usability compares just the table entry with the size field, which
    // is at its maximum here. The reads themselves must catch the impossible position.
    EXPECT_TRUE(reader.trackUsable(track));
    EXPECT_EQ(reader.readSector(track, 0, track, 1, 1, buffer, 256), 0);
    EXPECT_EQ(reader.readSectors(track, 0, track, 1, 1, buffer, 256), 0);
    EXPECT_EQ(reader.listSectorIds(track, buffer, 256), 0);
  }
}

TEST_F(ReaderTest, RunStepsFromHeadToHeadAndCylinderToCylinder) {
  D88Builder b;
  b.image("D");
  for (int t = 4; t <= 6; ++t) b.fullTrack(t);
  openBytes(b.build());
  ASSERT_TRUE(reader.selectImage(0));
  // Sector 16 is the last of a track for a run; after it the run goes on with sector 1 on the
  // other head, and after head 1 on the next cylinder.
  reader.setSectorRange(1, 16);
  Bytes buffer(8 * 256);

  // R15-R16 of track 4 (C2 H0), then R1-R3 of track 5 (C2 H1).
  ASSERT_EQ(reader.readSectors(4, 2, 0, 15, 1, buffer.data(), 5 * 256), 1280);
  Bytes want = d88test::trackRun(4, 15, 16);
  const Bytes next = d88test::trackRun(5, 1, 3);
  want.insert(want.end(), next.begin(), next.end());
  buffer.resize(1280);
  EXPECT_EQ(d88test::describeDifference(want, buffer), "");

  // R16 of track 5 (C2 H1), then R1 of track 6 (C3 H0).
  buffer.assign(512, 0);
  // The buffer was zeroed just before, so bytes left from the first run cannot pass for this
  // one's.
  ASSERT_EQ(reader.readSectors(5, 2, 1, 16, 1, buffer.data(), 512), 512);
  want = d88test::trackRun(5, 16, 16);
  const Bytes cyl = d88test::trackRun(6, 1, 1);
  want.insert(want.end(), cyl.begin(), cyl.end());
  EXPECT_EQ(d88test::describeDifference(want, buffer), "");
}

TEST_F(ReaderTest, SectorRangeDecidesWhereRunsTurnAndRestart) {
  D88Builder b;
  b.image("D").fullTrack(4).fullTrack(5);
  openBytes(b.build());
  ASSERT_TRUE(reader.selectImage(0));
  // Both tracks hold R1-R16, so the turn after R5 comes from the range and not from a missing
  // sector. Starting at R4, the run is R4 and R5 of track 4, then R3 and R4 of track 5.
  reader.setSectorRange(3, 5);
  Bytes buffer(4 * 256);
  ASSERT_EQ(reader.readSectors(4, 2, 0, 4, 1, buffer.data(), 4 * 256), 4 * 256);
  Bytes want = d88test::trackRun(4, 4, 5);
  const Bytes next = d88test::trackRun(5, 3, 4);
  want.insert(want.end(), next.begin(), next.end());
  EXPECT_EQ(d88test::describeDifference(want, buffer), "");
}

TEST_F(ReaderTest, RunEndsAtMissingOrShortSectorAndKeepsWholeSteps) {
  D88Builder b;
  b.image("D").track(0);
  b.sector({0, 0, 1, 1}, sectorData(0, 1));
  b.sector({0, 0, 2, 1}, sectorData(0, 2));
  b.sector({0, 0, 4, 1}, sectorData(0, 4));  // R3 missing
  b.track(1);
  b.sector({0, 1, 1, 1}, sectorData(1, 1));
  b.sector({0, 1, 2, 1}, sectorData(1, 2, 128));  // short sector
  openBytes(b.build());
  ASSERT_TRUE(reader.selectImage(0));
  Bytes buffer(1024);
  EXPECT_EQ(reader.readSectors(0, 0, 0, 1, 1, buffer.data(), 1024), 512);
  // R2 has 128 of the 256 bytes its size code calls for, so the run ends before it and those 128
  // bytes are not counted.
  EXPECT_EQ(reader.readSectors(1, 0, 1, 1, 1, buffer.data(), 1024), 256);
  // Whole sectors, then the first part of the next: 256 + 44.
  ASSERT_EQ(reader.readSectors(0, 0, 0, 1, 1, buffer.data(), 300), 300);
  Bytes want = d88test::trackRun(0, 1, 2);
  want.resize(300);
  buffer.resize(300);
  EXPECT_EQ(buffer, want);
  EXPECT_EQ(reader.readSectors(0, 0, 0, 1, 1, buffer.data(), 0), 0);
  EXPECT_EQ(reader.readSectors(0, 0, 0, 1, 1, buffer.data(), -1), 0);
}

TEST_F(ReaderTest, AnySizeCodeIsSafe) {
  D88Builder b;
  b.image("D").track(0);
  // A sector's size is 128 shifted left by its code: 256 for code 1, 1024 for code 3. Code 24
  // gives 2^31, which no longer fits a signed 32-bit integer, and shifting by the type's width or
  // more is undefined in C++. The codes sit on both sides of 24, 32 and 64 for that reason.
  for (const int n : {0, 3, 8, 23, 24, 31, 32, 63, 64, 200, 255}) {
    b.sector({0, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n)},
             sectorData(0, n, 40));
  }
  openBytes(b.build());
  ASSERT_TRUE(reader.selectImage(0));
  std::uint8_t buffer[64];
  for (const int n : {0, 3, 8, 23, 24, 31, 32, 63, 64, 200, 255}) {
    SCOPED_TRACE(n);
    // Every step is larger than 40 bytes, so each run is the one short read.
    EXPECT_EQ(reader.readSectors(0, 0, 0, n, n, buffer, 40), 40);
    // 64 bytes is still less than one step, but the record has just 40, so the sector comes up
    // short and the run yields nothing.
    EXPECT_EQ(reader.readSectors(0, 0, 0, n, n, buffer, 64), 0);
  }
  // Cut to a byte, 256 and INT32_MIN would be 0 and match the R0 record of size code 0 on this
  // track, so the code has to be compared as a full integer.
  for (const int n : {-1, 256, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(reader.readSectors(0, 0, 0, 0, n, buffer, 40), 0) << n;
  }
}

TEST_F(ReaderTest, ListsSectorIdsInRecordOrderAsFarAsTheBufferGoes) {
  D88Builder b;
  b.image("D").track(9);
  for (int i = 0; i < 16; ++i) {
    // Gives 1, 6, 11, 16, 5 and so on. As 5 and 16 share no factor, each number from 1 to 16 comes
    // up once, in an order that differs from the sorted one.
    const int r = (i * 5) % 16 + 1;  // interleave 5
    b.sector({4, 1, static_cast<std::uint8_t>(r), 1}, sectorData(9, r));
  }
  openBytes(b.build());
  ASSERT_TRUE(reader.selectImage(0));
  std::uint8_t buffer[80];
  std::memset(buffer, 0xee, sizeof buffer);
  // 16 IDs of 4 bytes make 64; the rest of the 80-byte buffer must stay as it was.
  ASSERT_EQ(reader.listSectorIds(9, buffer, 80), 64);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(buffer[4 * i + 0], 4);
    EXPECT_EQ(buffer[4 * i + 1], 1);
    EXPECT_EQ(buffer[4 * i + 2], (i * 5) % 16 + 1);
    EXPECT_EQ(buffer[4 * i + 3], 1);
  }
  EXPECT_EQ(buffer[64], 0xee);

  std::memset(buffer, 0xee, sizeof buffer);
  // Ten bytes hold two whole IDs. The third is left out altogether rather than cut, so the result
  // is a multiple of 4.
  EXPECT_EQ(reader.listSectorIds(9, buffer, 10), 8);
  EXPECT_EQ(buffer[8], 0xee);
  EXPECT_EQ(reader.listSectorIds(9, buffer, 3), 0);
  EXPECT_EQ(reader.listSectorIds(9, buffer, -4), 0);
  EXPECT_EQ(reader.listSectorIds(10, buffer, 80), 0);
}

TEST_F(ReaderTest, ListingIgnoresCountZeroAndStopsAtCountOrEndOfFile) {
  // 0 goes on; 3 stops after the third record.
  openBytes(countedTrack({0, 3, 3, 3}, 16));
  ASSERT_TRUE(reader.selectImage(0));
  std::uint8_t buffer[64];
  // Three IDs of 4 bytes: the third record's count of 3 is met there, so the fourth record is not
  // listed.
  EXPECT_EQ(reader.listSectorIds(0, buffer, 64), 12);

  // With every count 0 the listing runs on to the end of the file; here the
  // last record header is cut.
  Bytes file = countedTrack({0, 0, 0}, 0);
  // Without data the records are bare 16-byte headers. The third keeps 15 bytes and is not listed,
  // which leaves two IDs, 8 bytes.
  file.resize(file.size() - 1);
  openBytes(file);
  ASSERT_TRUE(reader.selectImage(0));
  EXPECT_EQ(reader.listSectorIds(0, buffer, 64), 8);
}

// Every prefix of a valid two-image file opens; whatever can still be read is
// exactly what the whole file holds, never stale or invented bytes.
TEST_F(ReaderTest, EveryTruncationReadsCleanly) {
  // Each image is 688 + 3 * 272 = 1504 bytes. Image i holds just track i, with head i, so the
  // loops below can pass `image` as the track and the head as well.
  D88Builder b;
  b.image("ONE").track(0);
  for (int r = 1; r <= 3; ++r) {
    b.sector({0, 0, static_cast<std::uint8_t>(r), 1}, sectorData(0, r));
  }
  b.image("TWO").track(1);
  for (int r = 1; r <= 3; ++r) {
    b.sector({0, 1, static_cast<std::uint8_t>(r), 1}, sectorData(1, r));
  }
  const Bytes full = b.build();
  reader.setSectorRange(1, 16);
  // The upper bound is included, so the uncut file is checked too. Below 688 bytes there is no
  // image, and the second one appears once 1504 + 688 = 2192 bytes are there.
  for (std::size_t length = 0; length <= full.size(); ++length) {
    SCOPED_TRACE(length);
    openBytes(Bytes(full.begin(),
                    full.begin() + static_cast<std::ptrdiff_t>(length)));
    ASSERT_LE(reader.imageCount(), 2);
    for (int image = 0; image < reader.imageCount(); ++image) {
      ASSERT_TRUE(reader.selectImage(image));
      for (int r = 1; r <= 3; ++r) {
        const Bytes got = sector(image, 0, image, r);
        const Bytes want = sectorData(image, r);
        // Must come before the comparison, which walks as many bytes of `want` as `got` has.
        ASSERT_LE(got.size(), want.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
      }
      Bytes run(3 * 256, 0);
      const std::int32_t got =
          reader.readSectors(image, 0, image, 1, 1, run.data(), 3 * 256);
      // The run asks for whole sectors, so a cut inside one must take that sector out of the count
      // entirely.
      ASSERT_EQ(got % 256, 0);
      const Bytes want = d88test::trackRun(image, 1, 3);
      EXPECT_TRUE(std::equal(run.begin(), run.begin() + got, want.begin()));
      std::uint8_t ids[16];
      EXPECT_LE(reader.listSectorIds(image, ids, sizeof ids), 12);
    }
  }
}

// --- Why a lookup gives what it gives ---

TEST_F(ReaderTest, LookupSaysWhyASectorIsNotReadWhole) {
  using d88::LookupStatus;
  D88Builder counted;
  counted.image("D").track(0);
  for (const int r : {1, 2, 3}) {
    Sector s;
    s.id = {0, 0, static_cast<std::uint8_t>(r), 1};
    s.data = sectorData(0, r);
    s.count = r == 2 ? 2 : 3;  // the walk ends at R2, index 1
    counted.sector(s);
  }
  Sector zero;
  zero.id = {0, 0, 1, 1};
  zero.data = sectorData(0, 1);
  zero.count = 0;
  Sector empty;
  empty.id = {0, 0, 1, 1};
  // Sets the length field to 0 explicitly, so the ID is found but there is nothing to read.
  empty.dataLength = 0;
  D88Builder zeroFirst, emptyData, shortData, absent, beyond;
  zeroFirst.image("D").track(0).sector(zero).sector({0, 0, 2, 1},
                                                    sectorData(0, 2));
  emptyData.image("D").track(0).sector(empty);
  shortData.image("D").track(0).sector({0, 0, 1, 1}, sectorData(0, 1, 100));
  absent.image("D").track(1).sector({0, 1, 1, 1}, sectorData(1, 1));
  // An offset far above the size field of 5040: the entry is present but lies beyond the image,
  // which has to be told apart from an absent track.
  beyond.image("D").fullTrack(0).trackOffset(1, 0x7fff0000);
  Bytes cutShort = D88Builder().image("D").fullTrack(0).build();
  cutShort.resize(cutShort.size() - 56);
  Bytes cutInTrack = D88Builder().image("D").fullTrack(0).build();
  // Takes away all of R16's record and the last 56 bytes of R15's data. The size field still
  // claims the full track, so the end of the file is what stops the walk.
  cutInTrack.resize(cutInTrack.size() - 272 - 56);

  // `record` is the index of the record with the wanted ID, even one standing behind the point
  // where the walk ends, or -1. `walkEnd` is the index of the record whose count ended the walk,
  // or -1 if no count did. In "past the count", R3 is at index 2 while the walk ends at index 1.
  // `available` is the number of bytes a read would return.
  struct Case {
    const char* what;
    Bytes file;
    int track, r;
    std::int32_t wanted;
    LookupStatus status;
    std::int32_t record, walkEnd, available;
  };
  const Bytes full = D88Builder().image("D").fullTrack(0).build();
  const Case cases[] = {
      {"found", full, 0, 5, 256, LookupStatus::kFound, 4, -1, 256},
      {"part of a sector", full, 0, 5, 10, LookupStatus::kFound, 4, -1, 10},
      {"track 164", full, 164, 1, 256, LookupStatus::kTrackOutsideTable, -1, -1,
       0},
      {"absent track", absent.build(), 0, 1, 256, LookupStatus::kTrackAbsent,
       -1, -1, 0},
      {"track past the image", beyond.build(), 1, 1, 256,
       LookupStatus::kTrackBeyondImage, -1, -1, 0},
      {"past the count", counted.build(), 0, 3, 256,
       LookupStatus::kWalkEndsAtCount, 2, 1, 0},
      {"past a count of 0", zeroFirst.build(), 0, 2, 256,
       LookupStatus::kWalkEndsAtCountZero, 1, 0, 0},
      {"the count-0 record itself", zeroFirst.build(), 0, 1, 256,
       LookupStatus::kWalkEndsAtCountZero, 0, 0, 0},
      {"no such ID", full, 0, 17, 256, LookupStatus::kNoSuchId, -1, 15, 0},
      {"no data", emptyData.build(), 0, 1, 256, LookupStatus::kDataLengthZero,
       0, -1, 0},
      {"short data", shortData.build(), 0, 1, 256, LookupStatus::kDataShort, 0,
       -1, 100},
      {"file ends in the sector", cutShort, 0, 16, 256,
       LookupStatus::kFileEndsInSector, 15, -1, 200},
      {"file ends in the track", cutInTrack, 0, 16, 256,
       LookupStatus::kFileEndsInTrack, -1, -1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    openBytes(k.file);
    ASSERT_TRUE(reader.selectImage(0));
    const d88::SectorLookup look = reader.lookUpSector(
        k.track, k.track / 2, k.track % 2, k.r, 1, k.wanted);
    EXPECT_EQ(look.status, k.status);
    EXPECT_EQ(look.recordIndex, k.record);
    EXPECT_EQ(look.walkEndIndex, k.walkEnd);
    EXPECT_EQ(look.available, k.available);
    // Ties the explanation to the real read: the same arguments given to readSector must return as
    // many bytes as the lookup announced.
    EXPECT_EQ(
        static_cast<std::int32_t>(
            sector(k.track, k.track / 2, k.track % 2, k.r, 1, k.wanted).size()),
        k.available);
  }
  // The walk in the file ends at its 15th record.
  openBytes(cutInTrack);
  ASSERT_TRUE(reader.selectImage(0));
  EXPECT_EQ(reader.lookUpSector(0, 0, 0, 16, 1, 256).recordsWalked, 15);
  reader.close();
  EXPECT_EQ(reader.lookUpSector(0, 0, 0, 1, 1, 256).status,
            LookupStatus::kNoImage);
  EXPECT_EQ(reader.imageCount(), 0);
}

TEST_F(ReaderTest, RoomOfATrackEndsAtTheNextTrackOrTheImage) {
  D88Builder b;
  // The tracks lie in the order they are added: track 2 at 688, track 0 at 5040, track 1 at 9392,
  // and the image ends at 13744. An end taken from the next track number instead of the next
  // position would fail here.
  b.image("D").fullTrack(2).fullTrack(0).fullTrack(1);
  openBytes(b.build());
  ASSERT_TRUE(reader.selectImage(0));
  EXPECT_EQ(reader.trackRoomEnd(2), reader.trackPosition(0));
  EXPECT_EQ(reader.trackRoomEnd(0), reader.trackPosition(1));
  EXPECT_EQ(reader.trackRoomEnd(1), reader.diskSize());
  EXPECT_EQ(reader.trackRoomEnd(3), -1);
}

// Room ends from the table alone: offsets as a hostile table may give them,
// in an image of `size` bytes; -1 for a track that is not usable.
TEST_F(ReaderTest, RoomEndsFollowTheTableWhateverItHolds) {
  struct Row {
    const char* why;
    std::int32_t size;
    std::vector<std::pair<int, std::int32_t>> offsets;  // track, offset
    std::vector<std::int64_t> ends;                     // of those tracks
  };
  // A room ends at the nearest usable start strictly above its own, or at the image's size if
  // there is none. With tracks 0 and 1 both at 0x2b0 and track 2 at 0x800, the first two end at
  // 0x800 and the third at 0x2000. Offsets above the size are not usable and bound nothing.
  const Row rows[] = {
      {"the next start above",
       0x2000,
       {{0, 0x2b0}, {1, 0x1000}},
       {0x1000, 0x2000}},
      {"table order is not file order",
       0x2000,
       {{0, 0x1000}, {1, 0x2b0}},
       {0x2000, 0x1000}},
      {"a shared start ends at the next start above it",
       0x2000,
       {{0, 0x2b0}, {1, 0x2b0}, {2, 0x800}},
       {0x800, 0x800, 0x2000}},
      {"a track at the image's very end",
       0x2000,
       {{0, 0x2b0}, {1, 0x2000}},
       {0x2000, 0x2000}},
      {"a track a byte past the image bounds nothing",
       0x2000,
       {{0, 0x2b0}, {1, 0x2001}},
       {0x2000, -1}},
      {"a track inside the header",
       0x2000,
       {{0, 0x100}, {5, 0x2b0}},
       {0x2b0, 0x2000}},
      {"a negative size and the offsets at or below it",
       -0x100,
       {{0, -0x200}, {1, -0x180}, {2, -0xff}},
       {-0x180, -0x100, -1}},
      {"the last entry of the table",
       0x2000,
       {{163, 0x2b0}, {0, 0x400}},
       {0x400, 0x2000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    D88Builder b;
    // The image is a bare header, so the expected ends can come from the size field and the table
    // alone and not from records.
    b.image("R").sizeField(row.size);
    for (const auto& [track, offset] : row.offsets)
      b.trackOffset(track, offset);
    openBytes(b.build());
    ASSERT_TRUE(reader.selectImage(0));
    for (std::size_t i = 0; i < row.offsets.size(); ++i) {
      EXPECT_EQ(reader.trackRoomEnd(row.offsets[i].first), row.ends[i])
          << "track " << row.offsets[i].first;
    }
  }
}

// Each selection's room ends are its own table's, and a failed selection
// leaves none behind.
TEST_F(ReaderTest, RoomEndsAreTheSelectedImagesTable) {
  D88Builder b;
  b.image("A").fullTrack(0).fullTrack(1);
  b.image("B").fullTrack(1).fullTrack(0);
  openBytes(b.build());
  ASSERT_TRUE(reader.selectImage(1));
  // Positions and room ends count from the start of the file, so the last track of the second
  // image ends at its base plus its size: 9392 + 9392 = 18784.
  const std::int64_t base = reader.imageOffset(1);
  EXPECT_EQ(reader.trackRoomEnd(1), reader.trackPosition(0));
  EXPECT_EQ(reader.trackRoomEnd(0), base + reader.diskSize());
  // The two images store their tracks in opposite order, so ends left over from B would give wrong
  // results for A.
  ASSERT_TRUE(reader.selectImage(0));
  EXPECT_EQ(reader.trackRoomEnd(0), reader.trackPosition(1));
  EXPECT_EQ(reader.trackRoomEnd(1), reader.diskSize());
  EXPECT_FALSE(reader.selectImage(2));
  EXPECT_EQ(reader.trackRoomEnd(0), -1);
  EXPECT_EQ(reader.trackRoomEnd(1), -1);
}

}  // namespace
