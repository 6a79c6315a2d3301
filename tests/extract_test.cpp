// SPDX-License-Identifier: MIT
// Tests of the extractor's parts called in-process: the recognition shared by
// the tools, the built-in file lists, and what a process cannot be asked from
// the outside.
#include "extract/extract.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <iconv.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "disks/file_lists.h"
#include "disks/recognition.h"
#include "extract/messages.h"
#include "tests/console_texts.h"
#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;

// Neither argv holds a usable name: argc 0 has only the null terminator, argc 1 an empty string.
// Both must end in status 1 with the usage line on standard error, carrying the built-in name
// instead of a blank.
TEST(ExtractMainTest, MissingOrEmptyProgramNameNamesTheTool) {
  // extractMain takes char**, so the empty name needs writable storage, which a string literal
  // would not give.
  std::string empty;
  char* none[] = {nullptr};
  char* blank[] = {empty.data(), nullptr};
  for (const auto& [argc, argv] :
       {std::pair<int, char**>{0, none}, std::pair<int, char**>{1, blank}}) {
    SCOPED_TRACE(argc);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(extract::extractMain(argc, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Usage: d88extract [d88file]\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

#ifdef __linux__
// Code page 932 to UTF-8 with the system's own converter.
std::string fromCp932(const std::string& bytes) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t convert = iconv_open("UTF-8", "CP932");
  if (convert == reinterpret_cast<iconv_t>(-1)) return "(no converter)";
  std::string in = bytes;
  // Four output bytes for each input byte are always enough: a half-width katakana, one byte in
  // CP932, becomes three in UTF-8, so iconv cannot stop for lack of room.
  std::string out(bytes.size() * 4, '\0');
  char* inAt = in.data();
  std::size_t inLeft = in.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(convert, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(convert);
  // iconv answers -1 for an invalid or cut-off sequence. The marker returned then differs from the
  // expected text, so the caller's comparison fails and shows why.
  if (done == static_cast<std::size_t>(-1)) return "(not CP932)";
  // outLeft is what iconv left unused: for the single byte B1, out starts at 4, outLeft ends at 1,
  // and 3 bytes stay.
  out.resize(out.size() - outLeft);
  return out;
}

// The two forms of each console text say the same, and the Shift_JIS form
// is the bytes files and pipes have always had.
TEST(MessagesTest, BothFormsAreTheSameText) {
  const std::pair<const extract::ConsoleText*, const std::string*> texts[] = {
      {&extract::kCannotOpenText, &d88test::kCannotOpenLine},
      {&extract::kProgramDiskText, &d88test::kProgramDiskLine},
      {&extract::kDataDiskText, &d88test::kDataDiskLine},
  };
  for (const auto& [text, bytes] : texts) {
    SCOPED_TRACE(text->utf8);
    EXPECT_EQ(text->shiftJis, *bytes);
    EXPECT_EQ(fromCp932(text->shiftJis), text->utf8);
  }
}
#endif

TEST(FileListsTest, ListsMatchTheDisksFiles) {
  EXPECT_TRUE(disks::cutList(disks::DiskKind::kNone).empty());
  const auto program = disks::cutList(disks::DiskKind::kProgram);
  // Fatal, because the next line indexes the first entry.
  ASSERT_EQ(program.size(), 1u);
  EXPECT_STREQ(program[0].name, "DRIVER");

  // Every file is a run of whole 256-byte sectors that stays on its track
  // and fits the transfer buffer; names and lengths as the sample disks say.
  const auto data = disks::cutList(disks::DiskKind::kData);
  const auto want = d88test::dataFiles();
  ASSERT_EQ(data.size(), want.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    const disks::FileCut& cut = data[i];
    SCOPED_TRACE(cut.name);
    EXPECT_EQ(cut.name, want[i].first);
    EXPECT_EQ(cut.length, static_cast<std::int32_t>(want[i].second.size()));
    // Tracks alternate between the two sides: track 69 is cylinder 34, head 1.
    EXPECT_EQ(cut.c, cut.track / 2);
    EXPECT_EQ(cut.h, cut.track % 2);
    EXPECT_EQ(cut.n, 1);
    EXPECT_EQ(cut.skip, 0);
    EXPECT_EQ(cut.length % 256, 0);
    // Sectors count from 1, so a file of 4096 bytes (16 sectors) fits from R1, 0 + 16, but not
    // from R2, 1 + 16.
    EXPECT_LE(cut.r - 1 + cut.length / 256, 16);
  }
}

TEST(CutFileTest, ResultSaysWhetherTheFileWasWritten) {
  d88test::TempDir inputs;
  d88test::TempDir work;
  D88Builder b;
  d88test::addProgramDisk(b);
  ASSERT_TRUE(
      extract::theReader.open(inputs.write("disk.d88", b.build()).c_str()));
  ASSERT_TRUE(extract::theReader.selectImage(0));
  extract::theReader.setSectorRange(1, 16);
  // A directory already holding the output's name makes that cut fail at the writing, after its
  // data was read.
  std::filesystem::create_directory(work.file("BLOCKED"));
  const auto run = d88test::runInDirectory(work.path(), [] {
    EXPECT_TRUE(extract::cutFile("WHOLE", 8, 4, 0, 1, 1, 256, 512));
    EXPECT_FALSE(extract::cutFile("ABSENT", 9, 4, 1, 1, 1, 0, 256));
    EXPECT_FALSE(extract::cutFile("BLOCKED", 8, 4, 0, 1, 1, 0, 256));
    EXPECT_FALSE(extract::cutFile("HUGE", 8, 4, 0, 1, 1, 1, 0x50000));
    EXPECT_FALSE(extract::cutFile("NEGATIVE", 8, 4, 0, 1, 1, -1, 256));
    return 0;
  });
  // Only cuts that get as far as having data are announced: BLOCKED is, though it fails, while the
  // absent track, the oversized length and the negative skip are refused without a line.
  EXPECT_EQ(run.out, "cutting ... WHOLE\ncutting ... BLOCKED\n");
  // The skip leaves out R1: the file is R2 and R3.
  EXPECT_EQ(d88test::readWholeFile(work.file("WHOLE")),
            d88test::trackRun(8, 2, 3));
  // BLOCKED is the directory made above; the refused cuts leave nothing, not even an empty or
  // temporary file.
  EXPECT_EQ(d88test::listDirectory(work.path()),
            (std::vector<std::string>{"BLOCKED", "WHOLE"}));
  // theReader is shared by the whole process, so it is not left on an image in this test's
  // directory.
  extract::theReader.open(nullptr);
}

// Each test gets its own reader and a buffer of one 256-byte sector, both outliving the call so
// that the result can be examined afterwards.
class RecognitionTest : public ::testing::Test {
 protected:
  disks::Recognition recognise(const Bytes& file) {
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that has a
    // result.
    EXPECT_TRUE(reader.open(dir.write("disk.d88", file).c_str()));
    EXPECT_TRUE(reader.selectImage(0));
    return disks::recogniseDisk(reader, buffer);
  }

  d88test::TempDir dir;
  d88::D88Reader reader;
  std::uint8_t buffer[256] = {};
};

// A match on the program text settles the kind, so the data disk's sector is not even read.
TEST_F(RecognitionTest, ProgramDiskIsTestedFirst) {
  D88Builder b;
  d88test::addProgramDisk(b);
  const auto seen = recognise(b.build());
  EXPECT_EQ(seen.kind, disks::DiskKind::kProgram);
  EXPECT_TRUE(seen.program.matched);
  EXPECT_EQ(seen.program.got, 256);
  EXPECT_FALSE(seen.data.probed);
}

// The disk has only R2 of track 0. The program probe therefore gets 0 bytes yet counts as probed,
// while the data probe gets 9 bytes and reports the 7 of WELCOME as seen.
TEST_F(RecognitionTest, ReportsWhatStandsWhereTheTextShould) {
  D88Builder b;
  b.image("X").track(0).sector({0, 0, 2, 1},
                               d88test::textSector("WELCOME", 2, 9));
  const auto seen = recognise(b.build());
  EXPECT_EQ(seen.kind, disks::DiskKind::kNone);
  EXPECT_TRUE(seen.program.probed);
  EXPECT_EQ(seen.program.got, 0);
  EXPECT_EQ(seen.program.seenLength, 0);
  EXPECT_TRUE(seen.data.probed);
  EXPECT_EQ(seen.data.got, 9);
  // Fatal, so that the comparison below never reads past what was seen.
  ASSERT_EQ(seen.data.seenLength, 7);
  EXPECT_EQ(0, std::memcmp(seen.data.seen, "WELCOME", 7));
  EXPECT_FALSE(seen.data.matched);
}

}  // namespace
