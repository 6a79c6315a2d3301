// SPDX-License-Identifier: MIT
// End-to-end tests of d88extract's options and of what its console shows: a
// terminal gets the messages in its own encoding, a file or pipe the
// Shift_JIS bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/version.h"
#include "tests/console_texts.h"
#include "tests/sample_disks.h"
#include "tests/terminal.h"
#include "tests/tool_fixture.h"

namespace {

using d88test::Bytes;
using d88test::consoleText;
using d88test::cuttingLines;
using d88test::programDisk;
using d88test::ToolTest;
namespace fs = std::filesystem;

// What a run on the program disk prints to a file or a pipe, with the disk's name in Shift_JIS.
// The terminal tests build their own text, since there the name may come in UTF-8.
const std::string kDriverLines =
    d88test::kProgramDiskLine + "cutting ... DRIVER\n";

TEST_F(ToolTest, HelpAndVersion) {
  for (const char* option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    const auto r = d88test::runTool(work.path(), {option, "ignored.d88"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
    // Its first line is the usage line a wrong command line gets, and the
    // manual's section on several images is named.
    const auto wrong = d88test::runTool(work.path(), {});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), wrong.err);
    EXPECT_NE(r.out.find("\"Several images\" in the manual"),
              std::string::npos);
    for (const char* listed :
         {"-C, --directory=DIR", "-v, --verbose", "-h, --help", "-V, --version",
          "DRIVER", "MUS24"}) {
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
  // Options and the image in either order, the value beside its option or
  // after it.
  const std::vector<std::vector<std::string>> commandLines = {
      {"-C", "new/nested/dir", image},
      {"-Cnew/nested/dir", image},
      {"--directory", "new/nested/dir", image},
      {"--directory=new/nested/dir", image},
      {image, "-C", "new/nested/dir"},
      {image, "--directory=new/nested/dir"},
      {"-vCnew/nested/dir", image},
  };
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    // Without this, every run after the first would find the directory already there and no longer
    // show that all three levels are made.
    fs::remove_all(work.file("new"));
    const auto r = d88test::runTool(work.path(), args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, consoleText(kDriverLines));
    // Holds for the "-vC" form as well: with -v and an intact disk there is nothing to explain.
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
  fs::create_directory(work.file("locked"));
  // Permissions do not bind a privileged user, so the "locked" cases run the tool through this
  // user's wrapper, or are passed over when there is no such user.
  const d88test::Unprivileged user = d88test::unprivilegedUser();
  struct Case {
    const char* dir;
    int error;
    bool unprivileged;  // needs a user whom permissions bind
  };
  // A file in the way gives ENOTDIR, whether it is the directory itself or a parent of it. Under
  // "locked" the first missing level already fails, so the deeper path gives the same EACCES.
  const Case cases[] = {
      {"file", ENOTDIR, false},
      {"file/below", ENOTDIR, false},
      {"locked/below", EACCES, true},
      {"locked/below/deeper", EACCES, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dir);
    if (k.unprivileged && (!d88test::toolIsNative() || !user.available)) {
      continue;
    }
    d88test::RunOptions options;
    if (k.unprivileged) {
      options.wrapper = user.wrapper;
      // The other user must be able to do everything except write in "locked"; otherwise the run
      // could fail for another reason than the one under test. So the working directory is opened
      // to all, the image made readable and its directory passable.
      fs::permissions(work.path(), fs::perms::all);
      fs::permissions(inputs.path(), fs::perms::owner_all |
                                         fs::perms::group_exec |
                                         fs::perms::others_exec);
      fs::permissions(image, fs::perms::owner_read | fs::perms::group_read |
                                 fs::perms::others_read);
      // Read and execute without write: the directory can be entered and listed, but nothing can
      // be made in it.
      fs::permissions(work.file("locked"),
                      fs::perms::owner_read | fs::perms::owner_exec |
                          fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
    }
    const auto r = d88test::runTool(work.path(), {"-C", k.dir, image}, options);
    EXPECT_EQ(r.status, 1);
    // Not even the disk's name is printed, so the directory is dealt with before any cutting is
    // announced.
    EXPECT_EQ(r.out, "");
    const std::string prefix =
        std::string("d88extract: cannot make directory ") + k.dir + ": ";
    if (d88test::toolIsNative()) {
      EXPECT_EQ(r.err, prefix + std::strerror(k.error) + "\n");
    } else {
      // Another platform's tool gives the reason in its own words.
      EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
      // The prefix and a newline alone would be prefix.size() + 1 long, so anything longer has
      // some reason in it.
      EXPECT_GT(r.err.size(), prefix.size() + 1);
    }
  }
  // Checked before "locked" is removed, to show that no level was left behind in it.
  EXPECT_EQ(d88test::listDirectory(work.file("locked")),
            std::vector<std::string>());
  // expectFiles wants the exact contents of the directory, so "locked" has to go first. What
  // remains is "file" with its ten bytes untouched.
  fs::remove(work.file("locked"));
  expectFiles({{"file", Bytes(10, 1)}});
}

TEST_F(ToolTest, DoubleDashNamesAnImageThatLooksLikeAnOption) {
  inputs.write("-disk.d88", programDisk());
  // Runs in the directory of the image so that the argument itself begins with a dash; a full path
  // would not look like an option.
  const auto r = d88test::runTool(inputs.path(), {"--", "-disk.d88"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, consoleText(kDriverLines));
  // Options before the double dash still count.
  const auto dir =
      d88test::runTool(inputs.path(), {"-C", work.path(), "--", "-disk.d88"});
  EXPECT_EQ(dir.status, 0);
  // The first run wrote to `inputs`, where it was started, so the files found in `work` can only
  // come from the second run with -C.
  expectFiles(d88test::programFiles());
}

#ifdef __linux__
TEST_F(ToolTest, TerminalShowsTheMessagesInItsOwnEncoding) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "needs a POSIX terminal";
  const std::string image = inputs.write("disk.d88", programDisk());
  const std::string missing = inputs.file("missing");
  const std::string why =
      "d88extract: cannot open " + missing + ": No such file or directory\n";
  struct Case {
    const char* locale;
    std::string program, cannotOpen;
  };
  const Case cases[] = {
      {"C.UTF-8", d88test::kProgramDiskUtf8, d88test::kCannotOpenUtf8},
      // A terminal that does not show UTF-8 gets the Shift_JIS bytes.
      {"C", d88test::kProgramDiskLine, d88test::kCannotOpenLine},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.locale);
    // runOnTerminal first clears all three locale variables, so LC_ALL alone decides here,
    // whatever the machine running the tests has set.
    const d88test::Environment environment = {{"LC_ALL", k.locale}};
    EXPECT_EQ(d88test::runOnTerminal(D88EXTRACT_PATH, work.path(), {image},
                                     environment),
              d88test::onTerminal(k.program + "cutting ... DRIVER\n"));
    // The reason for the failure follows without -v because this is a terminal. It is plain ASCII,
    // so `why` serves both locales.
    EXPECT_EQ(d88test::runOnTerminal(D88EXTRACT_PATH, work.path(), {missing},
                                     environment),
              d88test::onTerminal(k.cannotOpen + why));
  }
  // The encoding of the messages has no effect on what is cut: both locales write the same files
  // to the same place.
  expectFiles(d88test::programFiles());
}

// A UTF-8 codeset named in the environment counts even when that locale is
// not installed; the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty is the one that names it.
TEST_F(ToolTest, TerminalTakesTheLocaleAsNamed) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "needs a POSIX terminal";
  const std::string image = inputs.write("disk.d88", programDisk());
  struct Case {
    d88test::Environment environment;
    bool utf8;
  };
  // None of the ja_JP, en_US and de_DE locales is installed here.
  const Case cases[] = {
      {{{"LANG", "ja_JP.UTF-8"}}, true},
      {{{"LANG", "en_US.utf8"}}, true},
      {{{"LANG", "de_DE.UTF-8@euro"}}, true},
      {{{"LC_CTYPE", "ja_JP.UTF8"}, {"LANG", "C"}}, true},
      {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "ja_JP.UTF-8"}}, true},
      {{{"LC_ALL", "C.UTF-8"}}, true},
      // The first one set wins, UTF-8 or not.
      {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, false},
      {{{"LC_CTYPE", "ja_JP.eucJP"}, {"LANG", "ja_JP.UTF-8"}}, false},
      {{{"LANG", "ja_JP.SJIS"}}, false},
      {{{"LANG", "ja_JP"}}, false},
      {{}, false},
  };
  for (const Case& k : cases) {
    std::string settings;
    for (const auto& [name, value] : k.environment) {
      // Appends the value as a C string, so a case in this table must not use the null that
      // Environment otherwise allows.
      settings += std::string(" ") + name + "=" + value;
    }
    SCOPED_TRACE(settings);
    // Only the disk's name tells the two encodings apart; the "cutting" line is the same in both.
    EXPECT_EQ(d88test::runOnTerminal(D88EXTRACT_PATH, work.path(), {image},
                                     k.environment),
              d88test::onTerminal((k.utf8 ? d88test::kProgramDiskUtf8
                                          : d88test::kProgramDiskLine) +
                                  "cutting ... DRIVER\n"));
  }
}
#endif

}  // namespace
