// SPDX-License-Identifier: MIT
// One encoding in one stream: d88extract's file or pipe is all Shift_JIS
// (code page 932) or, with --encoding=utf-8, all UTF-8, a Japanese path
// included, so that iconv reads it either way; and the conversion itself.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "info/views.h"
#include "platform/shift_jis.h"
#include "platform/shown_text.h"
#include "tests/console_texts.h"
#include "tests/d88_builder.h"
#include "tests/sample_disks.h"
#include "tests/shown_cases.h"
#include "tests/terminal.h"
#include "tests/tool_fixture.h"

namespace {

using d88test::consoleText;
using d88test::D88Builder;
using d88test::shellQuote;
using d88test::ToolTest;

// "ディスク" in UTF-8 and in code page 932.
const std::string kDiskUtf8 =
    "\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf";
const std::string kDiskCp932 = "\x83\x66\x83\x42\x83\x58\x83\x4e";

// `bytes` through iconv(1) FROM to TO; "(failed)" when iconv refuses them.
std::string throughIconv(const std::string& bytes, const char* from,
                         const char* to) {
  const d88test::TempDir dir;
  const std::string in =
      dir.write("in", d88test::Bytes(bytes.begin(), bytes.end()));
  const std::string out = dir.file("out");
  const std::string command = std::string("iconv -f ") + from + " -t " + to +
                              " " + shellQuote(in) + " >" + shellQuote(out) +
                              " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "(failed)";
  const d88test::Bytes got = d88test::readWholeFile(out);
  return std::string(got.begin(), got.end());
}

TEST(ShiftJisTest, TextInCodePage932OrEscaped) {
  struct Case {
    const char* why;
    std::string utf8, cp932;
  };
  const Case cases[] = {
      {"ASCII as it is", "a/b\\c~d \"e\"", "a/b\\c~d \"e\""},
      {"Japanese", kDiskUtf8, kDiskCp932},
      {"half-width katakana", "\xef\xbd\xb1", "\xb1"},
      // Two bytes in UTF-8, two in CP932.
      {"the section sign", "\xc2\xa7", "\x81\x98"},
      {"Greek alpha", "\xce\xb1", "\x83\xbf"},
      {"a full-width tilde", "\xef\xbd\x9e", "\x81\x60"},
      {"between ASCII", "x" + kDiskUtf8 + "y", "x" + kDiskCp932 + "y"},
      // CP932 would carry these only as bytes that read back otherwise.
      {"the yen sign", "\xc2\xa5", "\\xc2\\xa5"},
      {"no-break space", "\xc2\xa0", "\\xc2\\xa0"},
      {"an emoji, four bytes", "\xf0\x9f\x98\x80", "\\xf0\\x9f\\x98\\x80"},
      {"a stray byte", "a\xff", "a\\xff"},
      {"a sequence cut short", "\xe3\x83", "\\xe3\\x83"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"the last character", "\xf4\x8f\xbf\xbf", "\\xf4\\x8f\\xbf\\xbf"},
      {"empty", "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string got = platform::toShiftJis(k.utf8);
    EXPECT_EQ(got, k.cp932);
    // Whatever it holds, it reads back from CP932.
    EXPECT_NE(throughIconv(got, "CP932", "UTF-8"), "(failed)");
  }
}

// A Japanese path in a message: the pipe gets it in Shift_JIS with the fixed
// texts, so that iconv reads the stream back to what a UTF-8 terminal shows,
// and the terminal's text goes to the same bytes.
TEST_F(ToolTest, PipedStreamIsShiftJisThroughAndThrough) {
  const std::string missing = inputs.file(kDiskUtf8 + ".d88");
  const std::string shown = d88test::kCannotOpenUtf8 +
                            "d88extract: cannot open " + missing +
                            ": No such file or directory\n";
  const auto r = d88test::runTool(work.path(), {"-v", missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            consoleText(d88test::kCannotOpenLine + "d88extract: cannot open " +
                        inputs.path() + "/" + kDiskCp932 +
                        ".d88: No such file or directory\n"));
  EXPECT_EQ(throughIconv(r.err, "CP932", "UTF-8"), consoleText(shown));
  EXPECT_EQ(throughIconv(consoleText(shown), "UTF-8", "CP932"), r.err);
  // The same with --encoding=cp932, which is the default.
  EXPECT_EQ(
      d88test::runTool(work.path(), {"--encoding=cp932", "-v", missing}).err,
      r.err);
}

// --encoding=utf-8 gives the whole stream in UTF-8, the fixed texts too.
TEST_F(ToolTest, EncodingUtf8GivesAUtf8Stream) {
  const std::string missing = inputs.file(kDiskUtf8 + ".d88");
  for (const char* option : {"--encoding=utf-8", "--encoding=UTF8"}) {
    SCOPED_TRACE(option);
    const auto r = d88test::runTool(work.path(), {option, "-v", missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, consoleText(d88test::kCannotOpenUtf8 +
                                 "d88extract: cannot open " + missing +
                                 ": No such file or directory\n"));
    EXPECT_NE(throughIconv(r.err, "UTF-8", "CP932"), "(failed)");
  }
  const auto data = d88test::runTool(
      work.path(),
      {"--encoding", "utf-8", inputs.write("data.d88", d88test::dataDisk())});
  EXPECT_EQ(data.status, 0);
  EXPECT_EQ(data.out.rfind(
                consoleText(d88test::kDataDiskUtf8 + "cutting ... VOICE\n"), 0),
            0u)
      << data.out;
  // The one-argument run's bytes stay as they are.
  EXPECT_EQ(
      d88test::runTool(work.path(),
                       {inputs.write("program.d88", d88test::programDisk())})
          .out,
      consoleText(d88test::kProgramDiskLine + "cutting ... DRIVER\n"));
}

TEST_F(ToolTest, EncodingOtherThanTheTwoIsAMistake) {
  const std::string image = inputs.write("program.d88", d88test::programDisk());
  struct Case {
    std::vector<std::string> args;
    std::string mistake;
  };
  const Case cases[] = {
      {{"--encoding=latin1", image},
       "d88extract: option '--encoding' takes cp932 or utf-8, not 'latin1'\n"},
      {{"--encoding", "utf-16", image},
       "d88extract: option '--encoding' takes cp932 or utf-8, not 'utf-16'\n"},
      {{"--encoding=", image},
       "d88extract: option '--encoding' has an empty value\n"},
      {{image, "--encoding"},
       "d88extract: option '--encoding' needs a value\n"},
      // Taking the options apart stops at the mistake.
      {{"--encoding=x", "--help"},
       "d88extract: option '--encoding' takes cp932 or utf-8, not 'x'\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args.front());
    const auto r = d88test::runTool(work.path(), k.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(consoleText(k.mistake), 0), 0u) << r.err;
    EXPECT_NE(r.err.find(consoleText(" [d88file]\n")), std::string::npos)
        << r.err;
    EXPECT_TRUE(d88test::listDirectory(work.path()).empty());
  }
}

// A terminal keeps its own encoding: --encoding is for a file or a pipe.
TEST_F(ToolTest, EncodingLeavesATerminalAlone) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "needs a POSIX terminal";
  const std::string image = inputs.write("program.d88", d88test::programDisk());
  const std::string missing = inputs.file(kDiskUtf8 + ".d88");
  for (const char* option : {"--encoding=cp932", "--encoding=utf-8"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(d88test::runOnTerminal(D88EXTRACT_PATH, work.path(),
                                     {option, image}, {{"LANG", "C.UTF-8"}}),
              d88test::onTerminal(d88test::kProgramDiskUtf8 +
                                  "cutting ... DRIVER\n"));
    // A terminal whose locale is not UTF-8 gets Shift_JIS on both streams,
    // a path included.
    EXPECT_EQ(d88test::runOnTerminal(D88EXTRACT_PATH, work.path(),
                                     {option, image}, {{"LANG", "C"}}),
              d88test::onTerminal(d88test::kProgramDiskLine +
                                  "cutting ... DRIVER\n"));
    EXPECT_EQ(
        d88test::runOnTerminal(D88EXTRACT_PATH, work.path(), {option, missing},
                               {{"LANG", "C"}}),
        d88test::onTerminal(d88test::kCannotOpenLine +
                            "d88extract: cannot open " + inputs.path() + "/" +
                            kDiskCp932 + ".d88: No such file or directory\n"));
  }
}

// d88info writes UTF-8 to a terminal whose locale says UTF-8; one of another
// character set gets what that set holds, and \xNN of the UTF-8 bytes of
// what it lacks, so that no byte an 8-bit terminal takes for a C1 control
// (0x9b is CSI) reaches it. The locales named here but C are not installed:
// their names give the set.
TEST_F(ToolTest, InfoOnATerminalOfAnotherCharacterSet) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "needs a POSIX terminal";
  D88Builder b;
  b.image(kDiskCp932);
  // "café€", so that each set lacks something.
  const std::string path =
      inputs.write("caf\xc3\xa9\xe2\x82\xac.d88", b.build());
  const std::string dir = inputs.path() + "/";
  struct Case {
    const char* locale;
    std::string file, name;  // how the first line and the name line show
  };
  const Case cases[] = {
      {"C.UTF-8", "caf\xc3\xa9\xe2\x82\xac", kDiskUtf8},
      {"C", "caf\\xc3\\xa9\\xe2\\x82\\xac", d88test::escapedHex(kDiskUtf8)},
      {"de_DE.ISO-8859-1", "caf\xe9\\xe2\\x82\\xac",
       d88test::escapedHex(kDiskUtf8)},
      {"de_DE.ISO-8859-15", "caf\xe9\xa4", d88test::escapedHex(kDiskUtf8)},
      // Code page 1252 has the euro sign at 0x80.
      {"en_US.CP1252", "caf\xe9\\xe2\\x82\\xac",
       d88test::escapedHex(kDiskUtf8)},
      // A set that names no converter: ASCII.
      {"xx_XX.NOSUCHSET", "caf\\xc3\\xa9\\xe2\\x82\\xac",
       d88test::escapedHex(kDiskUtf8)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.locale);
    const std::string shown = d88test::runOnTerminal(
        D88INFO_PATH, work.path(), {path}, {{"LANG", k.locale}});
    EXPECT_EQ(shown.substr(0, shown.find('\r')),
              dir + k.file + ".d88: 1 image");
    EXPECT_NE(shown.find("  name:    \"" + k.name + "\"\r\n"),
              std::string::npos)
        << shown;
    if (std::string(k.locale) == "C.UTF-8") continue;
    for (const char ch : shown) {
      const auto byte = static_cast<unsigned char>(ch);
      EXPECT_FALSE(byte >= 0x80 && byte < 0xa0) << static_cast<int>(byte);
    }
  }
  // A pipe gets UTF-8 whatever the locale.
  const d88test::ToolRun piped = d88test::runInfo(work.path(), {path});
  EXPECT_EQ(piped.out.substr(0, piped.out.find('\n')), path + ": 1 image");
}

// JSON for a terminal of another character set: every character past
// ASCII as \u escapes, surrogate pairs past U+FFFF, the same document.
TEST(AsciiJson, EscapesWhatIsNotAscii) {
  struct Case {
    const char* what;
    std::string json, ascii;
  };
  const Case cases[] = {
      {"ASCII as it is", R"({"a":"b\\c\u0001"})", R"({"a":"b\\c\u0001"})"},
      {"2-byte", "\"caf\xc3\xa9\"", R"("caf\u00e9")"},
      {"katakana", "\"" + kDiskUtf8 + "\"", R"("\u30c7\u30a3\u30b9\u30af")"},
      {"the last of the BMP", "\"\xef\xbf\xbf\"", R"("\uffff")"},
      {"past U+FFFF", "\"\xf0\x9f\x92\xbe\"", R"("\ud83d\udcbe")"},
      {"U+10000", "\"\xf0\x90\x80\x80\"", R"("\ud800\udc00")"},
      {"U+10FFFF", "\"\xf4\x8f\xbf\xbf\"", R"("\udbff\udfff")"},
      {"a stray byte",
       "\"a\xff"
       "b\"",
       R"("a\ufffdb")"},
      {"a stray continuation byte",
       "\"a\x80"
       "b\"",
       R"("a\ufffdb")"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string ascii = info::asciiJson(k.json);
    EXPECT_EQ(ascii, k.ascii);
    for (const char ch : ascii) EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
    if (platform::isUtf8(k.json)) {
      EXPECT_EQ(nlohmann::json::parse(ascii), nlohmann::json::parse(k.json));
    }
  }
}

// d88info --json on a terminal whose set is not UTF-8 writes JSON that
// parses, and holds what a pipe gets; a UTF-8 terminal gets UTF-8.
TEST_F(ToolTest, InfoJsonOnATerminalOfAnotherCharacterSet) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "needs a POSIX terminal";
  D88Builder b;
  b.image(kDiskCp932);
  const std::string path = inputs.write("caf\xc3\xa9.d88", b.build());
  const d88test::ToolRun piped =
      d88test::runInfo(work.path(), {"--json", path});
  const nlohmann::json expected = nlohmann::json::parse(piped.out);
  for (const char* mode : {"--json", "--json-lines"}) {
    for (const char* locale : {"C", "de_DE.ISO-8859-1", "C.UTF-8"}) {
      SCOPED_TRACE(std::string(mode) + " " + locale);
      std::string shown = d88test::runOnTerminal(
          D88INFO_PATH, work.path(), {mode, path}, {{"LANG", locale}});
      // The terminal's line discipline writes \r\n for \n.
      std::string text;
      for (const char ch : shown) {
        if (ch != '\r') text += ch;
      }
      const bool utf8 = std::string(locale) == "C.UTF-8";
      EXPECT_EQ(text.find(kDiskUtf8) != std::string::npos, utf8) << text;
      if (!utf8) {
        for (const char ch : text) {
          EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << text;
        }
      }
      const nlohmann::json got = nlohmann::json::parse(text, nullptr, false);
      ASSERT_FALSE(got.is_discarded()) << text;
      if (std::string(mode) == "--json") {
        EXPECT_EQ(got, expected);
      } else {
        EXPECT_EQ(got, expected["files"][0]);
      }
    }
  }
}

}  // namespace
