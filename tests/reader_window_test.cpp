// SPDX-License-Identifier: MIT
// The reader's windowed walk against a plain reference: every lookup, run
// and listing on files whose records straddle the window's edges, whose
// tracks are longer than a window, whose runs step back to earlier parts of
// the file, and which end inside a window, must give exactly what walking
// the bytes in memory gives. And the reader's I/O errors, told apart from
// the end of the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/d88_builder.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using d88::D88Reader;
using d88test::Bytes;
using d88test::D88Builder;
using d88test::Sector;

// The record walk done on the file's bytes in memory, the plain way: from
// the track's start for every lookup.
struct Reference {
  const Bytes& file;
  std::int64_t base;
  std::int32_t size;
  std::int32_t offsets[164];

  Reference(const Bytes& f, std::int64_t b) : file(f), base(b) {
    size = d88::readLe32(&file[static_cast<std::size_t>(b) + 0x1c]);
    for (int t = 0; t < 164; ++t) {
      offsets[t] = d88::readLe32(&file[static_cast<std::size_t>(b) + 0x20 +
                                       4 * static_cast<std::size_t>(t)]);
    }
  }

  bool has(std::int64_t at, std::int64_t length) const {
    return at >= 0 && at + length <= static_cast<std::int64_t>(file.size());
  }

  Bytes sector(int track, int c, int h, int r, int n, int limit) const {
    if (track < 0 || track > 163 || offsets[track] == 0 ||
        offsets[track] > size) {
      return {};
    }
    std::int64_t at = base + offsets[track];
    for (int i = 0;; ++i) {
      if (!has(at, 16)) return {};
      const std::uint8_t* record = &file[static_cast<std::size_t>(at)];
      const int count = d88::readLe16(record + 4);
      const int length = d88::readLe16(record + 14);
      if (count == 0) return {};
      if (record[0] == c && record[1] == h && record[2] == r &&
          record[3] == n) {
        const std::int64_t from = at + 16;
        std::int64_t end = from + (length < limit ? length : limit);
        if (end > static_cast<std::int64_t>(file.size())) {
          end = static_cast<std::int64_t>(file.size());
        }
        return Bytes(file.begin() + from, file.begin() + end);
      }
      at += 16 + length;
      if (i == count - 1) return {};
    }
  }

  // listSectorIds: a count of 0 does not end the listing.
  Bytes ids(int track) const {
    Bytes out;
    if (track < 0 || track > 163 || offsets[track] == 0 ||
        offsets[track] > size) {
      return out;
    }
    std::int64_t at = base + offsets[track];
    for (int i = 0; has(at, 16); ++i) {
      const std::uint8_t* record = &file[static_cast<std::size_t>(at)];
      out.insert(out.end(), record, record + 4);
      at += 16 + d88::readLe16(record + 14);
      if (i == d88::readLe16(record + 4) - 1) break;
    }
    return out;
  }

  // readSectors as a sequence of lookups, with the range 1..16.
  Bytes run(int track, int c, int h, int r, int n, int length) const {
    Bytes out;
    const int step = 128 << n;
    while (static_cast<int>(out.size()) < length) {
      const int want = std::min(step, length - static_cast<int>(out.size()));
      const Bytes got = sector(track, c, h, r, n, want);
      if (static_cast<int>(got.size()) < want) break;
      out.insert(out.end(), got.begin(), got.end());
      if (r == 16) {
        ++track;
        if (h == 0) {
          h = 1;
        } else {
          h = 0;
          ++c;
        }
        r = 1;
      } else {
        ++r;
      }
    }
    return out;
  }
};

