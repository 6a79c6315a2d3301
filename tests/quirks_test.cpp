// SPDX-License-Identifier: MIT
// Quirks that known D88 writers leave in real files: d88info names each
// once and gives the content checksum and layout of the disk it stands for,
// the clean disk's, while every other finding and the record-order checksum
// follow the bytes as the reader reads them.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "info/analysis.h"
#include "info/info.h"
#include "tests/checksums.h"
#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/temp_files.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::Sector;
using nlohmann::json;

constexpr int kTracks = 10;  // the clean disk: 5 x 2 x 16 x 256

// The clean disk's tracks, each record's count from `countOf` (-1: 16),
// and `extra` tracks after them from `more`.
Bytes diskOf(const std::function<int(int track, int r)>& countOf,
             const std::function<void(D88Builder&)>& more = nullptr) {
  D88Builder b;
  b.image("CLEAN");
  for (int t = 0; t < kTracks; ++t) {
    b.track(t);
    for (int r = 1; r <= 16; ++r) {
      b.sector(d88test::record(t / 2, t % 2, r, 1, 256, countOf(t, r)));
    }
  }
  if (more) more(b);
  return b.build();
}

// Every record's count `count` (-1: 16).
Bytes disk(int count = -1,
           const std::function<void(D88Builder&)>& more = nullptr) {
  return diskOf([count](int, int) { return count; }, more);
}

Bytes cleanContent() {
  Bytes out;
  for (int t = 0; t < kTracks; ++t) {
    for (int r = 1; r <= 16; ++r) {
      const Bytes s = d88test::sectorData(t, r);
      out.insert(out.end(), s.begin(), s.end());
    }
  }
  return out;
}

std::int32_t le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[at]) |
      static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
      static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
      static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Entries kTracks-163 of the first image set to its size.
Bytes unusedAtEnd(Bytes file) {
  const std::int32_t size = le32(file, 0x1c);
  for (int t = kTracks; t < 164; ++t) {
    d88test::putLe32(file, 0x20 + 4 * static_cast<std::size_t>(t), size);
  }
  return file;
}

// The same image with a table of 160 entries, as older tools wrote it: the
// first track at 0x2a0, where entries 160-163 would stand.
Bytes table160(const Bytes& file) {
  Bytes out(file.begin(), file.begin() + 0x2a0);
  out.insert(out.end(), file.begin() + 0x2b0, file.end());
  for (int t = 0; t < 160; ++t) {
    const std::size_t at = 0x20 + 4 * static_cast<std::size_t>(t);
    const std::int32_t offset = le32(out, at);
    if (offset != 0) d88test::putLe32(out, at, offset - 16);
  }
  d88test::putLe32(out, 0x1c, le32(out, 0x1c) - 16);
  return out;
}

struct Case {
  const char* what;
  Bytes file;
  std::string finding;  // "" for none
  std::string text;     // its sentence
  std::string also;     // a finding of the bytes as read that stays
};

std::vector<Case> cases() {
  const Bytes swapped = disk(0x1000);
  std::vector<Case> rows = {
      {"record counts byte-swapped", swapped, "record-counts-byte-swapped",
       "tracks 0-9: the record counts are byte-swapped, as a known broken "
       "converter wrote them (0x1000 for 16); the content and layout are "
       "read with them swapped back",
       "record-count-mismatch"},
      {"unused entries at the image's end", unusedAtEnd(disk()),
       "unused-entries-at-image-end",
       "entries 10-163 of the track table equal the image's size, 44208, as "
       "some writers mark unused entries; the content and layout take them "
       "as absent tracks",
       "tracks-overlap"},
      {"unformatted tracks as placeholders",
       disk(-1,
            [](D88Builder& b) {
              for (int t = kTracks; t < 2 * kTracks; ++t) {
                Sector placeholder;
                placeholder.count = 0;
                b.track(t).sector(placeholder);
              }
            }),
       "unformatted-track-placeholder",
       "tracks 10-19 hold only one record of count 0 and length 0, as some "
       "writers mark an unformatted track; the content and layout take them "
       "as unformatted",
       "record-count-mismatch"},
      {"a table of 160 entries", table160(disk()), "track-table-160",
       "the track table has 160 entries (the first track starts at 0x2a0): "
       "entries 160-163 are the first record's header, read as offsets "
       "16842752, 16, 0, 16777216 (1 within the image, so read as a track)",
       "track-before-header"},
  };
  // A 160-entry table whose entry 161, the first record's swapped count
  // 0x1000, lands inside track 0: it ends no room of the table's own.
  rows.push_back({"a table of 160 entries with swapped counts",
                  table160(swapped), "record-counts-byte-swapped",
                  "tracks 0-9: the record counts are byte-swapped, as a known "
                  "broken converter wrote them (0x1000 for 16); the content "
                  "and layout are read with them swapped back",
                  "track-table-160"});
  // The two at once, with another image after: the unused entries read its
  // header as records.
  Bytes both = unusedAtEnd(swapped);
  const Bytes second = disk();
  both.insert(both.end(), second.begin(), second.end());
  rows.push_back({"counts swapped and unused entries, another image after",
                  both, "record-counts-byte-swapped",
                  "tracks 0-9: the record counts are byte-swapped, as a known "
                  "broken converter wrote them (0x1000 for 16); the content "
                  "and layout are read with them swapped back",
                  "unused-entries-at-image-end"});
  return rows;
}

