// SPDX-License-Identifier: MIT
// floor_extract is a floor only while it does the tool's work: on each of the
// benchmark's files, and on one named like an output that neither may write,
// it must write the same files, byte for byte, and end with the same status
// as the d88extract this build made. Each runs in a scratch directory of its
// own, its console kept there apart from the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <ostream>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

extern char** environ;

namespace {

using d88test::Bytes;

// Runs `program` on `image` in `dir`, its console to `console`; its exit
// status, or -1 when it did not exit.
int runIn(std::string program, std::string image, const std::string& dir,
          const std::string& console) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, console.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  char* argv[] = {program.data(), image.data(), nullptr};
  pid_t child = 0;
  const int error =
      posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (error != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

struct Case {
  const char* name;
  Bytes (*make)();
  const char* imageName;  // in the output directory when it is an output's
  std::size_t files;      // the tool writes, beside the image
  int status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What a run left in `dir`: each entry's name and bytes.
std::vector<std::pair<std::string, Bytes>> left(const std::string& dir) {
  std::vector<std::pair<std::string, Bytes>> entries;
  for (const std::string& name : d88test::listDirectory(dir)) {
    entries.emplace_back(name, d88test::readWholeFile(dir + "/" + name));
  }
  return entries;
}

class FloorCheck : public testing::TestWithParam<Case> {};

TEST_P(FloorCheck, CutsWhatTheToolCuts) {
  const Case& c = GetParam();
  const d88test::TempDir inputs, tool, floor, consoles;
  const Bytes file = c.make();
  std::string toolImage = inputs.write("bench.d88", file);
  std::string floorImage = toolImage;
  if (c.imageName != nullptr) {
    toolImage = tool.write(c.imageName, file);
    floorImage = floor.write(c.imageName, file);
  }
  const int toolStatus =
      runIn(D88EXTRACT_PATH, toolImage, tool.path(), consoles.file("tool"));
  const int floorStatus = runIn(FLOOR_EXTRACT_PATH, floorImage, floor.path(),
                                consoles.file("floor"));
  EXPECT_EQ(toolStatus, c.status);
  EXPECT_EQ(floorStatus, toolStatus);
  const auto wrote = left(tool.path());
  EXPECT_EQ(wrote.size(), c.files + (c.imageName != nullptr ? 1 : 0));
  const auto floorWrote = left(floor.path());
  ASSERT_EQ(floorWrote.size(), wrote.size());
  for (std::size_t i = 0; i < wrote.size(); ++i) {
    EXPECT_EQ(floorWrote[i].first, wrote[i].first);
    EXPECT_TRUE(floorWrote[i].second == wrote[i].second)
        << wrote[i].first << " differs";
  }
}

Bytes oneDataDisk() {
  Bytes file = d88bench::dataDisks();
  file.resize(file.size() / d88bench::kBenchImages);
  return file;
}

// A data disk whose VOICE breaks off at its second sector (C34 H1 R2 holds
// 100 bytes): 256 bytes of it are written.
Bytes shortSectorDisk() {
  d88test::D88Builder b;
  b.image("DATA", 0x00).track(0);
  for (int r = 1; r <= 16; ++r) {
    b.sector({0, 0, static_cast<std::uint8_t>(r), 1},
             r == 2 ? d88test::textSector("WELCOME TO THE DATA DISK", 2)
                    : d88test::saltedData(0, r, 0));
  }
  for (int track = 1; track < 80; ++track) {
    if (track != 69) {
      d88test::addSaltedTrack(b, track, 0);
      continue;
    }
    b.track(track);
    for (int r = 1; r <= 16; ++r) {
      b.sector({34, 1, static_cast<std::uint8_t>(r), 1},
               r == 2 ? Bytes(100, 0x55) : d88test::saltedData(track, r, 0));
    }
  }
  return b.build();
}

// Rows: the benchmark's three files; a program disk and a data disk with a
// short sector, which the benchmark's files lack; and a data disk named as
// the first of its outputs, which both refuse to write over and so end with
// status 1.
INSTANTIATE_TEST_SUITE_P(
    BenchFiles, FloorCheck,
    testing::Values(Case{"DataDisks", d88bench::dataDisks, nullptr, 26, 0},
                    Case{"Unmatched", d88bench::unmatchedDisks, nullptr, 0, 0},
                    Case{"Hostile", d88bench::hostileDisks, nullptr, 26, 0},
                    Case{"ProgramDisk", d88test::programDisk, nullptr, 1, 0},
                    Case{"ShortSector", shortSectorDisk, nullptr, 26, 0},
                    Case{"NamedLikeAnOutput", oneDataDisk, "VOICE", 25, 1}),
    [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

}  // namespace
