// SPDX-License-Identifier: MIT
// The edges of what the reader and d88info take in, each with the case one
// past it: a record header that ends exactly where a track's room or the
// file ends, the reader's reach of 2 GiB - 1 in sparse files and on a
// device, and the budgets of d88info's summaries and content checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "disks/explain.h"
#include "info/info.h"
#include "info/views.h"
#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/info_reports.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"
#include "tests/traced_reads.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using d88::D88Reader;
using d88test::Bytes;
using d88test::D88Builder;
using d88test::record;
using d88test::Sector;
using nlohmann::json;

// The texts of the findings of kind `id` in one image's JSON.
std::vector<std::string> findingTexts(const json& image,
                                      const std::string& id) {
  std::vector<std::string> out;
  for (const json& f : image["findings"]) {
    if (f["id"] == id) out.push_back(f["text"]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// A record header that ends exactly where the track's room, or the file,
// ends is a record laid out there; one that the end cuts is not.

TEST(RecordAtTheEndTest, HeaderEndingAtTheRoomsEndIsLaidOut) {
  struct Case {
    const char* why;
    Bytes file;
    std::vector<std::string> mismatches;  // record-count-mismatch texts
  };
  // Track 0: R1, then a bare header of R2 right before track 1.
  D88Builder atNextTrack;
  atNextTrack.image("ROOM").track(0);
  atNextTrack.sector(record(0, 0, 1, 1, 256, 1))
      .sector(record(0, 0, 2, 1, 0, 1));
  atNextTrack.track(1).sector(record(0, 1, 1, 1, 256));
  // The walk of track 0 (count 3) takes R1, the bare R2 and track 1's R1;
  // the first two stand in its room.
  D88Builder walkOnInto;
  walkOnInto.image("WALK").track(0);
  walkOnInto.sector(record(0, 0, 1, 1, 256, 3))
      .sector(record(0, 0, 2, 1, 0, 3));
  walkOnInto.track(1).sector(record(0, 1, 1, 1, 256, 3));
  // The last track: a bare header of R2 that ends the image and the file.
  D88Builder atImageEnd;
  atImageEnd.image("END").track(0);
  atImageEnd.sector(record(0, 0, 1, 1, 256, 1))
      .sector(record(0, 0, 2, 1, 0, 1));
  // R2 claims 256 bytes, but the file ends right after its header, or a
  // byte into it.
  D88Builder cut;
  cut.image("CUT").track(0);
  cut.sector(record(0, 0, 1, 1, 256, 1)).sector(record(0, 0, 2, 1, 256, 1));
  Bytes atFileEnd = cut.build();
  atFileEnd.resize(atFileEnd.size() - 256);
  Bytes intoHeader = atFileEnd;
  intoHeader.resize(intoHeader.size() - 1);
  // Track 1 stands first in the file, before track 0, whose records are
  // summarised first: what they leave behind says nothing of track 1's.
  D88Builder afterOthers;
  afterOthers.image("ORDER").track(1);
  afterOthers.sector(record(0, 1, 1, 1, 256, 1))
      .sector(record(0, 1, 2, 1, 256, 1));
  afterOthers.track(0);
  for (int r = 1; r <= 3; ++r) afterOthers.sector(record(0, 0, r, 1, 256));
  const Case cases[] = {
      {"at the next track",
       atNextTrack.build(),
       {"track 0: the record count says 1, but 2 records stand before the "
        "next track"}},
      {"in a walk that runs on",
       walkOnInto.build(),
       {"track 0: the record count says 3, but 2 records stand before the "
        "next track",
        "track 1: the record count says 3, but 1 record stands before the "
        "image's end"}},
      {"at the image's and the file's end",
       atImageEnd.build(),
       {"track 0: the record count says 1, but 2 records stand before the "
        "image's end"}},
      {"at the file's end, inside the image",
       atFileEnd,
       {"track 0: the record count says 1, but 2 records stand before the "
        "image's end"}},
      {"a byte short of the file's end", intoHeader, {}},
      {"a track summarised after one that stands after it",
       afterOthers.build(),
       {"track 1: the record count says 1, but 2 records stand before the "
        "next track"}},
  };
  d88test::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const json im = d88test::firstImageReport(dir, k.file);
    EXPECT_EQ(findingTexts(im, "record-count-mismatch"), k.mismatches)
        << im["findings"].dump(2);
  }
}

TEST(RecordAtTheEndTest, SectorAtTheEndIsFoundPastTheWalk) {
  // The walk ends at R1 (count 1); R2, a bare header that ends the file,
  // stands after it.
  D88Builder b;
  b.image("END").track(0);
  b.sector(record(0, 0, 1, 1, 256, 1)).sector(record(0, 0, 2, 1, 0, 1));
  d88test::TempDir dir;
  D88Reader reader;
  ASSERT_TRUE(reader.open(dir.write("end.d88", b.build()).c_str()));
  ASSERT_TRUE(reader.selectImage(0));
  const disks::Reason why = disks::explainSector(reader, {0, 0, 0, 2}, 1, 256);
  EXPECT_EQ(why.kind, "walk-ends-at-count");
  EXPECT_EQ(why.text,
            "sector C0 H0 R2 (track 0) stands at record 1, but the walk ends "
            "before it: record 0 says the track has 1 record");
  EXPECT_EQ(why.record, 1);
}

#ifdef __linux__
// The positioned reads d88info makes of `image`, by their offsets; false
// when strace cannot trace it.
bool readOffsets(const std::string& image, const std::string& log,
                 std::vector<long long>& offsets) {
  if (!d88test::haveStrace()) return false;
  for (const d88test::TracedRead& r :
       d88test::tracedReads(image,
                            d88test::shellQuote(D88INFO_PATH) + " --json " +
                                d88test::shellQuote(image),
                            log)) {
    offsets.push_back(r.offset);
  }
  return true;
}

// A small file is read as its lookups need it: the header, then the track
// from its start to the file's end. What starts exactly at the end (the
// next image's header, a record header there) takes no read of its own: the
// file's size says nothing is there.
TEST(RecordAtTheEndTest, ReadAtTheFilesEndTakesNoRead) {
  // Track 0 right after the header, whose read the walk goes on from, or
  // after a gap, which it reads anew; track 1 starts where the image and
  // the file end, as the next image's header would.
  for (const int gap : {0, 312}) {
    SCOPED_TRACE(gap);
    D88Builder b;
    b.image("ONE").track(0);
    b.sector(record(0, 0, 1, 1, 256, 2)).sector(record(0, 0, 2, 1, 256, 2));
    Bytes file = b.build();
    file.insert(file.begin() + 0x2b0, static_cast<std::size_t>(gap), 0);
    d88test::putLe32(file, 0x20, 0x2b0 + gap);
    d88test::putLe32(file, 0x20 + 4, static_cast<std::int32_t>(file.size()));
    d88test::putLe32(file, 0x1c, static_cast<std::int32_t>(file.size()));
    d88test::TempDir dir;
    const std::string image = dir.write("one.d88", file);
    std::vector<long long> offsets;
    if (!readOffsets(image, dir.file("reads.log"), offsets)) {
      GTEST_SKIP() << "no strace to count the reads with";
    }
    // Track 1's entry, equal to the image's size, is an unused one: the
    // image is read once more, whole, to read the disk as meant.
    EXPECT_EQ(offsets, (std::vector<long long>{0, 0x2b0 + gap, 0}));
  }
}
#endif

// ---------------------------------------------------------------------------
// The reader's reach: bytes below 2^31 - 1.

#ifdef __linux__
constexpr std::int64_t kReach = INT32_MAX;

// A sparse file of `size` bytes whose last image ends at 2^31 - 1: its track
// 4 starts at file position `track4`, where the record of C2 H0 R4 (256
// bytes, the program disk's signature in them) stands. With `images` 64, 63
// bare headers come first, so that finding the images stops before the
// reach; with 1, the next image's header would start at 2^31 - 1.
std::string sparseImage(const d88test::TempDir& dir, const std::string& name,
                        std::int64_t size, std::int32_t track4,
                        int images = 1) {
  D88Builder b;
  for (int i = 1; i < images; ++i) b.image("BARE");
  const std::int32_t base = (images - 1) * 0x2b0;
  b.image("FAR").sizeField(INT32_MAX - base).trackOffset(4, track4 - base);
  const Bytes header = b.build();
  Bytes at(16, 0);
  at[0] = 2;
  at[2] = 4;
  at[3] = 1;
  d88test::putLe16(at, 4, 1);
  d88test::putLe16(at, 14, 256);
  const Bytes text = d88test::textSector("PUSH SPACE KEY", 0);
  at.insert(at.end(), text.begin(), text.end());
  const std::string path = dir.file(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool done = fd >= 0 && ::pwrite(fd, header.data(), header.size(), 0) ==
                             static_cast<ssize_t>(header.size());
  // The record, as much of it as the file holds.
  const std::int64_t fits =
      std::min<std::int64_t>(static_cast<std::int64_t>(at.size()),
                             std::max<std::int64_t>(0, size - track4));
  if (done && fits > 0) {
    done =
        ::pwrite(fd, at.data(), static_cast<std::size_t>(fits), track4) == fits;
  }
  done = done && ::ftruncate(fd, size) == 0;
  if (fd >= 0) ::close(fd);
  return done ? path : "";
}

TEST(ReachTest, SectorsAtTheReadersReach) {
  struct Case {
    const char* why;
    std::int32_t track4;  // where the record header stands
    std::int32_t got;     // bytes readSector gives
    std::string reason;   // "" when read whole
    bool recognised;      // the text's 14 bytes are there
    int error;            // the reader's ioError() after the lookups
  };
  const std::string sector = "sector C2 H0 R4 (track 4) ";
  const Case cases[] = {
      {"data ends at 2^31 - 1", INT32_MAX - 272, 256, "", true, 0},
      {"data ends a byte later", INT32_MAX - 271, 255,
       sector + "runs on past 2 GiB - 1, beyond what the reader can address",
       true, EOVERFLOW},
      {"header ends at 2^31 - 1, data past it", INT32_MAX - 16, 0,
       sector + "runs on past 2 GiB - 1, beyond what the reader can address",
       false, EOVERFLOW},
      {"header ends a byte later", INT32_MAX - 15, 0,
       sector + "is missing: the track runs on past 2 GiB - 1, beyond what the "
                "reader can address",
       false, EOVERFLOW},
  };
  d88test::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string path =
        sparseImage(dir, "far.d88", kReach + 4096, k.track4, 64);
    ASSERT_FALSE(path.empty()) << std::strerror(errno);
    D88Reader reader;
    ASSERT_TRUE(reader.open(path.c_str()));
    ASSERT_EQ(reader.imageCount(), 64);
    EXPECT_EQ(reader.ioError(), 0);
    ASSERT_TRUE(reader.selectImage(63));
    std::uint8_t buffer[256];
    EXPECT_EQ(reader.readSector(4, 2, 0, 4, 1, buffer, 256), k.got);
    const disks::Reason why =
        disks::explainSector(reader, {4, 2, 0, 4}, 1, 256);
    EXPECT_EQ(why.kind, k.reason.empty() ? "" : "beyond-reach");
    EXPECT_EQ(why.text, k.reason);
    EXPECT_EQ(reader.ioError(), k.error);
    // d88info's probe says the same, and finds the text where it is there.
    std::string program = "d88info";
    std::string arg = path;
    char* argv[] = {program.data(), arg.data(), nullptr};
    const d88test::Captured r = d88test::runInDirectory(
        dir.path(), [&argv] { return info::infoMain(2, argv); });
    EXPECT_EQ(r.status, k.error == 0 ? 0 : 1);
    EXPECT_EQ(r.err, k.error == 0 ? ""
                                  : "d88info: cannot read " + path + ": " +
                                        std::strerror(k.error) + "\n");
    if (k.recognised) {
      EXPECT_NE(r.out.find("  d88extract: program disk\n"), std::string::npos)
          << r.out;
    } else {
      EXPECT_NE(r.out.find("    program disk: " + k.reason), std::string::npos)
          << r.out;
    }
  }
}

// Past the reach, a file that ends there is simply ended; one that goes on
// holds bytes the reader cannot give.
TEST(ReachTest, OverflowOnlyWhereTheFileGoesOnPastTheReach) {
  struct Case {
    std::int64_t size;
    int error;
  };
  // The next image's header would start at 2^31 - 1: past the reach, and
  // in the file only where it holds the whole of it.
  const Case cases[] = {
      {kReach - 1, 0},
      {kReach, 0},
      {kReach + 0x2b0 - 1, 0},
      {kReach + 0x2b0, EOVERFLOW},
  };
  d88test::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    const std::string path = sparseImage(dir, "size.d88", k.size, 0x2b0);
    ASSERT_FALSE(path.empty()) << std::strerror(errno);
    D88Reader reader;
    ASSERT_TRUE(reader.open(path.c_str()));
    EXPECT_EQ(reader.imageCount(), 1);
    EXPECT_EQ(reader.ioError(), k.error);
    EXPECT_EQ(reader.fileSize(), k.size);
    // Nothing is read at the reach or past it, and the window that holds
    // the header is kept, not given up to find nothing there.
    std::vector<long long> offsets;
    if (readOffsets(path, dir.file("reads.log"), offsets)) {
      for (const long long at : offsets) EXPECT_LT(at, kReach);
      EXPECT_EQ(std::count(offsets.begin(), offsets.end(), 0), 1);
    }
  }
}

// A file that ends at 2^31 - 1 is simply ended there, as any file ends: a
// record whose data runs on past its end is short, with no overflow, and
// d88info reads the file whole. A byte more in the file is one the reader
// cannot give.
TEST(ReachTest, FileThatEndsAtTheReachIsSimplyEnded) {
  struct Case {
    const char* why;
    std::int64_t size;
    std::int32_t track4;
    std::int32_t got;
    int error;
  };
  const Case cases[] = {
      {"data ends with the file", kReach, INT32_MAX - 272, 256, 0},
      {"data runs on past the file's end", kReach, INT32_MAX - 271, 255, 0},
      {"the file goes on a byte", kReach + 1, INT32_MAX - 271, 255, EOVERFLOW},
  };
  d88test::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string path = sparseImage(dir, "end.d88", k.size, k.track4);
    ASSERT_FALSE(path.empty()) << std::strerror(errno);
    D88Reader reader;
    ASSERT_TRUE(reader.open(path.c_str()));
    ASSERT_TRUE(reader.selectImage(0));
    std::uint8_t buffer[256];
    EXPECT_EQ(reader.readSector(4, 2, 0, 4, 1, buffer, 256), k.got);
    EXPECT_EQ(reader.ioError(), k.error);
    std::string program = "d88info";
    std::string arg = path;
    char* argv[] = {program.data(), arg.data(), nullptr};
    const d88test::Captured r = d88test::runInDirectory(
        dir.path(), [&argv] { return info::infoMain(2, argv); });
    EXPECT_EQ(r.status, k.error == 0 ? 0 : 1);
    EXPECT_EQ(r.err, k.error == 0 ? ""
                                  : "d88info: cannot read " + path + ": " +
                                        std::strerror(k.error) + "\n");
    EXPECT_NE(r.out.find("  d88extract: program disk\n"), std::string::npos)
        << r.out;
  }
}

