// SPDX-License-Identifier: MIT
// What a file holds, decided once: each definite signature and its near
// miss, the decision between the D88 and raw readings on their evidence,
// size fields that cannot be right, and one count of images in both tools.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "d88/byte_order.h"
#include "extract/extract.h"
#include "formats/identify.h"
#include "formats/open_file.h"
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
using formats::DecidedBy;
using formats::FormatChoice;
using formats::Reading;
using formats::Strength;
using nlohmann::json;

Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes padded(Bytes start, std::size_t size, std::uint8_t fill = 0) {
  start.resize(size, fill);
  return start;
}

// TeleDisk's header CRC, for a header the check holds for.
std::uint16_t teleDiskCrc(const Bytes& b, int n) {
  std::uint16_t crc = 0;
  for (int i = 0; i < n; ++i) {
    crc =
        static_cast<std::uint16_t>(crc ^ (b[static_cast<std::size_t>(i)] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0xa097
                                                      : crc << 1);
    }
  }
  return crc;
}

Bytes teleDisk(const char* signature, bool goodCrc) {
  Bytes b = padded(bytesOf(std::string(signature, 2)), 3000);
  b[2] = 0;     // volume sequence
  b[4] = 0x15;  // version 2.1
  b[9] = 2;     // sides
  const std::uint16_t crc = teleDiskCrc(b, 10);
  b[10] = static_cast<std::uint8_t>(crc ^ (goodCrc ? 0 : 1));
  b[11] = static_cast<std::uint8_t>(crc >> 8);
  return b;
}

// An FDI header for a 2HD disk of 77 x 2 x 8 x 1024, `data` bytes after it.
Bytes fdi(std::int64_t data) {
  Bytes b(4096 + static_cast<std::size_t>(data), 0);
  d88::writeLe32(b.data() + 4, 0x90);
  d88::writeLe32(b.data() + 8, 4096);
  d88::writeLe32(b.data() + 12, 77 * 2 * 8 * 1024);
  d88::writeLe32(b.data() + 16, 1024);
  d88::writeLe32(b.data() + 20, 8);
  d88::writeLe32(b.data() + 24, 2);
  d88::writeLe32(b.data() + 28, 77);
  return b;
}

// An LZH level 0 header of `size` bytes after its first two, its checksum
// holding.
Bytes lzhOfSize(int size) {
  Bytes b = padded(bytesOf(std::string("\x00\x00-lh0-", 7)), 3000, 0x01);
  b[0] = static_cast<std::uint8_t>(size);
  b[20] = 0;  // level 0
  std::uint8_t sum = 0;
  for (int i = 2; i < 2 + size; ++i) sum += b[static_cast<std::size_t>(i)];
  b[1] = sum;
  return b;
}

