// SPDX-License-Identifier: MIT
// The tools' messages for people: the option parser both tools share, how
// paths are shown in every message, and d88extract's explanations, which a
// terminal or -v gets and a file or pipe without -v does not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "info/info.h"
#include "platform/console.h"
#include "platform/options.h"
#include "platform/shown_text.h"
#include "tests/console_texts.h"
#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/shown_cases.h"
#include "tests/terminal.h"
#include "tests/tool_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using d88test::Bytes;
using d88test::consoleText;
using d88test::D88Builder;
using d88test::ToolTest;

// ---------------------------------------------------------------------------
// The option parser.

enum { kDir, kVerbose, kHelp };
// The last field tells whether the option takes a value. Only -C does, which is why "-Cvh" below
// is one option with the value "vh" while "-vh" is two options.
const platform::OptionSpec kTable[] = {
    {kDir, 'C', "directory", true},
    {kVerbose, 'v', "verbose", false},
    {kHelp, 'h', "help", false},
};

// The options as "C=VALUE v h", the operands as "a b".
std::string optionsOf(const platform::CommandLine& line) {
  std::string out;
  for (const platform::GivenOption& given : line.options) {
    if (!out.empty()) out += " ";
    // An id that is neither kDir nor kVerbose comes out as "h", so a new entry in kTable needs a
    // letter of its own here or it would pass for help.
    out += given.id == kDir ? "C=" + given.value
                            : (given.id == kVerbose ? "v" : "h");
  }
  return out;
}

std::string operandsOf(const platform::CommandLine& line) {
  std::string out;
  for (const std::string& operand : line.operands) {
    out += (out.empty() ? "" : " ") + operand;
  }
  return out;
}

TEST(OptionsTest, TakesCommandLinesApartAsGnuToolsDo) {
  struct Case {
    std::vector<std::string> args;
    // What was read before a mistake is kept and nothing after it is: {"-vx", "-h"} leaves the
    // options at "v", with the mistake naming '-x' and no "h". An empty mistake means the line was
    // well formed.
    std::string options, operands, mistake;
  };
  const Case cases[] = {
      {{}, "", "", ""},
      {{"a"}, "", "a", ""},
      {{"-C", "d", "a"}, "C=d", "a", ""},
      {{"-Cd", "a"}, "C=d", "a", ""},
      {{"--directory", "d", "a"}, "C=d", "a", ""},
      {{"--directory=d", "a"}, "C=d", "a", ""},
      // "=" after the first belongs to the value.
      {{"--directory=a=b"}, "C=a=b", "", ""},
      // Options after operands, and operands between options.
      {{"a", "-v", "b", "-C", "d"}, "v C=d", "a b", ""},
      // Clusters: a value takes the rest of the argument.
      {{"-vh"}, "v h", "", ""},
      {{"-vCd", "a"}, "v C=d", "a", ""},
      {{"-Cvh"}, "C=vh", "", ""},
      // A value may look like an option.
      {{"-C", "-v"}, "C=-v", "", ""},
      {{"-", "a"}, "", "- a", ""},
      {{"-v", "--", "-C", "--"}, "v", "-C --", ""},
      {{"-x"}, "", "", "unknown option '-x'"},
      {{"-vx", "-h"}, "v", "", "unknown option '-x'"},
      {{"a", "--verb"}, "", "a", "unknown option '--verb'"},
      {{"--bogus=1"}, "", "", "unknown option '--bogus=1'"},
      {{"-C"}, "", "", "option '-C' needs a value"},
      {{"-vC"}, "v", "", "option '-C' needs a value"},
      {{"--directory"}, "", "", "option '--directory' needs a value"},
      {{"-C", ""}, "", "", "option '-C' has an empty value"},
      {{"--directory="}, "", "", "option '--directory' has an empty value"},
      {{"--verbose=no"}, "", "", "option '--verbose' takes no value"},
      // An argument is quoted as a path is shown.
      {{"--\x1b]0;x\x07"}, "", "", "unknown option '--\\x1b]0;x\\x07'"},
  };
  for (const Case& k : cases) {
    // The first word stands for the program's name, which the parser passes over: no case expects
    // it among the operands.
    std::vector<std::string> words = {"tool"};
    words.insert(words.end(), k.args.begin(), k.args.end());
    std::vector<char*> argv;
    std::string line;
    for (std::string& word : words) {
      // The pointers lead into the strings of `words`, so `words` must be complete before this
      // loop and must not grow until the parse is done.
      argv.push_back(word.data());
      line += " " + word;
    }
    // The vector ends in a null as main's does; the count passed below is that of `words` and
    // leaves it out.
    argv.push_back(nullptr);
    SCOPED_TRACE(line);
    const platform::CommandLine got = platform::parseCommandLine(
        static_cast<int>(words.size()), argv.data(), kTable);
    EXPECT_EQ(optionsOf(got), k.options);
    EXPECT_EQ(operandsOf(got), k.operands);
    EXPECT_EQ(got.mistake, k.mistake);
  }
  // No vector, or a null before argc: the arguments end there.
  EXPECT_TRUE(platform::parseCommandLine(3, nullptr, kTable).operands.empty());
  std::string a = "a";
  // A count of 5 is claimed for a vector that ends after two. The first "a" is the program's name,
  // so one operand is left.
  char* shortArgv[] = {a.data(), a.data(), nullptr};
  EXPECT_EQ(platform::parseCommandLine(5, shortArgv, kTable).operands.size(),
            1u);
}

