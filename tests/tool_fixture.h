// SPDX-License-Identifier: MIT
// What the end-to-end tests of d88extract share: a scratch directory to run
// in, one for the images, and checks of what the tool left there. Every test
// of the fixture also runs against the Windows build under Wine.
#ifndef D88_TESTS_TOOL_FIXTURE_H
#define D88_TESTS_TOOL_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace d88test {

using Files = std::vector<std::pair<std::string, Bytes>>;

inline std::string cuttingLines(const Files& files) {
  std::string out;
  for (const auto& file : files) out += "cutting ... " + file.first + "\n";
  return out;
}

inline Files concat(Files a, const Files& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ToolTest : public ::testing::Test {
 protected:
  // Writes `image` outside the working directory and runs the tool on it.
  ToolRun run(const Bytes& image, bool combined = false) {
    return runTool(work.path(), {inputs.write("disk.d88", image)}, combined);
  }

  // Directory `dir` holds exactly `files`, each byte for byte.
  static void expectFilesIn(const std::string& dir, const Files& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
      names.push_back(name);
      bool exists = false;
      const Bytes got = readWholeFile(dir + "/" + name, &exists);
      EXPECT_TRUE(exists) << name;
      EXPECT_EQ(describeDifference(bytes, got), "") << name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listDirectory(dir), names);
  }

  void expectFiles(const Files& files) { expectFilesIn(work.path(), files); }

  void expectNothingHappened(const ToolRun& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    expectFiles({});
  }

  TempDir work;
  TempDir inputs;
};

// What the system says for `error`; another platform's tool says it in its
// own words, so only the native tool's reason is compared.
inline void expectWriteError(const std::string& err, const std::string& name,
                             int error) {
  const std::string prefix = "d88extract: cannot write " + name + ": ";
  if (toolIsNative()) {
    EXPECT_EQ(err, prefix + std::strerror(error) + "\n");
  } else {
    EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
    EXPECT_GT(err.size(), consoleText(prefix + "\n").size()) << err;
  }
}

}  // namespace d88test

#endif  // D88_TESTS_TOOL_FIXTURE_H
