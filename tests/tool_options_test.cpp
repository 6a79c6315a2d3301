// SPDX-License-Identifier: MIT
// End-to-end tests of d88extract's options and of what its console shows: a
// terminal gets the messages in its own encoding, a file or pipe the
// Shift_JIS bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "d88/version.h"
#include "tests/console_texts.h"
#include "tests/sample_disks.h"
#include "tests/tool_fixture.h"

#ifdef __linux__
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using d88test::Bytes;
using d88test::consoleText;
using d88test::cuttingLines;
using d88test::D88Builder;
using d88test::ToolTest;
namespace fs = std::filesystem;

Bytes programDisk() {
  D88Builder b;
  d88test::addProgramDisk(b);
  return b.build();
}

const std::string kDriverLines =
    d88test::kProgramDiskLine + "cutting ... DRIVER\n";

TEST_F(ToolTest, HelpAndVersion) {
  for (const char* option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    const auto r = d88test::runTool(work.path(), {option, "ignored.d88"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
    for (const char* listed : {"-C, --directory=DIR", "-h, --help",
                               "-V, --version", "DRIVER", "MUS24"}) {
      EXPECT_NE(r.out.find(listed), std::string::npos) << listed;
    }
  }
  for (const char* option : {"-V", "--version"}) {
    const auto r = d88test::runTool(work.path(), {option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, consoleText("d88extract " D88_VERSION "\n"));
  }
  expectFiles({});
}

TEST_F(ToolTest, DirectoryOptionWritesThereMakingItFirst) {
  const std::string image = inputs.write("disk.d88", programDisk());
  const std::vector<std::vector<std::string>> commandLines = {
      {"-C", "new/nested/dir", image},
      {"--directory", "new/nested/dir", image},
      {"--directory=new/nested/dir", image},
  };
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args[0]);
    fs::remove_all(work.file("new"));
    const auto r = d88test::runTool(work.path(), args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, consoleText(kDriverLines));
    EXPECT_EQ(r.err, "");
    expectFilesIn(work.file("new/nested/dir"), d88test::programFiles());
  }
  // An existing directory is used as it is.
  const auto again = d88test::runTool(work.path(), {"-C", "new", image});
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(fs::is_regular_file(work.file("new/DRIVER")));
}

TEST_F(ToolTest, DirectoryThatCannotBeMadeCutsNothing) {
  const std::string image = inputs.write("disk.d88", programDisk());
  work.write("file", Bytes(10, 1));
  for (const char* dir : {"file", "file/below"}) {
    SCOPED_TRACE(dir);
    const auto r = d88test::runTool(work.path(), {"-C", dir, image});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string prefix =
        std::string("d88extract: cannot make directory ") + dir + ": ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_GT(r.err.size(), prefix.size() + 1);
  }
  expectFiles({{"file", Bytes(10, 1)}});
}

TEST_F(ToolTest, DoubleDashNamesAnImageThatLooksLikeAnOption) {
  inputs.write("-disk.d88", programDisk());
  const auto r = d88test::runTool(inputs.path(), {"--", "-disk.d88"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, consoleText(kDriverLines));
  // Options before the double dash still count.
  const auto dir =
      d88test::runTool(inputs.path(), {"-C", work.path(), "--", "-disk.d88"});
  EXPECT_EQ(dir.status, 0);
  expectFiles(d88test::programFiles());
}

#ifdef __linux__
// Runs the built tool on a pseudo-terminal, as a person would, with `locale`
// for LC_ALL; returns all it showed there.
std::string runOnTerminal(const std::string& cwd,
                          const std::vector<std::string>& args,
                          const std::string& locale) {
  std::vector<std::string> words = {D88EXTRACT_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return "(forkpty failed)";
  if (child == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    setenv("LC_ALL", locale.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0) break;  // EIO once the tool has gone
    shown.append(chunk, static_cast<std::size_t>(got));
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  return shown;
}

// The terminal turns each newline into CR LF.
std::string onTerminal(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

TEST_F(ToolTest, TerminalShowsTheMessagesInItsOwnEncoding) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "needs a POSIX terminal";
  const std::string image = inputs.write("disk.d88", programDisk());
  // "Program Disk を認識しました." and "ファイルをオープンできません." in
  // UTF-8.
  const std::string programUtf8 =
      "Program Disk "
      "\xe3\x82\x92\xe8\xaa\x8d\xe8\xad\x98\xe3\x81\x97\xe3\x81\xbe"
      "\xe3\x81\x97\xe3\x81\x9f.\n";
  const std::string cannotOpenUtf8 =
      "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x82\x92\xe3\x82\xaa"
      "\xe3\x83\xbc\xe3\x83\x97\xe3\x83\xb3\xe3\x81\xa7\xe3\x81\x8d\xe3\x81\xbe"
      "\xe3\x81\x9b\xe3\x82\x93.\n";
  struct Case {
    const char* locale;
    std::string program, cannotOpen;
  };
  const Case cases[] = {
      {"C.UTF-8", programUtf8, cannotOpenUtf8},
      // A terminal that does not show UTF-8 gets the Shift_JIS bytes.
      {"C", d88test::kProgramDiskLine, d88test::kCannotOpenLine},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.locale);
    EXPECT_EQ(runOnTerminal(work.path(), {image}, k.locale),
              onTerminal(k.program + "cutting ... DRIVER\n"));
    EXPECT_EQ(runOnTerminal(work.path(), {inputs.file("missing")}, k.locale),
              onTerminal(k.cannotOpen));
  }
  expectFiles(d88test::programFiles());
}
#endif

}  // namespace
