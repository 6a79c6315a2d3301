// SPDX-License-Identifier: MIT
// End-to-end runs of the built d88info, as a user or a script runs it: each
// report, in text and in JSON, is what the entry function makes in-process,
// byte for byte. Every test also runs against the Windows build under Wine
// (D88INFO_COMMAND; tests/wine_test.sh).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "d88/version.h"
#include "info/info.h"
#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using d88test::consoleText;
using d88test::D88Builder;

class InfoToolTest : public ::testing::Test {
 protected:
  // The entry function's report for `args`, in-process.
  d88test::Captured inProcess(std::vector<std::string> args) {
    return d88test::runMain(work.path(), info::infoMain, "d88info",
                            std::move(args));
  }

  // The built tool's report is the entry function's, with its console's
  // line endings, and it writes no file.
  void expectSameReport(const std::vector<std::string>& args) {
    SCOPED_TRACE(args.empty() ? "(no arguments)" : args.front());
    const d88test::Captured want = inProcess(args);
    const d88test::ToolRun got = d88test::runInfo(work.path(), args);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.out, consoleText(want.out));
    EXPECT_EQ(got.err, consoleText(want.err));
    EXPECT_TRUE(d88test::listDirectory(work.path()).empty());
  }

  d88test::TempDir work;
  d88test::TempDir inputs;
};

TEST_F(InfoToolTest, ReportsAsTheEntryFunctionDoes) {
  const std::string program =
      inputs.write("program.d88", d88test::programDisk());
  D88Builder b;
  d88test::addDataDisk(b, 0x11, {60, 65});
  d88test::addProgramDisk(b, 0x22);
  const std::string both = inputs.write("both.d88", b.build());
  const std::string text = inputs.write("notes.txt", Bytes(300, 'x'));
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {program, both},
           {"--sectors", both},
           {"--json", program, both, text},
           {"--json-lines", both, program},
           {text},
       }) {
    expectSameReport(args);
  }
}

TEST_F(InfoToolTest, FailsForAFileThatDoesNotOpenAndGoesOn) {
  const std::string program =
      inputs.write("program.d88", d88test::programDisk());
  const std::string missing = inputs.file("missing.d88");
  const d88test::ToolRun r = d88test::runInfo(work.path(), {missing, program});
  EXPECT_EQ(r.status, 1);
  // Another platform's tool gives the reason in its own words.
  const std::string prefix = "d88info: cannot open " + missing + ": ";
  EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
  if (d88test::toolIsNative()) expectSameReport({missing, program});
  EXPECT_EQ(r.out, consoleText(inProcess({program}).out));
}

TEST_F(InfoToolTest, WrongCommandLinesAndTheStandardOptions) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {},
           {"-x"},
           {"--json", "--json-lines", "disk.d88"},
           {"--help"},
           {"--version"},
       }) {
    expectSameReport(args);
  }
  EXPECT_EQ(d88test::runInfo(work.path(), {"--version"}).out,
            consoleText(std::string("d88info ") + D88_VERSION + "\n"));
}

}  // namespace
