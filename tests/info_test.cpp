// SPDX-License-Identifier: MIT
// Tests of d88info, called in-process on synthesised images: its text view
// and its JSON, line for line and key for key.
#include "info/info.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "d88/version.h"
#include "info/analysis.h"
#include "info/views.h"
#include "tests/checksums.h"
#include "tests/d88_builder.h"
#include "tests/hostile_images.h"
#include "tests/in_process.h"
#include "tests/info_reports.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::Sector;
using nlohmann::json;
using ordered = nlohmann::ordered_json;

using Report = d88test::Captured;

using d88test::crcOf;

// Takes the digest through digestOf with libgcrypt's SHA-1 selector, so expected digests follow
// from the fixture's bytes and need no editing when a fixture changes.
std::string sha1Of(const Bytes& bytes) {
  return d88test::digestOf(GCRY_MD_SHA1, bytes);
}

// Appends the parts in the order given. The order matters, as the result goes into checksums that
// stand for sectors in record order; no parts give no bytes.
Bytes joined(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The findings of one image in JSON, by identifier.
std::vector<json> findingsOf(const json& image, const std::string& id) {
  // The matches are copied out, not referred to, so a caller may pass an image that sits inside a
  // temporary document, as several tests do with jsonOn(...)["files"][0]["images"][0]. They keep
  // the order of the report. The image must have a "findings" key, since operator[] on a const
  // json cannot add a missing one.
  std::vector<json> out;
  for (const json& f : image["findings"]) {
    if (f["id"] == id) out.push_back(f);
  }
  return out;
}

// Runs d88info's main function in-process on images written to a temporary directory and captures
// its status, output and errors. The tests build an image with D88Builder, pass it through infoOn
// for the text view or jsonOn for the parsed document, and compare with text worked out from the
// same fixture data. Two directories are kept apart on purpose: the inputs go to one, and the tool
// runs in the other, which has to stay empty.
class InfoTest : public ::testing::Test {
 protected:
  // Every call also checks that the working directory is empty afterwards, since d88info only says
  // what d88extract would write. A test that puts files into `work` by other means must remove
  // them before it calls this again, or the check here fails.
  Report info(std::vector<std::string> args) {
    // Run where any file it wrote would show.
    const Report r = d88test::runMain(work.path(), info::infoMain, "d88info",
                                      std::move(args));
    EXPECT_TRUE(d88test::listDirectory(work.path()).empty());
    return r;
  }

  // Each call writes to the same name, disk.d88, so a later image takes the place of an earlier
  // one and expected lines can use inputs.file("disk.d88") for the path. A test that needs two
  // files at once writes them under names of its own.
  Report infoOn(const Bytes& image, bool sectors = false) {
    const std::string path = inputs.write("disk.d88", image);
    return sectors ? info({"--sectors", path}) : info({path});
  }

  // Expects nothing on the error stream, so it suits only files that open and read without
  // trouble; tests of failing files call info() and parse the output themselves. Output that is
  // not JSON makes parse throw, which fails the test. The exit status is not looked at.
  json jsonOn(const Bytes& image) {
    const Report r = info({"--json", inputs.write("disk.d88", image)});
    EXPECT_EQ(r.err, "");
    return json::parse(r.out);
  }

  // The report's lines from the one that starts with `first` on, as many
  // as `count`.
  static std::string linesFrom(const std::string& out, const std::string& first,
                               int count) {
    // This finds the first place the text occurs, at a line's start or not, so `first` should
    // carry the line's indentation to be distinct. When it is absent, the returned note differs
    // from any expected line and shows up in the failure message.
    const std::size_t at = out.find(first);
    if (at == std::string::npos) return "(no line \"" + first + "\")";
    std::size_t end = at;
    // Each pass moves `end` just past one more newline, so the result includes the newline of its
    // last line. If the report has fewer lines than asked for, find gives npos, the loop stops,
    // and substr returns all that is left. ShowsPathsSafely asks for 100 lines to get the whole
    // rest that way.
    for (int i = 0; i < count && end != std::string::npos; ++i) {
      end = out.find('\n', end);
      if (end != std::string::npos) ++end;
    }
    return out.substr(at, end == std::string::npos ? end : end - at);
  }

  // The directory the tool runs in; info() checks that it holds nothing after each run.
  d88test::TempDir work;
  // Holds the disk images, apart from `work`, so that they do not count as files the tool wrote.
  d88test::TempDir inputs;
};

TEST_F(InfoTest, ReportsRecognisedDisksAndTheirFiles) {
  D88Builder b;
  d88test::addProgramDisk(b);
  b.image("\x01NAME\x7f", 0x20);
  const Bytes file = b.build();
  const Report r = infoOn(file);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // All sector data: track 4 with the signature in R4, then track 8.
  std::vector<Bytes> track4;
  for (int r4 = 1; r4 <= 16; ++r4) {
    track4.push_back(r4 == 4 ? d88test::textSector("PUSH SPACE KEY", 0)
                             : d88test::saltedData(4, r4, 0));
  }
  const Bytes driver = d88test::programFiles()[0].second;
  const std::string path = inputs.file("disk.d88");
  EXPECT_EQ(r.out,
            path + ": 2 images\n" +
                "image 0 at offset 0, size 9392: whole, its 1 file cut\n"
                "  name:    \"PROGRAM\"\n"
                "  media:   0x00 (2D)\n"
                "  tracks:  2 present, 2 usable\n"
                "  content: crc32 " +
                crcOf(joined({joined(track4), driver})) + ", sha1 " +
                sha1Of(joined({joined(track4), driver})) +
                " (all sector data, 32 sectors, 8192 bytes, in record "
                "order and in logical order alike)\n"
                "  layout:  not regular, unlike a raw sector image: "
                "tracks-missing (track 0 is missing, though track 8 is "
                "present)\n"
                "  d88extract: program disk\n"
                "  d88extract would write:\n"
                "    DRIVER   4096 bytes  crc32 " +
                crcOf(driver) +
                "\n"
                "image 1 at offset 9392, size 688: not recognised, nothing "
                "cut\n"
                "  name:    \"\\x01NAME\\x7f\"\n"
                "  media:   0x20 (2HD)\n"
                "  tracks:  0 present, 0 usable\n"
                "  content: crc32 00000000, sha1 "
                "da39a3ee5e6b4b0d3255bfef95601890afd80709 (all sector "
                "data, 0 sectors, 0 bytes, in record order and in "
                "logical order alike)\n"
                "  layout:  not regular, unlike a raw sector image: "
                "tracks-missing (no track is usable)\n"
                "  d88extract: not recognised\n"
                "    program disk: sector C2 H0 R4 (track 4) is "
                "missing: the track is absent\n"
                "    data disk:    sector C0 H0 R2 (track 0) is "
                "missing: the track is absent\n");
}

// A cut stops at the first sector that is not whole, and nothing of that sector counts. VOICE
// needs 768 bytes, three sectors; R1 is whole and R2 has 100 bytes, so 256 bytes come out, not
// 356. A file whose very first sector is missing is not cut at all.
TEST_F(InfoTest, MarksFilesThatWouldComeOutShortOrNotAtAll) {
  D88Builder b;
  // The tracks listed are left out of the disk. Without track 60 both MUS00 and MUS01 fail at
  // their first sector: MUS00 takes 1536 bytes, R1 to R6, so MUS01 begins at R7 of the same track,
  // and each names its own sector.
  d88test::addDataDisk(b, 0, {60, 69});
  b.track(69);  // VOICE: R1, then R2 with 100 of its 256 bytes
  b.sector({34, 1, 1, 1}, d88test::sectorData(69, 1));
  b.sector({34, 1, 2, 1}, d88test::sectorData(69, 2, 100));
  const Report r = infoOn(b.build());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(linesFrom(r.out, "  d88extract:", 5),
            "  d88extract: data disk\n"
            "  d88extract would write:\n"
            "    VOICE     768 bytes  short, 256 bytes, crc32 " +
                crcOf(d88test::sectorData(69, 1)) +
                ": sector C34 H1 R2 (track 69) holds only 100 bytes\n"
                "    MUS00    1536 bytes  not cut: sector C30 H0 R1 (track 60) "
                "is missing: the track is absent\n"
                "    MUS01    2560 bytes  not cut: sector C30 H0 R7 (track 60) "
                "is missing: the track is absent\n");
}

TEST_F(InfoTest, SaysWhyAnImageIsNotRecognised) {
  struct Case {
    const char* why;
    Bytes programSector;  // empty: missing
    Bytes dataSector;
    std::string want;
  };
  const Case cases[] = {
      {"both texts at the wrong offset",
       d88test::textSector("PUSH SPACE KEY", 2),
       d88test::textSector("WELCOME TO", 0),
       "    program disk: C2 H0 R4 (track 4) holds \"..PUSH SPACE K\" at byte "
       "0, not \"PUSH SPACE KEY\"\n"
       "    data disk:    C0 H0 R2 (track 0) holds \"LCOME TO..\" at byte 2, "
       "not \"WELCOME TO\"\n"},
      {"program sector missing, data sector too short",
       {},
       d88test::textSector("WELCOME", 2, 9),
       "    program disk: sector C2 H0 R4 (track 4) is missing: the track is "
       "absent\n"
       "    data disk:    sector C0 H0 R2 (track 0) holds only 9 bytes: "
       "\"WELCOME\" at byte 2, not \"WELCOME TO\"\n"},
      {"quotes and backslashes in the bytes",
       d88test::textSector("\"PUSH\\SPACE\"KY", 0),
       d88test::textSector("WELCOME TO", 3),
       "    program disk: C2 H0 R4 (track 4) holds \"\\\"PUSH\\\\SPACE\\\"KY\" "
       "at byte 0, not \"PUSH SPACE KEY\"\n"
       "    data disk:    C0 H0 R2 (track 0) holds \".WELCOME T\" at byte 2, "
       "not \"WELCOME TO\"\n"},
      // DEL is a control, shown as a dot; the tilde before it is text.
      {"DEL and the tilde in the bytes",
       d88test::textSector("PUSH\x7fSPACE~KEY", 0),
       d88test::textSector("WELC\x1fME TO", 2),
       "    program disk: C2 H0 R4 (track 4) holds \"PUSH.SPACE~KEY\" "
       "at byte 0, not \"PUSH SPACE KEY\"\n"
       "    data disk:    C0 H0 R2 (track 0) holds \"WELC.ME TO\" at byte 2, "
       "not \"WELCOME TO\"\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image("NEAR").track(0).sector({0, 0, 2, 1}, k.dataSector);
    if (!k.programSector.empty()) {
      b.track(4).sector({2, 0, 4, 1}, k.programSector);
    }
    const Report r = infoOn(b.build());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(linesFrom(r.out, "  d88extract:", 3),
              "  d88extract: not recognised\n" + k.want);
  }
}

// Every reason a sector of DRIVER's run cannot be read, in the text view
// and in JSON.
TEST_F(InfoTest, NamesTheTrueReasonASectorIsNotRead) {
  // What one broken track must give in both views. The reason's record is the place of the sector
  // in its track, counted from 0, so R5 stands at record 4; it is -1 where no record can be named.
  struct Case {
    const char* kind;
    std::string line;  // DRIVER's line after "DRIVER   4096 bytes  "
    int record;        // the reason's record in JSON, -1: none
  };
  // Each image: the program disk with track 8 broken as `breakIt` says.
  auto image = [](auto breakIt) {
    D88Builder b;
    b.image("P");
    d88test::addProgramSignature(b);
    b.track(8);
    std::vector<Sector> sectors;
    for (int r = 1; r <= 16; ++r) {
      Sector s;
      s.id = {4, 0, static_cast<std::uint8_t>(r), 1};
      s.data = d88test::sectorData(8, r);
      sectors.push_back(s);
    }
    // `breakIt` has two ways to work. It may change the sectors or the builder and leave `file`
    // empty, and the sectors are then added and built here; or it may build the file itself and
    // fill `file`, which the cases that cut bytes off the end need. In the second way it has to
    // add the sectors on its own.
    Bytes file;
    breakIt(b, sectors, file);
    if (file.empty()) {
      for (const Sector& s : sectors) b.sector(s);
      file = b.build();
    }
    return file;
  };
  // Most cases break R5, so DRIVER keeps R1 to R4: 4 x 256 = 1024 bytes, with this checksum.
  const std::string r1to4 = crcOf(d88test::trackRun(8, 1, 4));
  const std::vector<std::pair<Case, Bytes>> cases = {
      {{"no-such-id",
        "short, 1024 bytes, crc32 " + r1to4 +
            ": sector C4 H0 R5 (track 8) is not on the track",
        -1},
       image([](D88Builder&, std::vector<Sector>& s, Bytes&) {
         // Index 4 is R5. Renaming it R20 leaves 16 records on the track, none of them R5, so the
         // walk reaches the end of the track without a match and no record can be named.
         s[4].id.r = 20;
       })},
      {{"track-beyond-image",
        "not cut: sector C4 H0 R1 (track 8) is missing: the track starts at "
        "offset 999999, beyond the image's size of 5312",
        -1},
       image([](D88Builder& b, std::vector<Sector>&, Bytes&) {
         // Only the table entry moves; the records are still written to the file. The size in the
         // message is therefore that of the full image: 688 for the header, 272 for the one
         // signature sector and 4352 for track 8, together 5312.
         b.trackOffset(8, 999999);
       })},
      {{"walk-ends-at-count",
        "short, 1024 bytes, crc32 " + r1to4 +
            ": sector C4 H0 R5 (track 8) stands at record 4, but the walk "
            "ends before it: record 3 says the track has 4 records",
        4},
       image([](D88Builder&, std::vector<Sector>& s, Bytes&) {
         // All records say the track has 4, so the walk is over after record 3 although 16 are
         // there. R5 at record 4 is the first sector out of its reach.
         for (Sector& each : s) each.count = 4;
       })},
      {{"walk-ends-at-count-zero",
        "short, 1024 bytes, crc32 " + r1to4 +
            ": sector C4 H0 R5 (track 8) stands at record 4, but the walk "
            "ends before it: record 4 has a record count of 0",
        4},
       image([](D88Builder&, std::vector<Sector>& s, Bytes&) {
         // A count of 0 in a record ends the walk at that record, before its ID is compared, so R5
         // is passed over although its own header is in the file.
         s[4].count = 0;
       })},
      {{"data-length-zero",
        "short, 1024 bytes, crc32 " + r1to4 +
            ": sector C4 H0 R5 (track 8) has a data length of 0",
        4},
       image([](D88Builder&, std::vector<Sector>& s, Bytes&) {
         // The record is found, but has nothing to read. This is a reason of its own, apart from a
         // sector that is merely short.
         s[4].data.clear();
       })},
      {{"data-short",
        "short, 1024 bytes, crc32 " + r1to4 +
            ": sector C4 H0 R5 (track 8) holds only 100 bytes",
        4},
       image([](D88Builder&, std::vector<Sector>& s, Bytes&) {
         s[4].data.resize(100);
       })},
      {{"file-ends-in-sector",
        "short, 3840 bytes, crc32 " + crcOf(d88test::trackRun(8, 1, 15)) +
            ": the file ends inside sector C4 H0 R16 (track 8): 200 of its "
            "256 bytes are there",
        15},
       image([](D88Builder& b, std::vector<Sector>& s, Bytes& file) {
         for (const Sector& each : s) b.sector(each);
         file = b.build();
         // Takes 56 bytes off the last sector's data, which leaves 256 - 56 = 200 of R16. The size
         // field is left as it was, so the image claims more than the file has; the 15 sectors
         // before it give 3840 bytes.
         file.resize(file.size() - 56);
       })},
      {{"file-ends-in-track",
        "short, 3840 bytes, crc32 " + crcOf(d88test::trackRun(8, 1, 15)) +
            ": sector C4 H0 R16 (track 8) is missing: the file ends inside "
            "the track, at record 15",
        -1},
       image([](D88Builder& b, std::vector<Sector>& s, Bytes& file) {
         for (const Sector& each : s) b.sector(each);
         file = b.build();
         // Takes off R16's data and 8 of the 16 bytes of its record header. With half a header no
         // ID can be read, so the sector is missing and not short, and the reason's record is null
         // although the text mentions record 15.
         file.resize(file.size() - 256 - 8);
       })},
      {{"beyond-reach",
        "not cut: sector C4 H0 R1 (track 8) is missing: the track runs on "
        "past 2 GiB - 1, beyond what the reader can address",
        -1},
       image([](D88Builder& b, std::vector<Sector>&, Bytes&) {
         // The size field is raised as well, or the offset would count as beyond the image and
         // give another reason. At INT32_MAX - 8 the offset itself still fits, but the 16 bytes of
         // the first record header would end 8 bytes past what a signed 32-bit offset can hold.
         b.sizeField(INT32_MAX).trackOffset(8, INT32_MAX - 8);
       })},
  };
  for (const auto& [k, file] : cases) {
    SCOPED_TRACE(k.kind);
    const Report r = infoOn(file);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(linesFrom(r.out, "    DRIVER", 1),
              "    DRIVER   4096 bytes  " + k.line + "\n");
    const json doc = jsonOn(file);
    // DRIVER is the first file of the program disk, hence index 0. The reference points into
    // `doc`, which therefore has to be a named variable and not a temporary.
    const json& driver = doc["files"][0]["images"][0]["d88extract"]["files"][0];
    EXPECT_EQ(driver["reason"]["kind"], k.kind);
    EXPECT_EQ(driver["reason"]["record"],
              k.record >= 0 ? json(k.record) : json(nullptr));
  }
}

// One small image for each kind of finding: its sentence in the text view,
// its identifier and place in JSON; and a clean disk has none.
TEST_F(InfoTest, NamesEveryQuirkItFinds) {
  struct Case {
    const char* id;
    Bytes file;
    int track, record;  // the place in JSON
    std::string text;   // a line of the text view
  };
  auto disk = [](auto add) {
    D88Builder b;
    b.image("Q");
    add(b);
    return b.build();
  };
  auto sector = [](int c, int h, int r, int n, int length) {
    Sector s;
    s.id = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
            static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(n)};
    s.data = d88test::sectorData(0, r, length);
    return s;
  };
  Bytes table160(0x2b0 + 256, 0);
  table160[0x2a0 + 2] = 1;  // the record header of C0 H0 R1 N1 at 0x2a0
  table160[0x2a0 + 3] = 1;
  table160[0x2a0 + 4] = 1;
  table160[0x2a0 + 0x0f] = 1;  // 256 data bytes
  d88test::putLe32(table160, 0x1c, 0x2b0 + 256);
  d88test::putLe32(table160, 0x20, 0x2a0);
  Sector deleted = sector(0, 0, 1, 1, 256);
  deleted.deleted = 0x10;
  Sector crcError = sector(0, 0, 2, 1, 256);
  crcError.status = 0xb0;
  Sector fm = sector(0, 0, 3, 0, 128);
  fm.density = 0x40;
  Sector counted = sector(0, 0, 2, 1, 256);
  counted.count = 5;
  const Bytes idsAlike = disk([&](D88Builder& b) {
    b.track(4)
        .sector(sector(2, 0, 1, 1, 256))
        .sector(sector(200, 3, 1, 1, 256));
  });
  Bytes pastEnd = disk([](D88Builder& b) { b.fullTrack(0); });
  pastEnd.resize(pastEnd.size() - 1000);
  const std::vector<Case> cases = {
      {"image-past-end", pastEnd, -1, -1,
       "the image's size field says 5040 bytes, but the file holds only "
       "4040 from its start"},
      {"track-table-160", table160, -1, -1,
       "the track table has 160 entries (the first track starts at 0x2a0): "
       "entries 160-163 are the first record's header, read as offsets "
       "16842752, 1, 0, 16777216 (1 within the image, so read as a track)"},
      {"track-outside-image",
       disk([](D88Builder& b) { b.fullTrack(0).trackOffset(5, 99999); }), 5, -1,
       "track 5 starts at offset 99999, beyond the image's size of 5040; it "
       "is not read"},
      {"track-before-header",
       disk([](D88Builder& b) { b.fullTrack(0).trackOffset(3, 0x20); }), 3, -1,
       "track 3 starts at offset 32, inside the image's header"},
      {"tracks-overlap",
       disk([](D88Builder& b) { b.fullTrack(0).trackOffset(2, 0x2b0); }), 2, -1,
       "tracks 0 and 2 start at the same place"},
      // Track 1 starts at track 0's ninth record, inside its walk.
      {"tracks-overlap", disk([](D88Builder& b) {
         b.fullTrack(0).trackOffset(1, 0x2b0 + 8 * 272);
       }),
       1, -1, "track 0's records run on into track 1"},
      {"data-length-mismatch", disk([&](D88Builder& b) {
         b.track(0)
             .sector(sector(0, 0, 1, 1, 256))
             .sector(sector(0, 0, 2, 1, 100));
       }),
       0, 1,
       "track 0: 1 record whose data length is not the size its N gives "
       "(first: record 1, C0 H0 R2 N1)"},
      {"record-counts-disagree", disk([&](D88Builder& b) {
         b.track(0).sector(sector(0, 0, 1, 1, 256)).sector(counted);
         b.sector(sector(0, 0, 3, 1, 256));
       }),
       0, 1,
       "track 0: its records disagree on the record count (3 at record 0, 5 "
       "at record 1)"},
      {"record-count-mismatch", disk([&](D88Builder& b) {
         Sector a = sector(0, 0, 1, 1, 256);
         Sector c = sector(0, 0, 2, 1, 256);
         a.count = c.count = 3;
         b.track(0).sector(a).sector(c);
       }),
       0, -1,
       "track 0: the record count says 3, but 2 records stand before the "
       "image's end"},
      // The walk ends at the count, before the records after it.
      {"record-count-mismatch", disk([&](D88Builder& b) {
         b.track(0);
         for (int r = 1; r <= 6; ++r) {
           Sector each = sector(0, 0, r, 1, 256);
           each.count = 4;
           b.sector(each);
         }
         b.track(1).sector(sector(0, 1, 1, 1, 256));
       }),
       0, -1,
       "track 0: the record count says 4, but 6 records stand before the "
       "next track"},
      // The walk of track 0 takes 3 of track 1's 5 records too: 5 records,
      // of which 2 stand in track 0's room.
      {"record-count-mismatch", disk([&](D88Builder& b) {
         Sector a = sector(0, 0, 1, 1, 256);
         Sector c = sector(0, 0, 2, 1, 256);
         a.count = c.count = 5;
         b.track(0).sector(a).sector(c);
         b.track(1);
         for (int r = 1; r <= 5; ++r) b.sector(sector(0, 1, r, 1, 256));
       }),
       0, -1,
       "track 0: the record count says 5, but 2 records stand before the "
       "next track"},
      {"duplicate-id", disk([&](D88Builder& b) {
         b.track(0)
             .sector(sector(0, 0, 1, 1, 256))
             .sector(sector(0, 0, 1, 1, 256));
       }),
       0, 1,
       "track 0: 1 record repeats an earlier sector ID, and only the first is "
       "read (first: record 1, C0 H0 R1 N1)"},
      {"duplicate-id", disk([&](D88Builder& b) {
         b.track(0)
             .sector(sector(0, 0, 1, 1, 256))
             .sector(sector(0, 0, 2, 1, 256))
             .sector(sector(0, 0, 1, 1, 256))
             .sector(sector(0, 0, 2, 1, 256));
       }),
       0, 2,
       "track 0: 2 records repeat an earlier sector ID, and only the first is "
       "read (first: record 2, C0 H0 R1 N1)"},
      {"id-off-track", disk([&](D88Builder& b) {
         b.track(4)
             .sector(sector(2, 0, 1, 1, 256))
             .sector(sector(9, 1, 2, 1, 256));
       }),
       4, 1,
       "track 4: 1 record whose C or H is not the track's (C2 H0) (first: "
       "record 1, C9 H1 R2 N1)"},
      // A cylinder no track expects, with the R and N of the record before.
      {"id-off-track", idsAlike, 4, 1,
       "track 4: 1 record whose C or H is not the track's (C2 H0) (first: "
       "record 1, C200 H3 R1 N1)"},
      {"deleted-data", disk([&](D88Builder& b) { b.track(0).sector(deleted); }),
       0, 0,
       "track 0: 1 record marked as deleted data (first: record 0, C0 H0 R1 "
       "N1)"},
      {"sector-status",
       disk([&](D88Builder& b) { b.track(0).sector(crcError); }), 0, 0,
       "track 0: 1 record with status 0xb0, data CRC error (first: record 0, "
       "C0 H0 R2 N1)"},
      {"single-density", disk([&](D88Builder& b) { b.track(0).sector(fm); }), 0,
       0,
       "track 0: 1 record in single density (FM) (first: record 0, C0 H0 R3 "
       "N0)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    const Report r = infoOn(k.file);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n    " + std::string(k.id) + ", "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n      " + k.text + "\n"), std::string::npos)
        << r.out;
    const json doc = jsonOn(k.file);
    bool found = false;
    for (const json& f : doc["files"][0]["images"][0]["findings"]) {
      if (f["id"] != k.id) continue;
      found = true;
      EXPECT_EQ(f["text"], k.text);
      EXPECT_EQ(f["track"], k.track >= 0 ? json(k.track) : json(nullptr));
      EXPECT_EQ(f["record"], k.record >= 0 ? json(k.record) : json(nullptr));
      // The findings of the table are about tracks and count no records.
      const std::string id = k.id;
      if (id == "image-past-end" || id == "track-table-160" ||
          id == "track-outside-image" || id == "track-before-header" ||
          id == "tracks-overlap") {
        EXPECT_EQ(f["records"], nullptr);
      }
    }
    EXPECT_TRUE(found) << doc.dump(2);
  }
  // IDs alike but for C and H are not the same ID.
  EXPECT_TRUE(
      findingsOf(jsonOn(idsAlike)["files"][0]["images"][0], "duplicate-id")
          .empty());
  // A clean disk: nothing to say.
  D88Builder b;
  d88test::addDataDisk(b);
  const Report clean = infoOn(b.build());
  EXPECT_EQ(clean.out.find("findings"), std::string::npos) << clean.out;
  EXPECT_TRUE(jsonOn(b.build())["files"][0]["images"][0]["findings"].empty());
}

// Entry t of the table holds cylinder t on side 0. Read as 2 x C + H, entry 1 would be C0 H1 and
// its C1 H0 would be off track, so the absence of id-off-track shows that the finding is worked
// out by the table's own indexing.
TEST_F(InfoTest, SingleSidedMediaSayHowTheirTableIsIndexed) {
  D88Builder b;
  b.image("1D", 0x30);
  for (int t = 0; t < 3; ++t) {
    b.track(t).sector({static_cast<std::uint8_t>(t), 0, 1, 1},
                      d88test::sectorData(t, 1));
  }
  const Report r = infoOn(b.build());
  EXPECT_NE(r.out.find("  media:   0x30 (1D)\n"), std::string::npos);
  EXPECT_NE(r.out.find("      1D media: the track table is indexed by "
                       "cylinder, one entry a cylinder; d88extract looks "
                       "tracks up as 2 x C + H\n"),
            std::string::npos)
      << r.out;
  // Indexed by cylinder, track 1's C1 H0 is where it belongs.
  EXPECT_EQ(r.out.find("id-off-track"), std::string::npos);
}

// A name is shown as decoded text where its bytes make valid text, and byte by byte where they do
// not. Control bytes are written as \x escapes either way, so that a name cannot steer a terminal,
// and a backslash is doubled so that an escape can be told from a name that spells one.
TEST_F(InfoTest, ShowsNamesReadablyAndSafely) {
  struct Case {
    const char* why;
    std::string name;
    std::string shown, form;
  };
  // `form` says how the text was reached. One undecodable byte makes the whole name "bytes", yet
  // its printable ASCII still shows as itself: 0xf0 0x40 becomes \xf0@. The last name is written
  // as two literals because a hex escape in C++ takes all the hex digits after it, and \x9b31
  // would be read as one.
  const Case cases[] = {
      // "ゲーム" in half-width katakana, then "ディスク" in full width.
      {"Shift_JIS, JIS X 0201 kana", "\xb9\xde\xb0\xd1",
       "\xef\xbd\xb9\xef\xbe\x9e\xef\xbd\xb0\xef\xbe\x91", "shift_jis"},
      {"Shift_JIS, JIS X 0208", "\x83\x66\x83\x42\x83\x58\x83\x4e",
       "\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf", "shift_jis"},
      {"a quote", "A\"B", "A\\\"B", "ascii"},
      {"a backslash before what looks like an escape", "B\\x41", "B\\\\x41",
       "ascii"},
      {"a C0 control: escape", "\x1b[2J", "\\x1b[2J", "ascii"},
      {"DEL", "A\x7f", "A\\x7f", "ascii"},
      {"U+007E stays", "A~", "A~", "ascii"},
      {"a lead byte with no trail", "AB\x83", "AB\\x83", "bytes"},
      {"Shift_JIS kana and a control byte", "\xb1\x1b", "\xef\xbd\xb1\\x1b",
       "shift_jis"},
      // Code page 932's user-defined area decodes to private use: no text.
      {"Shift_JIS user-defined area", "\xf0\x40", "\\xf0@", "bytes"},
      // In UTF-8 this is a C1 control (CSI); as Shift_JIS it is no text.
      {"a C1 control in UTF-8",
       "\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m", "bytes"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image(k.name);
    const Bytes file = b.build();
    const Report r = infoOn(file);
    EXPECT_EQ(linesFrom(r.out, "  name:", 1),
              "  name:    \"" + k.shown + "\"\n");
    const json name = jsonOn(file)["files"][0]["images"][0]["name"];
    EXPECT_EQ(name["text"], k.shown);
    EXPECT_EQ(name["form"], k.form);
    std::string hex;
    for (const char ch : k.name) {
      char two[4];
      // The cast matters where char is signed: 0xb9 would be passed on as a negative int and
      // printed as ffffffb9. Two digits and the terminator fit in the buffer.
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(ch));
      hex += two;
    }
    EXPECT_EQ(name["bytes"], hex);
  }
}

TEST_F(InfoTest, ShowsPathsSafely) {
  D88Builder b;
  b.image("P");
  const std::string path = inputs.write("dis\"k\\\x1b.d88", b.build());
  const Report r = info({path});
  // The quote, the backslash and the escape byte of the file name are shown as a disk's name would
  // be. The directory part is compared as it is, so it must have none of these characters. The 100
  // lines take in the rest of the report, so only its first line is really tested.
  EXPECT_EQ(r.out, inputs.path() + "/dis\\\"k\\\\\\x1b.d88: 1 image\n" +
                       linesFrom(r.out, "image 0", 100));
}

// The listing follows the order of the records. Neighbours whose R goes up by one become a range,
// the same ID repeated becomes R9*5, and N is written once after the sectors that share it. C and
// H appear only where they are not the track's own.
TEST_F(InfoTest, ListsSectorIdsCompactly) {
  D88Builder b;
  b.image("IDS", 0x10).fullTrack(0);
  b.track(1);  // interleaved, then one sector of another size code
  // No two neighbours in 1, 5, 2, 6 follow each other, so nothing may be merged, although sorted
  // they would give two ranges.
  for (const int r : {1, 5, 2, 6}) {
    b.sector({0, 1, static_cast<std::uint8_t>(r), 1}, Bytes(16));
  }
  b.sector({0, 1, 7, 3}, Bytes(16));
  b.track(2);  // a sector that claims another cylinder and head
  b.sector({1, 0, 1, 1}, Bytes(16)).sector({1, 0, 2, 1}, Bytes(16));
  b.sector({9, 1, 3, 1}, Bytes(16));
  b.track(3);  // one ID over and over
  for (int i = 0; i < 5; ++i) b.sector({1, 1, 9, 1}, Bytes(16));
  b.trackOffset(5, 99999);  // present, but beyond the image
  const Report r = infoOn(b.build(), /*sectors=*/true);
  EXPECT_EQ(r.status, 0);
  // Track 5 has a table entry, so it counts as present, but its offset lies past the image, so it
  // is not usable: 5 and 4.
  EXPECT_EQ(linesFrom(r.out, "  media:", 2),
            "  media:   0x10 (2DD)\n  tracks:  5 present, 4 usable\n");
  EXPECT_EQ(linesFrom(r.out, "  sectors:", 5),
            "  sectors:\n"
            "    track   0 (C0 H0): R1-R16 N1\n"
            "    track   1 (C0 H1): R1 R5 R2 R6 N1, R7 N3\n"
            "    track   2 (C1 H0): R1-R2 N1, C9 H1 R3 N1\n"
            "    track   3 (C1 H1): R9*5 N1\n");
  // Without the option there is no listing.
  EXPECT_EQ(infoOn(b.build()).out.find("sectors:"), std::string::npos);
}

TEST_F(InfoTest, JsonCarriesTheWholeReport) {
  D88Builder b;
  d88test::addProgramDisk(b);
  Bytes file = b.build();
  file[0x1a] = 0x10;  // write-protected
  const std::string path = inputs.write("disk.d88", file);
  const Report r = info({"--json", "--sectors", path});
  EXPECT_EQ(r.status, 0);
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc["schema"], 6);
  const json& f = doc["files"][0];
  EXPECT_EQ(f["path"], path);
  EXPECT_EQ(f["size"], 9392);
  EXPECT_EQ(f["read_error"], nullptr);
  const json& im = f["images"][0];
  EXPECT_EQ(im["offset"], 0);
  EXPECT_EQ(im["media"]["name"], "2D");
  EXPECT_EQ(im["write_protect"]["protected"], true);
  EXPECT_EQ(im["size_field"], 9392);
  EXPECT_EQ(im["file_holds"], 9392);
  EXPECT_EQ(im["tracks"]["usable"], 2);
  EXPECT_EQ(im["tracks"]["summarised"], 2);
  EXPECT_EQ(im["record_checksum"]["bytes"], 8192);
  // The content's digests, MD5 among them, which only JSON shows.
  EXPECT_EQ(im["content_checksum"]["md5"].get<std::string>().size(), 32u);
  EXPECT_EQ(im["content_checksum"]["sha1"].get<std::string>().size(), 40u);
  EXPECT_EQ(im["d88extract"]["disk"], "program");
  EXPECT_EQ(im["d88extract"]["probes"][0]["matched"], true);
  EXPECT_EQ(im["d88extract"]["probes"][1]["probed"], false);
  const json& driver = im["d88extract"]["files"][0];
  EXPECT_EQ(driver["name"], "DRIVER");
  EXPECT_EQ(driver["bytes"], 4096);
  EXPECT_EQ(driver["crc32"], crcOf(d88test::programFiles()[0].second));
  EXPECT_EQ(driver["reason"], nullptr);
  EXPECT_EQ(im["sectors"][1]["track"], 8);
  EXPECT_EQ(im["sectors"][1]["ids"],
            json::parse(R"([{"c": 4, "h": 0, "n": 1, "r_first": 1,
                             "r_last": 16, "records": 16}])"));
  EXPECT_EQ(im["sectors"][1]["ids_more"], 0);
  // The text view says the same.
  EXPECT_NE(info({path}).out.find("  media:   0x00 (2D), write-protected\n"),
            std::string::npos);
}

