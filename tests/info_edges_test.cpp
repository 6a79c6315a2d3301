// SPDX-License-Identifier: MIT
// d88info and the reader's reasons where one detail decides: what makes two
// sector IDs the same, how a single-sided table is read, which record a
// reason names, one thing or several in a sentence, and which places of
// findings are kept once an image has more than it keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "disks/explain.h"
#include "info/analysis.h"
#include "info/finding_kinds.h"
#include "info/views.h"
#include "tests/d88_builder.h"
#include "tests/info_reports.h"
#include "tests/temp_files.h"

namespace {

using d88::D88Reader;
using d88test::Bytes;
using d88test::D88Builder;
using d88test::record;
using d88test::Sector;
using nlohmann::json;

class InfoEdgesTest : public ::testing::Test {
 protected:
  json imageOf(const Bytes& file) {
    return d88test::firstImageReport(dir, file);
  }
  std::string textOf(const Bytes& file) {
    return d88test::textReport(dir, file);
  }

  d88test::TempDir dir;
};

std::int64_t countOf(const json& image, const std::string& id) {
  const json& counts = image["finding_counts"];
  return counts.contains(id) ? counts[id].get<std::int64_t>() : 0;
}

// ---------------------------------------------------------------------------
// A sector ID is all four of C, H, R and N.

TEST_F(InfoEdgesTest, OnlyAWholeIdRepeats) {
  struct Case {
    const char* why;
    Sector second;  // after C0 H0 R1 N1 on track 0
    bool duplicate;
  };
  const Case cases[] = {
      {"the same ID", record(0, 0, 1, 1, 256), true},
      {"another C", record(1, 0, 1, 1, 256), false},
      {"another H", record(0, 1, 1, 1, 256), false},
      {"another R", record(0, 0, 2, 1, 256), false},
      {"another N", record(0, 0, 1, 2, 512), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image("IDS").track(0).sector(record(0, 0, 1, 1, 256)).sector(k.second);
    const json im = imageOf(b.build());
    EXPECT_EQ(countOf(im, "duplicate-id"), k.duplicate ? 1 : 0)
        << im["findings"].dump(2);
    // A repeated ID is in the content once; IDs that differ, each.
    EXPECT_EQ(im["content_checksum"]["sectors"], k.duplicate ? 1 : 2);
  }
}

// Repeats are found among as many IDs as a track can hold, whatever the IDs
// are: a track of 65,535 IDs that differ only in C and H, read through the
// two tracks an image's budget covers, in each of 64 images (one image's
// track, and 63 headers behind it that reach back to it). Work that grows
// with the square of a track's records takes minutes on it.
TEST_F(InfoEdgesTest, RepeatsAmongAFullTrackOfIdsAreFoundAtOnce) {
  constexpr int kRecords = 65535;
  constexpr int kRepeats = 3;  // the last records repeat the first IDs
  D88Builder b;
  b.image("MANY").track(0);
  for (int i = 0; i < kRecords; ++i) {
    const int k = i < kRecords - kRepeats ? i : i - (kRecords - kRepeats);
    // R and N the same: IDs that differ in C and H alone.
    b.sector(record(k >> 8, k & 0xff, 1, 0, 0));
  }
  const Bytes first = b.build();
  const auto run = static_cast<std::int32_t>(first.size() - d88::kHeaderSize);
  b.image("BEHIND").sizeField(0).trackOffset(0, -run).trackOffset(1, 16 - run);
  const auto start = std::chrono::steady_clock::now();
  const info::FileReport report = info::analyse(
      dir.write("many.d88", b.build()), info::Depth{false, false});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(report.images.size(), 64u);
  // The records that repeat an ID, by track.
  const auto repeating = [](const info::Image& im) {
    std::vector<std::pair<std::int32_t, std::int32_t>> tracks;
    for (const info::Finding& place : im.findings.places) {
      if (place.kind == info::FindingKind::kDuplicateId) {
        tracks.emplace_back(place.track, place.records);
      }
    }
    return tracks;
  };
  using Tracks = std::vector<std::pair<std::int32_t, std::int32_t>>;
  EXPECT_EQ(repeating(report.images[0]), (Tracks{{0, kRepeats}}));
  // The headers behind read the same run as track 0, and from a record
  // later as track 1, without the first ID: two of its IDs repeat there.
  for (std::size_t i = 1; i < report.images.size(); ++i) {
    EXPECT_EQ(repeating(report.images[i]),
              (Tracks{{0, kRepeats}, {1, kRepeats - 1}}))
        << "image " << i;
  }
  // A sort of each walk's IDs takes well under a second here, sanitizers
  // and all; the square of a walk, minutes.
  EXPECT_LT(std::chrono::duration<double>(took).count(), 30.0) << "seconds";
}

// The data length a size code gives, 128 << N, for N up to 8; and a
// track's records that end exactly where the next track starts do not run
// into it.
TEST_F(InfoEdgesTest, LengthsAtTheirEdges) {
  struct Case {
    const char* why;
    int n, length, lengthField;
    bool mismatch, overlap;
  };
  const Case cases[] = {
      {"N0, 128 bytes", 0, 128, 128, false, false},
      {"N8, 32768 bytes", 8, 32768, 32768, false, false},
      {"N1, 255 bytes", 1, 255, 255, true, false},
      {"N1, 257 bytes", 1, 257, 257, true, false},
      {"N9: no length is 128 << 9", 9, 0, 0, true, false},
      {"a length a byte past the track's end", 1, 256, 257, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image("LENGTHS").track(0);
    Sector s = record(0, 0, 1, k.n, k.length);
    s.dataLength = k.lengthField;
    b.sector(s);
    b.track(1).sector(record(0, 1, 1, 1, 256));
    const json im = imageOf(b.build());
    EXPECT_EQ(countOf(im, "data-length-mismatch"), k.mismatch ? 1 : 0)
        << im["findings"].dump(2);
    EXPECT_EQ(countOf(im, "tracks-overlap"), k.overlap ? 1 : 0)
        << im["findings"].dump(2);
  }
}

// A C or H that no track expects (C 164 and on, H 2 and on) is off every
// track, as one that another track expects is off this one.
TEST_F(InfoEdgesTest, IdsOffTrackAtTheTablesEdge) {
  struct Case {
    const char* why;
    int c, h;
  };
  const Case cases[] = {
      {"C163 H1, another track's", 163, 1},
      {"C164 H0, no track's", 164, 0},
      {"C164 H1, no track's", 164, 1},
      {"C0 H2, no track's", 0, 2},
      {"C255 H255", 255, 255},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    for (const bool alone : {false, true}) {
      SCOPED_TRACE(alone ? "the track's only ID" : "after one of the track's");
      D88Builder b;
      b.image("OFF").track(0);
      if (!alone) b.sector(record(0, 0, 1, 1, 256));
      b.sector(record(k.c, k.h, 2, 1, 256));
      const json im = imageOf(b.build());
      std::vector<json> off;
      for (const json& f : im["findings"]) {
        if (f["id"] == "id-off-track") off.push_back(f);
      }
      ASSERT_EQ(off.size(), 1u) << im["findings"].dump(2);
      EXPECT_EQ(off[0]["records"], 1);
      EXPECT_EQ(off[0]["record"], alone ? 0 : 1);
    }
  }
}

// A disk that is not regular in several places gives the first of each.
TEST_F(InfoEdgesTest, NotRegularGivesTheFirstPlaceOfEachReason) {
  struct Track {
    int sectors, bytes;
    bool mixed;  // a last sector of 128 bytes more
  };
  struct Case {
    const char* why;
    std::vector<Track> tracks;                         // 0, 1, ...
    std::vector<std::pair<std::string, int>> reasons;  // id and track
  };
  const Case cases[] = {
      {"sizes differ on tracks 1-3",
       {{8, 256, false}, {8, 512, false}, {8, 512, false}, {8, 1024, false}},
       {{"sector-sizes-differ", 1}}},
      {"sizes mixed on tracks 1 and 2",
       {{8, 256, false}, {7, 256, true}, {7, 256, true}, {8, 256, false}},
       {{"sector-sizes-differ", 1}}},
      {"counts differ on tracks 2 and 3",
       {{8, 256, false}, {8, 256, false}, {9, 256, false}, {10, 256, false}},
       {{"sector-counts-differ", 2}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image("IRREGULAR");
    for (std::size_t t = 0; t < k.tracks.size(); ++t) {
      const Track& track = k.tracks[t];
      const int c = static_cast<int>(t) / 2, h = static_cast<int>(t) % 2;
      int n = 0;
      while ((128 << n) < track.bytes) ++n;
      b.track(static_cast<int>(t));
      for (int r = 1; r <= track.sectors; ++r) {
        b.sector(record(c, h, r, n, track.bytes));
      }
      if (track.mixed) b.sector(record(c, h, track.sectors + 1, 0, 128));
    }
    const json layout = imageOf(b.build())["content_layout"];
    std::vector<std::pair<std::string, int>> reasons;
    for (const json& why : layout["not_regular"]) {
      reasons.emplace_back(why["id"], why["track"]);
    }
    EXPECT_EQ(reasons, k.reasons) << layout.dump(2);
  }
}

// Each finding's place: its track, its first record and the records its
// sentence counts, null where it has none.
TEST_F(InfoEdgesTest, EveryPlaceSaysWhatItIsAbout) {
  struct Case {
    const char* id;
    Bytes file;
    json track, record, records;
  };
  const json none = nullptr;
  D88Builder pastEnd;
  pastEnd.image("P").fullTrack(0);
  Bytes cutShort = pastEnd.build();
  cutShort.resize(cutShort.size() - 100);
  D88Builder outside;
  outside.image("O").fullTrack(0).trackOffset(5, 99999);
  D88Builder before;
  before.image("B").fullTrack(0).trackOffset(3, 0x20);
  D88Builder overlap;
  overlap.image("V").fullTrack(0).trackOffset(2, 0x2b0);
  D88Builder single;
  single.image("S", 0x30).track(0).sector(record(0, 0, 1, 1, 256));
  D88Builder mismatch;
  mismatch.image("M").track(0);
  mismatch.sector(record(0, 0, 1, 1, 256, 3))
      .sector(record(0, 0, 2, 1, 256, 3));
  D88Builder lengths;
  lengths.image("L").track(0).sector(record(0, 0, 1, 1, 256));
  lengths.sector(record(0, 0, 2, 1, 100)).sector(record(0, 0, 3, 1, 100));
  const Case cases[] = {
      {"image-past-end", cutShort, none, none, none},
      {"track-outside-image", outside.build(), 5, none, none},
      {"track-before-header", before.build(), 3, none, none},
      {"tracks-overlap", overlap.build(), 2, none, none},
      {"single-sided", single.build(), none, none, none},
      {"record-count-mismatch", mismatch.build(), 0, none, 2},
      {"data-length-mismatch", lengths.build(), 0, 1, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    const json im = imageOf(k.file);
    std::vector<json> places;
    for (const json& f : im["findings"]) {
      if (f["id"] == k.id) places.push_back(f);
    }
    ASSERT_EQ(places.size(), 1u) << im["findings"].dump(2);
    EXPECT_EQ(places[0]["track"], k.track);
    EXPECT_EQ(places[0]["record"], k.record);
    EXPECT_EQ(places[0]["records"], k.records);
  }
}

// The shape a raw sector image of the usable tracks has, by 2 x C + H: a
// run from track 0 is double-sided, every even track alone single-sided,
// from the fewest tracks that tell them apart.
TEST_F(InfoEdgesTest, ShapeFromTheFewestTracks) {
  struct Case {
    std::vector<int> tracks;
    int cylinders, heads;  // 0: not regular
  };
  const Case cases[] = {
      {{0}, 1, 1},       {{0, 1}, 1, 2},       {{0, 2}, 2, 1},
      {{0, 2, 4}, 3, 1}, {{0, 1, 2, 3}, 2, 2}, {{0, 1, 2}, 0, 0},
      {{0, 2, 3}, 0, 0}, {{1}, 0, 0},
  };
  for (const Case& k : cases) {
    std::string why;
    for (const int t : k.tracks) why += std::to_string(t) + " ";
    SCOPED_TRACE("tracks " + why);
    D88Builder b;
    b.image("SHAPE");
    for (const int t : k.tracks) {
      b.track(t);
      for (int r = 1; r <= 4; ++r) b.sector(record(t / 2, t % 2, r, 1, 256));
    }
    const json layout = imageOf(b.build())["content_layout"];
    EXPECT_EQ(layout["regular"], k.cylinders > 0) << layout.dump(2);
    if (k.cylinders > 0) {
      EXPECT_EQ(layout["geometry"]["cylinders"], k.cylinders);
      EXPECT_EQ(layout["geometry"]["heads"], k.heads);
    }
  }
}

// ---------------------------------------------------------------------------
// Single-sided media: a table by cylinder, unless some track says otherwise;
// a track without records says nothing.

TEST_F(InfoEdgesTest, EmptyTrackLeavesASingleSidedTableByCylinder) {
  const std::string byCylinder =
      " media: the track table is indexed by cylinder, one entry a cylinder; "
      "d88extract looks tracks up as 2 x C + H";
  const std::string byTwo =
      " media: the track table is indexed as 2 x C + H, every odd entry for "
      "the missing second side";
  struct Case {
    const char* why;
    std::uint8_t media;
    int emptyTrack;     // where the file ends; -1: none
    int offCylinderAt;  // a track whose record is C0; -1: none
    std::string shown;  // the single-sided finding's text
  };
  const Case cases[] = {
      {"1D, every track by cylinder", 0x30, -1, -1, "1D" + byCylinder},
      {"1D, an empty track after them", 0x30, 3, -1, "1D" + byCylinder},
      {"1DD, an empty track 0", 0x40, 0, -1, "1DD" + byCylinder},
      {"1D, a track of another cylinder", 0x30, -1, 2, "1D" + byTwo},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image("1D", k.media);
    for (int t = 1; t < 3; ++t) {
      const int c = t == k.offCylinderAt ? 0 : t;
      b.track(t).sector(record(c, 0, 1, 1, 256));
    }
    Bytes file = b.build();
    if (k.emptyTrack >= 0) {
      d88test::putLe32(file, 0x20 + 4 * static_cast<std::size_t>(k.emptyTrack),
                       static_cast<std::int32_t>(file.size()));
    }
    const json im = imageOf(file);
    std::vector<std::string> shown;
    for (const json& f : im["findings"]) {
      if (f["id"] == "single-sided") shown.push_back(f["text"]);
    }
    EXPECT_EQ(shown, std::vector<std::string>{k.shown});
    // By cylinder, C1 on track 1 is where it belongs.
    EXPECT_EQ(countOf(im, "id-off-track"), k.offCylinderAt < 0 ? 0 : 2)
        << im["findings"].dump(2);
  }
}

// ---------------------------------------------------------------------------
// The reason for a sector past a walk's end names the record the walk ended
// at and the one that holds the sector, wherever they stand.

TEST_F(InfoEdgesTest, ReasonNamesTheRecordThatEndsTheWalk) {
  struct Case {
    const char* why;
    std::vector<Sector> track;  // track 0
    int r, n;                   // the sector looked up
    std::string kind, text;
    int record;
  };
  // R1-R8 of track 0, record count `count`, except `zeroAt` (-1: none),
  // whose count is 0.
  auto eight = [](int count, int zeroAt) {
    std::vector<Sector> out;
    for (int r = 1; r <= 8; ++r) {
      out.push_back(record(0, 0, r, 1, 256, r - 1 == zeroAt ? 0 : count));
    }
    return out;
  };
  std::vector<Sector> alikeBefore = eight(2, -1);
  alikeBefore[0] = record(0, 0, 6, 2, 512, 2);  // R6 N2 within the walk
  std::vector<Sector> twice = eight(2, -1);
  twice[6] = record(0, 0, 4, 1, 256, 2);  // R4 again at record 6
  const std::string at = "sector C0 H0 R";
  const Case cases[] = {
      {"a count of 2, the sector at record 5", eight(2, -1), 6, 1,
       "walk-ends-at-count",
       at + "6 (track 0) stands at record 5, but the walk ends before it: "
            "record 1 says the track has 2 records",
       5},
      {"a count of 1", eight(1, -1), 3, 1, "walk-ends-at-count",
       at + "3 (track 0) stands at record 2, but the walk ends before it: "
            "record 0 says the track has 1 record",
       2},
      {"a count of 0 at record 2, the sector at record 5", eight(8, 2), 6, 1,
       "walk-ends-at-count-zero",
       at + "6 (track 0) stands at record 5, but the walk ends before it: "
            "record 2 has a record count of 0",
       5},
      {"a count of 0 at the sector's own record", eight(8, 2), 3, 1,
       "walk-ends-at-count-zero",
       at + "3 (track 0) stands at record 2, but the walk ends before it: "
            "record 2 has a record count of 0",
       2},
      {"its ID but for N within the walk", alikeBefore, 6, 1,
       "walk-ends-at-count",
       at + "6 (track 0) stands at record 5, but the walk ends before it: "
            "record 1 says the track has 2 records",
       5},
      {"twice past the walk's end: the first", twice, 4, 1,
       "walk-ends-at-count",
       at + "4 (track 0) stands at record 3, but the walk ends before it: "
            "record 1 says the track has 2 records",
       3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    D88Builder b;
    b.image("WALK").track(0);
    for (const Sector& s : k.track) b.sector(s);
    D88Reader reader;
    ASSERT_TRUE(reader.open(dir.write("walk.d88", b.build()).c_str()));
    ASSERT_TRUE(reader.selectImage(0));
    const disks::Reason why =
        disks::explainSector(reader, {0, 0, 0, k.r}, k.n, 128 << k.n);
    EXPECT_EQ(why.kind, k.kind);
    EXPECT_EQ(why.text, k.text);
    EXPECT_EQ(why.record, k.record);
  }
}

// ---------------------------------------------------------------------------
// One thing, or several, in every sentence that counts.

TEST_F(InfoEdgesTest, SentencesCountOneOrSeveral) {
  // Records marked as deleted data: `first` of them on track 0, `second`
  // on track 1.
  auto deleted = [](int first, int second) {
    D88Builder b;
    b.image("DEL");
    for (int t = 0; t < 2; ++t) {
      b.track(t);
      for (int r = 1; r <= (t == 0 ? first : second); ++r) {
        Sector s = record(0, t, r, 1, 256);
        s.deleted = 0x10;
        b.sector(s);
      }
    }
    return b.build();
  };
  auto sectors = [](int first, int second) {
    D88Builder b;
    b.image("COUNTS").track(0);
    for (int r = 1; r <= first; ++r) b.sector(record(0, 0, r, 1, 256));
    b.track(1);
    for (int r = 1; r <= second; ++r) b.sector(record(0, 1, r, 1, 256));
    return b.build();
  };
  // An unknown media byte and `outside` track offsets past the image: data
  // after the images.
  // After a plain image, one whose size reaches past the file as well: it
  // is the file's trailing data.
  auto trailing = [](int outside) {
    D88Builder b;
    b.image("PLAIN").track(0).sector(record(0, 0, 1, 1, 256));
    b.image("T", 0x77).track(0).sector(record(0, 0, 1, 1, 256));
    b.sizeField(0x7fff0000);
    for (int t = 1; t <= outside; ++t) b.trackOffset(t, 0x7fff0001);
    return b.build();
  };
  struct Case {
    const char* why;
    Bytes file;
    std::string line;  // a line of the text view
  };
  const Case cases[] = {
      {"1 place", deleted(1, 0), "    deleted-data, 1 place:"},
      {"2 places", deleted(2, 1), "    deleted-data, 2 places:"},
      {"1 record", deleted(2, 1),
       "      track 1: 1 record marked as deleted data (first: record 0, C0 "
       "H1 R1 N1)"},
      {"2 records", deleted(2, 1),
       "      track 0: 2 records marked as deleted data (first: record 0, C0 "
       "H0 R1 N1)"},
      {"1 sector", sectors(1, 2),
       "sector-counts-differ (track 0 holds 1 sector, track 1 holds 2)"},
      {"2 sectors", sectors(2, 1),
       "sector-counts-differ (track 0 holds 2 sectors, track 1 holds 1)"},
      {"1 track offset", trailing(1),
       "1 track offset points outside the image"},
      {"2 track offsets", trailing(2),
       "2 track offsets point outside the image"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string text = textOf(k.file);
    EXPECT_NE(text.find(k.line), std::string::npos) << text;
  }
}

// ---------------------------------------------------------------------------
// Places of findings: every one counted, the first 1,000 an image kept,
// and of those every kind's first three whatever came before.

TEST_F(InfoEdgesTest, FirstPlacesAreKeptOfEveryKind) {
  // `statuses` places of sector-status, one for each status value of the
  // records of tracks from `from` on (255 a track), and a deleted record on
  // each of `deleted` tracks from `deletedFrom` on.
  auto places = [](int statuses, int from, int deleted, int deletedFrom) {
    D88Builder b;
    b.image("MANY");
    for (int t = from; statuses > 0; ++t) {
      b.track(t);
      for (int r = 1; r <= 255 && statuses > 0; ++r, --statuses) {
        Sector s = record(t / 2, t % 2, r, 0, 128);
        s.status = static_cast<std::uint8_t>(r);
        b.sector(s);
      }
    }
    for (int t = deletedFrom; t < deletedFrom + deleted; ++t) {
      Sector s = record(t / 2, t % 2, 1, 1, 256);
      s.deleted = 0x10;
      b.track(t).sector(s);
    }
    return b.build();
  };
  struct Case {
    const char* why;
    Bytes file;
    int statusesKept;
    std::vector<int> deletedKept;  // the tracks of those kept
    bool cutShort;
    int lastTrack, lastRecord;  // of the last sector-status place kept
  };
  // Every kind's first three are kept, and as many places beyond them as
  // the 1,000 leave: a kind that has them all keeps 3 of them and those.
  const int all =
      3 + static_cast<int>(info::kPlacesKept) -
      static_cast<int>(info::kFindingKindCount) * info::kFirstPlaces;
  // The track and record of the `kept`-th sector-status place from `from`.
  auto lastTrack = [](int kept, int from) { return from + (kept - 1) / 255; };
  auto lastRecord = [](int kept) { return (kept - 1) % 255; };
  const Case cases[] = {
      {"all of one kind kept",
       places(all, 0, 0, 0),
       all,
       {},
       false,
       lastTrack(all, 0),
       lastRecord(all)},
      {"one more: the last is left out",
       places(all + 1, 0, 0, 0),
       all,
       {},
       true,
       lastTrack(all, 0),
       lastRecord(all)},
      {"then another kind: its first three",
       places(all + 1, 0, 5, 10),
       all,
       {10, 11, 12},
       true,
       lastTrack(all, 0),
       lastRecord(all)},
      {"another kind first: all of its five",
       places(all, 5, 5, 0),
       all - 2,
       {0, 1, 2, 3, 4},
       true,
       lastTrack(all - 2, 5),
       lastRecord(all - 2)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const json im = imageOf(k.file);
    std::vector<int> deletedKept;
    int statusesKept = 0;
    json last;
    for (const json& f : im["findings"]) {
      if (f["id"] == "sector-status") {
        ++statusesKept;
        last = f;
      } else if (f["id"] == "deleted-data") {
        deletedKept.push_back(f["track"]);
      }
    }
    EXPECT_EQ(statusesKept, k.statusesKept);
    EXPECT_EQ(deletedKept, k.deletedKept);
    EXPECT_EQ(im["findings_cut_short"], k.cutShort);
    EXPECT_EQ(last["track"], k.lastTrack);
    EXPECT_EQ(last["record"], k.lastRecord);
  }
  // Every place is counted, kept or not.
  const json im = imageOf(places(all + 1, 0, 5, 10));
  EXPECT_EQ(countOf(im, "sector-status"), all + 1);
  EXPECT_EQ(countOf(im, "deleted-data"), 5);
}

}  // namespace
