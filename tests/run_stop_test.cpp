// SPDX-License-Identifier: MIT
// Where a run of sectors stops, as readSectors says it: the sector it could
// not read whole, or after a whole run the one after its last, across a
// track's end as the run steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/d88_builder.h"
#include "tests/temp_files.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using d88::LookupStatus;
using d88::RecordInfo;
using d88::SectorLookup;
using d88::SectorPosition;
using d88test::Bytes;
using d88test::D88Builder;
using d88test::record;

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

// Every field of two records, to tell where they differ.
void expectSameRecord(const RecordInfo& got, const RecordInfo& want) {
  EXPECT_EQ(got.position, want.position);
  EXPECT_EQ(got.c, want.c);
  EXPECT_EQ(got.h, want.h);
  EXPECT_EQ(got.r, want.r);
  EXPECT_EQ(got.n, want.n);
  EXPECT_EQ(got.count, want.count);
  EXPECT_EQ(got.density, want.density);
  EXPECT_EQ(got.deleted, want.deleted);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.dataLength, want.dataLength);
}

void expectSameLookup(const SectorLookup& got, const SectorLookup& want) {
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.recordIndex, want.recordIndex);
  expectSameRecord(got.record, want.record);
  EXPECT_EQ(got.walkEndIndex, want.walkEndIndex);
  expectSameRecord(got.walkEnd, want.walkEnd);
  EXPECT_EQ(got.recordsWalked, want.recordsWalked);
  EXPECT_EQ(got.available, want.available);
  EXPECT_EQ(got.error, want.error);
}

// Where track 4 (C2 H0) starts in the files below, and one sector record's
// size there.
constexpr std::size_t kTrack4 = 0x2b0;
constexpr std::size_t kRecord = 16 + 256;

// Track 4 with records R1 to R`last` of 256 bytes, each saying `count`.
void track4(D88Builder& b, int last, int count = -1) {
  b.track(4);
  for (int r = 1; r <= last; ++r) b.sector(record(2, 0, r, 1, 256, count));
}

#ifdef __linux__
// Makes every read of `path` through the descriptor this process holds it
// open with fail: that descriptor becomes one of /proc/self/mem, which
// fails at an address not mapped.
bool breakReads(const std::string& path) {
  int fd = -1;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored) == path) {
      fd = std::atoi(entry.path().filename().c_str());
    }
  }
  const int broken = open("/proc/self/mem", O_RDONLY);
  const bool done = fd >= 0 && broken >= 0 && dup2(broken, fd) >= 0;
  if (broken >= 0) close(broken);
  return done;
}
#endif

struct StopRow {
  const char* name;
  std::function<void(D88Builder&)> layout;  // of image "STOP"
  std::size_t keep;                         // bytes of the file kept; 0: all
  bool readError;  // every read after the selection fails
  std::int32_t track, c, h, r, n, length;  // the run
  std::int32_t got;
  SectorPosition at;  // where it stops
  std::int32_t wanted;
  LookupStatus status;
};