// Layouts made to be slow or large: the work and the output stay bounded,
// and what is left out is said.
TEST_F(InfoTest, HostileLayoutsAreBoundedAndSaySo) {
  // One image of 76,000 records of count 0, a track at each: the walks of
  // tracks 0 and 1 take 65,536 records each, the image's whole budget.
  {
    const Bytes file = d88test::steppedTracks(1, 1258285, false, false);
    const json im = jsonOn(file)["files"][0]["images"][0];
    // However many tracks are left out, there is one finding for all of them, placed at the first
    // one, track 2. Two walks of 65,536 records are exactly the 131,072 the text names, so nothing
    // is left for a third.
    const std::vector<json> left = findingsOf(im, "tracks-unsummarised");
    ASSERT_EQ(left.size(), 1u) << im["findings"].dump(2);
    EXPECT_EQ(left[0]["text"],
              "tracks 2-163 are not summarised: an image's walks may take "
              "131072 records and 16777216 bytes of sector data, and the "
              "walks of tracks 0-1 run on past their tracks, over the records "
              "of others");
    EXPECT_EQ(left[0]["track"], 2);
    EXPECT_EQ(im["finding_counts"]["tracks-unsummarised"], 1);
    // Only the two tracks summarised are in the checksum.
    EXPECT_EQ(im["record_checksum"]["bytes"], 65536);
    EXPECT_EQ(im["tracks"]["summarised"], 2);
    EXPECT_NE(infoOn(file).out.find(" (the sector data of 2 of its tracks, in "
                                    "record order, 65536 bytes)\n"),
              std::string::npos);
    const Report sectors = infoOn(file, /*sectors=*/true);
    EXPECT_NE(sectors.out.find("\n    track   2: not summarised\n"),
              std::string::npos);
    EXPECT_NE(sectors.out.find("\n    track 163: not summarised\n"),
              std::string::npos);
  }
  // An ordinary track 0, then 70,000 records of count 0 with a track at
  // each of the first 163: only track 1's walk runs on past its track.
  {
    D88Builder b;
    b.image("MIXED").fullTrack(0);
    Bytes file = b.build();
    // Ordinary track 0 ends here, at 688 + 4352 = 5040. The zeroed bytes that follow read as
    // record headers with a count and a data length of 0, 16 bytes each, and track t starts at the
    // (t - 1)th of them.
    const std::size_t first = file.size();
    file.resize(first + 70000 * 16, 0);
    for (int t = 1; t < 164; ++t) {
      d88test::putLe32(file, 0x20 + 4 * static_cast<std::size_t>(t),
                       static_cast<std::int32_t>(
                           first + 16 * static_cast<std::size_t>(t - 1)));
    }
    // The builder wrote the size before the file grew. Without this the added tracks would lie
    // outside the image and never be walked.
    d88test::putLe32(file, 0x1c, static_cast<std::int32_t>(file.size()));
    const json im = jsonOn(file)["files"][0]["images"][0];
    const std::vector<json> left = findingsOf(im, "tracks-unsummarised");
    ASSERT_EQ(left.size(), 1u) << im["findings"].dump(2);
    // Track 0 takes 16 records and track 1 takes 65,536, which leaves 65,520 of the budget, 16 too
    // few for another walk of that length. Even track 163 has 70,000 - 162 records ahead of it, so
    // none of the later tracks fits. Track 0 is not blamed, as its walk stays within its track.
    EXPECT_EQ(left[0]["text"],
              "tracks 2-163 are not summarised: an image's walks may take "
              "131072 records and 16777216 bytes of sector data, and the walk "
              "of track 1 runs on past its track, over the records of "
              "others");
    // All the checksummed data is track 0's: the records of track 1 have no bytes.
    EXPECT_EQ(im["record_checksum"]["bytes"], 16 * 256);
  }
  // 260 records of 65,535 bytes, a track at each of the first 164: the
  // walks from tracks 0-3 need more sector data than an image is given, and
  // track 4's takes all but 256 bytes of it.
  {
    Bytes file(0x2b0, 0);
    for (int i = 0; i < 260; ++i) {
      // The table has 164 entries, so the last 96 records have no track of their own and are only
      // reached by walks from earlier ones. The offset is taken before the file grows, so it is
      // the start of this record.
      if (i < 164) {
        d88test::putLe32(file, 0x20 + 4 * static_cast<std::size_t>(i),
                         static_cast<std::int32_t>(file.size()));
      }
      const std::size_t at = file.size();
      // The fill covers the 16 header bytes too, so they are set back to zero before the data
      // length is written at 0x0e. In the other order the length would be wiped out.
      file.resize(at + 16 + 65535, static_cast<std::uint8_t>(i));
      std::fill(file.begin() + static_cast<long>(at),
                file.begin() + static_cast<long>(at + 16), 0);
      d88test::putLe16(file, at + 0x0e, 65535);
    }
    d88test::putLe32(file, 0x1c, static_cast<std::int32_t>(file.size()));
    const json im = jsonOn(file)["files"][0]["images"][0];
    const std::vector<json> left = findingsOf(im, "tracks-unsummarised");
    ASSERT_EQ(left.size(), 1u) << im["findings"].dump(2);
    // The walk from track i takes 260 - i records. Track 3 needs 257 x 65,535 bytes, more than the
    // 16,777,216 allowed; track 4 needs 256 x 65,535 = 16,776,960, which fits with 256 to spare.
    // No later walk fits in what is left, so a track that is too large is skipped and does not end
    // the search.
    EXPECT_EQ(left[0]["text"],
              "tracks 0-3, 5-163 are not summarised: an image's walks may "
              "take 131072 records and 16777216 bytes of sector data, and the "
              "walk of track 4 runs on past its track, over the records of "
              "others");
    EXPECT_EQ(im["record_checksum"]["bytes"], 256 * 65535);
  }
  // Every track of 8 images points at one track of 256 records with status
  // bytes 0-255: 41,820 sector-status places in image 0 alone. The first
  // four images fill the file's places; the rest keep their first ones.
  {
    std::vector<Sector> records;
    for (int v = 0; v < 256; ++v) {
      Sector s;
      s.id = {0, 0, static_cast<std::uint8_t>(v), 1};
      // Status 0 is no finding, so 256 records give 255 places a track, and 164 tracks give the
      // 41,820 places expected below. The records hold no data, which keeps the file small.
      s.status = static_cast<std::uint8_t>(v);
      records.push_back(s);
    }
    const Bytes file = d88test::sharedTrack(8, records);
    const json doc = jsonOn(file);
    ASSERT_EQ(doc["files"][0]["images"].size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      const json& im = doc["files"][0]["images"][i];
      EXPECT_EQ(im["finding_counts"]["sector-status"], 164 * 255);
      EXPECT_LE(im["findings"].size(), 1000u);
      // An image that still finds room in the file's total keeps close to its own limit of 1000;
      // one that comes after the total is used up may have little more than the first places of
      // each kind. The limits are loose, since other kinds of findings take places too.
      EXPECT_GE(im["findings"].size(), i < 4 ? 900u : 3u);
      EXPECT_EQ(im["findings_cut_short"], true);
      // Every kind keeps its first places.
      for (const auto& [kind, count] : im["finding_counts"].items()) {
        EXPECT_GE(findingsOf(im, kind).size(),
                  std::min<std::size_t>(3, count.get<std::size_t>()))
            << kind;
      }
    }
    const Report r = infoOn(file);
    // The text view shows three places of a kind and counts the rest, 41,820 - 3 = 41,817, so its
    // length does not grow with the number kept in JSON.
    EXPECT_EQ(linesFrom(r.out, "    sector-status,", 5),
              "    sector-status, 41820 places:\n"
              "      track 0: 1 record with status 0x01, an unknown status "
              "(first: record 1, C0 H0 R1 N1)\n"
              "      track 0: 1 record with status 0x02, an unknown status "
              "(first: record 2, C0 H0 R2 N1)\n"
              "      track 0: 1 record with status 0x03, an unknown status "
              "(first: record 3, C0 H0 R3 N1)\n"
              "      ... and 41817 more\n");
  }
  // Every ID distinct: each track's line stops after 16 ranges.
  {
    // The last argument makes the IDs differ from record to record, so there are no long ranges to
    // merge, and the cap on ranges is what keeps the line short.
    const Bytes file = d88test::steppedTracks(2, 100000, false, true);
    const Report r = infoOn(file, /*sectors=*/true);
    const std::string line = linesFrom(r.out, "    track   5", 1);
    // At most 16 ranges of some 24 characters each.
    EXPECT_LT(line.size(), 420u) << line;
    EXPECT_NE(line.find(" ... and "), std::string::npos) << line;
    const json sectors =
        jsonOn(file)["files"][0]["images"][0]["sectors"];  // no --sectors
    EXPECT_TRUE(sectors.is_null());
    const std::string path = inputs.write("ids.d88", file);
    const json withIds = json::parse(info({"--json", "--sectors", path}).out);
    const json& track5 = withIds["files"][0]["images"][0]["sectors"][5];
    EXPECT_EQ(track5["ids"].size(), 16u);
    int shown = 0;
    for (const json& range : track5["ids"])
      shown += range["records"].get<int>();
    EXPECT_GT(track5["ids_more"].get<int>(), 0);
    // "ids_more" counts records, not ranges: together with the records of the 16 ranges shown it
    // must come to the track's total, so nothing is dropped unsaid.
    EXPECT_EQ(shown + track5["ids_more"].get<int>(), track5["records"]);
  }
}

