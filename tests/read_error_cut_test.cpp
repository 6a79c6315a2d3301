// SPDX-License-Identifier: MIT
// A read that fails in the middle of a disk: d88info reports no file cut
// after it as whole, though the reads after it succeed, as d88extract makes
// nothing of a run once a read has failed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "d88/byte_order.h"
#include "tests/d88_builder.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"
#include "tests/traced_reads.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using nlohmann::json;

// The data disk with a track of 80 KiB after each of its tracks, so that
// each is a read of its own.
Bytes spreadDataDisk() {
  D88Builder b;
  b.image("SPREAD");
  int filler = 100;
  for (const int t : {0, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69}) {
    if (t == 0) {
      b.track(0);
      for (int r = 1; r <= 16; ++r) {
        b.sector({0, 0, static_cast<std::uint8_t>(r), 1},
                 r == 2 ? d88test::textSector("WELCOME TO THE DATA DISK", 2)
                        : d88test::sectorData(0, r));
      }
    } else {
      d88test::addSaltedTrack(b, t, 0);
    }
    b.track(filler++);
    for (int r = 1; r <= 10; ++r) {
      b.sector({50, 0, static_cast<std::uint8_t>(r), 6}, Bytes(8192, 0xe5));
    }
  }
  return b.build();
}

TEST(ReadErrorCutTest, NoFileAfterAFailedReadIsWhole) {
  if (!d88test::haveStrace()) GTEST_SKIP() << "no strace to fail a read with";
  const d88test::TempDir dir;
  const Bytes file = spreadDataDisk();
  const std::string image = dir.write("spread.d88", file);
  const std::string command =
      d88test::infoCommand() + " --json " + d88test::shellQuote(image);
  const std::vector<d88test::TracedRead> reads =
      d88test::tracedReads(image, command, dir.file("trace"));
  // Fail the first read of track 64, which MUS09 is cut from: the cuts of
  // tracks 69 and 60-63 come before it, those of 65-68 after it, each a
  // read of its own.
  const long long track64 = d88::readLe32(file.data() + 0x20 + 4 * 64);
  std::size_t failed = 0;
  for (std::size_t i = 0; i < reads.size() && failed == 0; ++i) {
    if (reads[i].offset <= track64 &&
        track64 < reads[i].offset + reads[i].length) {
      failed = i + 1;  // strace counts from 1
    }
  }
  ASSERT_NE(failed, 0u);
  ASSERT_LT(failed, reads.size());
  const std::string out = dir.file("out.json");
  const int status = std::system(
      ("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
       "strace -qq -o /dev/null -e trace=pread64 -P " +
       d88test::shellQuote(image) +
       " -e inject=pread64:error=EIO:when=" + std::to_string(failed) + " " +
       command + " >" + d88test::shellQuote(out) + " 2>/dev/null")
          .c_str());
  EXPECT_NE(status, 0);
  const Bytes said = d88test::readWholeFile(out);
  const json f = json::parse(std::string(said.begin(), said.end()))["files"][0];
  EXPECT_EQ(f["read_error"], "Input/output error");
  ASSERT_EQ(f["images"].size(), 1u);
  // The files the reads before the failure cut are whole; from the failure
  // on, none is, though the last read succeeds.
  int whole = 0, after = 0;
  for (const json& cut : f["images"][0]["d88extract"]["files"]) {
    if (cut["outcome"] == "whole") {
      EXPECT_EQ(after, 0) << cut["name"];
      ++whole;
    } else {
      ++after;
    }
  }
  EXPECT_GT(whole, 0);
  EXPECT_GT(after, 0);
}

}  // namespace
