// SPDX-License-Identifier: MIT
// Both tools read a disk out of the archive it comes in: each member that
// holds a disk image is read as the file it is, and named; an archive that
// cannot be read is a file that cannot be opened.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "info/info.h"
#include "tests/archive_writer.h"
#include "tests/console_texts.h"
#include "tests/format_writers.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/teledisk_writer.h"
#include "tests/tool_fixture.h"

namespace {

using d88test::Bytes;
using d88test::Files;
using nlohmann::json;

// Packs sample disks into an archive or a TeleDisk image, writes that under inputs, and runs the
// extractor through runTool and d88info through info() on the same path. The expected lines and
// files come from the sample disks themselves, so a container may change how a disk is named but
// not what is cut from it. Runs that cut into work share that directory within a test; the loops
// over kinds and compressions take a fresh TempDir for each pass instead.
class ArchiveToolsTest : public d88test::ToolTest {
 protected:
  d88test::Captured info(std::vector<std::string> args) {
    return d88test::runMain(work.path(), info::infoMain, "d88info",
                            std::move(args));
  }
};

// A member that is no disk image: beside a disk it must add neither an output line nor an entry in
// the report, and alone it makes an archive without a disk.
const Bytes kReadme(300, 'x');

TEST_F(ArchiveToolsTest, EveryKindOfArchiveGivesItsDisksFiles) {
  const std::string dataLines = d88test::consoleText(
      d88test::kDataDiskLine + d88test::cuttingLines(d88test::dataFiles()));
  for (const char* kind : {"zip", "7z", "tar", "lzh", "gz", "bz2", "xz"}) {
    SCOPED_TRACE(kind);
    // The kind doubles as the extension, which the stream kinds depend on: game.d88.gz less .gz
    // leaves game.d88 as the member's name.
    const std::string name = std::string("game.d88.") + kind;
    // The disk has to come first: gz, bz2 and xz carry the first member alone, without its name,
    // so README.TXT is dropped there.
    const Bytes archive = d88test::writeArchive(
        kind, {{"DATA.D88", d88test::dataDisk()}, {"README.TXT", kReadme}});
    const std::string path = inputs.write(name, archive);
    // A new directory for each kind, so that files cut in one pass cannot satisfy the check of the
    // next.
    const d88test::TempDir out;
    const d88test::ToolRun r = d88test::runTool(out.path(), {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, dataLines);
    EXPECT_EQ(r.err, "");
    expectFilesIn(out.path(), d88test::dataFiles());
    // A stream holds one file, named as the stream less its extension.
    const bool stream = std::string(kind) == "gz" ||
                        std::string(kind) == "bz2" || std::string(kind) == "xz";
    const std::string member = stream ? "game.d88" : "DATA.D88";
    const d88test::Captured text = info({path});
    EXPECT_EQ(text.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // and leaves the rest of the report free.
    EXPECT_EQ(text.out.rfind(path + ": " + member + ": 1 image\n", 0), 0u)
        << text.out;
    const d88test::Captured j = info({"--json", path});
    // Taken by value, since the index gives a reference into a parsed temporary that is gone after
    // this statement.
    const json files = json::parse(j.out)["files"];
    ASSERT_EQ(files.size(), 1u);
    // The text report joins archive and member with a colon; JSON keeps them in two fields, so the
    // path stays exactly as it was given.
    EXPECT_EQ(files[0]["path"], path);
    EXPECT_EQ(files[0]["member"], member);
    EXPECT_EQ(files[0]["images"][0]["d88extract"]["disk"], "data");
  }
}

// Two disks in one archive, one of them in another format, and another
// archive inside it: each is cut in the archive's order, as its file alone
// would be.
TEST_F(ArchiveToolsTest, EachDiskOfAnArchiveIsCut) {
  // The data disk is rewritten as IMD before it is zipped, yet the lines and files expected below
  // are those of its D88 form.
  const Bytes inner = d88test::writeArchive(
      "zip", {{"DATA.IMD",
               d88test::writeImd(d88test::diskOfD88(d88test::dataDisk()))}});
  const Bytes archive =
      d88test::writeArchive("zip", {{"PROGRAM.D88", d88test::programDisk()},
                                    {"README.TXT", kReadme},
                                    {"inner.zip", inner}});
  const std::string path = inputs.write("game.zip", archive);
  const d88test::ToolRun r = d88test::runTool(work.path(), {path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, d88test::consoleText(
                       d88test::kProgramDiskLine +
                       d88test::cuttingLines(d88test::programFiles()) +
                       d88test::kDataDiskLine +
                       d88test::cuttingLines(d88test::dataFiles())));
  // One run cuts both disks into the same directory, so the expected set is the two lists joined.
  expectFiles(d88test::concat(d88test::programFiles(), d88test::dataFiles()));
  const d88test::Captured text = info({path});
  EXPECT_NE(text.out.find(path + ": PROGRAM.D88: 1 image\n"),
            std::string::npos);
  EXPECT_NE(text.out.find(path + ": inner.zip: DATA.IMD: 1 image\n"),
            std::string::npos)
      << text.out;
  // This second run meets the files the first one left in work, and only its message on standard
  // error is checked.
  const d88test::ToolRun verbose = d88test::runTool(work.path(), {"-v", path});
  EXPECT_NE(
      verbose.err.find(d88test::consoleText("d88extract: " + path +
                                            ": inner.zip: DATA.IMD: read as an "
                                            "ImageDisk (IMD) image\n")),
      std::string::npos)
      << verbose.err;
}

// An archive of no disk image says so; one that cannot be read is an error,
// as a file that cannot be opened is.
TEST_F(ArchiveToolsTest, ArchivesWithoutADiskAndArchivesThatCannotBeRead) {
  const std::string none = inputs.write(
      "docs.zip", d88test::writeArchive("zip", {{"README.TXT", kReadme}}));
  // The extractor gives its reason only with -v, while d88info prints it unasked on standard
  // output; for both it is no error, and d88info's status stays 0.
  expectNothingHappened(d88test::runTool(work.path(), {none}));
  const d88test::ToolRun said = d88test::runTool(work.path(), {"-v", none});
  EXPECT_EQ(said.err,
            d88test::consoleText("d88extract: " + none +
                                 ": not a D88 file, but a ZIP archive that "
                                 "holds no disk image\n"));
  const d88test::Captured text = info({none});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, none +
                          ": not a D88 file, but a ZIP archive that holds no "
                          "disk image\n");

  const Bytes whole =
      d88test::writeArchive("zip", {{"DATA.D88", d88test::dataDisk()}});
  struct Row {
    const char* what;
    Bytes archive;
  };
  // The cut row needs an archive of more than 300 bytes: with fewer the range would run past its
  // end, and with exactly 300 nothing would be cut.
  const Row rows[] = {
      {"cut short", Bytes(whole.begin(), whole.begin() + 300)},
      {"encrypted", d88test::writeArchive(
                        "zip", {{"DATA.D88", d88test::dataDisk()}}, "secret")},
  };
  for (const Row& k : rows) {
    SCOPED_TRACE(k.what);
    const std::string path = inputs.write("bad.zip", k.archive);
    const d88test::ToolRun r = d88test::runTool(work.path(), {path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Both rows give the same fixed line here; the cause is left to d88info, whose message is
    // checked below only up to the point where the cause begins.
    EXPECT_EQ(r.err, d88test::consoleText(d88test::kCannotOpenLine));
    // Both rows share work, so this also shows that the earlier row left nothing behind.
    expectFiles({});
    const d88test::Captured bad = info({path});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(
        bad.err.rfind("d88info: " + path + ": cannot read a ZIP archive: ", 0),
        0u)
        << bad.err;
  }
}

// A TeleDisk image, in both compressions, gives its disk's files, and the
// checksums of its D88 file.
TEST_F(ArchiveToolsTest, TeleDiskImagesGiveTheirDisksFiles) {
  struct Row {
    const char* what;
    Bytes d88;
    Files files;
    std::string line;
  };
  const Row rows[] = {
      {"program", d88test::programDisk(), d88test::programFiles(),
       d88test::kProgramDiskLine},
      {"data", d88test::dataDisk(), d88test::dataFiles(),
       d88test::kDataDiskLine},
  };
  for (const Row& k : rows) {
    // Two disks, each with the flag off and on, make four images; the expected lines and files
    // depend on the disk alone.
    for (const bool advanced : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (advanced ? ", advanced" : ""));
      d88test::TdImage td = d88test::teleDiskFromD88(k.d88);
      td.advanced = advanced;
      const std::string path =
          inputs.write("disk.td0", d88test::writeTeleDisk(td));
      const d88test::TempDir out;
      const d88test::ToolRun r = d88test::runTool(out.path(), {path});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out,
                d88test::consoleText(k.line + d88test::cuttingLines(k.files)));
      expectFilesIn(out.path(), k.files);
      // The expected checksum is no constant: d88info also reads the D88 file the image was made
      // from, and the two values must agree. Only the reported format tells the two sources apart
      // here.
      const json fromTd = json::parse(info({"--json", path}).out)["files"][0];
      const json fromD88 = json::parse(
          info({"--json", inputs.write("disk.d88", k.d88)}).out)["files"][0];
      EXPECT_EQ(fromTd["format"], "teledisk");
      EXPECT_EQ(fromTd["images"][0]["content_checksum"],
                fromD88["images"][0]["content_checksum"]);
    }
  }
}

}  // namespace
