// SPDX-License-Identifier: MIT
// End-to-end tests of how d88extract replaces files: never through a link,
// never the image it reads, and never losing the old file when the new one
// cannot be written whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/console_texts.h"
#include "tests/sample_disks.h"
#include "tests/tool_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using d88test::Bytes;
using d88test::consoleText;
using d88test::cuttingLines;
using d88test::dataDisk;
using d88test::Files;
using d88test::programDisk;
using d88test::ToolTest;
namespace fs = std::filesystem;

const Bytes kOldBytes(300, 0x4f);

bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The image itself, or a link to it, stands where VOICE is to be written:
// VOICE is refused, every other file is still cut, and the image stays.
TEST_F(ToolTest, OutputThatIsTheImageIsNotWritten) {
  struct Case {
    const char* why;
    bool link;      // VOICE is a link to an image kept elsewhere
    bool symbolic;  // ...a symbolic one
  };
  const Case cases[] = {
      {"the image saved as VOICE", false, false},
      {"a hard link named VOICE", true, false},
      {"a symbolic link named VOICE", true, true},
  };
  const Bytes image = dataDisk();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    if (k.link && !d88test::toolIsNative()) continue;  // links are POSIX's
    fs::remove_all(work.path());
    fs::create_directory(work.path());
    std::string path = work.write("VOICE", image);
    if (k.link) {
      fs::remove(path);
      path = inputs.write("disk.d88", image);
      if (k.symbolic) {
        fs::create_symlink(path, work.file("VOICE"));
      } else {
        fs::create_hard_link(path, work.file("VOICE"));
      }
    }
    const auto r = d88test::runTool(work.path(), {path});
    EXPECT_EQ(r.status, 1);
    Files files = d88test::dataFiles();
    EXPECT_EQ(r.out, consoleText(d88test::kDataDiskLine + cuttingLines(files)));
    EXPECT_EQ(r.err,
              consoleText("d88extract: cannot write VOICE: it is the image "
                          "being read\n"));
    files[0].second = image;
    expectFiles(files);
    EXPECT_TRUE(fs::is_symlink(work.file("VOICE")) == k.symbolic);
  }
}

#ifndef _WIN32
// A symlink or a FIFO of an output's name is replaced by the new file: the
// link's target stays as it was, and the FIFO does not make the tool wait.
// So is a link in a loop or one that leads nowhere.
TEST_F(ToolTest, LinksAndFifosOfAnOutputsNameAreReplaced) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX files";
  const std::string target = inputs.write("elsewhere", kOldBytes);
  fs::create_symlink(target, work.file("VOICE"));
  ASSERT_EQ(mkfifo(work.file("MUS00").c_str(), 0644), 0);
  // A link to itself and a link to nothing are names like any other.
  fs::create_symlink("MUS01", work.file("MUS01"));
  fs::create_symlink("missing", work.file("MUS02"));
  d88test::RunOptions options;
  options.wrapper = "timeout 30";
  const auto r = d88test::runTool(
      work.path(), {inputs.write("disk.d88", dataDisk())}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  expectFiles(d88test::dataFiles());
  for (const char* name : {"VOICE", "MUS01", "MUS02"}) {
    EXPECT_FALSE(fs::is_symlink(work.file(name))) << name;
  }
  EXPECT_EQ(d88test::readWholeFile(target), kOldBytes);
}