// The scan of images stops at 64 whatever follows: a 65th image is no tail
// "fewer than a header", which only a scan that ran out of bytes can say.
TEST_F(InfoTest, ShortTailOnlyWhereTheScanRanOutOfBytes) {
  struct Case {
    int images;
    std::size_t tail;  // bytes after them
    bool shortTail;    // said to be fewer than a header
  };
  const Case cases[] = {
      {63, 100, true},
      {63, 687, true},
      {64, 688, false},  // a 65th image, past the limit
      {64, 2 * 688, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.images) + " images, " +
                 std::to_string(k.tail) + " bytes after them");
    D88Builder b;
    for (int i = 0; i < k.images; ++i) b.image("BLANK");
    Bytes file = b.build();
    if (k.tail >= 688) {
      D88Builder more;
      for (std::size_t i = 0; i < k.tail / 688; ++i) more.image("MORE");
      const Bytes after = more.build();
      file.insert(file.end(), after.begin(), after.end());
    } else {
      file.resize(file.size() + k.tail, 0);
    }
    const json f = jsonOn(file)["files"][0];
    EXPECT_EQ(f["images"].size(), static_cast<std::size_t>(k.images));
    bool said = false;
    for (const json& finding : f["findings"]) {
      said |= finding["text"].get<std::string>().find(
                  "fewer than an image's header") != std::string::npos;
    }
    EXPECT_EQ(said, k.shortTail) << f["findings"].dump();
  }
}