// A random track: IDs from a small set, so that duplicates are common; data
// lengths around the window's size now and then; counts mostly true.
void addRandomTrack(D88Builder& b, int track, std::mt19937& random) {
  b.track(track);
  const int records = static_cast<int>(random() % 40);
  for (int i = 0; i < records; ++i) {
    Sector s;
    s.id = {
        static_cast<std::uint8_t>(track / 2 + random() % 2 * (random() % 3)),
        static_cast<std::uint8_t>(track % 2),
        static_cast<std::uint8_t>(1 + random() % 17),
        static_cast<std::uint8_t>(random() % 8 == 0 ? 2 : 1)};
    const std::uint32_t pick = random() % 20;
    const int length = pick == 0  ? static_cast<int>(random() % 40000)
                       : pick < 4 ? static_cast<int>(random() % 300)
                                  : 256;
    s.data = d88test::sectorData(track, i, length);
    if (random() % 10 == 0) s.count = static_cast<int>(random() % 45);
    b.sector(s);
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void compare(const Bytes& file) {
    ASSERT_TRUE(reader.open(dir.write("image.d88", file).c_str()));
    reader.setSectorRange(1, 16);
    for (int image = 0; image < reader.imageCount(); ++image) {
      SCOPED_TRACE(image);
      ASSERT_TRUE(reader.selectImage(image));
      const Reference ref(file, reader.imageOffset(image));
      std::vector<std::uint8_t> buffer(70000);
      for (int track = 0; track < 12; ++track) {
        const std::int32_t listed = reader.listSectorIds(
            track, buffer.data(), static_cast<std::int32_t>(buffer.size()));
        ASSERT_EQ(Bytes(buffer.begin(), buffer.begin() + listed),
                  ref.ids(track))
            << "IDs of track " << track;
        for (int c = track / 2; c <= track / 2 + 2; ++c) {
          for (int r = 0; r <= 17; ++r) {
            for (int n = 1; n <= 2; ++n) {
              const int h = track % 2;
              const std::int32_t got =
                  reader.readSector(track, c, h, r, n, buffer.data(), 65535);
              ASSERT_EQ(Bytes(buffer.begin(), buffer.begin() + got),
                        ref.sector(track, c, h, r, n, 65535))
                  << "track " << track << " C" << c << " R" << r << " N" << n;
              for (const std::int32_t limit : {65535, 256}) {
                expectLookupAgrees(track, c, h, r, n, limit, ref);
              }
              const int length = (r % 5 + 1) * 300;
              const std::int32_t ran =
                  reader.readSectors(track, c, h, r, n, buffer.data(), length);
              ASSERT_EQ(Bytes(buffer.begin(), buffer.begin() + ran),
                        ref.run(track, c, h, r, n, length))
                  << "run from track " << track << " C" << c << " R" << r;
            }
          }
        }
      }
      EXPECT_EQ(reader.ioError(), 0);
    }
  }

  // The reader's explanation of a lookup says what readSector gives: the
  // same record and bytes when it finds the sector, 0 when it does not.
  void expectLookupAgrees(int track, int c, int h, int r, int n,
                          std::int32_t limit, const Reference& ref) {
    SCOPED_TRACE("track " + std::to_string(track) + " C" + std::to_string(c) +
                 " R" + std::to_string(r) + " N" + std::to_string(n) +
                 " limit " + std::to_string(limit));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(limit));
    const std::int32_t got =
        reader.readSector(track, c, h, r, n, buffer.data(), limit);
    const d88::SectorLookup look =
        reader.lookUpSector(track, c, h, r, n, limit);
    using d88::LookupStatus;
    const bool found = look.status == LookupStatus::kFound ||
                       look.status == LookupStatus::kDataShort ||
                       look.status == LookupStatus::kFileEndsInSector ||
                       look.status == LookupStatus::kDataLengthZero;
    ASSERT_EQ(look.available, got);
    if (got > 0) {
      ASSERT_TRUE(found) << static_cast<int>(look.status);
    }
    if (!found) {
      ASSERT_EQ(got, 0) << static_cast<int>(look.status);
    }
    if (look.status == LookupStatus::kFound) {
      ASSERT_EQ(got, limit);
    }
    if (found || look.recordIndex >= 0) {
      ASSERT_GE(look.recordIndex, 0);
      EXPECT_EQ(look.record.c, c);
      EXPECT_EQ(look.record.r, r);
      EXPECT_EQ(look.record.n, n);
    }
    if (found) {
      ASSERT_EQ(Bytes(buffer.begin(), buffer.begin() + got),
                ref.sector(track, c, h, r, n, limit));
      // The record's data is where the lookup says.
      const Bytes at(ref.file.begin() + look.record.position + 16,
                     ref.file.begin() + look.record.position + 16 + got);
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + got), at);
    }
  }

  d88test::TempDir dir;
  D88Reader reader;
};