const StopRow kStopRows[] = {
    {"whole",
     [](D88Builder& b) { track4(b, 3); },
     0,
     false,
     4,
     2,
     0,
     1,
     1,
     3 * 256,
     768,
     {4, 2, 0, 4},
     0,
     LookupStatus::kFound},
    {"the walk ends at the count before the sector",
     [](D88Builder& b) { track4(b, 3, 2); },
     0,
     false,
     4,
     2,
     0,
     1,
     1,
     3 * 256,
     512,
     {4, 2, 0, 3},
     256,
     LookupStatus::kWalkEndsAtCount},
    {"the walk ends at a count of 0, the sector's own",
     [](D88Builder& b) {
       track4(b, 2, 3);
       b.sector(record(2, 0, 3, 1, 256, 0));
     },
     0,
     false,
     4,
     2,
     0,
     1,
     1,
     3 * 256,
     512,
     {4, 2, 0, 3},
     256,
     LookupStatus::kWalkEndsAtCountZero},
    {"no such ID",
     [](D88Builder& b) { track4(b, 2); },
     0,
     false,
     4,
     2,
     0,
     1,
     1,
     3 * 256,
     512,
     {4, 2, 0, 3},
     256,
     LookupStatus::kNoSuchId},
    {"a size code no record has",
     [](D88Builder& b) { track4(b, 2); },
     0,
     false,
     4,
     2,
     0,
     1,
     256,
     300,
     0,
     {4, 2, 0, 1},
     300,
     LookupStatus::kNoSuchId},
    {"the file ends in the track",
     [](D88Builder& b) { track4(b, 3); },
     kTrack4 + kRecord + 8,
     false,
     4,
     2,
     0,
     1,
     1,
     3 * 256,
     256,
     {4, 2, 0, 2},
     256,
     LookupStatus::kFileEndsInTrack},
    {"the data is short",
     [](D88Builder& b) {
       track4(b, 1);
       b.sector(record(2, 0, 2, 1, 100));
     },
     0,
     false,
     4,
     2,
     0,
     1,
     1,
     3 * 256,
     256,
     {4, 2, 0, 2},
     256,
     LookupStatus::kDataShort},
    {"a data length of 0",
     [](D88Builder& b) {
       track4(b, 1);
       b.sector(record(2, 0, 2, 1, 0));
     },
     0,
     false,
     4,
     2,
     0,
     1,
     1,
     3 * 256,
     256,
     {4, 2, 0, 2},
     256,
     LookupStatus::kDataLengthZero},
    {"the file ends in the sector",
     [](D88Builder& b) { track4(b, 3); },
     kTrack4 + kRecord + 16 + 100,
     false,
     4,
     2,
     0,
     1,
     1,
     3 * 256,
     256,
     {4, 2, 0, 2},
     256,
     LookupStatus::kFileEndsInSector},
    {"the rest of the run is less than a sector",
     [](D88Builder& b) { track4(b, 3); },
     kTrack4 + kRecord + 16 + 30,
     false,
     4,
     2,
     0,
     1,
     1,
     256 + 50,
     256,
     {4, 2, 0, 2},
     50,
     LookupStatus::kFileEndsInSector},
    {"a read fails",
     [](D88Builder& b) { track4(b, 3); },
     0,
     true,
     4,
     2,
     0,
     1,
     1,
     3 * 256,
     0,
     {4, 2, 0, 1},
     256,
     LookupStatus::kReadError},
    {"the track runs on past the reach",
     [](D88Builder& b) {
       track4(b, 1);
       b.trackOffset(5, 0x7ffffff8).sizeField(0x7fffffff);
     },
     0,
     false,
     5,
     2,
     1,
     1,
     1,
     2 * 256,
     0,
     {5, 2, 1, 1},
     256,
     LookupStatus::kBeyondReach},
    {"the next track runs on past the reach",
     [](D88Builder& b) {
       track4(b, 16);
       b.trackOffset(5, 0x7ffffff8).sizeField(0x7fffffff);
     },
     0,
     false,
     4,
     2,
     0,
     16,
     1,
     2 * 256,
     256,
     {5, 2, 1, 1},
     256,
     LookupStatus::kBeyondReach},
    {"the next track is absent",
     [](D88Builder& b) { track4(b, 16); },
     0,
     false,
     4,
     2,
     0,
     16,
     1,
     2 * 256,
     256,
     {5, 2, 1, 1},
     256,
     LookupStatus::kTrackAbsent},
    {"the next track starts past the image",
     [](D88Builder& b) {
       track4(b, 16);
       b.trackOffset(5, 0x7ffffff0);
     },
     0,
     false,
     4,
     2,
     0,
     16,
     1,
     2 * 256,
     256,
     {5, 2, 1, 1},
     256,
     LookupStatus::kTrackBeyondImage},
    {"the next track starts before the file",
     [](D88Builder& b) {
       track4(b, 16);
       b.trackOffset(5, -100);
     },
     0,
     false,
     4,
     2,
     0,
     16,
     1,
     2 * 256,
     256,
     {5, 2, 1, 1},
     256,
     LookupStatus::kTrackBeforeFile},
    {"the next track starts past the file",
     [](D88Builder& b) {
       track4(b, 16);
       b.trackOffset(5, 0x100000).sizeField(0x200000);
     },
     0,
     false,
     4,
     2,
     0,
     16,
     1,
     2 * 256,
     256,
     {5, 2, 1, 1},
     256,
     LookupStatus::kTrackBeyondFile},
    {"the next track is past the table",
     [](D88Builder& b) {
       b.track(163);
       b.sector(record(81, 1, 16, 1, 256));
     },
     0,
     false,
     163,
     81,
     1,
     16,
     1,
     2 * 256,
     256,
     {164, 82, 0, 1},
     256,
     LookupStatus::kTrackOutsideTable},
};

