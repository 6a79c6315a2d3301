// SPDX-License-Identifier: MIT
// d88info's text, as a person reads it: files apart, a checksum said once
// when both orders give it, and what d88extract would write.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "info/info.h"
#include "tests/checksums.h"
#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"

namespace {

using d88test::Bytes;
using d88test::crcOf;
using d88test::D88Builder;

class InfoTextTest : public ::testing::Test {
 protected:
  d88test::Captured info(std::vector<std::string> args) {
    return d88test::runMain(work.path(), info::infoMain, "d88info",
                            std::move(args));
  }

  // The text report of `path` alone.
  std::string alone(const std::string& path) { return info({path}).out; }

  d88test::TempDir work;
  d88test::TempDir inputs;
};

// One track of two sectors, stored R2 before R1: the record order's bytes
// are not the logical order's.
Bytes swappedDisk() {
  D88Builder b;
  b.image("SWAPPED").track(0);
  b.sector({0, 0, 2, 1}, d88test::sectorData(0, 2));
  b.sector({0, 0, 1, 1}, d88test::sectorData(0, 1));
  return b.build();
}

TEST_F(InfoTextTest, FilesStandApartByOneBlankLine) {
  const std::string program =
      inputs.write("program.d88", d88test::programDisk());
  const std::string data = inputs.write("data.d88", d88test::dataDisk());
  const std::string missing = inputs.file("missing.d88");
  const std::string empty = inputs.write("empty.d88", {});
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> reported;  // the reports, in order
  };
  const Case cases[] = {
      {"one file", {program}, {program}},
      {"two files", {program, data}, {program, data}},
      {"the same file twice", {data, data}, {data, data}},
      // A file that does not open has no report, and no line of its own.
      {"one that does not open between",
       {program, missing, data},
       {program, data}},
      {"one that does not open first", {missing, program}, {program}},
      {"an empty file, which has a report", {empty, program}, {empty, program}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string want;
    for (std::size_t i = 0; i < k.reported.size(); ++i) {
      if (i > 0) want += "\n";
      want += alone(k.reported[i]);
    }
    const d88test::Captured r = info(k.files);
    EXPECT_EQ(r.out, want);
    // No report ends in a blank line of its own.
    EXPECT_EQ(r.out.find("\n\n\n"), std::string::npos);
    EXPECT_NE(r.out.substr(r.out.size() - 2), "\n\n");
  }
}

TEST_F(InfoTextTest, OneChecksumLineWhenBothOrdersAgree) {
  const std::string inOrder = alone(inputs.write("in-order.d88", [] {
    D88Builder b;
    b.image("ORDER").track(0);
    b.sector({0, 0, 1, 1}, d88test::sectorData(0, 1));
    b.sector({0, 0, 2, 1}, d88test::sectorData(0, 2));
    return b.build();
  }()));
  const Bytes logical = d88test::trackRun(0, 1, 2);
  EXPECT_NE(inOrder.find("  tracks:  1 present, 1 usable\n"
                         "  content: crc32 " +
                         crcOf(logical) + ", sha1 " +
                         d88test::digestOf(GCRY_MD_SHA1, logical) +
                         " (all sector data, 2 sectors, 512 bytes, in record "
                         "order and in logical order alike)\n"
                         "  layout:  "),
            std::string::npos)
      << inOrder;
  EXPECT_EQ(inOrder.find("  crc32:"), std::string::npos) << inOrder;

  const std::string swapped = alone(inputs.write("swapped.d88", swappedDisk()));
  Bytes recordOrder = d88test::sectorData(0, 2);
  const Bytes r1 = d88test::sectorData(0, 1);
  recordOrder.insert(recordOrder.end(), r1.begin(), r1.end());
  EXPECT_NE(swapped.find("  crc32:   " + crcOf(recordOrder) +
                         " (all sector data, in record order, 512 bytes)\n"
                         "  content: crc32 " +
                         crcOf(logical) + ", sha1 " +
                         d88test::digestOf(GCRY_MD_SHA1, logical) +
                         " (2 sectors in logical order, 512 bytes)\n"),
            std::string::npos)
      << swapped;
}

TEST_F(InfoTextTest, SaysWhatD88extractWouldWrite) {
  const std::string report =
      alone(inputs.write("program.d88", d88test::programDisk()));
  EXPECT_NE(report.find("  d88extract: program disk\n"
                        "  d88extract would write:\n"
                        "    DRIVER   4096 bytes  crc32 " +
                        crcOf(d88test::programFiles()[0].second) + "\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("cuts"), std::string::npos);
  // An image that is not recognised would give nothing, and says why.
  const std::string swapped = alone(inputs.write("swapped.d88", swappedDisk()));
  EXPECT_NE(swapped.find("  d88extract: not recognised\n    program disk:"),
            std::string::npos)
      << swapped;
  EXPECT_EQ(swapped.find("would write"), std::string::npos);
}

}  // namespace