// Each definite signature at its place, and a near miss of it.
TEST(FrontDoorTest, EachSignatureIsFoundAndItsNearMissIsNot) {
  struct Row {
    const char* what;
    Bytes file;
    const char* id;  // nullptr: no signature
  };
  Bytes hfe = padded(bytesOf("HXCPICFE"), 512);
  hfe[9] = 80;  // tracks
  hfe[10] = 2;  // sides
  Bytes mfi = padded(bytesOf("MAMEFLOP"), 512);
  mfi[16] = 84;  // cylinders
  mfi[20] = 2;   // heads
  Bytes scp = padded(bytesOf("SCP"), 512);
  scp[5] = 3;   // revolutions
  scp[7] = 83;  // end track
  Bytes dim = Bytes(0x100 + 4096, 0);
  const std::string difc = "DIFC HEADER  ";
  std::copy(difc.begin(), difc.end(), dim.begin() + 0xab);
  const Row rows[] = {
      {"IMD", padded(bytesOf("IMD 1.18: 01/01/2000 00:00:09\r\n\x1a"), 4000),
       "imd"},
      {"IMD, seconds 00",
       padded(bytesOf("IMD 1.17: 31/12/1999 23:59:00"), 4000), "imd"},
      {"IMD without its version", padded(bytesOf("IMD disk"), 4000), nullptr},
      {"TeleDisk", teleDisk("TD", true), "teledisk"},
      {"TeleDisk, advanced", teleDisk("td", true), "teledisk"},
      {"TeleDisk of a wrong CRC", teleDisk("TD", false), nullptr},
      {"HFE", hfe, "hfe"},
      {"HFE of no track", padded(bytesOf("HXCPICFE"), 512), nullptr},
      {"MFI", mfi, "mfi"},
      {"MFI, older",
       [&] {
         Bytes b = mfi;
         const std::string old = "MESSFLOPPY";
         std::copy(old.begin(), old.end(), b.begin());
         return b;
       }(),
       "mfi"},
      {"MFI of no head", padded(bytesOf("MAMEFLOP"), 512), nullptr},
      {"SCP", scp, "scp"},
      {"SCP ending before it starts",
       [&] {
         Bytes b = scp;
         b[6] = 90;
         return b;
       }(),
       nullptr},
      {"NFD r0", padded(bytesOf(std::string("T98FDDIMAGE.R0\0", 15)), 4000),
       "nfd"},
      {"NFD r1", padded(bytesOf(std::string("T98FDDIMAGE.R1\0", 15)), 4000),
       "nfd"},
      {"NFD of another revision",
       padded(bytesOf(std::string("T98FDDIMAGE.R9\0", 15)), 4000), nullptr},
      {"DSK", padded(bytesOf("MV - CPCEMU Disk-File\r\nDisk-Info\r\n"), 4000),
       "dsk"},
      {"extended DSK",
       padded(bytesOf("EXTENDED CPC DSK File\r\nDisk-Info\r\n"), 4000), "edsk"},
      {"DIM", dim, "dim"},
      {"DIM a byte off",
       [&] {
         Bytes b = dim;
         b[0xab] = 'X';
         return b;
       }(),
       nullptr},
      {"FDI", fdi(77 * 2 * 8 * 1024), "fdi"},
      {"FDI a byte short", fdi(77 * 2 * 8 * 1024 - 1), nullptr},
      {"ZIP", padded(bytesOf("PK\x03\x04\x14"), 3000), "zip"},
      {"gzip", padded(bytesOf("\x1f\x8b\x08"), 3000), "gzip"},
      {"bzip2", padded(bytesOf("BZh91AY&SY"), 3000), "bzip2"},
      {"xz",
       padded(bytesOf(std::string("\xfd"
                                  "7zXZ\0",
                                  6)),
              3000),
       "xz"},
      {"7z", padded(bytesOf("7z\xbc\xaf\x27\x1c"), 3000), "7z"},
      {"86F", padded(bytesOf("86BF"), 3000), "86f"},
      {"LZH, level 0 of an empty name", lzhOfSize(22), "lzh"},
      {"LZH of a header too short for one", lzhOfSize(21), nullptr},
      {"LZH, level 2",
       [] {
         Bytes b = padded(bytesOf(std::string("\x20\x00-lh5-", 7)), 3000);
         b[20] = 2;
         return b;
       }(),
       "lzh"},
      {"tar",
       [] {
         Bytes b(1024, 0);
         const std::string ustar = "ustar";
         std::copy(ustar.begin(), ustar.end(), b.begin() + 257);
         return b;
       }(),
       "tar"},
      {"a D88 file", d88test::programDisk(), nullptr},
  };
  for (const Row& k : rows) {
    SCOPED_TRACE(k.what);
    const std::int32_t length = static_cast<std::int32_t>(
        std::min<std::size_t>(k.file.size(), formats::kSignatureBytes));
    const formats::Signature* s = formats::findSignature(
        k.file.data(), length, static_cast<std::int64_t>(k.file.size()));
    if (k.id == nullptr) {
      EXPECT_EQ(s, nullptr) << s->id;
    } else {
      ASSERT_NE(s, nullptr);
      EXPECT_STREQ(s->id, k.id);
    }
  }
}

