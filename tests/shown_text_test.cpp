// SPDX-License-Identifier: MIT
// Paths as the tools show them in every place they stand: d88info's report
// and its JSON, which gives the bytes of a path that is not UTF-8, and
// d88extract's pointer to d88info.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "info/analysis.h"
#include "info/views.h"
#include "tests/d88_builder.h"
#include "tests/shown_cases.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::ShownCase;
using nlohmann::json;
using nlohmann::ordered_json;

std::string hexOf(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(ch));
    out += two;
  }
  return out;
}

class ShownPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX file names";
    D88Builder b;
    b.image("BLANK");
    image = b.build();
  }

  Bytes image;
  d88test::TempDir work;
  d88test::TempDir inputs;
};

TEST_F(ShownPathTest, ReportAndJsonShowThePathSafely) {
  for (const ShownCase& k : d88test::shownCases()) {
    SCOPED_TRACE(k.why);
    const std::string path = inputs.write("x" + k.raw + ".d88", image);
    const std::string shown = inputs.path() + "/x" + k.shown + ".d88";
    const info::FileReport report =
        info::analyse(path, info::Depth{false, false});
    const std::string text = info::textView(report);
    EXPECT_EQ(text.substr(0, text.find('\n')), shown + ": 1 image");
    const std::string line = info::jsonLine(report);
    const json doc = json::parse(line);
    // Written as the serializer writes the same value, escapes and all; a
    // path that is not UTF-8 with U+FFFD where it is not.
    const auto again = [](const ordered_json& value, int indent) {
      return value.dump(indent, ' ', false,
                        ordered_json::error_handler_t::replace);
    };
    EXPECT_EQ(line, again(ordered_json::parse(line), -1));
    const std::string document = info::jsonDocumentStart() +
                                 info::jsonDocumentFile(report, true) +
                                 info::jsonDocumentEnd(1);
    EXPECT_EQ(document, again(ordered_json::parse(document), 2) + "\n");
    if (k.utf8) {
      EXPECT_EQ(doc["path"], path);
      EXPECT_FALSE(doc.contains("path_bytes"));
    } else {
      EXPECT_EQ(doc["path_bytes"], hexOf(path));
    }
  }
}

// The path d88extract names, and the command it gives to see why, are shown
// alike.
TEST_F(ShownPathTest, PointerToD88infoShowsThePathSafely) {
  for (const ShownCase& k : d88test::shownCases()) {
    SCOPED_TRACE(k.why);
    const std::string path = inputs.write("y" + k.raw + ".d88", image);
    // Redirected, d88extract writes Shift_JIS.
    const std::string shown =
        inputs.path() + "/y" + (k.piped.empty() ? k.shown : k.piped) + ".d88";
    const d88test::ToolRun r = d88test::runTool(work.path(), {"-v", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "d88extract: no program or data disk in " + shown +
                         " (1 image); 'd88info " + shown + "' shows why\n");
  }
}

}  // namespace