class QuirksTest : public ::testing::Test {
 protected:
  json fileJson(const Bytes& file) {
    std::string path = inputs.write("disk.d88", file);
    std::vector<char*> argv;
    std::string program = "d88info", option = "--json";
    argv = {program.data(), option.data(), path.data(), nullptr};
    const d88test::Captured r = d88test::runInDirectory(
        inputs.path(), [&] { return info::infoMain(3, argv.data()); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    return json::parse(r.out)["files"][0];
  }

  d88test::TempDir inputs;
};

std::vector<json> findingsOf(const json& image, const std::string& id) {
  std::vector<json> out;
  for (const json& f : image["findings"]) {
    if (f["id"] == id) out.push_back(f);
  }
  return out;
}

const json kCleanGeometry = {
    {"cylinders", 5}, {"heads", 2}, {"sectors", 16}, {"sector_bytes", 256}};

TEST_F(QuirksTest, EachQuirkIsNamedOnceAndReadAsTheDiskItStandsFor) {
  const Bytes content = cleanContent();
  for (const Case& k : cases()) {
    SCOPED_TRACE(k.what);
    const json f = fileJson(k.file);
    const json& im = f["images"][0];
    const std::vector<json> found = findingsOf(im, k.finding);
    ASSERT_EQ(found.size(), 1u) << im["findings"].dump(2);
    EXPECT_EQ(found[0]["text"], k.text);
    // Its place: the first track or entry it names; the table as a whole.
    EXPECT_EQ(found[0]["track"], k.finding == "track-table-160" ? json(nullptr)
                                 : k.finding == "record-counts-byte-swapped"
                                     ? json(0)
                                     : json(kTracks));
    EXPECT_EQ(found[0]["record"], nullptr);
    EXPECT_EQ(im["finding_counts"][k.finding], 1);
    EXPECT_FALSE(findingsOf(im, k.also).empty()) << im["findings"].dump(2);
    EXPECT_EQ(im["read_as_meant"], true);
    EXPECT_EQ(im["content_checksum"]["crc32"], d88test::crcOf(content));
    EXPECT_EQ(im["content_checksum"]["sha1"],
              d88test::digestOf(GCRY_MD_SHA1, content));
    EXPECT_EQ(im["content_checksum"]["sectors"], 16 * kTracks);
    EXPECT_EQ(im["content_layout"]["regular"], true) << im["content_layout"];
    EXPECT_EQ(im["content_layout"]["geometry"], kCleanGeometry);
    // The bytes as the reader reads them are not the clean disk.
    ASSERT_FALSE(im["as_read"].is_null());
    const json& asRead = im["as_read"];
    EXPECT_TRUE(asRead["regular"] == false ||
                asRead["content_checksum"].is_null() ||
                asRead["content_checksum"]["crc32"] != d88test::crcOf(content))
        << asRead;
  }
}

// Near misses are no quirk: the disk is read as it stands.
TEST_F(QuirksTest, NearMissesAreReadAsTheyStand) {
  struct Near {
    const char* what;
    Bytes file;
  };
  const Near rows[] = {
      {"the clean disk", disk()},
      // 0x1100 swapped is 17, but 16 records stand.
      {"counts that swapped are one too many", disk(0x1100)},
      {"a placeholder with a data byte", disk(-1,
                                              [](D88Builder& b) {
                                                Sector one;
                                                one.count = 0;
                                                one.data = Bytes(1, 0xe5);
                                                b.track(kTracks).sector(one);
                                              })},
      {"an entry a byte short of the image's end",
       [] {
         Bytes file = disk();
         d88test::putLe32(file, 0x20 + 4 * kTracks, le32(file, 0x1c) - 1);
         return file;
       }()},
      {"an entry a byte past the image's end",
       [] {
         Bytes file = disk();
         d88test::putLe32(file, 0x20 + 4 * kTracks, le32(file, 0x1c) + 1);
         return file;
       }()},
      // One record of count 0 in a room of a header alone, whose length
      // says 256: its data runs on past its room.
      {"a placeholder that claims data",
       [] {
         Bytes file = disk(-1, [](D88Builder& b) {
           Sector one;
           one.count = 0;
           one.dataLength = 256;
           b.track(kTracks).sector(one);
           b.track(kTracks + 1).sector({5, 1, 1, 1}, Bytes(256, 0xe5));
         });
         return file;
       }()},
  };
  for (const Near& k : rows) {
    SCOPED_TRACE(k.what);
    const json im = fileJson(k.file)["images"][0];
    EXPECT_EQ(im["read_as_meant"], false);
    EXPECT_TRUE(im["as_read"].is_null());
    for (const char* id :
         {"record-counts-byte-swapped", "unused-entries-at-image-end",
          "unformatted-track-placeholder", "track-table-160"}) {
      EXPECT_TRUE(findingsOf(im, id).empty()) << id;
    }
  }
}

// The text view says the content and layout are the disk's as meant, and
// what d88extract's reader reads instead.
TEST_F(QuirksTest, TextSaysWhenTheReadingsDiffer) {
  std::string path = inputs.write("disk.d88", unusedAtEnd(disk()));
  std::string program = "d88info";
  std::vector<char*> argv = {program.data(), path.data(), nullptr};
  const d88test::Captured r = d88test::runInDirectory(
      inputs.path(), [&] { return info::infoMain(2, argv.data()); });
  EXPECT_NE(
      r.out.find("  as read: content crc32 " + d88test::crcOf(cleanContent()) +
                 " (40960 bytes), layout not regular, as d88extract's "
                 "reader reads the bytes; the content and layout lines "
                 "are the disk's as meant\n  layout:  regular, 5 x 2 x "
                 "16 x 256"),
      std::string::npos)
      << r.out;
}

// Byte-swapped counts make every walk run on to the file's end, so that on
// a 2HD disk of 18 sectors the summaries' budget leaves the later tracks
// out: they are still read as meant.
TEST_F(QuirksTest, SwappedCountsPastTheSummariesBudget) {
  D88Builder b;
  b.image("2HD", 0x20);
  Bytes content;
  for (int t = 0; t < 160; ++t) {
    b.track(t);
    for (int r = 1; r <= 18; ++r) {
      const Sector s = d88test::record(t / 2, t % 2, r, 2, 512, 18 << 8);
      b.sector(s);
      content.insert(content.end(), s.data.begin(), s.data.end());
    }
  }
  const json im = fileJson(b.build())["images"][0];
  EXPECT_FALSE(findingsOf(im, "tracks-unsummarised").empty());
  const std::vector<json> found = findingsOf(im, "record-counts-byte-swapped");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["text"],
            "tracks 0-159: the record counts are byte-swapped, as a known "
            "broken converter wrote them (0x1200 for 18); the content and "
            "layout are read with them swapped back");
  EXPECT_EQ(im["content_checksum"]["crc32"], d88test::crcOf(content));
  // As the reader reads them, the walks take more than the content may.
  EXPECT_TRUE(im["as_read"]["content_checksum"].is_null()) << im["as_read"];
  EXPECT_EQ(im["as_read"]["content_left_out"].get<std::string>().rfind(
                "its sectors in logical order come to ", 0),
            0u)
      << im["as_read"];
  EXPECT_EQ(im["content_left_out"], nullptr);
  EXPECT_EQ(im["content_layout"]["geometry"], json({{"cylinders", 80},
                                                    {"heads", 2},
                                                    {"sectors", 18},
                                                    {"sector_bytes", 512}}));
}

// An image whose mended reading gives the same content and layout as the
// reading as it stands is still read as meant, with no as_read beside it:
// a table of 160 entries whose entries 160-163, the first record's header,
// all point outside the image (its records in single density).
TEST_F(QuirksTest, ReadAsMeantWhereTheReadingsAgree) {
  D88Builder b;
  b.image("SAME");
  for (int t = 0; t < kTracks; ++t) {
    b.track(t);
    for (int r = 1; r <= 16; ++r) {
      Sector s;
      s.id = {static_cast<std::uint8_t>(t / 2),
              static_cast<std::uint8_t>(t % 2), static_cast<std::uint8_t>(r),
              1};
      s.data = d88test::sectorData(t, r);
      s.density = 0x40;
      b.sector(s);
    }
  }
  const json im = fileJson(table160(b.build()))["images"][0];
  EXPECT_EQ(findingsOf(im, "track-table-160").size(), 1u)
      << im["findings"].dump(2);
  EXPECT_EQ(im["read_as_meant"], true);
  EXPECT_TRUE(im["as_read"].is_null()) << im["as_read"];
}

// The images of one file are read again to be mended up to a budget for
// the file: past it, an image is read as it stands.
TEST_F(QuirksTest, MendingIsBoundedForTheFile) {
  // An image of some 2.9 MB: a track of 8 KiB sectors, then a placeholder.
  auto big = [] {
    D88Builder b;
    b.image("BIG").track(0);
    for (int r = 1; r <= 350; ++r) {
      Sector s;
      s.id = {0, 0, static_cast<std::uint8_t>(r % 256), 6};
      s.data = Bytes(8192, static_cast<std::uint8_t>(r));
      b.sector(s);
    }
    Sector placeholder;
    placeholder.count = 0;
    b.track(1).sector(placeholder);
    return b.build();
  };
  const Bytes one = big();
  ASSERT_LT(2 * one.size(), static_cast<std::size_t>(info::kAsMeantBudget));
  ASSERT_GT(3 * one.size(), static_cast<std::size_t>(info::kAsMeantBudget));
  Bytes file;
  for (int i = 0; i < 3; ++i) file.insert(file.end(), one.begin(), one.end());
  const json f = fileJson(file);
  ASSERT_EQ(f["images"].size(), 3u);
  EXPECT_EQ(f["images"][0]["read_as_meant"], true);
  EXPECT_EQ(f["images"][1]["read_as_meant"], true);
  EXPECT_EQ(f["images"][2]["read_as_meant"], false);
  EXPECT_EQ(findingsOf(f["images"][2], "unformatted-track-placeholder").size(),
            1u);
}

// Only some records of each track swapped, the first among them: the
// others are right, and the mending leaves them so.
TEST_F(QuirksTest, OnlyTheSwappedRecordsAreSwappedBack) {
  const json im = fileJson(
      diskOf([](int, int r) { return r % 2 == 1 ? 0x1000 : -1; }))["images"][0];
  ASSERT_EQ(findingsOf(im, "record-counts-byte-swapped").size(), 1u);
  EXPECT_EQ(im["read_as_meant"], true);
  EXPECT_EQ(im["content_checksum"]["crc32"], d88test::crcOf(cleanContent()));
  EXPECT_EQ(im["content_layout"]["regular"], true) << im["content_layout"];
  EXPECT_EQ(im["content_layout"]["geometry"], kCleanGeometry);
}

// A quirk's finding comes before the findings it explains, which say so.
TEST_F(QuirksTest, CausesComeBeforeTheirEffects) {
  const json im = fileJson(disk(0x1000))["images"][0];
  ASSERT_FALSE(im["findings"].empty());
  EXPECT_EQ(im["findings"][0]["id"], "record-counts-byte-swapped");
  const std::vector<json> effects = findingsOf(im, "record-count-mismatch");
  ASSERT_FALSE(effects.empty());
  for (const json& f : effects) {
    const std::string text = f["text"];
    EXPECT_NE(text.find("(its counts are byte-swapped: "
                        "record-counts-byte-swapped)"),
              std::string::npos)
        << text;
  }
  // The text view keeps the order.
  std::string path = inputs.write("disk.d88", disk(0x1000));
  std::string program = "d88info";
  std::vector<char*> argv = {program.data(), path.data(), nullptr};
  const d88test::Captured r = d88test::runInDirectory(
      inputs.path(), [&] { return info::infoMain(2, argv.data()); });
  const std::size_t cause = r.out.find("record-counts-byte-swapped");
  const std::size_t effect = r.out.find("record-count-mismatch");
  ASSERT_NE(cause, std::string::npos);
  ASSERT_NE(effect, std::string::npos);
  EXPECT_LT(cause, effect) << r.out;
}

// The mending budget holds an image of exactly what is left of it, and not
// one byte more.
TEST_F(QuirksTest, MendingBudgetEdge) {
  for (const std::int64_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    Bytes file = disk(0x1000);
    const auto size = static_cast<std::size_t>(info::kAsMeantBudget + extra);
    ASSERT_LT(file.size(), size);
    file.resize(size, 0);
    d88test::putLe32(file, 0x1c, static_cast<std::int32_t>(size));
    const json im = fileJson(file)["images"][0];
    EXPECT_EQ(im["read_as_meant"], extra == 0);
  }
}

}  // namespace