// ---------------------------------------------------------------------------
// How a path is shown.

using d88test::ShownCase;
using d88test::shownCases;

TEST(ShownTextTest, EveryControlClassIsEscaped) {
  // The same table goes through both tools' messages in PathsInMessagesAreEscapedInBothTools; here
  // showPath is asked directly, so a failure in both places points to the escaping and not to a
  // message.
  for (const ShownCase& k : shownCases()) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(platform::showPath(k.raw), k.shown);
  }
}

// ---------------------------------------------------------------------------
// The locale as the user named it.

TEST(ConsoleTest, UtfEightIsTakenFromTheLocaleName) {
  struct Case {
    const char* locale;
    bool utf8;
  };
  // The codeset decides: what follows the dot, up to any "@", compared as a whole and without
  // regard to case, "-" or "_". So "ja_JP.Utf_8" counts, while "UTF-8", which has no dot, and
  // "x.utf8x", which has a letter too many, do not.
  const Case cases[] = {
      {"ja_JP.UTF-8", true},
      {"en_US.utf8", true},
      {"C.UTF-8", true},
      {"de_DE.UTF-8@euro", true},
      {"ja_JP.Utf_8", true},
      {"C", false},
      {"", false},
      {"ja_JP", false},
      {"ja_JP.eucJP", false},
      {"ja_JP.UTF-16", false},
      {"UTF-8", false},
      {"x.utf8x", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.locale);
    EXPECT_EQ(platform::namesUtf8(k.locale), k.utf8);
  }
}

// ---------------------------------------------------------------------------
// d88extract's explanations, and the bytes of a file or a pipe without them.

// One piece of what a run says, in the order it says it.
struct Said {
  // kOut and kErr pieces are written wherever the output goes. A kExplained piece also goes to
  // standard error, but only with -v or on a terminal.
  enum Where { kOut, kErr, kExplained } where;
  std::string bytes;  // for a file or a pipe
  std::string utf8;   // for a UTF-8 terminal
};

// The forms with one text are for messages that read the same in Shift_JIS and in UTF-8; those
// with two take a message's bytes in each encoding.
Said out(const std::string& text) { return {Said::kOut, text, text}; }
Said out(const std::string& bytes, const std::string& utf8) {
  return {Said::kOut, bytes, utf8};
}
Said err(const std::string& text) { return {Said::kErr, text, text}; }
Said err(const std::string& bytes, const std::string& utf8) {
  return {Said::kErr, bytes, utf8};
}
Said explained(const std::string& text) {
  return {Said::kExplained, text, text};
}

// One command line and what it should say. The expected text of every way of running it is derived
// from the one list `said`, so a message is written down once.
struct Story {
  const char* why;
  std::vector<std::string> args;
  // In the order written across both streams, since a terminal shows them mixed and is compared as
  // a single string.
  std::vector<Said> said;
  int status;
};