// Under umask 002, so that 0644 and 0666 come out apart.
TEST_F(ToolTest, NewFilesGetTheUmasksModeAndReplacedFilesKeepTheirs) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX modes";
  struct Case {
    const char* why;
    int mode;      // of the file at DRIVER; -1 for none
    bool link;     // DRIVER is a symlink to that file instead
    int expected;  // DRIVER's mode afterwards
  };
  const Case cases[] = {
      {"a new name", -1, false, 0664},
      {"a 0600 file", 0600, false, 0600},
      {"a 0750 file", 0750, false, 0750},
      {"a 0640 file", 0640, false, 0640},
      // Kept though giving the file its owner clears it.
      {"a set-user-ID 04750 file", 04750, false, 04750},
      // The link is replaced, and the file it led to stays as it was.
      {"a symlink to a 0600 file", 0600, true, 0664},
  };
  const std::string image = inputs.write("disk.d88", programDisk());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    fs::remove_all(work.path());
    fs::create_directory(work.path());
    const std::string target =
        k.link ? inputs.file("elsewhere") : work.file("DRIVER");
    if (k.mode >= 0) {
      inputs.write("elsewhere", kOldBytes);
      work.write("DRIVER", kOldBytes);
      if (k.link) {
        fs::remove(work.file("DRIVER"));
        fs::create_symlink(target, work.file("DRIVER"));
      }
      ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(k.mode)), 0);
    }
    d88test::RunOptions options;
    options.wrapper = "umask 002 &&";
    const auto r = d88test::runTool(work.path(), {image}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    struct stat status;
    ASSERT_EQ(lstat(work.file("DRIVER").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(k.expected));
    expectFiles(d88test::programFiles());
    if (k.link) {
      ASSERT_EQ(stat(target.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(k.mode));
      EXPECT_EQ(d88test::readWholeFile(target), kOldBytes);
    }
  }
}

// When the new file cannot be written whole, the old one stays byte for
// byte, no temporary file is left, and the run says so and fails.
TEST_F(ToolTest, FailedWriteLeavesTheOldFile) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX tools";
  struct Case {
    const char* why;
    std::string wrapper;
    int error;
    bool available;
  };
  const d88test::Unprivileged user = d88test::unprivilegedUser();
  const Case cases[] = {
      // The first write the tool makes is DRIVER's: its output is buffered.
      {"a full disk",
       // LeakSanitizer cannot work under ptrace; the sanitized build's run
       // goes without it.
       "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
       "strace -f -qq -o /dev/null -e trace=write "
       "-e inject=write:error=ENOSPC:when=1",
       ENOSPC, haveCommand("strace")},
      // root writes anywhere; a user who may not is needed for this one.
      {"a read-only directory", user.wrapper, EACCES, user.available},
  };
  std::string missing;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    if (!k.available) {
      missing += std::string(" ") + k.why;
      continue;
    }
    work.write("DRIVER", kOldBytes);
    const std::string image = inputs.write("disk.d88", programDisk());
    const bool readOnly = k.error == EACCES;
    if (readOnly) {
      ASSERT_EQ(chmod(inputs.path().c_str(), 0755), 0);
      ASSERT_EQ(chmod(image.c_str(), 0644), 0);
      ASSERT_EQ(chmod(work.path().c_str(), 0555), 0);
    }
    d88test::RunOptions options;
    options.wrapper = k.wrapper;
    const auto r = d88test::runTool(work.path(), {image}, options);
    if (readOnly) {
      ASSERT_EQ(chmod(work.path().c_str(), 0755), 0);
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, d88test::kProgramDiskLine + "cutting ... DRIVER\n");
    d88test::expectWriteError(r.err, "DRIVER", k.error);
    expectFiles({{"DRIVER", kOldBytes}});
  }
  if (!missing.empty()) GTEST_SKIP() << "cannot simulate:" << missing;
}

TEST_F(ToolTest, ImageThatCannotBeReadByPositionIsRefusedAtOnce) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "POSIX files";
  // A FIFO without a writer would make a blocking open wait for ever.
  ASSERT_EQ(mkfifo(inputs.file("fifo.d88").c_str(), 0644), 0);
  d88test::RunOptions options;
  options.wrapper = "timeout 30";
  const auto r =
      d88test::runTool(work.path(), {inputs.file("fifo.d88")}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, d88test::kCannotOpenLine);
  // A device that can seek opens as any file does; this one holds nothing.
  expectNothingHappened(d88test::runTool(work.path(), {"/dev/null"}));
}

TEST_F(ToolTest, ImageThatFailsToReadIsAnError) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "needs /proc";
  // It opens, and reading it at offset 0 fails: no page is mapped there.
  const auto r = d88test::runTool(work.path(), {"/proc/self/mem"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("d88extract: cannot read /proc/self/mem: ") +
                       std::strerror(EIO) + "\n");
  expectFiles({});
}

TEST_F(ToolTest, FailingStandardOutputIsAnError) {
  if (!d88test::toolIsNative()) GTEST_SKIP() << "needs /dev/full";
  const std::string image = inputs.write("disk.d88", programDisk());
  const std::vector<std::vector<std::string>> commandLines = {{image},
                                                              {"--version"}};
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args[0]);
    d88test::RunOptions options;
    options.stdoutTo = "/dev/full";
    const auto r = d88test::runTool(work.path(), args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("d88extract: write error: ") +
                         std::strerror(ENOSPC) + "\n");
  }
  // The files were written all the same.
  expectFiles(d88test::programFiles());
}
#endif

}  // namespace
