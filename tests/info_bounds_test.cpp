// SPDX-License-Identifier: MIT
// Tests of d88info's bounds for a whole file: what all of a file's images
// keep together, and the size of the report on the hostile layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "info/analysis.h"
#include "info/info.h"
#include "tests/d88_builder.h"
#include "tests/hostile_images.h"
#include "tests/in_process.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"
#include "tests/traced_reads.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::Sector;
using nlohmann::json;

class InfoBoundsTest : public ::testing::Test {
 protected:
  d88test::Captured info(std::vector<std::string> args) {
    return d88test::runMain(work.path(), info::infoMain, "d88info",
                            std::move(args));
  }

  json jsonOn(const Bytes& file, bool sectors) {
    const std::string path = inputs.write("disk.d88", file);
    const d88test::Captured r =
        sectors ? info({"--json", "--sectors", path}) : info({"--json", path});
    EXPECT_EQ(r.err, "");
    return json::parse(r.out)["files"][0];
  }

  d88test::TempDir work;
  d88test::TempDir inputs;
};

// The report-bounded findings of each image, by image.
std::vector<std::size_t> boundedIn(const json& file) {
  std::vector<std::size_t> images;
  for (std::size_t i = 0; i < file["images"].size(); ++i) {
    for (const json& f : file["images"][i]["findings"]) {
      if (f["id"].get<std::string>() == "report-bounded") images.push_back(i);
    }
  }
  return images;
}

// A track of `records` records of its own C and H whose R fall, so that
// every record is a sector ID range of its own.
void fallingTrack(D88Builder& b, int track, int records) {
  b.track(track);
  for (int i = 0; i < records; ++i) {
    b.sector({static_cast<std::uint8_t>(track / 2),
              static_cast<std::uint8_t>(track % 2),
              static_cast<std::uint8_t>(records - i), 0},
             Bytes(128, static_cast<std::uint8_t>(i)));
  }
}

// The file's sector ID ranges, 4,096 in all, are all kept; one more is
// counted with its track's records, and said once, where it happened.
TEST_F(InfoBoundsTest, FileKeepsItsSectorIdRangesUpToItsBound) {
  for (const int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    D88Builder b;
    b.image("FIRST");
    for (int t = 0; t < 164; ++t) fallingTrack(b, t, 16);  // 2,624 ranges
    b.image("SECOND");
    for (int t = 0; t < 92; ++t) fallingTrack(b, t, 16);  // 1,472 more
    if (extra > 0) fallingTrack(b, 92, extra);
    const json file = jsonOn(b.build(), true);
    ASSERT_EQ(file["images"].size(), 2u);
    const json& second = file["images"][1];
    std::size_t ranges = 0;
    for (const json& im : file["images"]) {
      for (const json& t : im["sectors"]) ranges += t["ids"].size();
    }
    EXPECT_EQ(ranges, static_cast<std::size_t>(info::kFileRangesKept));
    EXPECT_EQ(second["sectors"][91]["ids"].size(), 16u);
    EXPECT_EQ(second["sectors"][91]["ids_more"], 0);
    if (extra == 0) {
      EXPECT_EQ(boundedIn(file), std::vector<std::size_t>{});
      EXPECT_EQ(second["sectors"].size(), 92u);
    } else {
      EXPECT_EQ(boundedIn(file), std::vector<std::size_t>{1});
      ASSERT_EQ(second["sectors"].size(), 93u);
      EXPECT_EQ(second["sectors"][92]["records"], 1);
      EXPECT_EQ(second["sectors"][92]["ids"], json::array());
      EXPECT_EQ(second["sectors"][92]["ids_more"], 1);
      EXPECT_EQ(second["finding_counts"]["report-bounded"], 1);
    }
  }
}

// A track of one record marked as deleted data: one deleted-data place.
void deletedTrack(D88Builder& b, int track) {
  Sector s;
  s.id = {static_cast<std::uint8_t>(track / 2),
          static_cast<std::uint8_t>(track % 2), 1, 1};
  s.data = Bytes(256, 0xe5);
  s.deleted = 0x10;
  b.track(track).sector(s);
}

// The file's places of findings beyond each image's first ones, 4,000 in
// all, are all kept; one more is counted, not kept, and said once.
TEST_F(InfoBoundsTest, FileKeepsItsPlacesOfFindingsUpToItsBound) {
  for (const int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    // 24 images of 164 places (3 first ones, 161 beyond them), then one of
    // 139: 3 first ones and 136 more, 4,000 beyond the first ones in all.
    D88Builder b;
    for (int image = 0; image < 25; ++image) {
      b.image("DELETED");
      const int tracks = image < 24 ? 164 : 139 + extra;
      for (int t = 0; t < tracks; ++t) deletedTrack(b, t);
    }
    const json file = jsonOn(b.build(), false);
    ASSERT_EQ(file["images"].size(), 25u);
    std::size_t beyondFirst = 0;
    for (const json& im : file["images"]) {
      std::size_t deleted = 0;
      for (const json& f : im["findings"]) {
        if (f["id"].get<std::string>() == "deleted-data") ++deleted;
      }
      beyondFirst += deleted - 3;
    }
    const json& last = file["images"][24];
    EXPECT_EQ(beyondFirst, static_cast<std::size_t>(info::kFilePlacesKept));
    EXPECT_EQ(last["finding_counts"]["deleted-data"], 139 + extra);
    EXPECT_EQ(last["findings_cut_short"], extra > 0);
    EXPECT_EQ(file["images"][23]["findings_cut_short"], false);
    EXPECT_EQ(boundedIn(file), extra > 0 ? std::vector<std::size_t>{24}
                                         : std::vector<std::size_t>{});
  }
}

