// SPDX-License-Identifier: MIT
// d88info's content checksums: the sectors in logical order, whatever order
// a writer stored them in, equal to those of the raw sector image; and
// whether the disk is regular enough for a raw image to hold it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "d88/byte_order.h"
#include "d88/d88_reader.h"
#include "info/views.h"
#include "tests/checksums.h"
#include "tests/d88_builder.h"
#include "tests/info_reports.h"
#include "tests/temp_files.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::Sector;
using nlohmann::json;

using d88test::crcOf;
using d88test::digestOf;

// A small regular disk: `cylinders` x `heads` tracks of `sectors` sectors of
// 256 bytes, each track's records stored in the order `order` gives for it
// (a list of R), by 2 x C + H unless `step` says otherwise.
struct Disk {
  int cylinders = 4, heads = 2, sectors = 8;
  std::uint8_t media = 0x00;
  int step = 1;  // table entries between one track and the next
  std::function<std::vector<int>(int track)> order = [](int) {
    return std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8};
  };
};

// Its raw sector image: every track in turn, its sectors by R.
Bytes rawImage(const Disk& d) {
  Bytes raw;
  for (int t = 0; t < d.cylinders * d.heads; ++t) {
    for (int r = 1; r <= d.sectors; ++r) {
      const Bytes data = d88test::sectorData(t, r);
      raw.insert(raw.end(), data.begin(), data.end());
    }
  }
  return raw;
}

// The same disk as a D88 file, and its sector data in record order.
Bytes build(const Disk& d, Bytes* recordOrder = nullptr) {
  D88Builder b;
  b.image("CONTENT", d.media);
  for (int t = 0; t < d.cylinders * d.heads; ++t) {
    b.track(t * d.step);
    for (int r : d.order(t)) {
      const auto c = static_cast<std::uint8_t>(t / d.heads);
      const auto h = static_cast<std::uint8_t>(t % d.heads);
      b.sector({c, h, static_cast<std::uint8_t>(r), 1},
               d88test::sectorData(t, r));
      if (recordOrder != nullptr) {
        const Bytes data = d88test::sectorData(t, r);
        recordOrder->insert(recordOrder->end(), data.begin(), data.end());
      }
    }
  }
  return b.build();
}

// Adds track `t` of a regular disk by 2 x C + H: sectors R1 to R`sectors`
// of `bytes` bytes, their data that of track `t + salt`.
void addTrack(D88Builder& b, int t, int sectors = 8, int bytes = 256,
              int salt = 0) {
  std::uint8_t n = 0;
  while ((128 << n) < bytes) ++n;
  b.track(t);
  for (int r = 1; r <= sectors; ++r) {
    b.sector(
        {static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2),
         static_cast<std::uint8_t>(r), n},
        d88test::sectorData(t + salt, r, bytes));
  }
}

class ContentTest : public ::testing::Test {
 protected:
  json reportOn(const Bytes& file) {
    return d88test::firstImageReport(dir, file);
  }
  std::string textOn(const Bytes& file) {
    return d88test::textReport(dir, file);
  }

  d88test::TempDir dir;
};

