// SPDX-License-Identifier: MIT
// End-to-end tests of d88extract: the built tool run on synthesised images in
// a scratch directory, its console bytes, exit status and every file it
// writes compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/console_texts.h"
#include "tests/d88_builder.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_fixture.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using d88test::consoleText;
using d88test::cuttingLines;
using d88test::D88Builder;
using d88test::Files;
using d88test::ToolTest;

// Each test builds a disk image in memory, runs the tool on it in the work directory, and compares
// the status, the streams and the files left there. Expected files come from the same sample-disk
// helpers as the images, called with the same salt, so that two disks in one image file can be
// told apart by their bytes. Expected console text goes through consoleText, or is checked only
// for a tool with native line endings, which lets the tests run against another build of the tool.
const std::string& kProgramDisk = d88test::kProgramDiskLine;
const std::string& kDataDisk = d88test::kDataDiskLine;
const std::string& kCannotOpen = d88test::kCannotOpenLine;

TEST_F(ToolTest, ProgramDiskYieldsDriver) {
  D88Builder b;
  d88test::addProgramDisk(b);
  const auto r = run(b.build());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, consoleText(kProgramDisk + "cutting ... DRIVER\n"));
  EXPECT_EQ(r.err, "");
  expectFiles(d88test::programFiles());
}

TEST_F(ToolTest, DataDiskYieldsVoiceAndTwentyFiveMusicFilesInOrder) {
  D88Builder b;
  d88test::addDataDisk(b);
  const auto r = run(b.build());
  EXPECT_EQ(r.status, 0);
  const Files files = d88test::dataFiles();
  // VOICE and 25 music files. The count is checked on its own because the list comes from a
  // helper, and a short list could otherwise agree with an equally short run.
  ASSERT_EQ(files.size(), 26u);
  EXPECT_EQ(r.out, consoleText(kDataDisk + cuttingLines(files)));
  EXPECT_EQ(r.err, "");
  expectFiles(files);
}

TEST_F(ToolTest, DisksAreHandledInFileOrder) {
  // Different salts give the two disks different bytes, so a file cut from the wrong disk would
  // not compare equal.
  const Files program = d88test::programFiles(0x11);
  const Files data = d88test::dataFiles(0x22);
  const std::string programOut = kProgramDisk + cuttingLines(program);
  const std::string dataOut = kDataDisk + cuttingLines(data);
  {
    SCOPED_TRACE("program disk, then data disk");
    D88Builder b;
    d88test::addProgramDisk(b, 0x11);
    d88test::addDataDisk(b, 0x22);
    const auto r = run(b.build());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, consoleText(programOut + dataOut));
    expectFiles(d88test::concat(program, data));
  }
  {
    // The same two disks the other way round: the console blocks swap places, while the set of
    // files stays the same.
    SCOPED_TRACE("data disk, then program disk");
    D88Builder b;
    d88test::addDataDisk(b, 0x22);
    b.image("BLANK");  // passed over in silence
    d88test::addProgramDisk(b, 0x11);
    const auto r = run(b.build());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, consoleText(dataOut + programOut));
    expectFiles(d88test::concat(program, data));
  }
}

