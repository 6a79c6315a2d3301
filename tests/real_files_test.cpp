// SPDX-License-Identifier: MIT
// Files as they come: raw sector images, which both tools read as the disk
// they hold; files that are no D88 file at all, which both tools name as
// such; and the reader's own reason for a track that is not in the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "d88/input_file.h"
#include "formats/identify.h"
#include "formats/open_file.h"
#include "formats/raw.h"
#include "info/info.h"
#include "tests/checksums.h"
#include "tests/console_texts.h"
#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_fixture.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::Files;
using nlohmann::json;

// A 2D disk whole, sector by sector: the sectors the sample disk of `kind`
// holds ("program", "data"), and sectorData() on every other track.
Bytes sectorOf(const std::string& kind, int track, int r) {
  if (kind == "program" && track == 4 && r == 4) {
    return d88test::textSector("PUSH SPACE KEY", 0);
  }
  if (kind == "data" && track == 0 && r == 2) {
    return d88test::textSector("WELCOME TO THE DATA DISK", 2);
  }
  const bool cut = kind == "program" ? track == 8 : track >= 60 && track <= 69;
  return cut ? d88test::saltedData(track, r, 0) : d88test::sectorData(track, r);
}

// That disk as a raw sector image (40 x 2 x 16 x 256) and as a D88 file.
Bytes rawDisk(const std::string& kind) {
  Bytes raw;
  for (int track = 0; track < 80; ++track) {
    for (int r = 1; r <= 16; ++r) {
      const Bytes s = sectorOf(kind, track, r);
      raw.insert(raw.end(), s.begin(), s.end());
    }
  }
  return raw;
}

Bytes d88Disk(const std::string& kind) {
  D88Builder b;
  b.image("");
  for (int track = 0; track < 80; ++track) {
    b.track(track);
    for (int r = 1; r <= 16; ++r) {
      b.sector({static_cast<std::uint8_t>(track / 2),
                static_cast<std::uint8_t>(track % 2),
                static_cast<std::uint8_t>(r), 1},
               sectorOf(kind, track, r));
    }
  }
  return b.build();
}

// Bytes that count up, a raw image of no particular disk.
Bytes counting(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  }
  return out;
}

Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes padded(Bytes start, std::size_t size, std::uint8_t fill = 0x00) {
  start.resize(size, fill);
  return start;
}

struct Geometry {
  const char* media;
  int cylinders, heads, sectors, bytes;
  int mediaType;
};

const Geometry kGeometries[] = {
    {"2D", 40, 2, 16, 256, 0x00},  {"2DD", 80, 2, 16, 256, 0x10},
    {"2DD", 80, 2, 9, 512, 0x10},  {"2HD", 77, 2, 8, 1024, 0x20},
    {"2HD", 80, 2, 18, 512, 0x20}, {"2HC", 80, 2, 15, 512, 0x20},
    {"1D", 40, 1, 16, 256, 0x30},
};

std::size_t sizeOf(const Geometry& g) {
  return static_cast<std::size_t>(g.cylinders) * g.heads * g.sectors * g.bytes;
}

std::string geometryText(const Geometry& g) {
  return std::string(g.media) + ", " + std::to_string(g.cylinders) + " x " +
         std::to_string(g.heads) + " x " + std::to_string(g.sectors) + " x " +
         std::to_string(g.bytes) + " (cylinders x heads x sectors x bytes)";
}

class RealFilesTest : public d88test::ToolTest {
 protected:
  d88test::Captured info(std::vector<std::string> args) {
    return d88test::runMain(work.path(), info::infoMain, "d88info",
                            std::move(args));
  }

  json fileJson(const std::string& path, bool d88Only = false) {
    const d88test::Captured r =
        d88Only ? info({"--json", "--d88-only", path}) : info({"--json", path});
    EXPECT_EQ(r.status, 0);
    return json::parse(r.out)["files"][0];
  }
};

// ---- Files that are no D88 file.

struct NotD88 {
  const char* what;
  Bytes file;
  std::string looks;  // "" when nothing tells
};