TEST_F(WindowTest, RandomTracksReadAsTheReferenceWalkReadsThem) {
  std::mt19937 random(88);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    D88Builder b;
    for (int image = 0; image < 2; ++image) {
      b.image("RANDOM");
      // Tracks in a shuffled order, so that runs step back in the file.
      std::vector<int> tracks = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
      std::shuffle(tracks.begin(), tracks.end(), random);
      for (const int t : tracks) addRandomTrack(b, t, random);
    }
    Bytes file = b.build();
    // Every third file ends somewhere inside its last window or so.
    if (round % 3 == 2)
      file.resize(file.size() - random() % 40000 % file.size());
    compare(file);
  }
}

// Record headers and sector data that straddle the first window's end, at
// every offset across it, on a track several windows long.
TEST_F(WindowTest, RecordsAcrossTheWindowsEdge) {
  for (int pad = 0; pad < 40; ++pad) {
    SCOPED_TRACE(pad);
    D88Builder b;
    b.image("EDGE").track(0);
    b.sector({0, 0, 0, 1}, Bytes(static_cast<std::size_t>(pad), 0x11));
    for (int r = 1; r <= 16; ++r) {
      // 16 x (16 + 2000 + 37 r) bytes: well past one window.
      b.sector({0, 0, static_cast<std::uint8_t>(r), 1},
               d88test::sectorData(0, r, 2000 + 37 * r));
    }
    b.fullTrack(1);
    compare(b.build());
  }
}

TEST_F(WindowTest, SectorLargerThanTheWindow) {
  D88Builder b;
  b.image("BIG").track(0);
  b.sector({0, 0, 1, 1}, d88test::sectorData(0, 1, 65535));
  b.sector({0, 0, 2, 1}, d88test::sectorData(0, 2, 256));
  Bytes file = b.build();
  ASSERT_TRUE(reader.open(dir.write("big.d88", file).c_str()));
  ASSERT_TRUE(reader.selectImage(0));
  std::vector<std::uint8_t> buffer(65535);
  EXPECT_EQ(reader.readSector(0, 0, 0, 1, 1, buffer.data(), 65535), 65535);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end()),
            d88test::sectorData(0, 1, 65535));
  EXPECT_EQ(reader.readSector(0, 0, 0, 2, 1, buffer.data(), 256), 256);
  compare(file);
}

TEST(ReaderErrorTest, EndOfFileIsNoError) {
  d88test::TempDir dir;
  D88Builder b;
  b.image("D").fullTrack(0);
  Bytes file = b.build();
  file.resize(file.size() - 300);
  D88Reader reader;
  ASSERT_TRUE(reader.open(dir.write("cut.d88", file).c_str()));
  ASSERT_TRUE(reader.selectImage(0));
  std::uint8_t buffer[4096];
  EXPECT_EQ(reader.readSectors(0, 0, 0, 1, 1, buffer, 4096), 14 * 256);
  EXPECT_EQ(reader.ioError(), 0);
}

#ifdef __linux__
TEST(ReaderErrorTest, FailedReadIsKeptUntilTheNextOpen) {
  // Reading /proc/self/mem at an address that is not mapped fails with EIO:
  // a file that opens and then cannot be read.
  D88Reader reader;
  ASSERT_TRUE(reader.open("/proc/self/mem"));
  EXPECT_EQ(reader.imageCount(), 0);
  EXPECT_EQ(reader.ioError(), EIO);
  d88test::TempDir dir;
  D88Builder b;
  b.image("D");
  ASSERT_TRUE(reader.open(dir.write("ok.d88", b.build()).c_str()));
  EXPECT_EQ(reader.ioError(), 0);
  EXPECT_EQ(reader.imageCount(), 1);
}