// Each way a run can stop, as the run says it: where, the bytes it wanted
// there, and its walk's lookup of that sector, which is in every field what
// a lookup of that sector on its own says.
TEST(RunStopTest, StopIsTheLookupOfItsSector) {
  d88test::TempDir dir;
  // One stop for every run: each run's answer replaces the last's whole.
  d88::RunStop stop;
  for (const StopRow& row : kStopRows) {
    SCOPED_TRACE(row.name);
    D88Builder b;
    b.image("STOP");
    row.layout(b);
    Bytes file = b.build();
    if (row.keep != 0) file.resize(row.keep);
    const std::string path = dir.write("stop.d88", file);
    d88::D88Reader reader;
    ASSERT_TRUE(reader.open(path.c_str()));
    ASSERT_TRUE(reader.selectImage(0));
    reader.setSectorRange(1, 16);
    if (row.readError) {
#ifdef __linux__
      ASSERT_TRUE(breakReads(path));
#else
      continue;  // reads are made to fail through Linux's /proc
#endif
    }
    std::vector<std::uint8_t> buffer(4 * 256);
    EXPECT_EQ(reader.readRun(row.track, row.c, row.h, row.r, row.n,
                             buffer.data(), row.length, &stop),
              row.got);
    EXPECT_EQ(stop.at.track, row.at.track);
    EXPECT_EQ(stop.at.c, row.at.c);
    EXPECT_EQ(stop.at.h, row.at.h);
    EXPECT_EQ(stop.at.r, row.at.r);
    EXPECT_EQ(stop.wanted, row.wanted);
    EXPECT_EQ(stop.lookup.status, row.status);
    if (row.wanted == 0) continue;
    // A walk that found the sector took the records up to it.
    if (row.status == LookupStatus::kDataShort ||
        row.status == LookupStatus::kDataLengthZero ||
        row.status == LookupStatus::kFileEndsInSector) {
      EXPECT_EQ(stop.lookup.recordsWalked, stop.lookup.recordIndex + 1);
    }
    expectSameLookup(stop.lookup,
                     reader.lookUpSector(stop.at.track, stop.at.c, stop.at.h,
                                         stop.at.r, row.n, stop.wanted));
  }
}

// With no image selected, a run reads nothing and its stop says so, as a
// lookup does, though a failed selection leaves the last track table.
TEST(RunStopTest, NoImageSelected) {
  D88Builder b;
  b.image("ONE");
  track4(b, 2);
  d88test::TempDir dir;
  const std::string path = dir.write("one.d88", b.build());
  d88::D88Reader reader;
  ASSERT_TRUE(reader.open(path.c_str()));
  ASSERT_TRUE(reader.selectImage(0));
  ASSERT_FALSE(reader.selectImage(1));
  std::vector<std::uint8_t> buffer(256);
  d88::RunStop stop;
  EXPECT_EQ(reader.readRun(4, 2, 0, 1, 1, buffer.data(), 256, &stop), 0);
  EXPECT_EQ(stop.wanted, 256);
  EXPECT_EQ(stop.lookup.status, LookupStatus::kNoImage);
  EXPECT_EQ(reader.lookUpSector(4, 2, 0, 1, 1, 256).status,
            LookupStatus::kNoImage);
}

// The stop's lookup is the run's walk, not a second one: past the walk's
// end it looks only through the records laid out after it. Track 4 holds
// R1 to R10 saying 10 records, then 990 records without data; R11 stands
// at record `sectorAt`, or nowhere.
TEST(RunStopTest, StopWalksNoRecordTwice) {
  d88test::TempDir dir;
  for (const int sectorAt : {500, -1}) {
    SCOPED_TRACE(sectorAt);
    D88Builder b;
    b.image("ONCE");
    track4(b, 10, 10);
    for (int i = 10; i < 1000; ++i) {
      b.sector(record(2, 0, i == sectorAt ? 11 : 20, 1, 0, 10));
    }
    const std::string path = dir.write("once.d88", b.build());
    d88::D88Reader reader;
    ASSERT_TRUE(reader.open(path.c_str()));
    ASSERT_TRUE(reader.selectImage(0));
    reader.setSectorRange(1, 16);
    std::vector<std::uint8_t> buffer(11 * 256);
    // The run alone walks R1 to R10.
    std::int64_t before = reader.recordsWalked();
    EXPECT_EQ(reader.readSectors(4, 2, 0, 1, 1, buffer.data(), 11 * 256),
              10 * 256);
    EXPECT_EQ(reader.recordsWalked() - before, 10);
    before = reader.recordsWalked();
    d88::RunStop stop;
    EXPECT_EQ(reader.readRun(4, 2, 0, 1, 1, buffer.data(), 11 * 256, &stop),
              10 * 256);
    if (sectorAt >= 0) {
      EXPECT_EQ(stop.lookup.status, LookupStatus::kWalkEndsAtCount);
      EXPECT_EQ(stop.lookup.recordIndex, sectorAt);
      // Records 10 to `sectorAt` past the walk's end.
      EXPECT_EQ(reader.recordsWalked() - before, 10 + (sectorAt - 9));
    } else {
      EXPECT_EQ(stop.lookup.status, LookupStatus::kNoSuchId);
      // Every record once.
      EXPECT_EQ(reader.recordsWalked() - before, 1000);
    }
  }
}

}  // namespace
