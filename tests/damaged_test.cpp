// SPDX-License-Identifier: MIT
// Damaged and hostile images through the whole extractor, in-process: each
// must give a clean result, and what is written must not depend on what the
// transfer buffer held before, which shows that no stale bytes leak out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "extract/extract.h"
#include "tests/console_texts.h"
#include "tests/damaged_images.h"
#include "tests/in_process.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;

struct Outcome {
  d88test::Captured run;
  std::vector<std::pair<std::string, Bytes>> files;
};

// One run of the entry function on `file` in a fresh directory, with the
// transfer buffer first filled with `marker`.
Outcome runWithMarker(const Bytes& file, std::uint8_t marker) {
  const d88test::TempDir inputs;
  const d88test::TempDir work;
  std::string path = inputs.write("disk.d88", file);
  std::string program = "d88extract";
  char* argv[] = {program.data(), path.data(), nullptr};
  std::memset(extract::transferBuffer, marker, sizeof extract::transferBuffer);
  Outcome outcome;
  outcome.run = d88test::runInDirectory(
      work.path(), [&argv] { return extract::extractMain(2, argv); });
  for (const std::string& name : d88test::listDirectory(work.path())) {
    outcome.files.emplace_back(name, d88test::readWholeFile(work.file(name)));
  }
  return outcome;
}

TEST(DamagedImageTest, EveryDamagedImageGivesACleanResult) {
  for (const d88test::DamagedImage& image : d88test::damagedImages()) {
    SCOPED_TRACE(image.name + ": " + image.breaks);
    const Outcome a = runWithMarker(image.file, 0xa5);
    const Outcome b = runWithMarker(image.file, 0x5a);
    EXPECT_EQ(a.run.status, 0);
    EXPECT_EQ(a.run.out, b.run.out);
    EXPECT_EQ(a.run.err, b.run.err);
    ASSERT_EQ(a.files.size(), b.files.size());
    for (std::size_t i = 0; i < a.files.size(); ++i) {
      EXPECT_EQ(a.files[i].first, b.files[i].first);
      EXPECT_EQ(
          d88test::describeDifference(a.files[i].second, b.files[i].second), "")
          << a.files[i].first;
    }
    if (!image.predictable) continue;

    std::string out;
    std::string err;
    for (int i = 0; i < image.announcements; ++i) {
      out += d88test::kProgramDiskLine;
      if (image.driverLength < 0) continue;
      out += "cutting ... DRIVER\n";
      if (image.driverLength < 4096) {
        err += "d88extract: warning: DRIVER: only " +
               std::to_string(image.driverLength) +
               " of 4096 bytes could be read\n";
      }
    }
    EXPECT_EQ(a.run.out, out);
    EXPECT_EQ(a.run.err, err);
    if (image.driverLength < 0) {
      EXPECT_TRUE(a.files.empty());
    } else {
      ASSERT_EQ(a.files.size(), 1u);
      EXPECT_EQ(a.files[0].first, "DRIVER");
      EXPECT_EQ(a.files[0].second.size(),
                static_cast<std::size_t>(image.driverLength));
    }
  }
}

}  // namespace