// Each story runs four times: with its output captured, with -v, with --verbose, and on a terminal
// without either option. The exit status is checked in the first three.
TEST_F(ToolTest, ExplanationsGoToATerminalOrWithVerbose) {
  if (!d88test::toolIsNative()) {
    GTEST_SKIP() << "paths and the program's name are the loader's to say";
  }
  D88Builder blank;
  blank.image("BLANK");
  D88Builder two;
  two.image("ONE").image("TWO");
  D88Builder program;
  d88test::addProgramDisk(program);
  // A data disk without track 60 (MUS00 and MUS01), whose VOICE breaks off
  // at R2, which holds 100 bytes.
  D88Builder damaged;
  // Tracks 60 and 69 are both left out. Track 60 stays absent, while 69 (cylinder 34, head 1: 34 *
  // 2 + 1) is built by hand below. Its R1 and R2 are whole, 256 bytes each, and R3 has 100, so the
  // warning counts 512 of VOICE's 768 bytes: the short sector adds nothing.
  d88test::addDataDisk(damaged, 0, {60, 69});
  damaged.track(69);
  damaged.sector({34, 1, 1, 1}, d88test::saltedData(69, 1, 0));
  damaged.sector({34, 1, 2, 1}, d88test::saltedData(69, 2, 0));
  damaged.sector({34, 1, 3, 1}, d88test::sectorData(69, 3, 100));
  // A program disk whose track 8 holds R20 where R5 should stand.
  D88Builder renamed;
  // This sector and track 8 are all the image holds, and it is still expected to be announced as a
  // program disk.
  renamed.image("P").track(4).sector({2, 0, 4, 1},
                                     d88test::textSector("PUSH SPACE KEY", 0));
  renamed.track(8);
  // DRIVER takes 16 sectors of 256 bytes, 4096 in all. With R5 missing, only R1 to R4 count, 1024
  // bytes, although R6 to R16 are there: the file ends at the first gap.
  for (int r = 1; r <= 16; ++r) {
    renamed.sector({4, 0, static_cast<std::uint8_t>(r == 5 ? 20 : r), 1},
                   d88test::sectorData(8, r));
  }
  const std::string data = inputs.write("data.d88", damaged.build());
  const std::string driver = inputs.write("driver.d88", renamed.build());
  // An explanation follows at once on the file it concerns. MUS00 and MUS01 get no "cutting" line
  // and no warning, so a pipe without -v hears nothing of them.
  std::vector<Said> dataSaid = {
      out(d88test::kDataDiskLine, d88test::kDataDiskUtf8),
      out("cutting ... VOICE\n"),
      err("d88extract: warning: VOICE: only 512 of 768 bytes could be read\n"),
      explained("d88extract: VOICE cut short: sector C34 H1 R3 (track 69) "
                "holds only 100 bytes\n"),
      explained("d88extract: MUS00 not cut: sector C30 H0 R1 (track 60) is "
                "missing: the track is absent\n"),
      explained("d88extract: MUS01 not cut: sector C30 H0 R7 (track 60) is "
                "missing: the track is absent\n"),
  };
  // MUS02 to MUS24 are cut as from a whole disk: neither the short VOICE nor the two lost files
  // stop the run or change its status from 0.
  for (int k = 2; k <= 24; ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "cutting ... MUS%02d\n", k);
    dataSaid.push_back(out(line));
  }
  const std::string empty = inputs.write("empty.d88", {});
  const std::string fifo = inputs.file("fifo.d88");
  // Nothing opens the other end, so a tool that opened the FIFO and waited for a writer would hang
  // the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string one = inputs.write("one.d88", blank.build());
  const std::string both = inputs.write("two.d88", two.build());
  const std::string disk = inputs.write("program.d88", program.build());
  const std::string missing = inputs.file("missing.d88");
  // The usage line names the program by the path it was run with, while the hint below uses its
  // plain name.
  const std::string usage = "Usage: " D88EXTRACT_PATH " [d88file]\n";
  const std::string tryHelp = "Try 'd88extract --help' for more information.\n";
  auto nothingIn = [](const std::string& path, const std::string& images) {
    return explained("d88extract: no program or data disk in " + path + " (" +
                     images + "); see why with: d88info " + path + "\n");
  };
  const Story stories[] = {
      {"a missing image",
       {missing},
       {err(d88test::kCannotOpenLine, d88test::kCannotOpenUtf8),
        explained("d88extract: cannot open " + missing +
                  ": No such file or directory\n")},
       1},
      {"a directory",
       {inputs.path()},
       {err(d88test::kCannotOpenLine, d88test::kCannotOpenUtf8),
        explained("d88extract: cannot open " + inputs.path() +
                  ": Is a directory\n")},
       1},
      {"a FIFO",
       {fifo},
       {err(d88test::kCannotOpenLine, d88test::kCannotOpenUtf8),
        explained("d88extract: cannot open " + fifo +
                  ": it cannot be read by position (a FIFO, a socket, a "
                  "terminal)\n")},
       1},
      {"an empty file",
       {empty},
       {explained("d88extract: " + empty + ": not a D88 file: it is empty\n")},
       0},
      {"one image of no known disk", {one}, {nothingIn(one, "1 image")}, 0},
      {"two images of no known disk", {both}, {nothingIn(both, "2 images")}, 0},
      {"a program disk: nothing to explain",
       {disk},
       {out(d88test::kProgramDiskLine, d88test::kProgramDiskUtf8),
        out("cutting ... DRIVER\n")},
       0},
      {"a damaged data disk", {data}, dataSaid, 0},
      {"a program disk with a sector renamed",
       {driver},
       {out(d88test::kProgramDiskLine, d88test::kProgramDiskUtf8),
        out("cutting ... DRIVER\n"),
        err("d88extract: warning: DRIVER: only 1024 of 4096 bytes could be "
            "read\n"),
        explained("d88extract: DRIVER cut short: sector C4 H0 R5 (track 8) is "
                  "not on the track\n")},
       0},
      {"no image", {}, {err(usage), explained(tryHelp)}, 1},
      {"two images",
       {one, both},
       {err(usage),
        explained("d88extract: one image at a time (2 given); for several, "
                  "see \"Several images\" in the manual (man d88extract)\n"),
        explained(tryHelp)},
       1},
  };
  for (const Story& k : stories) {
    SCOPED_TRACE(k.why);
    std::string pipeOut, pipeErr, verboseErr, terminal;
    // For the missing image, pipeErr gets the cannot-open line alone, verboseErr that line and
    // then the reason, and terminal both, with the first in UTF-8. The order between the two
    // streams is lost in the captured runs; only the terminal's text checks it.
    for (const Said& said : k.said) {
      if (said.where == Said::kOut) pipeOut += said.bytes;
      if (said.where == Said::kErr) pipeErr += said.bytes;
      if (said.where != Said::kOut) verboseErr += said.bytes;
      terminal += said.utf8;
    }
    {
      SCOPED_TRACE("a file or a pipe: the bytes as they have always been");
      // The stories share one working directory, so later runs find files cut by earlier ones;
      // that must not change what is said.
      const auto r = d88test::runTool(work.path(), k.args);
      EXPECT_EQ(r.status, k.status);
      EXPECT_EQ(r.out, pipeOut);
      EXPECT_EQ(r.err, pipeErr);
    }
    for (const char* verbose : {"-v", "--verbose"}) {
      SCOPED_TRACE(verbose);
      std::vector<std::string> args = {verbose};
      args.insert(args.end(), k.args.begin(), k.args.end());
      const auto r = d88test::runTool(work.path(), args);
      EXPECT_EQ(r.status, k.status);
      // -v adds to standard error only: standard output and the status are the same as without it.
      EXPECT_EQ(r.out, pipeOut);
      EXPECT_EQ(r.err, verboseErr);
    }
    // No -v is given here: being on a terminal is enough to bring the explanations. The locale is
    // set so that the UTF-8 texts apply.
    EXPECT_EQ(d88test::runOnTerminal(D88EXTRACT_PATH, work.path(), k.args,
                                     {{"LC_ALL", "C.UTF-8"}}),
              d88test::onTerminal(terminal));
  }
}