// Each media byte the format knows, 1DD's 0x40 the last of them, is no
// reason to doubt an image: one with no track at all is still an image, and
// after an image a header with a wrong size field is trailing data for that
// reason alone. A byte the format does not know is a reason.
TEST_F(InfoTest, KnownMediaBytesAreNoReasonForDoubt) {
  struct Case {
    std::uint8_t media;
    bool known;
  };
  const Case cases[] = {{0x00, true},  {0x10, true},  {0x20, true},
                        {0x30, true},  {0x40, true},  {0x01, false},
                        {0x3f, false}, {0x41, false}, {0x50, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.media));
    D88Builder blank;
    blank.image("BLANK", k.media);
    const Report alone = infoOn(blank.build());
    EXPECT_EQ(alone.out.substr(alone.out.find(": ") + 2,
                               alone.out.find('\n') - alone.out.find(": ") - 2),
              k.known ? "1 image" : "not a D88 file");
    D88Builder b;
    d88test::addProgramDisk(b);
    Bytes file = b.build();
    file.resize(file.size() + 1000, 0);
    file[9392 + 0x1b] = k.media;
    d88test::putLe32(file, 9392 + 0x1c, 100);
    const json f = jsonOn(file)["files"][0];
    ASSERT_EQ(f["findings"].size(), 1u);
    char media[64];
    std::snprintf(media, sizeof media,
                  "the media byte 0x%02x is no known type, and ", k.media);
    EXPECT_EQ(f["findings"][0]["text"],
              "the bytes from offset 9392 (1000 of them) look like data after "
              "the images, not an image: " +
                  std::string(k.known ? "" : media) +
                  "the size field says 100 bytes, less than a header");
  }
}