// The start of an LZH archive of one member, a level 0 header whose checksum
// holds.
Bytes lzhStart() {
  Bytes b = padded(bytesOf(std::string("\x16\x00-lh5-\x10\x00\x00\x00\x20\x00"
                                       "\x00\x00\x00\x00\x00\x00\x20\x00\x04"
                                       "A.D8",
                                       26)),
                   3000, 0xff);
  std::uint8_t sum = 0;
  for (int i = 2; i < 2 + 0x16; ++i) sum += b[static_cast<std::size_t>(i)];
  b[1] = sum;
  return b;
}

std::vector<NotD88> notD88Files() {
  std::vector<NotD88> rows = {
      {"text", bytesOf("# A README\n\nIt says things,\tin lines.\r\n"), "text"},
      {"Shift_JIS text", bytesOf("\x83\x65\x83\x4c\x83\x58\x83\x67\n"), "text"},
      {"86F", padded(bytesOf("86BF"), 3000), "an 86F image"},
      {"WOZ", padded(bytesOf("WOZ2\xff\n\r\n"), 3000),
       "a WOZ image (Apple II)"},
      {"SAD", padded(bytesOf("Aley's disk backup"), 3000),
       "a SAD image (SAM Coupe)"},
      {"MSA",
       padded(bytesOf(std::string("\x0e\x0f\x00\x09\x00\x01\x00\x00"
                                  "\x00\x4f",
                                  10)),
              3000),
       "an MSA image (Atari ST)"},
      // Archives are read as the files they hold: tests/archive_test.cpp
      // and the tools' tests of them.
      {"a D64 by its size", padded(bytesOf("\x12\x01\x41"), 174848),
       "a D64 image (Commodore 1541)"},
      // Not text: a control byte; near misses of signatures.
      {"binary", padded(bytesOf("ab\x01"), 3000, 0xff), ""},
      // DEL is a control too; the byte before it is text.
      {"text with DEL", bytesOf("a line\x7f of text\n"), ""},
      {"text with a tilde", bytesOf("a line~ of text\n"), "text"},
      {"TD without its 0", padded(bytesOf("TDx\x01"), 3000, 0xff), ""},
      {"gzip of another method", padded(bytesOf("\x1f\x8b\x07"), 3000, 0xff),
       ""},
      {"bzip2 without a block", padded(bytesOf("BZh9xxxxxx"), 3000, 0x01), ""},
      {"LZH of a wrong checksum",
       [] {
         Bytes b = lzhStart();
         b[1] ^= 1;
         return b;
       }(),
       ""},
      {"spanned ZIP without its first member",
       padded(bytesOf("PK\x07\x08"), 3000, 0xff), ""},
      // One byte off a raw image's size.
      {"a byte short of a 2D image", counting(327679), ""},
  };
  // A signature outweighs a size that happens to be a raw image's.
  rows.push_back({"86F of a 2D image's size", padded(bytesOf("86BF"), 327680),
                  "an 86F image"});
  return rows;
}

// Each is named by both tools, d88extract only for a person; d88info gives
// no images for it.
TEST_F(RealFilesTest, FilesThatAreNoD88FileAreNamed) {
  for (const NotD88& k : notD88Files()) {
    SCOPED_TRACE(k.what);
    const std::string path = inputs.write("file.bin", k.file);
    const std::string said = k.looks.empty()
                                 ? "not a D88 file"
                                 : "not a D88 file: it looks like " + k.looks;
    const json f = fileJson(path);
    EXPECT_EQ(f["format"], "not-d88");
    EXPECT_EQ(f["not_d88"], said);
    EXPECT_TRUE(f["images"].empty());
    EXPECT_TRUE(f["findings"].empty());
    const d88test::Captured text = info({path});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, path + ": " + said + "\n");
    EXPECT_EQ(text.err, "d88info: " + path + ": " + said + "\n");
    // A redirected run says nothing and cuts nothing, as it always has.
    expectNothingHappened(d88test::runTool(work.path(), {path}));
    const d88test::ToolRun verbose =
        d88test::runTool(work.path(), {"-v", path});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.out, "");
    EXPECT_EQ(verbose.err,
              d88test::consoleText("d88extract: " + path + ": " + said + "\n"));
  }
}