// d88info's usage line, alone in a pipe and with the pointer to --help on a
// terminal.
TEST_F(ToolTest, InfoPointsToHelpOnATerminal) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "needs a POSIX terminal";
  const std::string usage =
      "usage: d88info [--sectors] [--json | --json-lines] FILE...\n";
  const std::string tryHelp = "Try 'd88info --help' for more information.\n";
  EXPECT_EQ(d88test::runOnTerminal(D88INFO_PATH, work.path(), {}, {}),
            d88test::onTerminal(usage + tryHelp));
  // The mistake comes before the usage line, and the hint stays last.
  EXPECT_EQ(
      d88test::runOnTerminal(D88INFO_PATH, work.path(), {"-x"}, {}),
      d88test::onTerminal("d88info: unknown option '-x'\n" + usage + tryHelp));
  const std::string log = inputs.file("usage.log");
  // Standard error goes to a regular file, so the hint must be missing from the log. system()
  // returns a wait status and not the plain exit code, so it is only compared with 0.
  EXPECT_NE(std::system((d88test::shellQuote(D88INFO_PATH) + " 2>" +
                         d88test::shellQuote(log))
                            .c_str()),
            0);
  const Bytes logged = d88test::readWholeFile(log);
  EXPECT_EQ(std::string(logged.begin(), logged.end()), usage);
}