// The readings weighed: a signature wins; the stronger reading wins; a
// close call is said; the command line overrides.
TEST(FrontDoorTest, TheStrongerReadingWins) {
  const formats::RawGeometry* twoD = formats::rawGeometryOfSize(327680);
  ASSERT_NE(twoD, nullptr);
  const auto d88Of = [](Strength s) {
    formats::D88Evidence e;
    e.headerRead = s != Strength::kNone;
    e.strength = s;
    return e;
  };
  const auto rawOf = [&](Strength s) {
    formats::RawEvidence e;
    e.geometry = s == Strength::kNone ? nullptr : twoD;
    e.bootSector = s == Strength::kStrong;
    e.strength = s;
    return e;
  };
  Bytes imd = padded(bytesOf("IMD 1.18: 01/01/2000 00:00:00"), 688);
  const formats::Signature* sig = formats::findSignature(imd.data(), 688, 688);
  ASSERT_NE(sig, nullptr);
  struct Row {
    const char* what;
    const formats::Signature* signature;
    Strength d88, raw;
    FormatChoice choice;
    Reading reading;
    DecidedBy by;
    bool close;
  };
  const Row rows[] = {
      {"a signature over a strong D88 reading", sig, Strength::kStrong,
       Strength::kStrong, FormatChoice::kAny, Reading::kFormat,
       DecidedBy::kSignature, false},
      {"a signature with --d88-only is named, not read", sig, Strength::kStrong,
       Strength::kNone, FormatChoice::kD88Only, Reading::kNotD88,
       DecidedBy::kSignature, false},
      {"--format=d88 over a signature", sig, Strength::kNone, Strength::kNone,
       FormatChoice::kD88, Reading::kD88, DecidedBy::kOption, false},
      {"--format=raw without a raw size", nullptr, Strength::kStrong,
       Strength::kNone, FormatChoice::kRaw, Reading::kNotD88,
       DecidedBy::kOption, false},
      {"--format=raw over a strong D88 reading", nullptr, Strength::kStrong,
       Strength::kWeak, FormatChoice::kRaw, Reading::kRaw, DecidedBy::kOption,
       false},
      {"a table that agrees over a raw size", nullptr, Strength::kStrong,
       Strength::kWeak, FormatChoice::kAny, Reading::kD88, DecidedBy::kEvidence,
       false},
      {"a boot sector over a header that could be one", nullptr,
       Strength::kWeak, Strength::kStrong, FormatChoice::kAny, Reading::kRaw,
       DecidedBy::kEvidence, false},
      {"a raw size over a header that could be one: close", nullptr,
       Strength::kWeak, Strength::kWeak, FormatChoice::kAny, Reading::kRaw,
       DecidedBy::kEvidence, true},
      {"both strong: close, the table's", nullptr, Strength::kStrong,
       Strength::kStrong, FormatChoice::kAny, Reading::kD88,
       DecidedBy::kEvidence, true},
      {"a raw size, no D88 header", nullptr, Strength::kNone, Strength::kWeak,
       FormatChoice::kAny, Reading::kRaw, DecidedBy::kEvidence, false},
      {"--d88-only over a raw size", nullptr, Strength::kWeak,
       Strength::kStrong, FormatChoice::kD88Only, Reading::kD88,
       DecidedBy::kDefault, false},
      {"nothing at all", nullptr, Strength::kNone, Strength::kNone,
       FormatChoice::kAny, Reading::kNotD88, DecidedBy::kDefault, false},
      {"a table that agrees, no rival", nullptr, Strength::kStrong,
       Strength::kNone, FormatChoice::kAny, Reading::kD88, DecidedBy::kEvidence,
       false},
  };
  for (const Row& k : rows) {
    SCOPED_TRACE(k.what);
    const formats::Identification id =
        formats::decide(k.signature, d88Of(k.d88), rawOf(k.raw), k.choice);
    EXPECT_EQ(id.reading, k.reading);
    EXPECT_EQ(id.by, k.by);
    EXPECT_EQ(id.closeCall, k.close);
  }
}

// A raw sector image of a 2D disk, sector by sector from `sectors`.
Bytes rawOf(const std::function<Bytes(int track, int r)>& sectors) {
  Bytes raw;
  for (int t = 0; t < 80; ++t) {
    for (int r = 1; r <= 16; ++r) {
      const Bytes s = sectors(t, r);
      raw.insert(raw.end(), s.begin(), s.end());
    }
  }
  return raw;
}

