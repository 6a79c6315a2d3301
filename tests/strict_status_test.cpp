// SPDX-License-Identifier: MIT
// d88extract --strict: the exit status tells a script what was cut, where
// the one-argument run ends with 0 after any pass over the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/sample_disks.h"
#include "tests/tool_fixture.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::ToolTest;

Bytes joined(const std::vector<Bytes>& images) {
  Bytes file;
  for (const Bytes& image : images) {
    file.insert(file.end(), image.begin(), image.end());
  }
  return file;
}

// A data disk whose VOICE breaks off at R3, which holds 100 bytes.
Bytes shortVoice() {
  D88Builder b;
  d88test::addDataDisk(b, 0, {69});
  b.track(69);
  b.sector({34, 1, 1, 1}, d88test::saltedData(69, 1, 0));
  b.sector({34, 1, 2, 1}, d88test::saltedData(69, 2, 0));
  b.sector({34, 1, 3, 1}, d88test::sectorData(69, 3, 100));
  return b.build();
}

Bytes dataDiskWithout(const std::vector<int>& tracks) {
  D88Builder b;
  d88test::addDataDisk(b, 0, tracks);
  return b.build();
}

Bytes blankImage() {
  D88Builder b;
  b.image("BLANK");
  return b.build();
}

// The statuses the manual and --help give, as scripts test for them.
constexpr int kNothingRecognised = 3;
constexpr int kIncomplete = 4;

TEST_F(ToolTest, StrictStatusTellsWhatWasCut) {
  struct Case {
    const char* what;
    Bytes file;
    int strict;  // the status with --strict; 0 without it
  };
  const Bytes data = d88test::dataDisk();
  const Bytes program = d88test::programDisk();
  const std::string text = "not a disk\n";
  const Case cases[] = {
      {"a program disk", program, 0},
      {"a data disk", data, 0},
      {"both, and an image not recognised",
       joined({program, blankImage(), data}), 0},
      {"an image not recognised", blankImage(), kNothingRecognised},
      {"an empty file", {}, kNothingRecognised},
      {"no D88 file", Bytes(text.begin(), text.end()), kNothingRecognised},
      {"a file cut short", shortVoice(), kIncomplete},
      {"files not cut", dataDiskWithout({60}), kIncomplete},
      {"no file cut at all",
       dataDiskWithout({60, 61, 62, 63, 64, 65, 66, 67, 68, 69}), kIncomplete},
      // One damaged disk among whole ones is enough.
      {"a whole disk and one not", joined({program, dataDiskWithout({69})}),
       kIncomplete},
      {"a disk not recognised after one not whole",
       joined({dataDiskWithout({69}), blankImage()}), kIncomplete},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string image = inputs.write("disk.d88", k.file);
    const auto plain = d88test::runTool(work.path(), {image});
    EXPECT_EQ(plain.status, 0);
    const auto strict = d88test::runTool(work.path(), {"--strict", image});
    EXPECT_EQ(strict.status, k.strict);
    // The same messages and files.
    EXPECT_EQ(strict.out, plain.out);
    EXPECT_EQ(strict.err, plain.err);
    for (const std::string& name : d88test::listDirectory(work.path())) {
      std::remove((work.path() + "/" + name).c_str());
    }
  }
}

// An error keeps its status 1 with --strict, whatever was cut.
TEST_F(ToolTest, StrictKeepsTheStatusOfAnError) {
  const std::string data = inputs.write("data.d88", dataDiskWithout({69}));
  const std::string missing = inputs.file("missing.d88");
  // DRIVER's name is a directory there: it cannot be written.
  const std::string blocked = work.path() + "/blocked";
  ASSERT_EQ(std::system(("mkdir -p '" + blocked + "/DRIVER'").c_str()), 0);
  const std::string program =
      inputs.write("program.d88", d88test::programDisk());
  const std::vector<std::vector<std::string>> runs = {
      {"--strict", missing},
      {"--strict", "--no-such-option", data},
      {"--strict", data, data},
      {"--strict", "-C", blocked, program},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[1]);
    EXPECT_EQ(d88test::runTool(work.path(), args).status, 1);
  }
}

}  // namespace
