// SPDX-License-Identifier: MIT
// Paths as the tools show them in every place they stand: d88info's report
// and its JSON, which gives the bytes of a path that is not UTF-8, and
// d88extract's pointer to d88info.
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
    // Shown as the text shows it, whatever its bytes.
    EXPECT_EQ(doc["path_shown"], shown);
    if (k.utf8) {
      EXPECT_EQ(doc["path"], path);
      EXPECT_FALSE(doc.contains("path_bytes"));
    } else {
      EXPECT_EQ(doc["path_bytes"], hexOf(path));
    }
  }
}

// What `shell` reads `word` back as: the argument printf gets, or
// "(failed)".
std::string readBack(const char* shell, const std::string& word) {
  const d88test::TempDir dir;
  const std::string out = dir.file("out");
  const std::string run = std::string(shell) + " -c " +
                          d88test::shellQuote("printf %s " + word) + " >" +
                          d88test::shellQuote(out) + " 2>/dev/null";
  if (std::system(run.c_str()) != 0) return "(failed)";
  const d88test::Bytes got = d88test::readWholeFile(out);
  return std::string(got.begin(), got.end());
}

// Whether `text` shows as it is: nothing in it that shown text escapes but
// `\` and `"`.
bool showsAsItIs(const std::string& text) {
  std::string shown;
  if (!platform::escapeUtf8(text, shown)) return false;
  std::string plain;
  for (const char ch : text) {
    if (ch == '\\' || ch == '"') plain += '\\';
    plain += ch;
  }
  return shown == plain;
}

// A path as a command to copy: what the shell reads back is the path, and
// nothing in it acts on a terminal.
TEST(CommandWordTest, ShellReadsBackThePath) {
  struct Case {
    const char* why;
    std::string path, word;
  };
  const Case cases[] = {
      {"plain", "build/sample/unknown.d88", "build/sample/unknown.d88"},
      {"every safe character", "aZ09_@%+=:,./-", "aZ09_@%+=:,./-"},
      {"empty", "", "''"},
      {"a space", "my disk.d88", "'my disk.d88'"},
      {"a command in the name", "a;touch PWNED;b.d88", "'a;touch PWNED;b.d88'"},
      {"a single quote", "it's.d88", "'it'\\''s.d88'"},
      {"expansions", "$HOME`id`$(id)*?[a]~!#&|<>{}",
       "'$HOME`id`$(id)*?[a]~!#&|<>{}'"},
      {"a tilde first", "~root", "'~root'"},
      {"backslash and double quote", "a\\b\"c", "'a\\b\"c'"},
      {"Japanese", d88test::utf8Of(0x30c7),
       "'" + d88test::utf8Of(0x30c7) + "'"},
      // What shown text escapes is written in octal in $'...'.
      {"an escape", "a\x1b[2Jb", "$'a\\033[2Jb'"},
      {"a control before a digit",
       "\x01"
       "7",
       "$'\\0017'"},
      {"a newline", "a\nb", "$'a\\012b'"},
      {"DEL", "\x7f", "$'\\177'"},
      {"the right-to-left mark", "a" + d88test::utf8Of(0x200f) + "b",
       "$'a\\342\\200\\217b'"},
      {"a tag character", d88test::utf8Of(0xe0041), "$'\\363\\240\\201\\201'"},
      {"not UTF-8", "a\xff", "$'a\\377'"},
      {"a C1 control", "\xc2\x9b", "$'\\302\\233'"},
      {"quote and backslash beside a control", "'\\\x01", "$'\\'\\\\\\001'"},
      {"text beside a control", d88test::utf8Of(0x30c7) + "\t",
       "$'" + d88test::utf8Of(0x30c7) + "\\011'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string word = platform::commandWord(k.path);
    EXPECT_EQ(word, k.word);
    EXPECT_TRUE(showsAsItIs(word)) << word;
    EXPECT_EQ(readBack("bash", word), k.path);
    // A plain or '...' word is POSIX sh's too.
    if (word.rfind("$'", 0) != 0) {
      EXPECT_EQ(readBack("sh", word), k.path);
    }
  }
}

// The path d88extract names is shown as every message shows it, and the
// command it gives to see why reads back as that path.
TEST_F(ShownPathTest, PointerToD88infoShowsThePathSafely) {
  for (const ShownCase& k : d88test::shownCases()) {
    SCOPED_TRACE(k.why);
    const std::string path = inputs.write("y" + k.raw + ".d88", image);
    const std::string shown = inputs.path() + "/y" + k.shown + ".d88";
    // In UTF-8, so that the command is the bytes a shell gets.
    const d88test::ToolRun r =
        d88test::runTool(work.path(), {"-v", "--encoding=utf-8", path});
    EXPECT_EQ(r.status, 0);
    const std::string lead = "d88extract: no program or data disk in " + shown +
                             " (1 image); see why with: d88info ";
    ASSERT_EQ(r.err.substr(0, lead.size()), lead) << r.err;
    ASSERT_EQ(r.err.back(), '\n');
    const std::string word =
        r.err.substr(lead.size(), r.err.size() - lead.size() - 1);
    EXPECT_TRUE(showsAsItIs(word)) << word;
    EXPECT_EQ(readBack("bash", word), path);
  }
}

// A path that begins with a dash is an operand after "--".
TEST_F(ShownPathTest, PointerToD88infoEndsTheOptions) {
  work.write("-disk.d88", image);
  const d88test::ToolRun r =
      d88test::runTool(work.path(), {"-v", "--", "-disk.d88"});
  EXPECT_EQ(r.err,
            "d88extract: no program or data disk in -disk.d88 (1 image); see "
            "why with: d88info -- -disk.d88\n");
}

}  // namespace