// The program disk's sectors, for a raw image of it.
Bytes programSector(int t, int r) {
  if (t == 4 && r == 4) return d88test::textSector("PUSH SPACE KEY", 0);
  return t == 8 ? d88test::saltedData(t, r, 0) : d88test::sectorData(t, r);
}

// A FAT12 boot sector's parameter block for `sectors` x `heads` x
// `cylinders` of 512 bytes, at the start of a raw image of that size.
Bytes fatImage(int cylinders, int heads, int sectors) {
  Bytes b(static_cast<std::size_t>(cylinders) * heads * sectors * 512, 0);
  b[0] = 0xeb;
  b[1] = 0x3c;
  b[2] = 0x90;
  d88::writeLe16(b.data() + 0x0b, 512);
  b[0x0d] = 1;                         // sectors a cluster
  d88::writeLe16(b.data() + 0x0e, 1);  // reserved sectors
  b[0x10] = 2;                         // FATs
  d88::writeLe16(b.data() + 0x11, 224);
  d88::writeLe16(b.data() + 0x13,
                 static_cast<std::uint32_t>(cylinders * heads * sectors));
  b[0x15] = 0xf0;
  d88::writeLe16(b.data() + 0x16, 9);
  d88::writeLe16(b.data() + 0x18, static_cast<std::uint32_t>(sectors));
  d88::writeLe16(b.data() + 0x1a, static_cast<std::uint32_t>(heads));
  b[510] = 0x55;
  b[511] = 0xaa;
  return b;
}

class FrontDoorFilesTest : public d88test::ToolTest {
 protected:
  d88test::Captured info(std::vector<std::string> args) {
    return d88test::runMain(work.path(), info::infoMain, "d88info",
                            std::move(args));
  }
  json fileJson(const std::string& path,
                std::vector<std::string> options = {}) {
    options.push_back("--json");
    options.push_back(path);
    const d88test::Captured r = info(std::move(options));
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out)["files"][0];
  }
};

