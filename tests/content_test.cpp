// SPDX-License-Identifier: MIT
// d88info's content checksums: the sectors in logical order, whatever order
// a writer stored them in, equal to those of the raw sector image; and
// whether the disk is regular enough for a raw image to hold it.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "info/views.h"
#include "tests/d88_builder.h"
#include "tests/temp_files.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::Sector;
using nlohmann::json;

std::string hex(const unsigned char* bytes, std::size_t size) {
  std::string out;
  char two[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

std::string crcOf(const Bytes& bytes) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(),
                          static_cast<uInt>(bytes.size()));
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

// The digest of `bytes` as libgcrypt computes it in one call.
std::string digestOf(int algorithm, const Bytes& bytes) {
  gcry_check_version(nullptr);
  std::vector<unsigned char> digest(gcry_md_get_algo_dlen(algorithm));
  gcry_md_hash_buffer(algorithm, digest.data(), bytes.data(), bytes.size());
  return hex(digest.data(), digest.size());
}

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

class ContentTest : public ::testing::Test {
 protected:
  json reportOn(const Bytes& file) {
    const std::string path = dir.write("disk.d88", file);
    return json::parse(info::jsonReport(path, false))["images"][0];
  }
  std::string textOn(const Bytes& file) {
    return info::textView(info::analyse(dir.write("disk.d88", file), false));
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
  const Bytes raw = rawImage(Disk{});
  // Each case builds the regular disk with one change at track `at`.
  struct Case {
    const char* name;
    std::function<void(D88Builder&, int track)> change;  // after the track
    std::vector<json> why;                               // not_regular
    bool sameContent;  // the content is still the raw image's
  } cases[] = {
      {"a repeated ID, the first of them read",
       [](D88Builder& b, int t) {
         if (t == 3) b.sector({1, 1, 2, 1}, d88test::sectorData(9, 9));
       },
       {{{"id", "duplicate-id"}, {"track", 3}, {"text", nullptr}}},
       true},
      {"an ID off its track",
       [](D88Builder& b, int t) {
         if (t == 5) b.sector({9, 0, 9, 1}, d88test::sectorData(9, 9));
       },
       {{{"id", "id-off-track"}, {"track", 5}, {"text", nullptr}},
        {{"id", "sector-counts-differ"},
         {"track", 5},
         {"text", "track 0 holds 8 sectors, track 5 holds 9"}}},
       false},
      {"a sector more",
       [](D88Builder& b, int t) {
         if (t == 0) b.sector({0, 0, 9, 1}, d88test::sectorData(0, 9));
       },
       {{{"id", "sector-counts-differ"},
         {"track", 1},
         {"text", "track 0 holds 9 sectors, track 1 holds 8"}}},
       false},
      {"a short sector",
       [](D88Builder& b, int t) {
         if (t == 2) b.sector({1, 0, 9, 0}, d88test::sectorData(2, 9, 128));
       },
       {{{"id", "sector-counts-differ"},
         {"track", 2},
         {"text", "track 0 holds 8 sectors, track 2 holds 9"}},
        {{"id", "sector-sizes-differ"},
         {"track", 2},
         {"text", "track 2 holds sectors of 256 and 128 bytes"}}},
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    D88Builder b;
    b.image("CONTENT");
    for (int t = 0; t < 8; ++t) {
      b.track(t);
      for (int r = 1; r <= 8; ++r) {
        b.sector(
            {static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2),
             static_cast<std::uint8_t>(r), 1},
            d88test::sectorData(t, r));
      }
      k.change(b, t);
    }
    const json im = reportOn(b.build());
    const json& layout = im["content_layout"];
    EXPECT_EQ(layout["regular"], false);
    EXPECT_EQ(layout["geometry"], nullptr);
    EXPECT_EQ(layout["not_regular"], json(k.why)) << layout.dump();
    EXPECT_EQ(im["content_checksum"]["crc32"] == crcOf(raw), k.sameContent);
  }
}

TEST_F(ContentTest, TracksThatDoNotMakeARawImage) {
  // Tracks of 8 sectors of 256 bytes, but those of `halfTrack` 128.
  const auto disk = [](std::vector<int> tracks,
                       std::function<void(D88Builder&)> more = nullptr,
                       int halfTrack = -1) {
    D88Builder b;
    b.image("CONTENT");
    for (int t : tracks) {
      b.track(t);
      const bool half = t == halfTrack;
      for (int r = 1; r <= 8; ++r) {
        b.sector(
            {static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2),
             static_cast<std::uint8_t>(r),
             static_cast<std::uint8_t>(half ? 0 : 1)},
            d88test::sectorData(t, r, half ? 128 : 256));
      }
    }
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

}  // namespace