TEST_F(ContentTest, LogicalOrderIsTheRawImageWhateverTheRecordOrder) {
  const auto skewed = [](int track) {
    std::vector<int> rs;
    for (int i = 0; i < 8; ++i) rs.push_back((i + track) % 8 + 1);
    return rs;
  };
  const auto interleaved = [](int) {
    return std::vector<int>{1, 5, 2, 6, 3, 7, 4, 8};
  };
  const auto reversed = [](int) {
    return std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1};
  };
  Disk inOrder;
  Disk skew;
  skew.order = skewed;
  Disk interleave;
  interleave.order = interleaved;
  Disk reverse;
  reverse.order = reversed;
  reverse.cylinders = 3;
  // Single-sided: every even entry by 2 x C + H, or one entry a cylinder.
  Disk evenEntries;
  evenEntries.heads = 1;
  evenEntries.step = 2;
  evenEntries.order = skewed;
  Disk byCylinder;
  byCylinder.heads = 1;
  byCylinder.media = 0x30;
  byCylinder.order = interleaved;
  struct Case {
    const char* name;
    Disk disk;
  } cases[] = {{"in order", inOrder},         {"skewed", skew},
               {"interleaved", interleave},   {"reversed", reverse},
               {"even entries", evenEntries}, {"by cylinder", byCylinder}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Bytes recordOrder;
    const Bytes file = build(k.disk, &recordOrder);
    const Bytes raw = rawImage(k.disk);
    const json im = reportOn(file);
    const json& content = im["content_checksum"];
    EXPECT_EQ(content["crc32"], crcOf(raw));
    EXPECT_EQ(content["md5"], digestOf(GCRY_MD_MD5, raw));
    EXPECT_EQ(content["sha1"], digestOf(GCRY_MD_SHA1, raw));
    EXPECT_EQ(content["bytes"], raw.size());
    EXPECT_EQ(content["sectors"], k.disk.cylinders * k.disk.heads * 8);
    // The checksum in record order is the stored order's.
    EXPECT_EQ(im["record_checksum"]["crc32"], crcOf(recordOrder));
    const json& layout = im["content_layout"];
    EXPECT_EQ(layout["regular"], true) << layout.dump();
    EXPECT_EQ(layout["geometry"], json({{"cylinders", k.disk.cylinders},
                                        {"heads", k.disk.heads},
                                        {"sectors", 8},
                                        {"sector_bytes", 256}}));
    EXPECT_EQ(layout["not_regular"], json::array());
  }
  // The text view names the two apart.
  Bytes recordOrder;
  const Bytes skewedFile = build(skew, &recordOrder);
  const std::string text = textOn(skewedFile);
  const Bytes raw = rawImage(skew);
  EXPECT_NE(text.find("  crc32:   " + crcOf(recordOrder) +
                      " (all sector data, in record order, 16384 bytes)\n"
                      "  content: crc32 " +
                      crcOf(raw) + ", sha1 " + digestOf(GCRY_MD_SHA1, raw) +
                      " (64 sectors in logical order, 16384 bytes)\n"
                      "  layout:  regular, 4 x 2 x 8 x 256 (cylinders x heads "
                      "x sectors x bytes), as a raw sector image holds it\n"),
            std::string::npos)
      << text;
  EXPECT_NE(crcOf(recordOrder), crcOf(raw));
}