// The raw image of a real program disk: its first sector happens to hold
// 0x00 at 0x1b (the 2D media byte) and 18690 at 0x1c, so that its start
// reads as a D88 header; it is cut as its D88 file is all the same.
TEST_F(FrontDoorFilesTest, ARawImageWhoseStartLooksLikeAHeaderIsRaw) {
  const Bytes raw = rawOf([](int t, int r) {
    Bytes s = programSector(t, r);
    if (t == 0 && r == 1) {
      s[0x1b] = 0;
      d88::writeLe32(s.data() + 0x1c, 18690);
      d88::writeLe32(s.data() + 0x20, 0x2b0);  // a "track" in the file
    }
    return s;
  });
  const std::string path = inputs.write("program.2d", raw);
  const d88test::ToolRun r = d88test::runTool(work.path(), {path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, d88test::consoleText(
                       d88test::kProgramDiskLine +
                       d88test::cuttingLines(d88test::programFiles())));
  expectFiles(d88test::programFiles());
  const json f = fileJson(path);
  EXPECT_EQ(f["format"], "raw");
  EXPECT_EQ(f["identified"]["by"], "evidence");
  EXPECT_EQ(f["identified"]["close_call"], true);
  EXPECT_EQ(f["identified"]["d88_evidence"]["strength"], "weak");
  EXPECT_EQ(f["identified"]["raw_evidence"]["strength"], "weak");
  EXPECT_EQ(f["images"].size(), 1u);
  // Read as D88 when asked.
  const json d88 = fileJson(path, {"--format=d88"});
  EXPECT_EQ(d88["format"], "d88");
  EXPECT_EQ(d88["identified"]["by"], "option");
}

// PC raw images with a FAT12 boot sector are raw sector images of their
// geometry, one image, however their boot sector reads as a header.
TEST_F(FrontDoorFilesTest, RawImagesWithABootSectorAreRaw) {
  struct Row {
    const char* what;
    int cylinders, heads, sectors;
  };
  const Row rows[] = {
      {"720K", 80, 2, 9}, {"1.2M", 80, 2, 15}, {"1.44M", 80, 2, 18}};
  for (const Row& k : rows) {
    SCOPED_TRACE(k.what);
    const std::string path =
        inputs.write("pc.img", fatImage(k.cylinders, k.heads, k.sectors));
    const json f = fileJson(path);
    EXPECT_EQ(f["format"], "raw");
    ASSERT_EQ(f["images"].size(), 1u);
    EXPECT_EQ(f["identified"]["raw_evidence"]["boot_sector"], true);
    EXPECT_EQ(f["identified"]["raw_evidence"]["strength"], "strong");
    EXPECT_EQ(f["raw_geometry"]["sectors"], k.sectors);
    const d88test::Captured text = info({path});
    EXPECT_NE(text.out.find("  read:    as a raw sector image: its size is "
                            "that of a raw sector image of "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("and its boot sector gives that geometry"),
              std::string::npos);
  }
  // A boot sector that gives another geometry is no evidence.
  Bytes other = fatImage(80, 2, 9);
  d88::writeLe16(other.data() + 0x18, 10);
  const json f = fileJson(inputs.write("pc.img", other));
  EXPECT_EQ(f["identified"]["raw_evidence"]["boot_sector"], false);
}

// A D88 file whose size happens to be a raw geometry's is read as the D88
// file its table says it is.
TEST_F(FrontDoorFilesTest, AD88FileOfARawSizeIsD88) {
  D88Builder b;
  d88test::addDataDisk(b, 1);
  d88test::addDataDisk(b, 2);
  Bytes file = b.build();
  ASSERT_LT(file.size(), 327680u);
  // The second image's size field covers the rest, up to a 2D image's size.
  const std::int32_t second = d88::readLe32(file.data() + 0x1c);
  const std::size_t grow = 327680 - file.size();
  d88::writeLe32(file.data() + second + 0x1c,
                 static_cast<std::uint32_t>(
                     d88::readLe32(file.data() + second + 0x1c) + grow));
  file.resize(327680, 0);
  const std::string path = inputs.write("two.d88", file);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--d88-only"}}) {
    SCOPED_TRACE(options.empty() ? "decided" : "--d88-only");
    const json f = fileJson(path, options);
    EXPECT_EQ(f["format"], "d88");
    EXPECT_EQ(f["images"].size(), 2u);
    std::vector<std::string> args = options;
    args.push_back(path);
    const d88test::TempDir out;
    const d88test::ToolRun r = d88test::runTool(out.path(), args);
    EXPECT_EQ(r.status, 0);
    expectFilesIn(out.path(), d88test::dataFiles(2));
  }
  const json f = fileJson(path);
  EXPECT_EQ(f["identified"]["d88_evidence"]["strength"], "strong");
  EXPECT_EQ(f["identified"]["d88_evidence"]["tracks_examined"],
            formats::kExamined);
  EXPECT_EQ(f["identified"]["d88_evidence"]["tracks_agreeing"],
            formats::kExamined);
  EXPECT_EQ(f["identified"]["close_call"], false);
}

// A definite signature stops the D88 reading: a file that starts as an IMD
// image holds no D88 images, whatever follows, unless asked for.
TEST_F(FrontDoorFilesTest, ASignatureStopsTheD88Reading) {
  Bytes file = d88test::programDisk();
  const std::string imd = "IMD 1.18: 01/01/2000 00:00:00";
  std::copy(imd.begin(), imd.end(), file.begin());
  const std::string path = inputs.write("disk.imd", file);
  const json f = fileJson(path);
  EXPECT_EQ(f["format"], "not-d88");
  EXPECT_TRUE(f["images"].empty());
  EXPECT_EQ(f["identified"]["signature"]["id"], "imd");
  EXPECT_EQ(f["identified"]["d88_evidence"], nullptr);
  expectNothingHappened(d88test::runTool(work.path(), {path}));
  // --format=d88 reads it as the D88 file it also is.
  const json d88 = fileJson(path, {"--format=d88"});
  EXPECT_EQ(d88["format"], "d88");
  const d88test::ToolRun r =
      d88test::runTool(work.path(), {"--format=d88", path});
  EXPECT_EQ(r.out, d88test::consoleText(
                       d88test::kProgramDiskLine +
                       d88test::cuttingLines(d88test::programFiles())));
}

// --format takes d88 or raw; raw needs a raw size.
TEST_F(FrontDoorFilesTest, FormatOptionIsChecked) {
  const std::string path = inputs.write("disk.d88", d88test::programDisk());
  const d88test::ToolRun wrong =
      d88test::runTool(work.path(), {"--format=imd", path});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("option '--format' takes d88 or raw, not 'imd'"),
            std::string::npos)
      << wrong.err;
  const d88test::Captured infoWrong = info({"--format=x", path});
  EXPECT_EQ(infoWrong.status, 1);
  const json f = fileJson(path, {"--format=raw"});
  EXPECT_EQ(f["format"], "not-d88");
  EXPECT_EQ(f["not_d88"], "not a raw sector image: its size of " +
                              std::to_string(d88test::programDisk().size()) +
                              " bytes is no known geometry's");
  expectNothingHappened(d88test::runTool(work.path(), {"--format=raw", path}));
}