TEST_F(ToolTest, OpensImageWithJapaneseName) {
  D88Builder b;
  d88test::addProgramDisk(b);
  // "ディスク.d88" in UTF-8: outside the code page of a Western Windows.
  const std::string path = inputs.write(
      "\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf.d88", b.build());
  // Called with a path rather than through run, which takes only the image's bytes and so leaves
  // no say in its name.
  const auto r = d88test::runTool(work.path(), {path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, consoleText(kProgramDisk + "cutting ... DRIVER\n"));
  expectFiles(d88test::programFiles());
}

TEST_F(ToolTest, SecondProgramDiskReplacesTheFirstOnesDriver) {
  D88Builder b;
  d88test::addProgramDisk(b, 0x01);
  d88test::addProgramDisk(b, 0x02);
  const auto r = run(b.build());
  EXPECT_EQ(r.status, 0);
  // Both disks are reported, though only one DRIVER can remain. Salt 0x02 in the expected file
  // shows that it is the later disk's.
  const std::string once = kProgramDisk + "cutting ... DRIVER\n";
  EXPECT_EQ(r.out, consoleText(once + once));
  expectFiles(d88test::programFiles(0x02));
}

TEST_F(ToolTest, DiskWithBothSignaturesIsTheProgramDisk) {
  D88Builder b;
  d88test::addDataDisk(b);
  // Track 8 is where DRIVER is cut from. With it present the image could serve as either kind of
  // disk, and the result shows that the program signature decides: no VOICE or MUS file appears.
  d88test::addSaltedTrack(b, 8, 0);
  d88test::addProgramSignature(b);
  const auto r = run(b.build());
  EXPECT_EQ(r.out, consoleText(kProgramDisk + "cutting ... DRIVER\n"));
  expectFiles(d88test::programFiles());
}

TEST_F(ToolTest, DataDiskWithoutTrack60LacksOnlyItsTwoFiles) {
  D88Builder b;
  // Track 60 is left out of the image here and out of the expected list below, which leaves 26 - 2
  // = 24 files. VOICE stays at index 0 and MUS02 moves up to index 1, so the missing two are MUS00
  // and MUS01. The status is still 0: an absent track is not an error.
  d88test::addDataDisk(b, 0, {60});
  const auto r = run(b.build());
  EXPECT_EQ(r.status, 0);
  const Files files = d88test::dataFiles(0, {60});
  ASSERT_EQ(files.size(), 24u);
  EXPECT_EQ(files[1].first, "MUS02");
  EXPECT_EQ(r.out, consoleText(kDataDisk + cuttingLines(files)));
  EXPECT_EQ(r.err, "");
  expectFiles(files);
}

TEST_F(ToolTest, NearMissSignaturesAreNotRecognised) {
  struct Case {
    const char* why;
    // The track's place in the image and the ID its sector carries are set separately. Cylinder 2,
    // head 0 belongs at track 2 * 2 + 0 = 4, so the last case puts a correct ID in the wrong
    // place, track 5. Size code n means 128 << n bytes: 256 for 1 and 512 for 2.
    int track, c, h, r, n;
    Bytes sector;
  };
  // Ten characters, which from byte 2 fill bytes 2 to 11. A sector therefore needs at least 12
  // bytes to hold them, and the 11-byte case loses the last letter.
  const std::string data10 = "WELCOME TO";
  const Case cases[] = {
      {"data text at byte 0 instead of 2", 0, 0, 0, 2, 1,
       d88test::textSector(data10, 0)},
      {"data text at byte 3", 0, 0, 0, 2, 1, d88test::textSector(data10, 3)},
      {"data text in lower case", 0, 0, 0, 2, 1,
       d88test::textSector("welcome to", 2)},
      {"data text in the wrong sector", 0, 0, 0, 3, 1,
       d88test::textSector(data10, 2)},
      {"data sector of size code 2", 0, 0, 0, 2, 2,
       d88test::textSector(data10, 2, 512)},
      {"data sector one byte too short", 0, 0, 0, 2, 1,
       d88test::textSector("WELCOME T", 2, 11)},
      {"program text in lower case", 4, 2, 0, 4, 1,
       d88test::textSector("push space key", 0)},
      {"program text at byte 1", 4, 2, 0, 4, 1,
       d88test::textSector("PUSH SPACE KEY", 1)},
      {"program text on head 1", 4, 2, 1, 4, 1,
       d88test::textSector("PUSH SPACE KEY", 0)},
      {"program text cut short", 4, 2, 0, 4, 1,
       d88test::textSector("PUSH SPACE KE", 0, 13)},
      {"program text in track 5", 5, 2, 0, 4, 1,
       d88test::textSector("PUSH SPACE KEY", 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image("NEAR").track(k.track).sector(
        {static_cast<std::uint8_t>(k.c), static_cast<std::uint8_t>(k.h),
         static_cast<std::uint8_t>(k.r), static_cast<std::uint8_t>(k.n)},
        k.sector);
    // Track 8 and tracks 60 to 69 are what the files of the two kinds of disk are cut from. With
    // them in place a wrong match would write files and be noticed, instead of finding nothing to
    // cut.
    d88test::addSaltedTrack(b, 8, 0);
    for (int t = 60; t <= 69; ++t) d88test::addSaltedTrack(b, t, 0);
    expectNothingHappened(run(b.build()));
  }
}

TEST_F(ToolTest, EmptyFileAndUnknownDisksGiveNoOutput) {
  expectNothingHappened(run({}));
  D88Builder b;
  b.image("BLANK").image("OTHER");
  // Track 4 is where the program signature is looked for. Here it exists but holds other data, so
  // the disk must stay unknown.
  d88test::addSaltedTrack(b, 4, 0);
  expectNothingHappened(run(b.build()));
}

// A wrong number of images gives the one usage line it always has; a
// mistake in the options is named first, and --help pointed to after it.
TEST_F(ToolTest, WrongCommandLineGivesUsage) {
  // The arguments are passed as they stand, without an image being written first. None of the
  // files named exists in the work directory, so getting the usage line and not the cannot-open
  // one shows that the command line is judged before any image is opened.
  struct Case {
    std::vector<std::string> args;
    std::string mistake;  // "": a wrong number of images, the usage line alone
  };
  const Case cases[] = {
      {{}, ""},
      {{"a.d88", "b.d88"}, ""},
      {{"a.d88", "b.d88", "c.d88"}, ""},
      {{"-C", "out"}, ""},
      {{"--", "a.d88", "b.d88"}, ""},
      {{"--"}, ""},
      // "-" alone is an image's name, and after "--" so is anything.
      {{"-", "a.d88"}, ""},
      {{"a.d88", "--", "-C", "out"}, ""},
      {{"-x", "a.d88"}, "unknown option '-x'"},
      {{"a.d88", "--bogus"}, "unknown option '--bogus'"},
      // Long options are not abbreviated.
      {{"--dir=x", "a.d88"}, "unknown option '--dir=x'"},
      {{"-vx", "a.d88"}, "unknown option '-x'"},
      {{"-\x1b[2J", "a.d88"}, "unknown option '-\\x1b'"},
      {{"-C"}, "option '-C' needs a value"},
      {{"a.d88", "--directory"}, "option '--directory' needs a value"},
      {{"-C", "", "a.d88"}, "option '-C' has an empty value"},
      {{"--directory=", "a.d88"}, "option '--directory' has an empty value"},
      {{"--help=1", "a.d88"}, "option '--help' takes no value"},
      // The first mistake ends the command line: a later --help is not seen.
      {{"-x", "--help"}, "unknown option '-x'"},
  };
  for (const Case& k : cases) {
    // Only for the trace message, so that a failure names the command line at fault.
    std::string line;
    for (const std::string& arg : k.args) line += " " + arg;
    SCOPED_TRACE("d88extract" + line);
    const auto r = d88test::runTool(work.path(), k.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string mistake =
        k.mistake.empty() ? "" : consoleText("d88extract: " + k.mistake + "\n");
    const std::string tryHelp =
        k.mistake.empty()
            ? ""
            : consoleText("Try 'd88extract --help' for more information.\n");
    if (d88test::toolIsNative()) {
      // The shell starts the native tool by this very path, so its usage line must name it. The
      // adjacent literals are joined by the compiler before the + applies.
      EXPECT_EQ(r.err,
                mistake + "Usage: " D88EXTRACT_PATH " [d88file]\n" + tryHelp);
    } else {
      // Under another loader the program's own name is the loader's to say.
      EXPECT_EQ(r.err.rfind(mistake + "Usage: ", 0), 0u) << r.err;
      const std::string tail = consoleText(" [d88file]\n") + tryHelp;
      // An assertion that stops the test, because with a shorter text the subtraction below would
      // wrap round and substr would throw.
      ASSERT_GE(r.err.size(), tail.size());
      EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
    }
    expectFiles({});
  }
}

TEST_F(ToolTest, FileThatCannotBeOpenedIsAnError) {
  // Both paths must give the same fixed line, which names neither the path nor the cause.
  const std::vector<std::string> paths = {
      inputs.file("missing.d88"),  // no such file
      inputs.path(),               // a directory
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const auto r = d88test::runTool(work.path(), {path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, consoleText(kCannotOpen));
    expectFiles({});
  }
}

TEST_F(ToolTest, RerunReplacesEarlierFiles) {
  // A longer file of the same name must be truncated, not overwritten.
  work.write("DRIVER", Bytes(10000, 0x5a));
  D88Builder b;
  d88test::addProgramDisk(b, 0x33);
  const auto first = run(b.build());
  EXPECT_EQ(first.status, 0);
  expectFiles(d88test::programFiles(0x33));

  D88Builder again;
  d88test::addProgramDisk(again, 0x44);
  const auto second = run(again.build());
  EXPECT_EQ(second.status, 0);
  // The console says the same both times, so only the salted bytes tell whether the second run
  // really replaced DRIVER.
  EXPECT_EQ(second.out, first.out);
  expectFiles(d88test::programFiles(0x44));
}

// Once DRIVER is cut, the transfer buffer starts with DRIVER's first sector;
// a later image whose recognition sector is missing or short must not match
// on what that sector left there.
TEST_F(ToolTest, RecognitionNeverMatchesOnStaleBytes) {
  struct Case {
    const char* why;
    Bytes driverSector;  // every sector of DRIVER's track
    int track, c, r;     // the next image's recognition sector...
    Bytes sector;        // ...if not empty
  };
  const Bytes program = d88test::textSector("PUSH SPACE KEY", 0);
  const Bytes data = d88test::textSector("WELCOME TO", 2);
  // The short sectors are one byte short of a match that stale bytes would complete. "PUSH SPACE
  // KE" fills bytes 0 to 12, and DRIVER's first sector has the missing Y at byte 13. "WELCOME T"
  // from byte 2 ends at byte 10, and the missing O is at byte 11.
  const Case cases[] = {
      {"program sector missing", program, 0, 0, 0, {}},
      {"program sector of 13 bytes", program, 4, 2, 4,
       d88test::textSector("PUSH SPACE KE", 0, 13)},
      {"data sector missing", data, 0, 0, 0, {}},
      {"data sector of 11 bytes", data, 0, 0, 2,
       d88test::textSector("WELCOME T", 2, 11)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    // A genuine program disk comes first, so that DRIVER is cut and its sectors pass through the
    // buffer before the next image is examined.
    b.image("PROGRAM").track(4).sector({2, 0, 4, 1}, program);
    b.track(8);
    Bytes driver;
    for (int r = 1; r <= 16; ++r) {
      b.sector({4, 0, static_cast<std::uint8_t>(r), 1}, k.driverSector);
      // The expected DRIVER is built alongside the track: sixteen copies of the sector, in the
      // order R1 to R16.
      driver.insert(driver.end(), k.driverSector.begin(), k.driverSector.end());
    }
    b.image("NEXT");
    if (!k.sector.empty()) {
      b.track(k.track).sector({static_cast<std::uint8_t>(k.c), 0,
                               static_cast<std::uint8_t>(k.r), 1},
                              k.sector);
    }
    // The second image has the tracks of both kinds of disk. A stale match would print another
    // disk line and either replace DRIVER with bytes of salt 0x77 or add VOICE and music files.
    d88test::addSaltedTrack(b, 8, 0x77);
    for (int t = 60; t <= 69; ++t) d88test::addSaltedTrack(b, t, 0x77);
    const auto r = run(b.build());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, consoleText(kProgramDisk + "cutting ... DRIVER\n"));
    EXPECT_EQ(r.err, "");
    expectFiles({{"DRIVER", driver}});
  }
}

// A run that breaks off keeps only what was read for it, and says so after
// the file's own line.
TEST_F(ToolTest, BrokenRunGivesShortFileAndWarning) {
  D88Builder b;
  // Track 69 is left out here so that it can be laid down by hand below, with a gap at R2. Its
  // sectors carry cylinder 34, head 1, as 34 * 2 + 1 = 69.
  d88test::addDataDisk(b, 0, {69});
  b.track(69);  // VOICE: R1 and R3 only, so the run ends after R1
  b.sector({34, 1, 1, 1}, d88test::saltedData(69, 1, 0));
  b.sector({34, 1, 3, 1}, d88test::saltedData(69, 3, 0));
  // The streams are combined because the warning's place among the console lines is part of the
  // check, and two separate logs would not show it.
  const auto r = run(b.build(), /*combined=*/true);
  EXPECT_EQ(r.status, 0);
  Files files = d88test::dataFiles();
  // The list still has the whole VOICE of three sectors, 3 * 256 = 768 bytes. Only R1 comes before
  // the gap, so 256 remain.
  files[0].second.resize(256);
  EXPECT_EQ(r.out,
            consoleText(kDataDisk +
                        "cutting ... VOICE\n"
                        "d88extract: warning: VOICE: only 256 of 768 bytes "
                        "could be read\n" +
                        cuttingLines(Files(files.begin() + 1, files.end()))));
  expectFiles(files);
}

TEST_F(ToolTest, FileThatCannotBeCreatedIsAnErrorAndTheListGoesOn) {
  // A directory stands where MUS03 should go.
  std::filesystem::create_directory(work.file("MUS03"));
  D88Builder b;
  d88test::addDataDisk(b);
  const auto r = run(b.build());
  EXPECT_EQ(r.status, 1);
  Files files = d88test::dataFiles();
  // MUS03 is still in the list at this point: its line is printed although writing it fails, and
  // the files after it are cut as usual.
  EXPECT_EQ(r.out, consoleText(kDataDisk + cuttingLines(files)));
  d88test::expectWriteError(r.err, "MUS03", EISDIR);
  ASSERT_TRUE(std::filesystem::is_directory(work.file("MUS03")));
  // The directory has to go before expectFiles looks at what the run left.
  std::filesystem::remove(work.file("MUS03"));
  // VOICE is at index 0 and MUS00 at 1, which puts MUS03 at 4. The next line confirms that the
  // right entry went, since MUS04 must have moved into its place.
  files.erase(files.begin() + 4);
  ASSERT_EQ(files[4].first, "MUS04");
  expectFiles(files);
}

}  // namespace