TEST(ReaderErrorTest, PositionPastTheReadersReachInALargerFileIsAnError) {
  // The first image's size puts the second at 2^31 - 1, beyond what the
  // reader can address. In a small file that is simply its end; in a file
  // that really goes on there, it is bytes the reader cannot give.
  D88Builder b;
  b.image("FIRST").sizeField(INT32_MAX);
  const Bytes header = b.build();
  d88test::TempDir dir;
  const std::string path = dir.write("big.d88", header);
  D88Reader reader;
  ASSERT_TRUE(reader.open(path.c_str()));
  EXPECT_EQ(reader.imageCount(), 1);
  EXPECT_EQ(reader.ioError(), 0);

  // Made sparse, so that it takes no room.
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, std::int64_t{INT32_MAX} + 4096), 0);
  ::close(fd);
  ASSERT_TRUE(reader.open(path.c_str()));
  EXPECT_EQ(reader.imageCount(), 1);
  EXPECT_EQ(reader.ioError(), EOVERFLOW);
}
#endif

#ifdef __linux__
// What one process reads, from /proc/self/io: read system calls and bytes.
struct IoSample {
  long long calls = -1, bytes = 0, text = 0;
};

IoSample ioNow() {
  IoSample sample;
  const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sample;
  char text[1024];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return sample;
  text[got] = '\0';
  const char* bytes = std::strstr(text, "rchar: ");
  const char* calls = std::strstr(text, "syscr: ");
  if (bytes == nullptr || calls == nullptr) return sample;
  sample.bytes = std::atoll(bytes + 7);
  sample.calls = std::atoll(calls + 7);
  sample.text = got;
  return sample;
}

// Tracks of 16 records of 256 bytes, each 4352 bytes, from 0x2b0 on.
constexpr std::int64_t kRoom = 16 * 272;

Bytes plainTracks(int tracks, int images = 1) {
  D88Builder b;
  for (int image = 0; image < images; ++image) {
    b.image("PLAIN");
    for (int t = 0; t < tracks; ++t) d88test::addSaltedTrack(b, t, 0x33);
  }
  return b.build();
}

// One track of `records` records of 1024 bytes (N3), numbered down from
// `records` to 1: a lookup of R1 walks the whole track.
Bytes longTrack(int records) {
  D88Builder b;
  b.image("LONG").track(0);
  for (int r = records; r >= 1; --r) {
    b.sector({0, 0, static_cast<std::uint8_t>(r), 3},
             d88test::sectorData(0, r, 1024));
  }
  return b.build();
}

// One track of `records` records of size code 3, numbered up from 1, each
// of `length` bytes.
Bytes ascendingTrack(int records, int length = 1024) {
  D88Builder b;
  b.image("LONG").track(0);
  for (int r = 1; r <= records; ++r) {
    b.sector({0, 0, static_cast<std::uint8_t>(r), 3},
             d88test::sectorData(0, r, length));
  }
  return b.build();
}

// One track of `records` records of 256 bytes (N1), R1-R255 and on from R1
// again: longer than a window from 257 records on.
Bytes manyRecords(int records) {
  D88Builder b;
  b.image("MANY").track(0);
  for (int i = 0; i < records; ++i) {
    const auto r = static_cast<std::uint8_t>(i % 255 + 1);
    b.sector({0, 0, r, 1}, d88test::sectorData(0, r));
  }
  return b.build();
}

// Track 0 of 20 records, R1-R20, then an ordinary track 1.
Bytes twentyRecords() {
  D88Builder b;
  b.image("LONG").track(0);
  for (int r = 1; r <= 20; ++r) {
    b.sector({0, 0, static_cast<std::uint8_t>(r), 1},
             d88test::sectorData(0, r));
  }
  d88test::addSaltedTrack(b, 1, 0x33);
  return b.build();
}