// A size field that cannot be right loses no disk: both tools read the
// image to the end of its last track.
TEST_F(FrontDoorFilesTest, ASizeFieldThatCannotBeRightIsMended) {
  const Bytes clean = d88test::dataDisk();
  const json want = fileJson(inputs.write("clean.d88", clean))["images"][0];
  std::int32_t lastTrack = 0;
  for (int t = 0; t < 164; ++t) {
    lastTrack = std::max(lastTrack, d88::readLe32(clean.data() + 0x20 + 4 * t));
  }
  struct Row {
    const char* what;
    std::int32_t field;
  };
  const Row rows[] = {{"0", 0},
                      {"100", 100},
                      {"a header less one", 687},
                      {"the last track's start", lastTrack}};
  for (const Row& k : rows) {
    SCOPED_TRACE(k.what);
    Bytes file = clean;
    d88::writeLe32(file.data() + 0x1c, static_cast<std::uint32_t>(k.field));
    const std::string path = inputs.write("mended.d88", file);
    const d88test::TempDir out;
    const d88test::ToolRun r = d88test::runTool(out.path(), {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, d88test::consoleText(
                         d88test::kDataDiskLine +
                         d88test::cuttingLines(d88test::dataFiles())));
    expectFilesIn(out.path(), d88test::dataFiles());
    const json f = fileJson(path);
    ASSERT_EQ(f["images"].size(), 1u);
    EXPECT_EQ(f["trailing_data"], nullptr);
    const json& im = f["images"][0];
    EXPECT_EQ(im["content_checksum"], want["content_checksum"]);
    EXPECT_EQ(im["size_field"], k.field);
    EXPECT_EQ(im["size_field_as_read"], clean.size());
    std::vector<std::string> ids;
    for (const json& finding : im["findings"]) ids.push_back(finding["id"]);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids[0], "size-field-mended");
  }
}