TEST_F(ContentTest, KnownAnswers) {
  // One sector of "abc": the digests every MD5 and SHA-1 gives for it.
  D88Builder b;
  b.image("ABC").track(0);
  b.sector({0, 0, 1, 0}, Bytes{'a', 'b', 'c'});
  const json content = reportOn(b.build())["content_checksum"];
  EXPECT_EQ(content["crc32"], "352441c2");
  EXPECT_EQ(content["md5"], "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(content["sha1"], "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(ContentTest, IrregularDisksSayWhy) {
  // The raw image of the regular disk with `extra` after the sector of
  // track `track` whose R is `afterR` (before it when negative): where a
  // sector taken in logical order stands.
  const auto rawWith = [](int track, int afterR, const Bytes& extra) {
    Bytes raw;
    for (int t = 0; t < 8; ++t) {
      for (int r = 1; r <= 8; ++r) {
        const Bytes data = d88test::sectorData(t, r);
        if (t == track && r == -afterR) {
          raw.insert(raw.end(), extra.begin(), extra.end());
        }
        raw.insert(raw.end(), data.begin(), data.end());
        if (t == track && r == afterR) {
          raw.insert(raw.end(), extra.begin(), extra.end());
        }
      }
    }
    return raw;
  };
  // Each case builds the regular disk with a change before and after the
  // records of each track.
  struct Case {
    const char* name;
    std::function<void(D88Builder&, int track, bool before)> change;
    std::vector<json> why;  // not_regular
    Bytes content;          // the sectors in logical order
  } cases[] = {
      {"a repeated ID, the first of them read",
       [](D88Builder& b, int t, bool before) {
         if (t == 3 && !before)
           b.sector({1, 1, 2, 1}, d88test::sectorData(9, 9));
       },
       {{{"id", "duplicate-id"},
         {"track", 3},
         {"text", nullptr},
         {"explanation", "track 3"}}},
       rawWith(-1, 0, {})},
      // Its R is that of a sector of the track, which it comes before.
      {"an ID off its track",
       [](D88Builder& b, int t, bool before) {
         if (t == 5 && before)
           b.sector({9, 0, 3, 1}, d88test::sectorData(9, 9));
       },
       {{{"id", "id-off-track"},
         {"track", 5},
         {"text", nullptr},
         {"explanation", "track 5"}},
        {{"id", "sector-counts-differ"},
         {"track", 5},
         {"text", "track 0 holds 8 sectors, track 5 holds 9"},
         {"explanation", "track 0 holds 8 sectors, track 5 holds 9"}}},
       rawWith(5, -3, d88test::sectorData(9, 9))},
      {"a sector more",
       [](D88Builder& b, int t, bool before) {
         if (t == 0 && !before)
           b.sector({0, 0, 9, 1}, d88test::sectorData(0, 9));
       },
       {{{"id", "sector-counts-differ"},
         {"track", 1},
         {"text", "track 0 holds 9 sectors, track 1 holds 8"},
         {"explanation", "track 0 holds 9 sectors, track 1 holds 8"}}},
       rawWith(0, 8, d88test::sectorData(0, 9))},
      {"a short sector",
       [](D88Builder& b, int t, bool before) {
         if (t == 2 && !before)
           b.sector({1, 0, 9, 0}, d88test::sectorData(2, 9, 128));
       },
       {{{"id", "sector-counts-differ"},
         {"track", 2},
         {"text", "track 0 holds 8 sectors, track 2 holds 9"},
         {"explanation", "track 0 holds 8 sectors, track 2 holds 9"}},
        {{"id", "sector-sizes-differ"},
         {"track", 2},
         {"text", "track 2 holds sectors of 256 and 128 bytes"},
         {"explanation", "track 2 holds sectors of 256 and 128 bytes"}}},
       rawWith(2, 8, d88test::sectorData(2, 9, 128))},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    D88Builder b;
    b.image("CONTENT");
    for (int t = 0; t < 8; ++t) {
      b.track(t);
      k.change(b, t, true);
      for (int r = 1; r <= 8; ++r) {
        b.sector(
            {static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2),
             static_cast<std::uint8_t>(r), 1},
            d88test::sectorData(t, r));
      }
      k.change(b, t, false);
    }
    const json im = reportOn(b.build());
    const json& layout = im["content_layout"];
    EXPECT_EQ(layout["regular"], false);
    EXPECT_EQ(layout["geometry"], nullptr);
    EXPECT_EQ(layout["not_regular"], json(k.why)) << layout.dump();
    EXPECT_EQ(im["content_checksum"]["crc32"], crcOf(k.content));
    EXPECT_EQ(im["content_checksum"]["sha1"],
              digestOf(GCRY_MD_SHA1, k.content));
  }
}

TEST_F(ContentTest, TracksThatDoNotMakeARawImage) {
  // Tracks of 8 sectors of 256 bytes, but those of `halfTrack` 128.
  const auto disk = [](std::vector<int> tracks,
                       std::function<void(D88Builder&)> more = nullptr,
                       int halfTrack = -1) {
    D88Builder b;
    b.image("CONTENT");
    for (int t : tracks) addTrack(b, t, 8, t == halfTrack ? 128 : 256);
    if (more) more(b);
    return b.build();
  };
  struct Case {
    const char* name;
    Bytes file;
    std::string layout;  // the text view's line
  } cases[] = {
      {"a gap", disk({0, 1, 2, 3, 4, 6, 7}),
       "not regular, unlike a raw sector image: tracks-missing (track 5 is "
       "missing, though track 7 is present)"},
      {"a last cylinder of one side", disk({0, 1, 2, 3, 4}),
       "not regular, unlike a raw sector image: tracks-missing (track 5 is "
       "missing, so cylinder 2 has one side only)"},
      {"even entries with a gap", disk({0, 2, 6}),
       "not regular, unlike a raw sector image: tracks-missing (track 4 is "
       "missing, though track 6 is present)"},
      {"no tracks", disk({}),
       "not regular, unlike a raw sector image: tracks-missing (no track is "
       "usable)"},
      // Track 3 is track 2 again: the walk is shared, so is its content.
      {"two tracks at one place",
       disk(
           {0, 1, 2, 3},
           [](D88Builder& b) { b.trackOffset(3, 0x2b0 + 2 * 8 * (16 + 256)); }),
       "not regular, unlike a raw sector image: tracks-overlap (track 3), "
       "id-off-track (track 3)"},
      {"a track of smaller sectors", disk({0, 1, 2, 3}, nullptr, 2),
       "not regular, unlike a raw sector image: sector-sizes-differ (track "
       "0's sectors hold 256 bytes, track 2's hold 128)"},
      // The last track holds no records; its size is not another size. The
      // size field reaches a byte past it: an entry at the image's end is
      // an unused one, no track.
      {"an empty track",
       disk({0, 1, 2, 3},
            [](D88Builder& b) {
              b.track(4).sizeField(0x2b0 + 4 * 8 * 272 + 1);
            }),
       "not regular, unlike a raw sector image: tracks-missing (track 5 is "
       "missing, so cylinder 2 has one side only), sector-counts-differ "
       "(track 0 holds 8 sectors, track 4 holds 0)"},
      {"one cylinder, one side", disk({0}),
       "regular, 1 x 1 x 8 x 256 (cylinders x heads x sectors x bytes), as a "
       "raw sector image holds it"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string text = textOn(k.file);
    EXPECT_NE(text.find("  layout:  " + k.layout + "\n"), std::string::npos)
        << text;
  }
}

TEST_F(ContentTest, ContentBeyondItsBudgetIsNotChecksummed) {
  // `entries` table entries at one track of two 16 KiB sectors: each
  // entry's track is that track again in logical order.
  const auto shared = [](int entries) {
    D88Builder b;
    b.image("SHARED").track(0);
    b.sector({0, 0, 1, 7}, d88test::sectorData(0, 1, 16384));
    b.sector({0, 0, 2, 7}, d88test::sectorData(0, 2, 16384));
    Bytes file = b.build();
    const std::int32_t track0 = d88::readLe32(file.data() + 0x20);
    for (int t = 1; t < entries; ++t) {
      d88test::putLe32(file, 0x20 + 4 * static_cast<std::size_t>(t), track0);
    }
    return file;
  };
  // 80 tracks of 16 sectors of 4 KiB, each track its own.
  D88Builder b;
  b.image("LARGE");
  for (int t = 0; t < 80; ++t) addTrack(b, t, 16, 4096);
  const std::string limits =
      " sectors; the content checksums cover at most 4194304 bytes and "
      "131072 sectors";
  struct Case {
    const char* name;
    Bytes file;
    std::string leftOut;  // "": checksummed
  } cases[] = {
      {"4 MiB at most", shared(128), ""},
      {"a track more", shared(129),
       "its sectors in logical order come to 4227072 bytes and 258" + limits},
      {"5 MiB of tracks of their own", b.build(),
       "its sectors in logical order come to 5242880 bytes and 1280" + limits},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const json im = reportOn(k.file);
    if (k.leftOut.empty()) {
      EXPECT_EQ(im["content_left_out"], nullptr);
      EXPECT_EQ(im["content_checksum"]["bytes"], 4194304);
      continue;
    }
    EXPECT_EQ(im["content_checksum"], nullptr);
    EXPECT_EQ(im["content_left_out"], k.leftOut);
    EXPECT_NE(
        textOn(k.file).find("  content: not checksummed: " + k.leftOut + "\n"),
        std::string::npos);
  }
  EXPECT_EQ(reportOn(shared(129))["record_checksum"]["bytes"], 129 * 32768);
}

TEST_F(ContentTest, EveryImageHasItsOwnBudget) {
  // Four images of 1.3 MB each: more than the budget together.
  D88Builder b;
  for (int image = 0; image < 4; ++image) {
    b.image("IMAGE");
    for (int t = 0; t < 80; ++t) addTrack(b, t, 16, 1024, image);
  }
  const std::string path = dir.write("disk.d88", b.build());
  const json report = json::parse(d88test::jsonReport(path, false));
  ASSERT_EQ(report["images"].size(), 4u);
  for (const json& im : report["images"]) {
    EXPECT_EQ(im["content_checksum"]["bytes"], 80 * 16 * 1024);
    EXPECT_EQ(im["content_layout"]["regular"], true);
  }
}

}  // namespace