// Whatever the layout, the report on a file of at most 2 MB stays within
// 8 MB in every mode. The layout of 63 headers of size 0 at one track of 40
// records made 54 MB of --json --sectors before the file's bound.
TEST_F(InfoBoundsTest, ReportOnAHostileFileStaysWithinItsBound) {
  const std::string path = inputs.write("zero.d88", d88test::sizeZeroHeaders());
  const std::vector<std::vector<std::string>> modes = {
      {},
      {"--sectors"},
      {"--json"},
      {"--json", "--sectors"},
      {"--json-lines"},
      {"--json-lines", "--sectors"}};
  for (std::vector<std::string> args : modes) {
    SCOPED_TRACE(args.empty() ? "text" : args[0] + " " + args.back());
    args.push_back(path);
    const d88test::Captured r = info(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_LE(r.out.size(), std::size_t{8} << 20);
    EXPECT_NE(r.out.find("report-bounded"), std::string::npos);
  }
  const json file = jsonOn(d88test::sizeZeroHeaders(), true);
  ASSERT_EQ(file["images"].size(), 64u);
  EXPECT_EQ(file["images"][63]["d88extract"]["disk"], "data");
  EXPECT_EQ(boundedIn(file).size(), 1u);
}

// With --sectors every image whose header is read has the key, an empty
// list when no track is usable; without it, none has.
TEST_F(InfoBoundsTest, SectorsListIsThereEvenEmpty) {
  D88Builder b;
  b.image("EMPTY");
  b.image("ONE").fullTrack(0);
  const Bytes file = b.build();
  const json with = jsonOn(file, true);
  ASSERT_EQ(with["images"].size(), 2u);
  EXPECT_EQ(with["images"][0]["sectors"], json::array());
  EXPECT_EQ(with["images"][1]["sectors"].size(), 1u);
  const json without = jsonOn(file, false);
  for (const json& im : without["images"]) {
    EXPECT_FALSE(im.contains("sectors"));
  }
}

// Every cut of a file is explained, however many records the runs before
// it walked: data disks whose cut tracks share one track of 65,535 records,
// each file's last sector missing, walk the whole track a cut, and the
// reason of each is the reader's account of where its run stopped. Six
// images of them once went past what the explanations of one file could
// walk, and the later cuts gave no reason.
TEST_F(InfoBoundsTest, EveryCutOfAFileIsExplained) {
  const json file = jsonOn(d88test::cutShortSharedDisks(6, 65535), false);
  ASSERT_EQ(file["images"].size(), 6u);
  const json& first = file["images"][0]["d88extract"]["files"];
  ASSERT_EQ(first.size(), 26u);
  EXPECT_EQ(first[0]["reason"]["kind"], "no-such-id");
  EXPECT_EQ(first[0]["reason"]["text"],
            "sector C34 H1 R3 (track 69) is not on the track");
  for (const json& im : file["images"]) {
    const json& files = im["d88extract"]["files"];
    ASSERT_EQ(files.size(), 26u);
    for (std::size_t f = 0; f < files.size(); ++f) {
      SCOPED_TRACE(files[f]["name"].get<std::string>());
      EXPECT_EQ(files[f]["outcome"], "short");
      EXPECT_EQ(files[f]["bytes"], first[f]["bytes"]);
      EXPECT_EQ(files[f]["crc32"], first[f]["crc32"]);
      EXPECT_EQ(files[f]["reason"]["kind"], "no-such-id");
      EXPECT_EQ(files[f]["reason"], first[f]["reason"]);
    }
  }
}

#ifdef __linux__
// A track longer than the reader's window: its records are listed, then
// read in turn, a window at a time, not one read a record (2,000 reads of
// 128 bytes, before). The walks that list and explain it each pass over it.
TEST_F(InfoBoundsTest, ReadsALongTrackAWindowAtATime) {
  if (!d88test::haveStrace()) {
    GTEST_SKIP() << "no strace to count the reads with";
  }
  D88Builder b;
  b.image("LONG").track(0);
  for (int i = 0; i < 2000; ++i) {
    b.sector({0, 0, static_cast<std::uint8_t>(i % 200 + 1), 0},
             Bytes(128, static_cast<std::uint8_t>(i)));
  }
  const Bytes file = b.build();
  const std::string image = inputs.write("long.d88", file);
  const std::vector<d88test::TracedRead> traced = d88test::tracedReads(
      image,
      d88test::shellQuote(D88INFO_PATH) + " " + d88test::shellQuote(image),
      inputs.file("reads.log"));
  long long reads = 0, bytes = 0;
  for (const d88test::TracedRead& r : traced) {
    ++reads;
    bytes += r.got;
  }
  // 288 KB: 5 windows of 68 KiB, for each of six passes over it.
  EXPECT_GT(reads, 0);
  EXPECT_LE(reads, 40);
  EXPECT_LE(bytes, static_cast<long long>(file.size()) * 7);
}
#endif

}  // namespace