// A loop device over a file, detached when it goes.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& file) {
    const std::string out = file + ".loop";
    if (std::system(("losetup -f --show " + d88test::shellQuote(file) + " >" +
                     d88test::shellQuote(out) + " 2>/dev/null")
                        .c_str()) != 0) {
      return;
    }
    const Bytes name = d88test::readWholeFile(out);
    path_.assign(name.begin(), name.end());
    while (!path_.empty() && path_.back() == '\n') path_.pop_back();
  }
  ~LoopDevice() {
    if (!path_.empty()) {
      std::system(("losetup -d " + d88test::shellQuote(path_)).c_str());
    }
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A device's size is not known: every read past the reach is an overflow,
// and JSON says null for its size.
TEST(ReachTest, DeviceReadPastTheReach) {
  if (geteuid() != 0 ||
      std::system("command -v losetup >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "making a loop device takes root and losetup";
  }
  d88test::TempDir dir;
  const std::string path = sparseImage(dir, "device.d88", kReach + 4096, 0x2b0);
  ASSERT_FALSE(path.empty()) << std::strerror(errno);
  const LoopDevice device(path);
  if (device.path().empty()) {
    GTEST_SKIP() << "no loop device could be made (in a container without "
                    "/dev/loop-control?)";
  }
  D88Reader reader;
  ASSERT_TRUE(reader.open(device.path().c_str()));
  EXPECT_EQ(reader.fileSize(), -1);
  EXPECT_EQ(reader.imageCount(), 1);
  EXPECT_EQ(reader.ioError(), EOVERFLOW);
  const json report = json::parse(d88test::jsonReport(device.path(), false));
  EXPECT_TRUE(report.contains("size"));
  EXPECT_EQ(report["size"], nullptr);
  EXPECT_EQ(report["read_error"], std::strerror(EOVERFLOW));
  EXPECT_EQ(report["images"][0]["file_holds"], nullptr);
}
#endif

// ---------------------------------------------------------------------------
// The budgets of an image's summaries and content checksums.

// `tracks` tracks of `records` records each (the last `fewer` fewer), every
// one with `length` bytes of data and an ID of its own (R, then N, counting
// up).
Bytes manyRecords(int tracks, int records, int length, int fewer = 0) {
  D88Builder b;
  b.image("MANY");
  for (int t = 0; t < tracks; ++t) {
    b.track(t);
    for (int i = 0; i < records - (t + 1 == tracks ? fewer : 0); ++i) {
      Sector s;
      s.id = {static_cast<std::uint8_t>(t / 2),
              static_cast<std::uint8_t>(t % 2),
              static_cast<std::uint8_t>(i % 256),
              static_cast<std::uint8_t>(i / 256)};
      s.data.assign(static_cast<std::size_t>(length),
                    static_cast<std::uint8_t>(t + i));
      b.sector(s);
    }
  }
  return b.build();
}

// The same, and then one more track of one record of `lastLength` bytes.
Bytes withOneMore(int tracks, int records, int length, int lastLength,
                  int fewer = 0) {
  Bytes file = manyRecords(tracks, records, length, fewer);
  // The extra track goes at the end of the file and the image.
  const auto end = static_cast<std::int32_t>(file.size());
  Bytes extra(16, 0);
  extra[0] = static_cast<std::uint8_t>(tracks / 2);
  extra[1] = static_cast<std::uint8_t>(tracks % 2);
  extra[2] = 1;
  d88test::putLe16(extra, 4, 1);
  d88test::putLe16(extra, 14, static_cast<std::uint16_t>(lastLength));
  extra.resize(16 + static_cast<std::size_t>(lastLength), 0x5a);
  file.insert(file.end(), extra.begin(), extra.end());
  d88test::putLe32(file, 0x20 + 4 * static_cast<std::size_t>(tracks), end);
  d88test::putLe32(file, 0x1c, static_cast<std::int32_t>(file.size()));
  return file;
}

TEST(BudgetTest, SummariesTakeTheirBudgetsToTheLastRecordAndByte) {
  struct Case {
    const char* why;
    Bytes file;
    int usable, summarised;
    std::int64_t bytes;   // of sector data summarised
    std::string leftOut;  // the tracks-unsummarised text, "" for none
  };
  const std::string budget =
      " not summarised: an image's walks may take 131072 records and "
      "16777216 bytes of sector data, and the tracks before took that much";
  const Case cases[] = {
      // 64 tracks of 16 sectors of 16 KiB: 16 MiB.
      {"16 MiB of sector data", manyRecords(64, 16, 16384), 64, 64, 16 << 20,
       ""},
      {"a byte more", withOneMore(64, 16, 16384, 1), 65, 64, 16 << 20,
       "track 64 is" + budget},
      // 32 tracks of 4096 records without data: 131,072 records.
      {"131072 records", manyRecords(32, 4096, 0), 32, 32, 0, ""},
      {"a record more", withOneMore(32, 4096, 0, 0), 33, 32, 0,
       "track 32 is" + budget},
      // The last of them a track of one record, which is all its room holds:
      // it costs the budget one record.
      {"131072 records, the last alone", withOneMore(32, 4096, 0, 0, 1), 33, 33,
       0, ""},
  };
  d88test::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const json im = d88test::firstImageReport(dir, k.file);
    EXPECT_EQ(im["tracks"]["usable"], k.usable);
    EXPECT_EQ(im["tracks"]["summarised"], k.summarised);
    EXPECT_EQ(im["record_checksum"]["bytes"], k.bytes);
    const std::vector<std::string> leftOut =
        findingTexts(im, "tracks-unsummarised");
    EXPECT_EQ(leftOut, k.leftOut.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{k.leftOut});
    // Its place: the first track left out, no record.
    for (const json& f : im["findings"]) {
      if (f["id"] != "tracks-unsummarised") continue;
      EXPECT_EQ(f["track"], k.summarised);
      EXPECT_EQ(f["record"], nullptr);
      EXPECT_EQ(f["records"], nullptr);
    }
  }
}

TEST(BudgetTest, ContentIsChecksummedToTheLastSectorAndByte) {
  const std::string limits =
      " sectors; the content checksums cover at most 4194304 bytes and "
      "131072 sectors";
  // 1024 sectors without data on a track, and 127 table entries more at
  // that track: 131,072 sectors in logical order, one summary's records.
  const auto shared = [](int entries, bool oneMore) {
    Bytes file = manyRecords(1, 1024, 0);
    const std::int32_t track0 = d88::readLe32(file.data() + 0x20);
    for (int t = 1; t < entries; ++t) {
      d88test::putLe32(file, 0x20 + 4 * static_cast<std::size_t>(t), track0);
    }
    if (oneMore) {
      Bytes extra(16, 0);
      extra[2] = 1;
      d88test::putLe16(extra, 4, 1);
      d88test::putLe32(file, 0x20 + 4 * static_cast<std::size_t>(entries),
                       static_cast<std::int32_t>(file.size()));
      file.insert(file.end(), extra.begin(), extra.end());
      d88test::putLe32(file, 0x1c, static_cast<std::int32_t>(file.size()));
    }
    return file;
  };
  struct Case {
    const char* why;
    Bytes file;
    std::int64_t bytes;
    std::int64_t sectors;
    bool checksummed;
  };
  const Case cases[] = {
      // 128 tracks of 2 sectors of 16 KiB, each its own: 4 MiB.
      {"4 MiB", manyRecords(128, 2, 16384), 4 << 20, 256, true},
      {"a byte more", withOneMore(128, 2, 16384, 1), (4 << 20) + 1, 257, false},
      {"131072 sectors", shared(128, false), 0, 131072, true},
      {"a sector more", shared(128, true), 0, 131073, false},
  };
  d88test::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const json im = d88test::firstImageReport(dir, k.file);
    if (k.checksummed) {
      EXPECT_EQ(im["content_left_out"], nullptr);
      EXPECT_EQ(im["content_checksum"]["bytes"], k.bytes);
      EXPECT_EQ(im["content_checksum"]["sectors"], k.sectors);
    } else {
      EXPECT_EQ(im["content_checksum"], nullptr);
      EXPECT_EQ(im["content_left_out"],
                "its sectors in logical order come to " +
                    std::to_string(k.bytes) + " bytes and " +
                    std::to_string(k.sectors) + limits);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// What a view shows of a long list: the first ones, and how many more.

// Track 0 with `ranges` records whose R do not follow on: one range each.
Bytes separateRanges(int ranges) {
  D88Builder b;
  b.image("RANGES").track(0);
  for (int i = 0; i < ranges; ++i) b.sector(record(0, 0, 1 + 2 * i, 1, 256));
  return b.build();
}

// `tracks` tracks with a deleted record each.
Bytes deletedOn(int tracks) {
  D88Builder b;
  b.image("DELETED");
  for (int t = 0; t < tracks; ++t) {
    Sector s = record(t / 2, t % 2, 1, 1, 256);
    s.deleted = 0x10;
    b.track(t).sector(s);
  }
  return b.build();
}

TEST(ShownListTest, FirstOnesAndHowManyMore) {
  struct Case {
    const char* why;
    Bytes file;
    std::string line;  // the line of the text view, from its start
    bool more;         // whether "... and 1 more" follows it
  };
  const Case cases[] = {
      {"16 ranges", separateRanges(16), "    track   0 (C0 H0): R1 R3", false},
      {"17 ranges", separateRanges(17), "    track   0 (C0 H0): R1 R3", true},
      {"3 places", deletedOn(3), "    deleted-data, 3 places:", false},
      {"4 places", deletedOn(4), "    deleted-data, 4 places:", true},
  };
  d88test::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string path = dir.write("list.d88", k.file);
    const std::string text = info::textView(
        info::analyse(path, info::Depth{/*listSectors=*/true, false}));
    const std::size_t at = text.find(k.line);
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t more = text.find("... and 1 more", at);
    EXPECT_EQ(more != std::string::npos, k.more) << text;
    EXPECT_EQ(text.find("... and"), more) << text;
  }
  // JSON keeps the first 16 ranges, and counts the records after them.
  for (const int ranges : {16, 17}) {
    SCOPED_TRACE(ranges);
    const std::string path = dir.write("list.d88", separateRanges(ranges));
    const json track =
        json::parse(d88test::jsonReport(path, true))["images"][0]["sectors"][0];
    EXPECT_EQ(track["ids"].size(), 16u);
    EXPECT_EQ(track["ids"][15]["r_first"], 31);
    EXPECT_EQ(track["ids_more"], ranges - 16);
  }
}

// ---------------------------------------------------------------------------
// The reader's own bounds.

TEST(ReaderBoundsTest, SixtyFourImagesAtMost) {
  d88test::TempDir dir;
  for (const int images : {63, 64, 65}) {
    SCOPED_TRACE(images);
    D88Builder b;
    for (int i = 0; i < images; ++i) b.image("I" + std::to_string(i));
    D88Reader reader;
    ASSERT_TRUE(reader.open(dir.write("images.d88", b.build()).c_str()));
    EXPECT_EQ(reader.imageCount(), std::min(images, 64));
    EXPECT_EQ(reader.imageOffset(images == 65 ? 64 : images),
              -1);  // one past the last
    ASSERT_TRUE(reader.selectImage(std::min(images, 64) - 1));
    EXPECT_EQ(std::string(reader.diskName()),
              "I" + std::to_string(std::min(images, 64) - 1));
  }
}

TEST(ReaderBoundsTest, LimitCutsASectorAtItsEdge) {
  D88Builder b;
  b.image("D").fullTrack(0);
  d88test::TempDir dir;
  D88Reader reader;
  ASSERT_TRUE(reader.open(dir.write("limit.d88", b.build()).c_str()));
  ASSERT_TRUE(reader.selectImage(0));
  for (const int limit : {1, 255, 256, 257}) {
    SCOPED_TRACE(limit);
    std::uint8_t buffer[258];
    std::memset(buffer, 0xee, sizeof buffer);
    const int want = std::min(limit, 256);
    EXPECT_EQ(reader.readSector(0, 0, 0, 5, 1, buffer, limit), want);
    const Bytes data = d88test::sectorData(0, 5);
    EXPECT_EQ(Bytes(buffer, buffer + want),
              Bytes(data.begin(), data.begin() + want));
    EXPECT_EQ(buffer[want], 0xee);
    EXPECT_EQ(reader.lookUpSector(0, 0, 0, 5, 1, limit).status,
              limit <= 256 ? d88::LookupStatus::kFound
                           : d88::LookupStatus::kDataShort);
  }
}

// A sector past its walk's end is looked for among the next 65,536 records
// laid out, more than any record count can claim.
TEST(ReaderBoundsTest, SectorPastTheWalkIsLookedForSoFar) {
  d88test::TempDir dir;
  for (const int at : {65535, 65536}) {
    SCOPED_TRACE(at);
    // Records without data, the walk ending at the first; R2 at `at`.
    D88Builder b;
    b.image("FAR").track(0);
    for (int i = 0; i <= at; ++i) {
      b.sector(record(0, 0, i == at ? 2 : 1, 1, 0, 1));
    }
    D88Reader reader;
    ASSERT_TRUE(reader.open(dir.write("far.d88", b.build()).c_str()));
    ASSERT_TRUE(reader.selectImage(0));
    const disks::Reason why = disks::explainSector(reader, {0, 0, 0, 2}, 1, 0);
    if (at < d88::kMaxLaidOut) {
      EXPECT_EQ(why.kind, "walk-ends-at-count");
      EXPECT_EQ(why.record, at);
    } else {
      EXPECT_EQ(why.kind, "no-such-id");
      EXPECT_EQ(why.record, -1);
    }
  }
}

// A signature's sector that holds the text's last byte is recognised; one
// a byte shorter is not.
TEST(ReaderBoundsTest, SignatureSectorJustLongEnough) {
  struct Case {
    const char* why;
    int track, c, r;
    Bytes sector;
    std::string disk;
  };
  const Case cases[] = {
      {"data text ending the sector", 0, 0, 2,
       d88test::textSector("WELCOME TO", 2, 12), "data"},
      {"data sector a byte shorter", 0, 0, 2,
       d88test::textSector("WELCOME T", 2, 11), "none"},
      {"program text ending the sector", 4, 2, 4,
       d88test::textSector("PUSH SPACE KEY", 0, 14), "program"},
      {"program sector a byte shorter", 4, 2, 4,
       d88test::textSector("PUSH SPACE KE", 0, 13), "none"},
  };
  d88test::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image("SIG").track(k.track).sector(
        {static_cast<std::uint8_t>(k.c), 0, static_cast<std::uint8_t>(k.r), 1},
        k.sector);
    const json im = d88test::firstImageReport(dir, b.build());
    EXPECT_EQ(im["d88extract"]["disk"], k.disk);
  }
}
