// SPDX-License-Identifier: MIT
// Tests of d88info, called in-process on synthesised images.
#include "info/info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;

using Report = d88test::Captured;

class InfoTest : public ::testing::Test {
 protected:
  Report info(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string program = "d88info";
    argv.push_back(program.data());
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Run where any file it wrote would show.
    const Report r = d88test::runInDirectory(work.path(), [&argv] {
      return info::infoMain(static_cast<int>(argv.size() - 1), argv.data());
    });
    EXPECT_TRUE(d88test::listDirectory(work.path()).empty());
    return r;
  }

  Report infoOn(const Bytes& image, bool sectors = false) {
    const std::string path = inputs.write("disk.d88", image);
    return sectors ? info({"--sectors", path}) : info({path});
  }

  // The report's lines from the one that starts with `first` on, as many
  // as `count`.
  static std::string linesFrom(const std::string& out, const std::string& first,
                               int count) {
    const std::size_t at = out.find(first);
    if (at == std::string::npos) return "(no line \"" + first + "\")";
    std::size_t end = at;
    for (int i = 0; i < count && end != std::string::npos; ++i) {
      end = out.find('\n', end);
      if (end != std::string::npos) ++end;
    }
    return out.substr(at, end == std::string::npos ? end : end - at);
  }

  d88test::TempDir work;
  d88test::TempDir inputs;
};

TEST_F(InfoTest, ReportsRecognisedDisksAndTheirFiles) {
  D88Builder b;
  d88test::addProgramDisk(b);
  b.image("\x01NAME\x7f", 0x20);
  const Report r = infoOn(b.build());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string path = inputs.file("disk.d88");
  EXPECT_EQ(r.out, path +
                       ": 2 images\n"
                       "image 0 at offset 0, size 9392\n"
                       "  name:   \"PROGRAM\"\n"
                       "  media:  0x00 (2D)\n"
                       "  tracks: 2 present, 2 usable\n"
                       "  d88extract: program disk, cuts\n"
                       "    DRIVER   4096 bytes\n"
                       "image 1 at offset 9392, size 688\n"
                       "  name:   \"\\x01NAME\\x7f\"\n"
                       "  media:  0x20 (2HD)\n"
                       "  tracks: 0 present, 0 usable\n"
                       "  d88extract: not recognised\n"
                       "    program disk: C2 H0 R4 (track 4) missing\n"
                       "    data disk:    C0 H0 R2 (track 0) missing\n");
}

TEST_F(InfoTest, MarksFilesThatWouldComeOutShortOrNotAtAll) {
  D88Builder b;
  d88test::addDataDisk(b, 0, {60, 69});
  b.track(69);  // VOICE: R1, then R2 with 100 of its 256 bytes
  b.sector({34, 1, 1, 1}, d88test::sectorData(69, 1));
  b.sector({34, 1, 2, 1}, d88test::sectorData(69, 2, 100));
  const Report r = infoOn(b.build());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(linesFrom(r.out, "  d88extract:", 5),
            "  d88extract: data disk, cuts\n"
            "    VOICE     768 bytes  short, 256 bytes: sector C34 H1 R2 "
            "(track 69) holds only 100 bytes\n"
            "    MUS00    1536 bytes  not cut: sector C30 H0 R1 (track 60) "
            "missing\n"
            "    MUS01    2560 bytes  not cut: sector C30 H0 R7 (track 60) "
            "missing\n"
            "    MUS02    2048 bytes\n");
}

TEST_F(InfoTest, SaysWhyAnImageIsNotRecognised) {
  struct Case {
    const char* why;
    Bytes programSector;  // empty: missing
    Bytes dataSector;
    std::string want;
  };
  const Case cases[] = {
      {"both texts at the wrong offset",
       d88test::textSector("PUSH SPACE KEY", 2),
       d88test::textSector("WELCOME TO", 0),
       "    program disk: C2 H0 R4 (track 4) holds \"..PUSH SPACE K\" at byte "
       "0, not \"PUSH SPACE KEY\"\n"
       "    data disk:    C0 H0 R2 (track 0) holds \"LCOME TO..\" at byte 2, "
       "not \"WELCOME TO\"\n"},
      {"program sector missing, data sector too short",
       {},
       d88test::textSector("WELCOME", 2, 9),
       "    program disk: C2 H0 R4 (track 4) missing\n"
       "    data disk:    C0 H0 R2 (track 0) holds \"WELCOME\" (the sector "
       "ends after 9 bytes) at byte 2, not \"WELCOME TO\"\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image("NEAR").track(0).sector({0, 0, 2, 1}, k.dataSector);
    if (!k.programSector.empty()) {
      b.track(4).sector({2, 0, 4, 1}, k.programSector);
    }
    const Report r = infoOn(b.build());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(linesFrom(r.out, "  d88extract:", 3),
              "  d88extract: not recognised\n" + k.want);
  }
}

TEST_F(InfoTest, ListsSectorIdsCompactly) {
  D88Builder b;
  b.image("IDS", 0x10).fullTrack(0);
  b.track(1);  // interleaved, then one sector of another size code
  for (const int r : {1, 5, 2, 6}) {
    b.sector({0, 1, static_cast<std::uint8_t>(r), 1}, Bytes(16));
  }
  b.sector({0, 1, 7, 3}, Bytes(16));
  b.track(2);  // a sector that claims another cylinder and head
  b.sector({1, 0, 1, 1}, Bytes(16)).sector({1, 0, 2, 1}, Bytes(16));
  b.sector({9, 1, 3, 1}, Bytes(16));
  b.trackOffset(5, 99999);  // present, but beyond the image
  const Report r = infoOn(b.build(), /*sectors=*/true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(linesFrom(r.out, "  media:", 2),
            "  media:  0x10 (2DD)\n  tracks: 4 present, 3 usable\n");
  EXPECT_EQ(linesFrom(r.out, "  sectors:", 4),
            "  sectors:\n"
            "    track   0 (C0 H0): R1-R16 N1\n"
            "    track   1 (C0 H1): R1 R5 R2 R6 N1, R7 N3\n"
            "    track   2 (C1 H0): R1-R2 N1, C9 H1 R3 N1\n");
  // Without the option there is no listing.
  EXPECT_EQ(infoOn(b.build()).out.find("sectors:"), std::string::npos);
}

TEST_F(InfoTest, WrongCommandLineAndUnopenableFiles) {
  const std::string usage = "usage: d88info [--sectors] FILE\n";
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"--sectors"},
      {"a.d88", "b.d88"},
      {"--bogus", "a.d88"},
      {"--sectors", "--sectors", "a.d88"}};
  for (const auto& args : wrong) {
    SCOPED_TRACE(args.size());
    const Report r = info(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, usage);
  }
  const std::string missing = inputs.file("missing.d88");
  Report r = info({missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "d88info: cannot open " + missing +
                       ": No such file or directory\n");
  r = info({inputs.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "d88info: cannot open " + inputs.path() + ": Is a directory\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(InfoTest, EmptyFileHasNoImages) {
  const Report r = infoOn({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, inputs.file("disk.d88") + ": 0 images\n");
}

}  // namespace