// How much each operation reads: a track's room whole where it fits the
// window, and the rooms after it when a run goes on to its neighbour; on a
// longer track what the lookup or run needs, more when a walk runs off the
// window; never past the image's end.
TEST(ReaderReadsTest, EachOperationReadsWhatItNeeds) {
  if (ioNow().calls < 0) GTEST_SKIP() << "no /proc/self/io to count with";
  struct Case {
    const char* what;
    Bytes file;
    std::function<void(D88Reader&)> run;  // after open and selectImage(0)
    long long calls, bytes;
  };
  std::uint8_t buffer[70000];
  const std::vector<Case> cases = {
      // A track's room that fits the window is read whole, in one read.
      {"a lookup reads its track's room", plainTracks(4),
       [&](D88Reader& r) { r.readSector(0, 0, 0, 3, 1, buffer, 256); }, 1,
       kRoom},
      {"a sector before the range's first: its track's room", plainTracks(4),
       [&](D88Reader& r) {
         r.setSectorRange(5, 16);
         r.readSector(0, 0, 0, 3, 1, buffer, 256);
       },
       1, kRoom},
      {"a run reads its track's room", plainTracks(4),
       [&](D88Reader& r) { r.readSectors(0, 0, 0, 1, 1, buffer, 6 * 256); }, 1,
       kRoom},
      {"a sector past the range's last: its track's room", twentyRecords(),
       [&](D88Reader& r) { r.readSector(0, 0, 0, 17, 1, buffer, 256); }, 1,
       20 * 272},
      {"a lookup of a size code no record has: the track's room",
       plainTracks(4),
       [&](D88Reader& r) { r.readSector(0, 0, 0, 3, -1, buffer, 256); }, 1,
       kRoom},
      {"a size code no record has reads nothing", plainTracks(4),
       [&](D88Reader& r) {
         r.readSectors(0, 0, 0, 1, 256, buffer, 256);
         r.readSectors(0, 0, 0, 1, -1, buffer, 256);
       },
       0, 0},
      // Track 1 follows track 0's room: the run reads on over the rooms
      // after it, a quarter window, here to the image's end.
      {"a run onto the next track reads on over the rooms that follow",
       plainTracks(4),
       [&](D88Reader& r) { r.readSectors(0, 0, 0, 15, 1, buffer, 4 * 256); }, 2,
       4 * kRoom},
      {"a run onto the next track reads a quarter window of rooms on",
       plainTracks(8),
       [&](D88Reader& r) { r.readSectors(0, 0, 0, 15, 1, buffer, 4 * 256); }, 2,
       5 * kRoom},
      {"the rooms read on serve the tracks after", plainTracks(8),
       [&](D88Reader& r) {
         r.readSectors(0, 0, 0, 15, 1, buffer, 4 * 256);
         r.readSector(4, 2, 0, 16, 1, buffer, 256);
         r.readSector(5, 2, 1, 1, 1, buffer, 256);
       },
       3, 8 * kRoom},
      {"a track read after one that is not its neighbour: its room alone",
       plainTracks(8),
       [&](D88Reader& r) {
         r.readSector(4, 2, 0, 1, 1, buffer, 256);
         r.readSector(2, 1, 0, 1, 1, buffer, 256);
       },
       2, 2 * kRoom},
      // 64 records of 1,088 bytes: the room is a window exactly.
      {"a room of exactly a window is read whole", ascendingTrack(64, 1072),
       [&](D88Reader& r) { r.readSector(0, 0, 0, 64, 3, buffer, 1024); }, 1,
       d88::kWindowSize},
      // Tracks longer than a window: reads take what the lookup or run
      // needs, and grow as a walk runs off the window.
      {"on a longer track a lookup reads the records up to its sector",
       ascendingTrack(80),
       [&](D88Reader& r) { r.readSector(0, 0, 0, 3, 3, buffer, 1024); }, 1,
       3 * 1040},
      // The rest of the room as far as a window goes; R1's data ends past
      // it, and is read alone.
      {"a walk past what was expected reads the rest of the room",
       longTrack(67),
       [&](D88Reader& r) { r.readSector(0, 0, 0, 1, 3, buffer, 1024); }, 3,
       d88::kWindowSize + 1024},
      {"on a longer track a run reads its sectors", manyRecords(300),
       [&](D88Reader& r) { r.readSectors(0, 0, 0, 1, 1, buffer, 6 * 256); }, 1,
       6 * 272},
      // The second run reads a quarter window on from R7; the third finds
      // R11-R12 still held.
      {"a walk from a track's start finds what the last read kept of it",
       manyRecords(300),
       [&](D88Reader& r) {
         r.readSectors(0, 0, 0, 1, 1, buffer, 6 * 256);
         r.readSectors(0, 0, 0, 7, 1, buffer, 10 * 256);
         r.readSectors(0, 0, 0, 11, 1, buffer, 2 * 256);
       },
       2, 6 * 272 + d88::kWindowSize / 4},
      {"a walk running off again reads twice as far", manyRecords(300),
       [&](D88Reader& r) {
         r.readSectors(0, 0, 0, 1, 1, buffer, 6 * 256);
         r.readSectors(0, 0, 0, 7, 1, buffer, 10 * 256);
         r.readSector(0, 0, 0, 100, 1, buffer, 256);
       },
       3, 6 * 272 + d88::kWindowSize / 4 + d88::kWindowSize / 2},
      // R0 is on no record: the last walk goes to the room's end.
      {"a walk running off again reads twice as far, to the image's end",
       manyRecords(300),
       [&](D88Reader& r) {
         r.readSectors(0, 0, 0, 1, 1, buffer, 6 * 256);
         r.readSectors(0, 0, 0, 7, 1, buffer, 10 * 256);
         r.readSector(0, 0, 0, 100, 1, buffer, 256);
         r.readSector(0, 0, 0, 250, 1, buffer, 256);
         r.readSector(0, 0, 0, 0, 1, buffer, 256);
       },
       5, 300 * 272},
      // Records of 1,020 bytes: R2's header stands 4 bytes before the end of
      // the 1,040 that the lookup of R1 read.
      {"a walk whose next header straddles the window's end reads on",
       ascendingTrack(70, 1020),
       [&](D88Reader& r) {
         r.readSector(0, 0, 0, 1, 3, buffer, 1020);
         r.readSector(0, 0, 0, 2, 3, buffer, 1020);
       },
       2, 1036 + 17408},
      {"a listing of IDs reads on to the image's end", plainTracks(4),
       [&](D88Reader& r) { r.listSectorIds(0, buffer, 64); }, 1, 4 * kRoom},
      {"a listing reads on to the image's end", plainTracks(4),
       [&](D88Reader& r) {
         d88::RecordInfo records[16];
         r.listRecords(0, records, 16);
       },
       1, 4 * kRoom},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d88test::TempDir dir;
    D88Reader reader;
    ASSERT_TRUE(reader.open(dir.write("disk.d88", k.file).c_str()));
    reader.setSectorRange(1, 16);
    ASSERT_TRUE(reader.selectImage(0));
    // A selection reads nothing: the scan kept its header.
    const IoSample before = ioNow();
    k.run(reader);
    const IoSample after = ioNow();
    EXPECT_EQ(after.calls - before.calls - 1, k.calls);
    EXPECT_EQ(after.bytes - before.bytes - before.text, k.bytes);
  }
}

