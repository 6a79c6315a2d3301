// SPDX-License-Identifier: MIT
// The examples of the README and docs/ are true: each ```console block is
// run as written, command by command, on a pseudo-terminal in a UTF-8
// locale, from a scratch directory whose build/ holds the tools this build
// made and the sample disks (build/sample/, as `cmake --build build --target
// sample` writes them), and shows what the block says it shows. A line "..."
// in a block stands for any lines, none included. Run so in a clone, a block
// leaves nothing there that git would see: only what .gitignore leaves out.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "d88/byte_order.h"
#include "tests/temp_files.h"
#include "tests/terminal.h"
#include "tests/tool_runner.h"

namespace {

struct Step {
  std::string command;
  std::vector<std::string> shown;  // "..." stands for any lines
};

struct Example {
  std::string name;  // the document and the block's number in it
  std::vector<Step> steps;
};

const char* const kDocuments[] = {"README.md", "docs/json.md",
                                  "docs/hardening.md", "docs/contributing.md"};

void PrintTo(const Example& example, std::ostream* os) { *os << example.name; }

std::vector<Example> examplesOf(const std::string& document) {
  std::ifstream in(std::string(D88_SOURCE_DIR) + "/" + document);
  std::vector<Example> examples;
  std::string line;
  bool inBlock = false;
  std::size_t fence = 0;  // the block's indentation
  int blocks = 0;
  while (std::getline(in, line)) {
    // A block may stand in a list item, indented.
    const std::size_t indent = line.find_first_not_of(' ');
    const std::string text =
        indent == std::string::npos ? "" : line.substr(indent);
    if (!inBlock) {
      if (text == "```console") {
        inBlock = true;
        fence = indent;
        std::string name = document + "_" + std::to_string(++blocks);
        for (char& ch : name) {
          if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        examples.push_back({name, {}});
      }
      continue;
    }
    if (text == "```") {
      inBlock = false;
    } else if (text.rfind("$ ", 0) == 0) {
      examples.back().steps.push_back({text.substr(2), {}});
    } else if (!examples.back().steps.empty()) {
      examples.back().steps.back().shown.push_back(
          line.substr(std::min(line.size(), fence)));
    }
  }
  return examples;
}

std::vector<Example> allExamples() {
  std::vector<Example> all;
  for (const char* document : kDocuments) {
    for (Example& e : examplesOf(document)) all.push_back(std::move(e));
  }
  return all;
}

std::vector<std::string> linesOf(const std::string& shown) {
  std::vector<std::string> lines;
  std::string line;
  for (const char ch : shown) {
    if (ch == '\r') continue;
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Whether `got` is `want`, each "..." of `want` standing for any lines.
bool matches(const std::vector<std::string>& want, std::size_t w,
             const std::vector<std::string>& got, std::size_t g) {
  if (w == want.size()) return g == got.size();
  if (want[w] == "...") {
    for (std::size_t k = g; k <= got.size(); ++k) {
      if (matches(want, w + 1, got, k)) return true;
    }
    return false;
  }
  return g < got.size() && want[w] == got[g] &&
         matches(want, w + 1, got, g + 1);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The names .gitignore leaves out at the top of the checkout ("/out/",
// "/build*/"), as fnmatch patterns of a directory's name.
std::vector<std::string> ignoredDirectories() {
  std::ifstream in(std::string(D88_SOURCE_DIR) + "/.gitignore");
  std::vector<std::string> patterns;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 2 && line.front() == '/' && line.back() == '/') {
      patterns.push_back(line.substr(1, line.size() - 2));
    }
  }
  return patterns;
}

// What a block left at the top of the directory it ran in that git would
// show: every entry but the directories .gitignore leaves out.
std::vector<std::string> leftInClone(const std::filesystem::path& directory) {
  const std::vector<std::string> ignored = ignoredDirectories();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    const bool isIgnored =
        entry.is_directory() &&
        std::any_of(ignored.begin(), ignored.end(), [&](const std::string& p) {
          return fnmatch(p.c_str(), name.c_str(), 0) == 0;
        });
    if (!isIgnored) left.push_back(name);
  }
  std::sort(left.begin(), left.end());
  return left;
}

class DocsTest : public ::testing::TestWithParam<Example> {};

TEST_P(DocsTest, ExampleShowsWhatItSays) {
  const Example& example = GetParam();
  ASSERT_FALSE(example.steps.empty()) << "a console block without a command";
  d88test::TempDir work;
  const std::filesystem::path build = work.file("build");
  std::filesystem::create_directory(build);
  std::filesystem::create_symlink(D88EXTRACT_PATH, build / "d88extract");
  std::filesystem::create_symlink(D88INFO_PATH, build / "d88info");
  ASSERT_EQ(std::system((d88test::shellQuote(D88_SAMPLE_PATH) + " " +
                         d88test::shellQuote((build / "sample").string()))
                            .c_str()),
            0);
  for (const Step& step : example.steps) {
    SCOPED_TRACE("$ " + step.command);
    // A measurement by a program this machine lacks (strace) is not made.
    const std::string program = step.command.substr(0, step.command.find(' '));
    if (program.rfind("build/", 0) != 0 &&
        std::system(
            ("command -v " + d88test::shellQuote(program) + " >/dev/null")
                .c_str()) != 0) {
      GTEST_SKIP() << program << " is not installed";
    }
    // A sanitizer build's leak check cannot run under strace's ptrace.
    const char* const asan = std::getenv("ASAN_OPTIONS");
    const std::string noLeakCheck =
        std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    const std::vector<std::string> got = linesOf(
        d88test::runOnTerminal("/bin/sh", work.path(), {"-c", step.command},
                               {{"LANG", "C.UTF-8"},
                                {"PATH", "/usr/bin:/bin"},
                                {"ASAN_OPTIONS", noLeakCheck.c_str()}}));
    EXPECT_TRUE(matches(step.shown, 0, got, 0))
        << "the document shows:\n"
        << joined(step.shown) << "the command shows:\n"
        << joined(got);
  }
  EXPECT_EQ(leftInClone(work.path()), std::vector<std::string>())
      << "the block leaves files in the checkout that git would see";
}

// The sample disks lay their tracks out in track order, each right after
// the one before and the first right after the header, as most tools write
// a disk: another tool reads them as these tools do.
TEST(SampleDisks, LaidOutInTrackOrder) {
  d88test::TempDir work;
  ASSERT_EQ(std::system((d88test::shellQuote(D88_SAMPLE_PATH) + " " +
                         d88test::shellQuote(work.path()))
                            .c_str()),
            0);
  for (const char* name :
       {"program.d88", "data.d88", "damaged.d88", "unknown.d88"}) {
    SCOPED_TRACE(name);
    std::ifstream in(work.file(name), std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 0x2b0u);
    std::int32_t last = 0;
    int tracks = 0;
    for (int t = 0; t < 164; ++t) {
      const std::int32_t offset = d88::readLe32(file.data() + 0x20 + 4 * t);
      if (offset == 0) continue;
      EXPECT_GT(offset, last) << "track " << t;
      if (tracks == 0) {
        EXPECT_EQ(offset, 0x2b0);
      }
      last = offset;
      ++tracks;
    }
    EXPECT_GE(tracks, 79);
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, DocsTest,
                         ::testing::ValuesIn(allExamples()),
                         [](const ::testing::TestParamInfo<Example>& param) {
                           return param.param.name;
                         });

}  // namespace
