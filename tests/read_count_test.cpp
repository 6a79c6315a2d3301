// SPDX-License-Identifier: MIT
// What d88extract reads of an image, counted with strace: the reads a run
// takes and the bytes they bring in, held against what the least program
// would read (each image's header once and the rooms of the tracks it
// needs), on disks whose tracks stand in natural order, as every real image
// has them, in files of one image and of 64.
// And the image scan at the file's end: no read where no header can stand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/d88_builder.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"
#include "tests/traced_reads.h"

#ifdef __linux__

namespace {

using d88test::Bytes;
using d88test::D88Builder;

using Read = d88test::TracedRead;
using d88test::haveStrace;

// The positioned reads d88extract makes of `image`, run in `dir`.
std::vector<Read> readsOf(const std::string& image, const std::string& dir) {
  return d88test::tracedReads(
      image,
      d88test::shellQuote(D88EXTRACT_PATH) + " " + d88test::shellQuote(image),
      dir + "/reads.log", dir);
}

long long bytesOf(const std::vector<Read>& reads) {
  long long total = 0;
  for (const Read& r : reads) total += r.got;
  return total;
}

// A full 2D disk, tracks 0-79 in order, 16 x 256 bytes; `signature` on the
// track that holds it.
Bytes naturalDisk(bool data) {
  D88Builder b;
  b.image(data ? "DATA" : "PROGRAM");
  for (int t = 0; t < 80; ++t) {
    d88test::addSaltedTrack(b, t, 0x21);
  }
  Bytes file = b.build();
  // The signature sectors, written over their data in place.
  const auto put = [&file](int track, int r, int at, const std::string& text) {
    const std::size_t from = 0x2b0 + static_cast<std::size_t>(track) * 4352 +
                             static_cast<std::size_t>(r - 1) * 272 + 16;
    for (std::size_t i = 0; i < 256; ++i) file[from + i] = 0;
    std::copy(text.begin(), text.end(),
              file.begin() + static_cast<std::ptrdiff_t>(from) + at);
  };
  if (data) {
    put(0, 2, 2, "WELCOME TO THE DATA DISK");
  } else {
    put(4, 4, 0, "PUSH SPACE KEY");
  }
  return file;
}

// A full 2HD image, 154 tracks of 8 x 1024 bytes, that matches neither disk.
Bytes natural2hd() {
  D88Builder b;
  b.image("2HD", 0x20);
  for (int t = 0; t < 154; ++t) {
    b.track(t);
    for (int r = 1; r <= 8; ++r) {
      b.sector(
          {static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2),
           static_cast<std::uint8_t>(r), 3},
          d88test::sectorData(t, r, 1024));
    }
  }
  return b.build();
}

// `image` `times` over, back to back: a file of that many images.
Bytes repeated(const Bytes& image, int times) {
  Bytes file;
  for (int i = 0; i < times; ++i)
    file.insert(file.end(), image.begin(), image.end());
  return file;
}

TEST(ReadCountTest, NaturalOrderDisksTakeFewReadsAndLittleMoreThanTheirTracks) {
  if (!haveStrace()) GTEST_SKIP() << "no strace to count the reads with";
  constexpr long long k2dRoom = 16 * (16 + 256);
  constexpr long long k2hdRoom = 8 * (16 + 1024);
  constexpr int kImages = d88::kMaxImages;
  // Tracks 4 and 0 for the probes, 69 and 60-68 for the files.
  constexpr long long kDataFloor = d88::kHeaderSize + 12 * k2dRoom;
  // Tracks 4 and 0, each walked to its end for an ID it does not hold.
  constexpr long long k2hdFloor = d88::kHeaderSize + 2 * k2hdRoom;
  struct Case {
    const char* name;
    Bytes file;
    int images;
    long long floorBytes;  // the headers and the rooms of the tracks needed
    long long maxReads;
    std::size_t files;  // files cut
  };
  const Case cases[] = {
      // The header, a read for each probe's track and for VOICE's, one for
      // track 60 and two for the eight tracks after it.
      {"data disk", naturalDisk(true), 1, kDataFloor, 7, 26},
      {"64 data disks", repeated(naturalDisk(true), kImages), kImages,
       kImages * kDataFloor, kImages * 7, 26},
      // Track 4 for the probe, 8 for DRIVER.
      {"program disk", naturalDisk(false), 1, d88::kHeaderSize + 2 * k2dRoom, 3,
       1},
      // The header and each track in one read.
      {"2HD image that matches nothing", natural2hd(), 1, k2hdFloor, 3, 0},
      {"64 2HD images that match nothing", repeated(natural2hd(), kImages),
       kImages, kImages * k2hdFloor, kImages * 3, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const d88test::TempDir inputs;
    const d88test::TempDir work;
    const std::string image = inputs.write("disk.d88", k.file);
    const std::vector<Read> reads = readsOf(image, work.path());
    ASSERT_FALSE(reads.empty());
    EXPECT_LE(static_cast<long long>(reads.size()), k.maxReads);
    // At most 1.1 times the floor's bytes.
    EXPECT_LE(bytesOf(reads) * 10, k.floorBytes * 11)
        << bytesOf(reads) << " bytes read";
    // No read reaches past the image, and the first is the header's alone.
    for (const Read& r : reads) {
      EXPECT_LE(r.offset + r.length, static_cast<long long>(k.file.size()));
    }
    EXPECT_EQ(reads[0].offset, 0);
    EXPECT_EQ(reads[0].length, d88::kHeaderSize);
    // Each image's header is read once, by the scan.
    const auto imageSize = static_cast<long long>(k.file.size()) / k.images;
    for (int i = 0; i < k.images; ++i) {
      long long headerReads = 0;
      for (const Read& r : reads) headerReads += r.offset == i * imageSize;
      EXPECT_EQ(headerReads, 1) << "image " << i;
    }
    std::size_t made = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
      made += entry.path().filename() != "reads.log";
    }
    EXPECT_EQ(made, k.files);
  }
}

// The scan looks for a next header only where the file can hold one.
TEST(ReadCountTest, ScanReadsForANextHeaderOnlyWhereOneFits) {
  if (!haveStrace()) GTEST_SKIP() << "no strace to count the reads with";
  const Bytes disk = naturalDisk(false);
  const auto end = static_cast<long long>(disk.size());
  struct Case {
    std::size_t trailing;  // bytes after the image
    bool readAtEnd;
  };
  const Case cases[] = {
      {0, false}, {d88::kHeaderSize - 1, false}, {d88::kHeaderSize, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.trailing);
    Bytes file = disk;
    file.resize(file.size() + k.trailing, 0);
    const d88test::TempDir inputs;
    const d88test::TempDir work;
    const std::vector<Read> reads =
        readsOf(inputs.write("disk.d88", file), work.path());
    bool atEnd = false;
    for (const Read& r : reads) atEnd = atEnd || r.offset == end;
    EXPECT_EQ(atEnd, k.readAtEnd);
    // Without a second header, the one read of the header serves the
    // selection: the next read is the probe's, on track 4.
    ASSERT_GE(reads.size(), 2u);
    if (!k.readAtEnd) {
      EXPECT_EQ(reads[1].offset, d88::kHeaderSize + 4 * 4352LL)
          << "the selection read the header again";
    }
  }
}

}  // namespace

#endif