// Bytes after the last image are one finding of the file, with their offset
// and length, not an image: whether they are long enough for a header that
// is none, or shorter than one.
TEST_F(InfoTest, TrailingBytesAreNotAnImage) {
  struct Case {
    const char* why;
    std::uint8_t fill;
    std::size_t length;
    std::string text;
  };
  const Case cases[] = {
      {"a fill byte", 0xa5, 1000,
       "the bytes from offset 9392 (1000 of them) look like data after the "
       "images, not an image: the media byte 0xa5 is no known type, and the "
       "size field says 2779096485 bytes where the file holds 1000"},
      {"zeros", 0x00, 1000,
       "the bytes from offset 9392 (1000 of them) look like data after the "
       "images, not an image: the size field says 0 bytes, less than a "
       "header"},
      {"fewer than a header", 0x00, 687,
       "the 687 bytes from offset 9392 follow the last image, fewer than an "
       "image's header of 688"},
  };
  // A size that fits the file is no reason: here the media byte alone, with
  // no track in the file.
  {
    D88Builder b;
    d88test::addProgramDisk(b);
    Bytes file = b.build();
    file.resize(file.size() + 1000, 0);
    file[9392 + 0x1b] = 0x77;
    d88test::putLe32(file, 9392 + 0x1c, 700);
    const json f = jsonOn(file)["files"][0];
    ASSERT_EQ(f["findings"].size(), 1u);
    EXPECT_EQ(f["findings"][0]["text"],
              "the bytes from offset 9392 (1000 of them) look like data after "
              "the images, not an image: the media byte 0x77 is no known type");
  }
  // After an image of a header alone, too.
  {
    D88Builder blank;
    blank.image("BLANK");
    Bytes file = blank.build();
    file.resize(file.size() + 100, 0xe5);
    const json f = jsonOn(file)["files"][0];
    ASSERT_EQ(f["images"].size(), 1u);
    EXPECT_EQ(f["trailing_data"], json({{"offset", 688}, {"length", 100}}));
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    d88test::addProgramDisk(b);
    Bytes file = b.build();
    file.resize(file.size() + k.length, k.fill);
    const json doc = jsonOn(file);
    const json& f = doc["files"][0];
    ASSERT_EQ(f["images"].size(), 1u);
    EXPECT_EQ(f["images"][0]["d88extract"]["disk"], "program");
    EXPECT_EQ(f["trailing_data"]["offset"], 9392);
    EXPECT_EQ(f["trailing_data"]["length"], k.length);
    ASSERT_EQ(f["findings"].size(), 1u) << f["findings"].dump(2);
    EXPECT_EQ(f["findings"][0]["id"], "trailing-data");
    EXPECT_EQ(f["findings"][0]["text"], k.text);
    // About the file, no track or record.
    EXPECT_EQ(f["findings"][0]["track"], nullptr);
    EXPECT_EQ(f["findings"][0]["record"], nullptr);
    EXPECT_EQ(f["finding_counts"]["trailing-data"], 1);
    EXPECT_TRUE(findingsOf(f["images"][0], "trailing-data").empty());
    const Report r = infoOn(file);
    EXPECT_EQ(r.out.rfind(inputs.file("disk.d88") +
                              ": 1 image\n  findings:\n    trailing-data, 1 "
                              "place:\n      " +
                              k.text + "\nimage 0 at offset 0,",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(r.out.find("image 1"), std::string::npos);
  }
  // A file that ends where its last image does has none.
  D88Builder b;
  d88test::addProgramDisk(b);
  const json f = jsonOn(b.build())["files"][0];
  EXPECT_EQ(f["trailing_data"], nullptr);
  EXPECT_TRUE(f["findings"].empty());
  // A recognised disk with an odd header is an image, however odd: here an
  // unknown media byte and a size far past the file.
  {
    D88Builder odd;
    d88test::addDataDisk(odd, 0, {61, 62});
    odd.sizeField(INT32_MAX);
    Bytes file = odd.build();
    file[0x1b] = 0x99;
    const json g = jsonOn(file)["files"][0];
    EXPECT_EQ(g["format"], "d88");
    EXPECT_EQ(g["trailing_data"], nullptr);
    ASSERT_EQ(g["images"].size(), 1u);
    EXPECT_EQ(g["images"][0]["d88extract"]["disk"], "data");
    EXPECT_EQ(findingsOf(g["images"][0], "image-past-end").size(), 1u);
  }
  // Numbers as the file holds them, the reader's signed view beside them.
  {
    D88Builder neg;
    d88test::addProgramDisk(neg);
    neg.sizeField(-1);
    const Bytes file = neg.build();
    const json im = jsonOn(file)["files"][0]["images"][0];
    const auto whole = static_cast<std::int64_t>(file.size());
    EXPECT_EQ(im["size_field"], 4294967295u);
    // A size that cannot be right is taken as the end of the last track.
    EXPECT_EQ(im["size_field_as_read"], whole);
    EXPECT_EQ(findingsOf(im, "size-field-mended").size(), 1u);
    EXPECT_NE(infoOn(file).out.find(
                  "image 0 at offset 0, size 4294967295 (the reader takes it "
                  "as " +
                  std::to_string(whole) + "): "),
              std::string::npos);
    EXPECT_FALSE(jsonOn(b.build())["files"][0]["images"][0].contains(
        "size_field_as_read"));
  }
}

TEST_F(InfoTest, NumbersAreShownAsTheFileHoldsThem) {
  D88Builder b;
  d88test::addProgramDisk(b);
  // Stored in 32 bits, -100 is 4294967296 - 100 = 4294967196, and the sentence gives both.
  b.trackOffset(8, -100);
  const Report r = infoOn(b.build());
  EXPECT_NE(r.out.find("      track 8 starts at offset 4294967196 (the reader "
                       "takes it as -100), before the image's start\n"),
            std::string::npos)
      << r.out;
  // A count in a finding's sentence is its "records".
  D88Builder c;
  c.image("Q").track(0);
  Sector a, d;
  a.id = {0, 0, 1, 1};
  d.id = {0, 0, 2, 1};
  a.data = d.data = Bytes(256);
  // Two records that agree on a count of 3. The finding's "records" is the 2 that are there, as in
  // its sentence, not the 3 claimed.
  a.count = d.count = 3;
  c.sector(a).sector(d);
  const std::vector<json> mismatch = findingsOf(
      jsonOn(c.build())["files"][0]["images"][0], "record-count-mismatch");
  ASSERT_EQ(mismatch.size(), 1u);
  EXPECT_EQ(mismatch[0]["records"], 2);
  EXPECT_NE(mismatch[0]["text"].get<std::string>().find("2 records stand"),
            std::string::npos);
  // A sentence that counts no records has none.
  d.count = 5;
  D88Builder e;
  e.image("Q").track(0).sector(a).sector(d);
  const std::vector<json> disagree = findingsOf(
      jsonOn(e.build())["files"][0]["images"][0], "record-counts-disagree");
  ASSERT_EQ(disagree.size(), 1u);
  EXPECT_EQ(disagree[0]["records"], nullptr);
  EXPECT_EQ(disagree[0]["record"], 1);
}

// JSON is for programs, so the path comes back exactly as given, without the readable escapes of
// the text view. JSON text has to be UTF-8, so the lone byte 0xff becomes U+FFFD in "path"; the
// original can then only be recovered from "path_bytes", which is there for such paths alone.
TEST_F(InfoTest, JsonPathIsThePathItself) {
  D88Builder b;
  b.image("P");
  const std::string plain = inputs.write("a\"b\\c.d88", b.build());
  const std::string bytes = inputs.write("x\xff.d88", b.build());
  const json doc = json::parse(info({"--json", plain, bytes}).out);
  EXPECT_EQ(doc["files"][0]["path"], plain);
  EXPECT_FALSE(doc["files"][0].contains("path_bytes"));
  EXPECT_EQ(doc["files"][1]["path"], inputs.path() + "/x\xef\xbf\xbd.d88");
  std::string hex;
  for (const char ch : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(ch));
    hex += two;
  }
  EXPECT_EQ(doc["files"][1]["path_bytes"], hex);
}

// What each cut comes to, and what each probe says, as the text view says
// it.
TEST_F(InfoTest, JsonCarriesOutcomesAndExplanations) {
  // Three outcomes on one disk: VOICE short, at its first 256 bytes, MUS00 not cut, as track 60 is
  // absent, and the file at index 3 whole. MUS00 and MUS01 take 6 + 10 = 16 sectors, all of track
  // 60, so the file after them starts on the next track.
  D88Builder b;
  d88test::addDataDisk(b, 0, {60});
  b.track(69);
  b.sector({34, 1, 1, 1}, d88test::sectorData(69, 1));
  b.sector({34, 1, 2, 1}, d88test::sectorData(69, 2, 100));
  // A copy, as jsonOn's document is gone at the end of the statement. It holds the whole
  // "d88extract" object, hence the second "files" in the lines below.
  const json files = jsonOn(b.build())["files"][0]["images"][0]["d88extract"];
  EXPECT_EQ(files["files"][0]["outcome"], "short");
  EXPECT_EQ(files["files"][0]["bytes"], 256);
  EXPECT_EQ(files["files"][1]["outcome"], "not-cut");
  EXPECT_EQ(files["files"][1]["bytes"], 0);
  EXPECT_EQ(files["files"][1]["crc32"], nullptr);
  EXPECT_EQ(files["files"][3]["outcome"], "whole");
  D88Builder n;
  n.image("NEAR").track(0).sector({0, 0, 2, 1},
                                  d88test::textSector("WELCOME TO", 0));
  const json probes =
      jsonOn(n.build())["files"][0]["images"][0]["d88extract"]["probes"];
  EXPECT_EQ(probes[0]["explanation"],
            "sector C2 H0 R4 (track 4) is missing: the track is absent");
  EXPECT_EQ(probes[1]["explanation"],
            "C0 H0 R2 (track 0) holds \"LCOME TO..\" at byte 2, not "
            "\"WELCOME TO\"");
  // What each probe's sector gave, and the bytes at the text's place.
  EXPECT_EQ(probes[0]["got"], 0);
  EXPECT_EQ(probes[0]["seen"], "");
  EXPECT_EQ(probes[0]["reason"]["kind"], "track-absent");
  EXPECT_EQ(probes[1]["reason"], nullptr);
  EXPECT_EQ(probes[1]["got"], 256);
  // "LCOME TO" and two zero bytes in hex: the ten bytes from byte 2 on, with the zeros that the
  // explanation shows as dots. "got" is the sector's full 256, while "seen" is only as long as the
  // text looked for.
  EXPECT_EQ(probes[1]["seen"], "4c434f4d4520544f0000");
}

// d88extract reads a disk it recognises whatever its header looks like, so
// d88info reports it as an image and says what d88extract writes of it:
// here a data disk of an unknown media byte, whose size field runs past the
// file and whose table points one track inside the header.
TEST_F(InfoTest, ADiskD88extractReadsIsAnImageWhateverItsHeader) {
  D88Builder b;
  d88test::addDataDisk(b);
  Bytes file = b.build();
  file[0x1b] = 0x04;  // no known media
  const std::int32_t size = static_cast<std::int32_t>(file.size()) + 4096;
  d88test::putLe32(file, 0x1c, size);
  file[0x20 + 4 * 100] = 0x10;  // track 100 inside the header
  const std::string path = inputs.write("odd.d88", file);
  const json doc = json::parse(info({"--json", path}).out);
  const json& f = doc["files"][0];
  EXPECT_EQ(f["format"], "d88");
  EXPECT_EQ(f["not_d88"], nullptr);
  ASSERT_EQ(f["images"].size(), 1u);
  EXPECT_EQ(f["images"][0]["d88extract"]["disk"], "data");
  std::vector<std::string> predicted;
  for (const json& cut : f["images"][0]["d88extract"]["files"]) {
    if (cut["cut"] == true) predicted.push_back(cut["name"]);
  }
  std::sort(predicted.begin(), predicted.end());
  const d88test::ToolRun run = d88test::runTool(work.path(), {path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(d88test::listDirectory(work.path()), predicted);
  EXPECT_EQ(predicted.size(), 26u);
  for (const std::string& name : predicted) {
    std::remove((work.path() + "/" + name).c_str());
  }
  // Without the signatures it is no D88 file, as before.
  std::fill(file.begin() + 0x2b0, file.end(), 0);
  const json none =
      json::parse(info({"--json", inputs.write("none.d88", file)}).out);
  EXPECT_EQ(none["files"][0]["format"], "not-d88");
  EXPECT_TRUE(none["files"][0]["images"].empty());
}

// --json is one document written file by file, as one dump of it would be;
// --json-lines gives each file's object on a line of its own; the
// in-process entry gives the same object.
TEST_F(InfoTest, JsonStreamsFileByFile) {
  D88Builder b;
  d88test::addProgramDisk(b);
  const std::string one = inputs.write("one.d88", b.build());
  const std::string missing = inputs.file("missing.d88");
  const std::string empty = inputs.write("empty.d88", {});
  D88Builder c;
  d88test::addDataDisk(c, 0, {61});
  c.image("SECOND", 0x20);
  const std::string two = inputs.write("two.d88", c.build());
  const std::vector<std::string> paths = {one, missing, empty, two};
  std::vector<std::string> args = {"--json"};
  args.insert(args.end(), paths.begin(), paths.end());
  const Report whole = info(args);
  EXPECT_EQ(whole.status, 1);
  const ordered doc = ordered::parse(whole.out);
  EXPECT_EQ(doc.dump(2) + "\n", whole.out);
  ASSERT_EQ(doc["files"].size(), paths.size());
  args[0] = "--json-lines";
  const Report lines = info(args);
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(lines.err, whole.err);
  std::size_t at = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::size_t end = lines.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = lines.out.substr(at, end - at);
    EXPECT_EQ(ordered::parse(line), doc["files"][i]) << i;
    EXPECT_EQ(line, doc["files"][i].dump());
    at = end + 1;
  }
  EXPECT_EQ(at, lines.out.size());
  EXPECT_EQ(d88test::jsonReport(two, false) + "\n",
            lines.out.substr(lines.out.rfind('\n', lines.out.size() - 2) + 1));
  EXPECT_EQ(info({"--json"}).status, 1);
  // No files that open: still one document.
  EXPECT_EQ(json::parse(info({"--json", missing}).out)["files"].size(), 1u);
}

#ifdef __linux__
// A clean full 2D disk is read through a few large reads, not one a record.
TEST_F(InfoTest, ReadsAnOrdinaryDiskInAFewReads) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no strace to count the reads with";
  }
  D88Builder b;
  d88test::addDataDisk(b);
  for (int t = 1; t < 80; ++t) {
    if (t < 60 || t > 69) d88test::addSaltedTrack(b, t, 0);
  }
  const std::string image = inputs.write("full.d88", b.build());
  for (const char* option : {"", "--json ", "--sectors "}) {
    SCOPED_TRACE(option);
    const std::string trace = inputs.file("reads.log");
    std::system(("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                 "strace -qq -o " +
                 d88test::shellQuote(trace) + " -e trace=pread64 -P " +
                 d88test::shellQuote(image) + " " +
                 d88test::shellQuote(D88INFO_PATH) + " " + option +
                 d88test::shellQuote(image) + " >/dev/null")
                    .c_str());
    const Bytes traced = d88test::readWholeFile(trace);
    const long reads = std::count(traced.begin(), traced.end(), '\n');
    EXPECT_GT(reads, 0);
    EXPECT_LE(reads, 14);
  }
}
#endif