// One count of images: d88extract's message and d88info's report agree, on
// trailing bytes, on the image limit and past it.
TEST_F(FrontDoorFilesTest, BothToolsCountTheSameImages) {
  const auto blanks = [](int images) {
    D88Builder b;
    for (int i = 0; i < images; ++i) b.image("BLANK").fullTrack(0);
    return b.build();
  };
  struct Row {
    const char* what;
    Bytes file;
    int images;
    std::int64_t trailing;  // where trailing data starts; -1: none
  };
  Bytes withTail = blanks(1);
  const auto oneImage = static_cast<std::int64_t>(withTail.size());
  withTail.resize(withTail.size() + 700, 0);
  const Bytes sixtyFour = blanks(64);
  const Row rows[] = {
      {"1 image and 700 bytes that are none", withTail, 1, oneImage},
      {"64 images", sixtyFour, 64, -1},
      {"65 images", blanks(65), 64,
       static_cast<std::int64_t>(sixtyFour.size())},
      {"66 images", blanks(66), 64,
       static_cast<std::int64_t>(sixtyFour.size())},
  };
  for (const Row& k : rows) {
    SCOPED_TRACE(k.what);
    const std::string path = inputs.write("blank.d88", k.file);
    const json f = fileJson(path);
    EXPECT_EQ(f["images"].size(), static_cast<std::size_t>(k.images));
    if (k.trailing < 0) {
      EXPECT_EQ(f["trailing_data"], nullptr);
    } else {
      EXPECT_EQ(f["trailing_data"]["offset"], k.trailing);
      ASSERT_EQ(f["findings"].size(), 1u);
      const std::string said = f["findings"][0]["text"];
      EXPECT_EQ(
          said.find(" follow image 63 and are not read") != std::string::npos,
          k.images == 64)
          << said;
    }
    const d88test::ToolRun r = d88test::runTool(work.path(), {"-v", path});
    EXPECT_EQ(r.err,
              d88test::consoleText("d88extract: no program or data disk in " +
                                   path + " (" + std::to_string(k.images) +
                                   (k.images == 1 ? " image" : " images") +
                                   "); see why with: d88info " + path + "\n"));
    const d88test::Captured text = info({path});
    EXPECT_EQ(text.out.rfind(path + ": " + std::to_string(k.images) +
                                 (k.images == 1 ? " image\n" : " images\n"),
                             0),
              0u);
  }
}

// What one in-process run chose is not the next run's choice.
TEST_F(FrontDoorFilesTest, EachRunStartsWithItsOwnChoice) {
  const Bytes raw = rawOf(programSector);
  const std::string path = inputs.write("program.2d", raw);
  const d88test::Captured asD88 = d88test::runMain(
      work.path(), extract::extractMain, "d88extract", {"--format=d88", path});
  EXPECT_EQ(asD88.out, "");
  const d88test::Captured decided =
      d88test::runMain(work.path(), extract::extractMain, "d88extract", {path});
  EXPECT_EQ(decided.out, d88test::kProgramDiskLine +
                             d88test::cuttingLines(d88test::programFiles()));
}

// A file of a signature's format is read whole up to the bound, and one
// byte past it is refused.
TEST_F(FrontDoorFilesTest, AFormatsFileIsBounded) {
  for (const std::int64_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    const Bytes file =
        padded(bytesOf("IMD 1.18: 01/01/2000 00:00:00\r\n\x1a"),
               static_cast<std::size_t>(formats::kMaxSourceBytes + extra));
    const json f = fileJson(inputs.write("big.imd", file));
    const std::string said = f["not_d88"].is_string() ? f["not_d88"] : "";
    EXPECT_EQ(said.find("it is larger than 64 MiB") != std::string::npos,
              extra == 1)
        << said;
  }
}

// The JSON says which later image's file replaces each file, as the text
// view's warning does: the page takes it from there.
TEST_F(FrontDoorFilesTest, TheJsonSaysWhichImageReplacesAFile) {
  D88Builder b;
  d88test::addDataDisk(b, 1);
  d88test::addProgramDisk(b);
  d88test::addDataDisk(b, 2, {60});
  const json f = fileJson(inputs.write("three.d88", b.build()));
  ASSERT_EQ(f["images"].size(), 3u);
  for (const json& cut : f["images"][0]["d88extract"]["files"]) {
    SCOPED_TRACE(cut["name"].get<std::string>());
    // Image 2 lacks track 60, so MUS00 and MUS01 stay image 0's.
    const bool kept = cut["name"] == "MUS00" || cut["name"] == "MUS01";
    EXPECT_EQ(cut["replaced_by"], kept ? json(nullptr) : json(2));
  }
  for (const json& cut : f["images"][1]["d88extract"]["files"]) {
    EXPECT_EQ(cut["replaced_by"], nullptr);
  }
  for (const json& cut : f["images"][2]["d88extract"]["files"]) {
    EXPECT_EQ(cut["replaced_by"], nullptr);
  }
}

}  // namespace