// The report's line and the message on standard error stand together, in
// the order of the files, where both streams go to one place.
TEST_F(RealFilesTest, NotD88MessageFollowsItsReport) {
  const std::string text = inputs.write("notes.txt", bytesOf("some notes\n"));
  const std::string disk = inputs.write("disk.d88", d88test::programDisk());
  const d88test::ToolRun r =
      d88test::runInfo(work.path(), {text, disk}, /*combined=*/true);
  EXPECT_EQ(r.status, 0);
  const std::string said = text + ": not a D88 file: it looks like text\n";
  // Two files' reports stand a blank line apart.
  EXPECT_EQ(r.out.rfind(d88test::consoleText(said + "d88info: " + said + "\n" +
                                             disk + ": 1 image\n"),
                        0),
            0u)
      << r.out;
  // An empty start tells nothing, not even text.
  EXPECT_EQ(formats::looksLike(nullptr, 0, 1), "");
}

// Every image the builder makes, sound or damaged, is still a D88 file.
TEST_F(RealFilesTest, DamagedD88FilesAreStillD88Files) {
  std::vector<std::pair<std::string, Bytes>> files = {
      {"program disk", d88test::programDisk()},
      {"data disk", d88test::dataDisk()},
      {"64 images on one track", d88test::sharedTrackDisks(64)},
  };
  {
    D88Builder b;  // a blank disk: no track at all
    b.image("BLANK");
    files.emplace_back("blank", b.build());
  }
  {
    D88Builder b;
    d88test::addProgramDisk(b);
    b.sizeField(0);
    files.emplace_back("size 0", b.build());
  }
  {
    D88Builder b;
    d88test::addProgramDisk(b);
    b.sizeField(-1);
    files.emplace_back("size -1", b.build());
  }
  {
    D88Builder b;
    d88test::addDataDisk(b);
    b.sizeField(INT32_MAX);
    Bytes file = b.build();
    file[0x1b] = 0x99;
    files.emplace_back("unknown media, size past the file", file);
  }
  for (const auto& [what, file] : files) {
    SCOPED_TRACE(what);
    const json f = fileJson(inputs.write("disk.d88", file));
    EXPECT_EQ(f["format"], "d88");
    EXPECT_EQ(f["not_d88"], nullptr);
    EXPECT_FALSE(f["images"].empty());
  }
}

// ---- Raw sector images.

// Every geometry is read as one regular image of it, whose content is the
// raw image's bytes; --d88-only names it instead.
TEST_F(RealFilesTest, RawSectorImagesAreReadAsTheirDisks) {
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(geometryText(g));
    const Bytes raw = counting(sizeOf(g));
    const std::string path = inputs.write("disk.img", raw);
    const json f = fileJson(path);
    EXPECT_EQ(f["format"], "raw");
    EXPECT_EQ(f["size"], raw.size());
    EXPECT_EQ(f["raw_geometry"], json({{"media", g.media},
                                       {"cylinders", g.cylinders},
                                       {"heads", g.heads},
                                       {"sectors", g.sectors},
                                       {"sector_bytes", g.bytes}}));
    ASSERT_EQ(f["findings"].size(), 1u);
    EXPECT_EQ(f["findings"][0]["id"], "raw-sector-image");
    EXPECT_EQ(f["findings"][0]["track"], nullptr);
    EXPECT_EQ(f["findings"][0]["text"],
              "no D88 file, but a raw sector image of " + geometryText(g) +
                  " by its size of " + std::to_string(raw.size()) +
                  " bytes: read as the one regular image made from it");
    ASSERT_EQ(f["images"].size(), 1u);
    const json& im = f["images"][0];
    EXPECT_EQ(im["media"]["type"], g.mediaType);
    EXPECT_EQ(im["tracks"]["usable"], g.cylinders * g.heads);
    EXPECT_EQ(im["content_checksum"]["crc32"], d88test::crcOf(raw));
    EXPECT_EQ(im["content_checksum"]["sha1"],
              d88test::digestOf(GCRY_MD_SHA1, raw));
    EXPECT_EQ(im["content_layout"]["regular"], true) << im["content_layout"];
    EXPECT_EQ(im["content_layout"]["geometry"],
              json({{"cylinders", g.cylinders},
                    {"heads", g.heads},
                    {"sectors", g.sectors},
                    {"sector_bytes", g.bytes}}));
    // The only findings are those of the media itself.
    for (const json& finding : im["findings"]) {
      EXPECT_EQ(finding["id"], "single-sided");
    }
    const json only = fileJson(path, /*d88Only=*/true);
    EXPECT_EQ(only["format"], "not-d88");
    EXPECT_EQ(only["not_d88"],
              "not a D88 file: it looks like a raw sector image of " +
                  geometryText(g));
    EXPECT_TRUE(only["images"].empty());
  }
}