TEST_F(InfoTest, ReportsEveryFileAndFailsForOneThatDoesNotOpen) {
  D88Builder b;
  d88test::addProgramDisk(b);
  const std::string one = inputs.write("one.d88", b.build());
  const std::string missing = inputs.file("missing.d88");
  const std::string two = inputs.write("two.d88", {});
  const Report r = info({one, missing, two});
  // The status comes from the missing file; an empty file alone gives 0, as EmptyFileIsNoD88File
  // shows. The files after a failing one are still reported.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "d88info: cannot open " + missing +
                       ": No such file or directory\nd88info: " + two +
                       ": not a D88 file: it is empty\n");
  EXPECT_EQ(r.out.find(one + ": 1 image\n"), 0u);
  EXPECT_NE(r.out.find("\n" + two + ": not a D88 file: it is empty\n"),
            std::string::npos);
  const Report j = info({"--json", one, missing, two});
  EXPECT_EQ(j.status, 1);
  const json doc = json::parse(j.out);
  // The missing file keeps its entry, so the entries match the arguments one for one.
  ASSERT_EQ(doc["files"].size(), 3u);
  EXPECT_EQ(doc["files"][1]["opened"], false);
  EXPECT_EQ(doc["files"][1]["error"], "No such file or directory");
  EXPECT_EQ(doc["files"][2]["images"].size(), 0u);
}