// The scan reads each header alone and keeps it for its selection, which
// reads nothing; and nothing is read where the file's size says no header can
// stand, nor where a track would start at the file's end.
TEST(ReaderReadsTest, ScanAndSelectionReadEachHeaderOnce) {
  if (ioNow().calls < 0) GTEST_SKIP() << "no /proc/self/io to count with";
  struct Case {
    const char* what;
    Bytes file;
    int select;
    long long calls, bytes;
  };
  Bytes endsAtATrack = plainTracks(1);
  // Track 1 starts where the file ends.
  d88test::putLe32(endsAtATrack, 0x20 + 4,
                   static_cast<std::int32_t>(endsAtATrack.size()));
  d88test::putLe32(endsAtATrack, 0x1c,
                   static_cast<std::int32_t>(endsAtATrack.size()));
  const std::vector<Case> cases = {
      {"one image, selected", plainTracks(1), 0, 1, 0x2b0},
      {"two images, the last selected", plainTracks(1, 2), 1, 2, 2 * 0x2b0},
      {"two images, the first selected", plainTracks(1, 2), 0, 2, 2 * 0x2b0},
      {"a track at the file's end", endsAtATrack, 0, 1, 0x2b0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d88test::TempDir dir;
    const std::string path = dir.write("disk.d88", k.file);
    D88Reader reader;
    const IoSample before = ioNow();
    ASSERT_TRUE(reader.open(path.c_str()));
    ASSERT_TRUE(reader.selectImage(k.select));
    d88::RecordInfo records[4];
    EXPECT_EQ(reader.listRecords(1, records, 4), 0);
    const IoSample after = ioNow();
    EXPECT_EQ(after.calls - before.calls - 1, k.calls);
    EXPECT_EQ(after.bytes - before.bytes - before.text, k.bytes);
  }
}
#endif

}  // namespace