// The 1D image's tracks stand where the tools look them up, at 2 x C.
TEST_F(RealFilesTest, OneSidedRawImagesKeepTheirTracksAtTwiceTheCylinder) {
  const Bytes raw = counting(40 * 16 * 256);
  d88::D88Reader reader;
  const formats::OpenedDiskFile opened =
      formats::openDiskFile(reader, inputs.write("disk.1d", raw).c_str(),
                            formats::FormatChoice::kAny);
  ASSERT_EQ(opened.kind, formats::Reading::kRaw);
  ASSERT_TRUE(reader.selectImage(0));
  EXPECT_EQ(reader.mediaType(), 0x30);
  std::uint8_t sector[256];
  for (int c : {0, 1, 39}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(reader.trackOffset(2 * c + 1), 0);
    ASSERT_EQ(reader.readSector(2 * c, c, 0, 16, 1, sector, 256), 256);
    const std::size_t at = (static_cast<std::size_t>(c) * 16 + 15) * 256;
    EXPECT_EQ(Bytes(sector, sector + 256),
              Bytes(raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + 256)));
  }
  EXPECT_EQ(reader.readSector(80, 40, 0, 1, 1, sector, 256), 0);
}

#ifdef __linux__
// Reading from memory gives up the file that was open: no descriptor stays.
TEST_F(RealFilesTest, MemoryInputClosesTheFileBeforeIt) {
  auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto before = descriptors();
  d88::InputFile input;
  ASSERT_TRUE(
      input.open(inputs.write("disk.d88", d88test::programDisk()).c_str()));
  EXPECT_EQ(descriptors(), before + 1);
  input.openMemory(Bytes{1, 2, 3}, d88::FileIdentity());
  EXPECT_EQ(descriptors(), before);
  std::uint8_t got[4] = {};
  EXPECT_EQ(input.readAt(1, got, 4), 2);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(input.size(), 3);
}
#endif

// A program disk and a data disk kept as .2d are cut byte for byte as their
// D88 files are, by both tools; --d88-only gives what it always gave.
TEST_F(RealFilesTest, RawProgramAndDataDisksAreCutAsTheirD88Files) {
  struct Case {
    const char* kind;
    std::string line;  // the recognition line, Shift_JIS
    Files files;
  };
  const Case cases[] = {
      {"program", d88test::kProgramDiskLine, d88test::programFiles()},
      {"data", d88test::kDataDiskLine, d88test::dataFiles()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    const std::string raw = inputs.write("disk.2d", rawDisk(k.kind));
    const std::string d88 = inputs.write("disk.d88", d88Disk(k.kind));
    const std::string want =
        d88test::consoleText(k.line + d88test::cuttingLines(k.files));
    for (const std::string& path : {d88, raw}) {
      SCOPED_TRACE(path);
      const d88test::TempDir out;
      const d88test::ToolRun r = d88test::runTool(out.path(), {path});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, want);
      EXPECT_EQ(r.err, "");
      expectFilesIn(out.path(), k.files);
    }
    // On a terminal or with -v, the tool says how it read it.
    const d88test::TempDir out;
    const d88test::ToolRun verbose = d88test::runTool(out.path(), {"-v", raw});
    EXPECT_EQ(verbose.err,
              d88test::consoleText("d88extract: " + raw +
                                   ": read as a raw sector image of 2D, 40 x 2 "
                                   "x 16 x 256 (cylinders x heads x sectors x "
                                   "bytes)\n"));
    const d88test::TempDir none;
    const d88test::ToolRun only =
        d88test::runTool(none.path(), {"--d88-only", raw});
    EXPECT_EQ(only.status, 0);
    EXPECT_EQ(only.out, "");
    EXPECT_EQ(only.err, "");
    expectFilesIn(none.path(), {});
    // d88info: the same disk, files and content.
    const json fromRaw = fileJson(raw)["images"][0];
    const json fromD88 = fileJson(d88)["images"][0];
    EXPECT_EQ(fromRaw["d88extract"], fromD88["d88extract"]);
    EXPECT_EQ(fromRaw["content_checksum"], fromD88["content_checksum"]);
    EXPECT_EQ(fromRaw["content_layout"], fromD88["content_layout"]);
    EXPECT_EQ(fromRaw["d88extract"]["disk"], k.kind);
    const json onlyD88 = fileJson(raw, /*d88Only=*/true);
    EXPECT_EQ(onlyD88["format"], "not-d88");
  }
}