// Mistakes in the command line give status 1, nothing on standard output, and the usage line on
// the error stream.
TEST_F(InfoTest, WrongCommandLineAndUnopenableFiles) {
  const std::string usage =
      "usage: d88info [--sectors] [--json | --json-lines] FILE...\n";
  struct Case {
    std::vector<std::string> args;
    std::string mistake;  // "": no file, the usage line alone
  };
  // In the third case "--" ends the options and nothing follows it, so there is no file. "--js" is
  // there because abbreviations are not taken, although it begins both JSON options.
  const Case wrong[] = {
      {{}, ""},
      {{"--sectors"}, ""},
      {{"--json", "--"}, ""},
      {{"--bogus", "a.d88"}, "unknown option '--bogus'"},
      {{"a.d88", "-x"}, "unknown option '-x'"},
      {{"--js", "a.d88"}, "unknown option '--js'"},
      {{"a.d88", "--json=yes"}, "option '--json' takes no value"},
      {{"--json", "--json-lines", "a.d88"},
       "options '--json' and '--json-lines' cannot be given together"},
      {{"--json-lines", "a.d88", "--json"},
       "options '--json' and '--json-lines' cannot be given together"},
      // An unknown option is named first, whatever else is wrong.
      {{"--json", "--json-lines", "--bogus", "a.d88"},
       "unknown option '--bogus'"},
  };
  for (const Case& k : wrong) {
    SCOPED_TRACE(k.args.empty() ? "no arguments" : k.args[0]);
    const Report r = info(k.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // With no file given the usage line stands alone; a named mistake adds a line before it and
    // the hint about --help after it.
    EXPECT_EQ(r.err, k.mistake.empty()
                         ? usage
                         : "d88info: " + k.mistake + "\n" + usage +
                               "Try 'd88info --help' for more information.\n");
  }
  {
    // After "--" the rest are files, however they look.
    const Report r = info({"--", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "d88info: cannot open --json: No such file or directory\n");
  }
  {
    // Options may follow the files.
    D88Builder b;
    b.image("P");
    const Report r = info({inputs.write("late.d88", b.build()), "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(json::parse(r.out)["files"].size(), 1u);
  }
  Report r = info({inputs.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "d88info: cannot open " + inputs.path() + ": Is a directory\n");
  EXPECT_EQ(r.out, "");
  for (const char* option : {"-V", "--version"}) {
    r = info({option});
    EXPECT_EQ(r.status, 0);
    // D88_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(r.out, "d88info " D88_VERSION "\n");
  }
  r = info({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: d88info [OPTION]... FILE...\n", 0), 0u);
}

// An empty file opens and reads without error, so this is an answer about the file and not a
// failure: the status is 0, and the answer goes to standard output.
TEST_F(InfoTest, EmptyFileIsNoD88File) {
  const Report r = infoOn({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, inputs.file("disk.d88") + ": not a D88 file: it is empty\n");
}

#ifdef __linux__
TEST_F(InfoTest, FailingOutputAndFailingReadsAreErrors) {
  // A program disk whose track 4 stands past the first window's reach, so
  // that the probe takes a read of its own.
  D88Builder b;
  // The two large sectors push track 4 back to 688 + 16 + 65535 + 16 + 16384 = 82639. If they are
  // made smaller, the probe may be served from the first read, and the read that is made to fail
  // below is no longer the probe's.
  b.image("PROGRAM").track(0).sector({0, 0, 1, 7},
                                     d88test::sectorData(0, 1, 65535));
  b.track(1).sector({0, 1, 1, 7}, d88test::sectorData(1, 1, 16384));
  d88test::addProgramSignature(b);
  const std::string image = inputs.write("disk.d88", b.build());
  const std::string tool = d88test::shellQuote(D88INFO_PATH);
  const std::string log = inputs.file("info-err.log");
  // Every write to /dev/full fails with "No space left on device", so the report is lost and the
  // tool must say so and exit with 1.
  int status = std::system(
      (tool + " " + image + " >/dev/full 2>" + d88test::shellQuote(log))
          .c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const Bytes written = d88test::readWholeFile(log);
  EXPECT_EQ(std::string(written.begin(), written.end()),
            "d88info: write error: No space left on device\n");
  // Skipping leaves the test here, so the check of failing output above is made even without
  // strace.
  if (std::system("command -v strace >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no strace to fail the reads with";
  }
  // The reads of the headers succeed; every read of the image after them
  // fails. Only the tool's own reads of the image count: those the dynamic
  // loader makes before the image is opened are passed over.
  const std::string trace = inputs.file("info-trace.log");
  // LeakSanitizer cannot work under ptrace.
  const std::string strace =
      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace ";
  // A first run without faults, only to learn how many pread64 calls come before the image is
  // opened. Both calls are logged in one file so that their order can be seen.
  std::system((strace + "-f -qq -o " + d88test::shellQuote(trace) +
               " -e trace=openat,pread64 " + tool + " " + image + " >/dev/null")
                  .c_str());
  const Bytes traced = d88test::readWholeFile(trace);
  const std::string calls(traced.begin(), traced.end());
  // The closing quote belongs to strace's way of printing a path, so this is the place in the log
  // where the image's name ends in a call.
  const std::size_t opened = calls.find("disk.d88\"");
  ASSERT_NE(opened, std::string::npos) << calls;
  // Ends up as the number of the first pread64 after the image is opened, counting from 1. With
  // two earlier reads it is 3, and the injection below starts at the fourth. When none is found,
  // npos is greater than `opened` and the loop ends.
  int firstHeader = 1;
  for (std::size_t at = calls.find("pread64("); at < opened;
       at = calls.find("pread64(", at + 1)) {
    ++firstHeader;
  }
  // One read finds the one image, and the selection takes its header from
  // that read: the next read is the first probe's.
  const std::string out = inputs.file("info-out.log");
  // "when=N+" makes the Nth call and all after it fail with EIO, so the read of the headers passes
  // and no later one does.
  status = std::system((strace +
                        "-f -qq -o /dev/null -e trace=pread64 "
                        "-e inject=pread64:error=EIO:when=" +
                        std::to_string(firstHeader + 1) + "+ " + tool + " " +
                        image + " >" + d88test::shellQuote(out) + " 2>" +
                        d88test::shellQuote(log))
                           .c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const Bytes text = d88test::readWholeFile(out);
  const std::string shown(text.begin(), text.end());
  // The probe's read failed: it says so, not that the sector is missing.
  EXPECT_NE(shown.find("    program disk: sector C2 H0 R4 (track 4) cannot "
                       "be read: Input/output error\n"),
            std::string::npos)
      << shown;
  const Bytes err = d88test::readWholeFile(log);
  // The error is given once for the file, although more than one read may have failed, and it sets
  // the status, while the report up to there is still written.
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "d88info: cannot read " + image + ": Input/output error\n");
}
#endif

}  // namespace