// Every path a message shows is escaped, in both tools.
TEST_F(ToolTest, PathsInMessagesAreEscapedInBothTools) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX file names";
  D88Builder b;
  d88test::addProgramDisk(b);
  const std::string image = inputs.write("disk.d88", b.build());
  // A plain file, which the -C case at the end of the loop names as if it were a directory.
  work.write("file", Bytes(4, 0));
  for (const ShownCase& k : shownCases()) {
    SCOPED_TRACE(k.why);
    // This file is never made, so opening it fails and the message has to show its name.
    const std::string path = inputs.file("x" + k.raw + ".d88");
    const std::string shown = inputs.path() + "/x" + k.shown + ".d88";
    // d88extract's stream is all Shift_JIS; d88info's all UTF-8.
    const std::string piped = k.piped.empty() ? k.shown : k.piped;
    // Without -v a captured run would give only the first line, which does not name the path.
    const auto extract = d88test::runTool(work.path(), {"-v", path});
    EXPECT_EQ(extract.err, d88test::kCannotOpenLine +
                               "d88extract: cannot open " + inputs.path() +
                               "/x" + piped + ".d88" +
                               ": No such file or directory\n");
    std::string program = "d88info";
    std::string arg = path;
    char* argv[] = {program.data(), arg.data(), nullptr};
    // d88info's main function is called inside the test's own process, so it needs a writable,
    // null-ended argv like the one above.
    const auto info = d88test::runInDirectory(
        work.path(), [&argv] { return info::infoMain(2, argv); });
    EXPECT_EQ(info.err, "d88info: cannot open " + shown +
                            ": No such file or directory\n");
    // An image that opens and then fails to read: a link to the memory of
    // the process that reads it, where no page is mapped at offset 0.
    const std::string link = inputs.file("m" + k.raw);
    // This throws if the link exists or cannot be made, so the raw texts in the table must differ
    // from each other and hold no "/".
    std::filesystem::create_symlink("/proc/self/mem", link);
    // No -v here: a failed read names its path and reason even in a captured run, unlike a failed
    // open.
    const auto read = d88test::runTool(work.path(), {link});
    EXPECT_EQ(read.err, "d88extract: cannot read " + inputs.path() + "/m" +
                            piped + ": Input/output error\n");
    // A directory below a file cannot be made.
    const auto dir =
        d88test::runTool(work.path(), {"-C", "file/y" + k.raw, image});
    const std::string prefix =
        "d88extract: cannot make directory file/y" + piped + ": ";
    // Only the text up to the reason is compared; the system's words after it are left open.
    EXPECT_EQ(dir.err.rfind(prefix, 0), 0u) << dir.err;
  }
}

}  // namespace