// A raw image read from memory still stands for its file: saved as DRIVER,
// it is not written over.
TEST_F(RealFilesTest, RawImageThatIsAnOutputIsNotWritten) {
  const Bytes raw = rawDisk("program");
  const std::string path = work.write("DRIVER", raw);
  const d88test::ToolRun r = d88test::runTool(work.path(), {path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, d88test::consoleText(d88test::kProgramDiskLine +
                                        "cutting ... DRIVER\n"));
  EXPECT_EQ(r.err, d88test::consoleText("d88extract: cannot write DRIVER: it "
                                        "is the image being read\n"));
  EXPECT_EQ(d88test::describeDifference(raw, d88test::readWholeFile(path)), "");
}

// ---- The reader's reasons for a track that is not in the file.

TEST_F(RealFilesTest, TrackOutsideTheFileHasTheReadersOwnReason) {
  struct Case {
    const char* what;
    std::int32_t offset;  // track 8's table entry; the size covers it
    d88::LookupStatus status;
    std::string kind;
    std::string text;
  };
  // The program disk is 9392 bytes.
  const Case cases[] = {
      {"before the file", -100, d88::LookupStatus::kTrackBeforeFile,
       "track-before-file",
       "sector C4 H0 R1 (track 8) is missing: the track starts at file offset "
       "-100, before the file's start"},
      {"just before the file", -1, d88::LookupStatus::kTrackBeforeFile,
       "track-before-file",
       "sector C4 H0 R1 (track 8) is missing: the track starts at file offset "
       "-1, before the file's start"},
      {"at the file's end", 9392, d88::LookupStatus::kTrackBeyondFile,
       "track-beyond-file",
       "sector C4 H0 R1 (track 8) is missing: the track starts at file offset "
       "9392, past the file's end at 9392"},
      {"a byte before the file's end", 9391,
       d88::LookupStatus::kFileEndsInTrack, "file-ends-in-track",
       "sector C4 H0 R1 (track 8) is missing: the file ends inside the track, "
       "at record 0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    D88Builder b;
    d88test::addProgramDisk(b);
    b.trackOffset(8, k.offset).sizeField(INT32_MAX);
    const std::string path = inputs.write("disk.d88", b.build());
    d88::D88Reader reader;
    ASSERT_TRUE(reader.open(path.c_str()));
    ASSERT_TRUE(reader.selectImage(0));
    EXPECT_EQ(reader.lookUpSector(8, 4, 0, 1, 1, 256).status, k.status);
    const json im = fileJson(path)["images"][0];
    const json& driver = im["d88extract"]["files"][0];
    EXPECT_EQ(driver["outcome"], "not-cut");
    EXPECT_EQ(driver["reason"]["kind"], k.kind);
    EXPECT_EQ(driver["reason"]["text"], k.text);
    const d88test::ToolRun r = d88test::runTool(work.path(), {"-v", path});
    EXPECT_NE(r.err.find(d88test::consoleText(
                  "d88extract: DRIVER not cut: " + k.text + "\n")),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
