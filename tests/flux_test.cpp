// SPDX-License-Identifier: MIT
// The bitstream and flux formats: the MFM and FM decoder and the
// phase-locked loop each alone on synthesised tracks, and HFE, MFI and SCP
// files written from the sample disks read back as the same records.
#include "formats/flux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "extract/extract.h"
#include "formats/hfe.h"
#include "formats/mfi.h"
#include "formats/mfm.h"
#include "formats/scp.h"
#include "info/info.h"
#include "tests/d88_builder.h"
#include "tests/flux_writer.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using d88test::TrackLayout;
using d88test::TrackSector;
using formats::BitStream;
using formats::DecodedSector;
using formats::Encoding;
using formats::LoadedDisk;
using formats::SectorRead;

// Ends every note with a newline, so a search of the joined text for a phrase without one can
// match only inside a single note, not across the seam between two.
std::string joined(const std::vector<std::string>& notes) {
  std::string all;
  for (const std::string& n : notes) all += n + "\n";
  return all;
}

// Every record of every track of `want`'s first image is in `loaded`'s,
// in the same order, with the same fields and data.
void expectSameRecords(const Bytes& want, const LoadedDisk& loaded) {
  // The ASSERT macros return from this function only: after a failure here the calling test goes
  // on with its next statement. They also need a void return type, so the helper cannot hand back
  // a verdict.
  ASSERT_EQ(loaded.refusal, "");
  ASSERT_EQ(loaded.disks.size(), 1u);
  std::string why;
  // The loaded tracks are first written out as a D88 file and then opened by the same reader as
  // the expected bytes. Both sides are thus compared through one view, and the conversion by
  // d88File is tested along with the loader.
  const Bytes got = formats::d88File(loaded, why);
  ASSERT_EQ(why, "");
  d88::D88Reader a, b;
  a.openMemory(want, d88::FileIdentity{});
  b.openMemory(got, d88::FileIdentity{});
  ASSERT_TRUE(a.selectImage(0));
  ASSERT_TRUE(b.selectImage(0));
  EXPECT_EQ(a.mediaType(), b.mediaType());
  // Both lists are reused for every track and have room for 512 records, the limit passed to the
  // two calls below.
  std::vector<d88::RecordInfo> ra(512), rb(512);
  for (int t = 0; t < d88::kTrackCount; ++t) {
    const int na = a.listRecords(t, ra.data(), 512);
    const int nb = b.listRecords(t, rb.data(), 512);
    // The counts must agree before the loop, which indexes both lists by the count of the first.
    ASSERT_EQ(na, nb) << "track " << t << "\n" << joined(loaded.notes);
    for (int i = 0; i < na; ++i) {
      SCOPED_TRACE("track " + std::to_string(t) + " record " +
                   std::to_string(i));
      EXPECT_EQ(ra[i].c, rb[i].c);
      EXPECT_EQ(ra[i].h, rb[i].h);
      EXPECT_EQ(ra[i].r, rb[i].r);
      EXPECT_EQ(ra[i].n, rb[i].n);
      EXPECT_EQ(ra[i].density, rb[i].density);
      EXPECT_EQ(ra[i].deleted, rb[i].deleted);
      EXPECT_EQ(ra[i].status, rb[i].status);
      // The two buffers below are sized from these lengths, so differing lengths end the
      // comparison before any data is read.
      ASSERT_EQ(ra[i].dataLength, rb[i].dataLength);
      Bytes da(ra[i].dataLength), db(rb[i].dataLength);
      a.readRecordData(ra[i], da.data(), ra[i].dataLength);
      b.readRecordData(rb[i], db.data(), rb[i].dataLength);
      EXPECT_EQ(da, db);
    }
  }
}

// The D88 records of one track of a loaded disk.
const formats::Track* trackOf(const LoadedDisk& loaded, int index) {
  // The result points into `loaded`, so it can be used only while that object lives and its tracks
  // stay as they are. An index is cylinder * 2 + head: 6 is cylinder 3, head 0, and 163 would be
  // cylinder 81, head 1. The track is searched for instead of subscripted because the list need
  // not hold every index; without a disk or a match the result is null.
  if (loaded.disks.empty()) return nullptr;
  for (const formats::Track& t : loaded.disks[0].tracks) {
    if (t.index == index) return &t;
  }
  return nullptr;
}

// Builds the track most tests here damage or cut: sectors R1 up to `sectors`, with IDs for
// cylinder 3, head 0, which is index 6. The data length follows the size code as 128 << n, so the
// default code 1 gives 256 bytes. With zero sectors it gives an empty layout that a test can fill.
// Some tests put this track at another cylinder, and the IDs then still say 3.
TrackLayout smallTrack(int sectors, Encoding encoding = Encoding::kMfm,
                       std::uint8_t n = 1) {
  TrackLayout t;
  t.index = 6;
  t.encoding = encoding;
  for (int r = 1; r <= sectors; ++r) {
    TrackSector s;
    s.id = {3, 0, static_cast<std::uint8_t>(r), n};
    s.data = d88test::sectorData(6, r, 128 << n);
    t.sectors.push_back(s);
  }
  return t;
}

// Both counts make one turn of 200 ms, that is 300 rpm: 100,000 MFM cells of 2 µs at 250 kbit/s,
// or 50,000 FM cells of 4 µs at 125 kbit/s. Each data bit takes two cells, one for the clock and
// one for the data.
std::size_t cellsFor(const TrackLayout& t) {
  return t.encoding == Encoding::kFm ? 50000 : 100000;
}

// Pins two implementations, the tests' own and the one under test, to 0x29b1, the published check
// value of this CRC for the digits 1 to 9. The sectors synthesised here are only useful as
// evidence if the two agree.
TEST(FluxCrc, IsCcittFalse) {
  const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(d88test::crcCcitt(check), 0x29b1);
  EXPECT_EQ(formats::crc16(0xffff, check.data(), check.size()), 0x29b1);
  // The ID field's CRC of a real track, A1 A1 A1 FE 00 00 01 01.
  const Bytes id = {0xa1, 0xa1, 0xa1, 0xfe, 0, 0, 1, 1};
  // The A1 sync bytes are part of the sum, which starts from 0xffff, so the two sides must agree
  // on a field with its sync in front and not just on the digits.
  EXPECT_EQ(formats::crc16(0xffff, id.data(), id.size()),
            d88test::crcCcitt(id));
}

// One row for each way a sector can stand on a track.
struct DecodeCase {
  const char* name;
  Encoding encoding;
  // Changes the middle one of three sectors before the track is encoded. A lambda without captures
  // converts to this plain function pointer, so the rows cannot carry state of their own.
  void (*damage)(TrackSector&);
  bool found;  // the sector is decoded at all
  // Compared only when `found` is true; a row whose sector is not decoded fills this and `deleted`
  // with placeholders that no check reads.
  SectorRead status;
  bool deleted;
};

// The gap2 rows step over the edge of the 64-byte window by one byte. In MFM 12 sync bytes stand
// between the gap and the mark: a gap of 51 puts the mark's sync at byte 63, inside, and a gap of
// 52 at byte 64, outside. FM has 6 sync bytes, so its edge lies between 57 and 58. The sync at 255
// stands on the last byte of a 256-byte field, the sync at 100 well inside one.
const DecodeCase kDecodeCases[] = {
    {"mfm good", Encoding::kMfm, [](TrackSector&) {}, true, SectorRead::kGood,
     false},
    {"fm good", Encoding::kFm, [](TrackSector&) {}, true, SectorRead::kGood,
     false},
    {"mfm deleted", Encoding::kMfm, [](TrackSector& s) { s.deleted = true; },
     true, SectorRead::kGood, true},
    {"fm deleted", Encoding::kFm, [](TrackSector& s) { s.deleted = true; },
     true, SectorRead::kGood, true},
    {"mfm id crc", Encoding::kMfm, [](TrackSector& s) { s.badIdCrc = true; },
     true, SectorRead::kIdCrcError, false},
    {"fm id crc", Encoding::kFm, [](TrackSector& s) { s.badIdCrc = true; },
     true, SectorRead::kIdCrcError, false},
    {"mfm data crc", Encoding::kMfm,
     [](TrackSector& s) { s.badDataCrc = true; }, true,
     SectorRead::kDataCrcError, false},
    {"fm data crc", Encoding::kFm, [](TrackSector& s) { s.badDataCrc = true; },
     true, SectorRead::kDataCrcError, false},
    {"mfm no data mark", Encoding::kMfm,
     [](TrackSector& s) { s.noDataMark = true; }, true, SectorRead::kNoDataMark,
     false},
    {"fm no data mark", Encoding::kFm,
     [](TrackSector& s) { s.noDataMark = true; }, true, SectorRead::kNoDataMark,
     false},
    {"mfm no id mark", Encoding::kMfm,
     [](TrackSector& s) { s.noIdMark = true; }, false, SectorRead::kGood,
     false},
    {"fm no id mark", Encoding::kFm, [](TrackSector& s) { s.noIdMark = true; },
     false, SectorRead::kGood, false},
    // The data field is read whole through the sync, as a controller reads
    // it: its CRC then fails, and the next sector is found after it.
    {"mfm sync in data", Encoding::kMfm,
     [](TrackSector& s) { s.syncInData = 100; }, true,
     SectorRead::kDataCrcError, false},
    // F8 and F9 mark deleted data, FA and FB data; others are not marks.
    {"mfm mark F9", Encoding::kMfm, [](TrackSector& s) { s.dataMark = 0xf9; },
     true, SectorRead::kGood, true},
    {"mfm mark FA", Encoding::kMfm, [](TrackSector& s) { s.dataMark = 0xfa; },
     true, SectorRead::kGood, false},
    {"mfm mark F7", Encoding::kMfm, [](TrackSector& s) { s.dataMark = 0xf7; },
     true, SectorRead::kNoDataMark, false},
    {"mfm mark FC", Encoding::kMfm, [](TrackSector& s) { s.dataMark = 0xfc; },
     true, SectorRead::kNoDataMark, false},
    // The data mark's sync must start within 64 bytes of the ID's end.
    {"mfm data mark at the window's end", Encoding::kMfm,
     [](TrackSector& s) { s.gap2 = 64 - 12 - 1; }, true, SectorRead::kGood,
     false},
    {"mfm data mark past the window", Encoding::kMfm,
     [](TrackSector& s) { s.gap2 = 64 - 12; }, true, SectorRead::kNoDataMark,
     false},
    {"fm data mark at the window's end", Encoding::kFm,
     [](TrackSector& s) { s.gap2 = 64 - 6 - 1; }, true, SectorRead::kGood,
     false},
    {"fm data mark past the window", Encoding::kFm,
     [](TrackSector& s) { s.gap2 = 64 - 6; }, true, SectorRead::kNoDataMark,
     false},
    {"mfm sync at the data's end", Encoding::kMfm,
     [](TrackSector& s) { s.syncInData = 255; }, true,
     SectorRead::kDataCrcError, false},
};

// Damages R2 and leaves R1 and R3 alone. The neighbours must come out good in every row, which
// shows that the decoder finds its way again after each kind of damage and that nothing spills
// into the sector before it.
TEST(FluxDecoder, GivesEachSectorWithItsStatus) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    TrackLayout track = smallTrack(3, c.encoding);
    c.damage(track.sectors[1]);
    const BitStream bits = d88test::encodeTrack(track, cellsFor(track));
    const std::vector<DecodedSector> got =
        formats::decodeTrack(bits, 0, bits.size(), c.encoding);
    // A sector without an ID mark leaves no entry at all, whereas any other damage leaves one that
    // carries a status.
    ASSERT_EQ(got.size(), c.found ? 3u : 2u);
    EXPECT_EQ(got.front().status, SectorRead::kGood);
    EXPECT_EQ(got.back().status, SectorRead::kGood);
    EXPECT_EQ(got.back().r, 3);
    EXPECT_EQ(got.back().data, track.sectors[2].data);
    // With R2 absent, got[1] is R3, so the checks below would look at the wrong sector.
    if (!c.found) continue;
    const DecodedSector& s = got[1];
    EXPECT_EQ(s.c, 3);
    EXPECT_EQ(s.h, 0);
    EXPECT_EQ(s.r, 2);
    EXPECT_EQ(s.n, 1);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.deleted, c.deleted);
    // Positions must rise strictly along the track; another test here uses them as range limits.
    EXPECT_LT(got[0].position, s.position);
    EXPECT_LT(s.position, got[2].position);
    if (c.status == SectorRead::kGood) {
      EXPECT_EQ(s.data, track.sectors[1].data);
    }
    // A failed data CRC still hands over the whole field, so a caller can keep the bytes as read.
    // A bad ID or a missing data mark gives no bytes.
    if (c.status == SectorRead::kDataCrcError) {
      EXPECT_EQ(s.data.size(), 256u);
    }
    if (c.status == SectorRead::kIdCrcError ||
        c.status == SectorRead::kNoDataMark) {
      EXPECT_TRUE(s.data.empty());
    }
  }
}

// Numbers the sectors in steps of three, as an interleaved track does, and varies their sizes. A
// decoder that sorted by number, or took one size for the whole track, would fail here.
TEST(FluxDecoder, KeepsTheOrderOnTheTrackAndEachSize) {
  TrackLayout track = smallTrack(0);
  const int order[] = {1, 4, 7, 2, 5, 8, 3, 6};
  for (int k = 0; k < 8; ++k) {
    TrackSector s;
    // k % 4 runs through the codes 0 to 3 twice, so R1 has 128 bytes, R4 256, R7 512, R2 1024, and
    // R5 has 128 again.
    const auto n = static_cast<std::uint8_t>(k % 4);  // 128 to 1024 bytes
    s.id = {9, 1, static_cast<std::uint8_t>(order[k]), n};
    s.data = d88test::sectorData(k, order[k], 128 << n);
    track.sectors.push_back(s);
  }
  const BitStream bits = d88test::encodeTrack(track, 100000, 30);
  const auto got = formats::decodeTrack(bits, 0, bits.size(), Encoding::kMfm);
  ASSERT_EQ(got.size(), 8u);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(got[k].r, order[k]);
    EXPECT_EQ(got[k].h, 1);
    EXPECT_EQ(got[k].status, SectorRead::kGood);
    EXPECT_EQ(got[k].data, track.sectors[k].data);
  }
  // An MFM track read as FM, or the other way, gives nothing.
  EXPECT_TRUE(
      formats::decodeTrack(bits, 0, bits.size(), Encoding::kFm).empty());
}

// The limits handed to decodeTrack apply to where a mark starts and not to where its field ends.
// Consecutive ranges therefore divide a track with no sector lost or given twice, even when a
// field runs over the border.
TEST(FluxDecoder, TakesTheMarksThatStartInItsRange) {
  const TrackLayout track = smallTrack(2);
  const BitStream bits = d88test::encodeTrack(track, 100000);
  const auto all = formats::decodeTrack(bits, 0, bits.size(), Encoding::kMfm);
  ASSERT_EQ(all.size(), 2u);
  const std::size_t second = all[1].position;
  // A mark that starts at the range's end is the next range's.
  EXPECT_EQ(formats::decodeTrack(bits, 0, second, Encoding::kMfm).size(), 1u);
  // One cell more and the start of the second mark lies inside the range, so the sector is read
  // whole although nearly all of its cells lie behind the end.
  EXPECT_EQ(formats::decodeTrack(bits, 0, second + 1, Encoding::kMfm).size(),
            2u);
  // A range of a single cell is enough when the mark starts on it.
  const auto from =
      formats::decodeTrack(bits, second, second + 1, Encoding::kMfm);
  ASSERT_EQ(from.size(), 1u);
  EXPECT_EQ(from[0].position, second);
  // Past the sync's first A1 the sync is its second; past all three, the
  // ID is not found.
  const auto late =
      formats::decodeTrack(bits, second + 1, bits.size(), Encoding::kMfm);
  ASSERT_EQ(late.size(), 1u);
  // A byte takes 16 cells, so the second A1 stands 16 cells after the first and the third 32 after
  // it. Starting at second + 33 leaves none of the three to find.
  EXPECT_EQ(late[0].position, second + 16);
  EXPECT_TRUE(
      formats::decodeTrack(bits, second + 33, bits.size(), Encoding::kMfm)
          .empty());
  // A field cut by the end of the cells reads as a CRC error.
  const BitStream cut = d88test::cutShort(bits, second + 16 * 200);
  // From the first A1 to the data are 48 bytes: 10 of ID field, 22 of gap, 12 of sync and 4 of
  // data mark. The cut after 200 bytes thus keeps 152 of the 256 data bytes, and the sector is
  // still listed.
  const auto short_ = formats::decodeTrack(cut, 0, cut.size(), Encoding::kMfm);
  ASSERT_EQ(short_.size(), 2u);
  EXPECT_EQ(short_[1].status, SectorRead::kDataCrcError);
}

// Size code 8 means 128 << 8 = 32,768 bytes. Code 9 would mean 65,536, but the decoder must stop
// at 32,768 and still report the code 9 it found in the ID.
TEST(FluxDecoder, ReadsTheLargestSizeCodeAndNoMore) {
  for (std::uint8_t n : {std::uint8_t{8}, std::uint8_t{9}}) {
    TrackLayout track = smallTrack(1, Encoding::kMfm, 0);
    // The layout holds 32,768 bytes for both codes, so the CRC stands right after the length the
    // decoder is expected to read. A good status for code 9 is what proves the limit.
    track.sectors[0].id.n = n;
    track.sectors[0].data = d88test::sectorData(1, 1, 32768);
    // The data alone needs 32,768 * 16 = 524,288 cells, so the usual 100,000 would not hold it.
    const BitStream bits = d88test::encodeTrack(track, 600000);
    const auto got = formats::decodeTrack(bits, 0, bits.size(), Encoding::kMfm);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].n, n);
    EXPECT_EQ(got[0].data.size(), 32768u);
    EXPECT_EQ(got[0].status, SectorRead::kGood);
  }
}

// The loop alone: cells written as flux with jitter and drift come back.
TEST(FluxPll, FollowsJitterAndDrift) {
  // Sixteen sectors take 2,336 + 16 * 5,952 = 97,568 cells and so nearly fill the 100,000 of the
  // track. The loop has to stay locked for the whole turn to get them all.
  const TrackLayout track = smallTrack(16);
  const BitStream cells = d88test::encodeTrack(track, 100000);
  struct Case {
    double slow, wobble, jitter;
    bool reads;
  };
  const Case cases[] =
      {
          {0, 0, 0, true},          {0.03, 0.02, 150, true},
          {-0.04, 0.03, 200, true}, {0.08, 0, 100, true},
          {0.25, 0, 0, false},  // past the loop's range: no sector reads
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.slow) + " " + std::to_string(c.jitter));
    d88test::FluxStyle style;
    style.slow = c.slow;
    style.wobble = c.wobble;
    style.jitterNs = c.jitter;
    const auto flux = d88test::fluxOf({cells}, style);
    std::vector<std::uint32_t> ticks;
    // The flux is given in nanoseconds and cut to whole ticks of 1 ns, the unit that also makes
    // the cell length passed below 2000.
    for (double ns : flux[0]) ticks.push_back(static_cast<std::uint32_t>(ns));
    BitStream bits;
    std::vector<std::size_t> starts;
    EXPECT_TRUE(formats::fluxToBits(ticks.data(), ticks.size(), 2000, 1 << 20,
                                    bits, {0}, starts));
    // One start comes back for each flux index asked for, here only index 0.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], 0u);
    const auto got = formats::decodeTrack(bits, 0, bits.size(), Encoding::kMfm);
    std::size_t good = 0;
    // Counts the good sectors rather than all of them, because a loop that has slipped may still
    // yield an ID or a damaged field.
    for (const DecodedSector& s : got) good += s.status == SectorRead::kGood;
    EXPECT_EQ(good, c.reads ? 16u : 0u);
    // Only the undisturbed row can be compared cell by cell. The result may be shorter than the
    // input, since the flux ends at the last transition and cells after it leave no interval to
    // count.
    if (c.slow == 0 && c.jitter == 0) {
      // Exactly the cells, but the zeros after the last transition.
      ASSERT_LE(bits.size(), cells.size());
      for (std::size_t i = 0; i < bits.size(); ++i) {
        ASSERT_EQ(bits.at(i), cells.at(i)) << i;
      }
    }
  }
}

TEST(FluxPll, StopsAtItsBoundAndMarksRevolutions) {
  // Each interval of 4,000 ns spans two cells of 2,000 ns, so flux index i starts at cell 2 * i
  // and the hundred intervals make 200 cells.
  const std::vector<std::uint32_t> flux(100, 4000);  // 2 cells each
  BitStream bits;
  std::vector<std::size_t> starts;
  EXPECT_TRUE(formats::fluxToBits(flux.data(), flux.size(), 2000, 200, bits,
                                  {0, 50, 100}, starts));
  EXPECT_EQ(bits.size(), 200u);
  // Index 100 is one past the last interval and yields the end of the bits, so the end of the last
  // revolution can be asked for like any other start.
  EXPECT_EQ(starts, (std::vector<std::size_t>{0, 100, 200}));
  BitStream cut;
  EXPECT_FALSE(formats::fluxToBits(flux.data(), flux.size(), 2000, 199, cut,
                                   {0, 50}, starts));
  // An interval is taken whole or not at all: 99 of them make 198 cells, and the hundredth would
  // reach 200, past the bound of 199. The false result tells the caller that flux was left over.
  EXPECT_EQ(cut.size(), 198u);
  EXPECT_EQ(starts, (std::vector<std::size_t>{0, 100}));
  // A long gap counts its cells at once, within the bound.
  const std::vector<std::uint32_t> gap = {2000, 0xffffffffu, 2000};
  BitStream wide;
  EXPECT_FALSE(formats::fluxToBits(gap.data(), gap.size(), 2000, 1000, wide,
                                   {0}, starts));
  // The middle interval stands for some two million cells. It must be refused by arithmetic,
  // without being appended first, and it ends the reading: the cell before it stays and the short
  // interval after it is not taken.
  EXPECT_EQ(wide.size(), 1u);
}

// These two wrappers give the table below functions of exactly the pointer type it stores.
Bytes programDisk() { return d88test::programDisk(); }
Bytes dataDisk() { return d88test::dataDisk(); }

struct DiskCase {
  const char* name;
  Bytes (*disk)();
};

const DiskCase kDisks[] = {{"program", programDisk}, {"data", dataDisk}};

// HFE holds cells and not flux times, so this round trip tests the container and the decoder
// without the phase-locked loop.
TEST(FluxFormats, HfeReadsBackTheSampleDisks) {
  for (const DiskCase& d : kDisks) {
    for (bool v3 : {false, true}) {
      SCOPED_TRACE(std::string(d.name) + (v3 ? " v3" : " v1"));
      const Bytes d88 = d.disk();
      const Bytes hfe =
          d88test::hfeFile(d88test::cellTracksOf(d88), 40, 2, 250, v3);
      const LoadedDisk loaded = formats::loadHfe(hfe.data(), hfe.size());
      expectSameRecords(d88, loaded);
      ASSERT_FALSE(loaded.notes.empty());
      EXPECT_NE(loaded.notes[0].find("MFM at 250 kbit/s"), std::string::npos)
          << loaded.notes[0];
    }
  }
}

TEST(FluxFormats, ScpReadsBackTheSampleDisksWithJitterAndDrift) {
  for (const DiskCase& d : kDisks) {
    SCOPED_TRACE(d.name);
    const Bytes d88 = d.disk();
    d88test::FluxStyle style;
    auto tracks = d88test::fluxTracksOf(d88, 3, style);
    // Unformatted tracks give noise, and no sector.
    tracks.push_back({0, 1, {d88test::noiseFlux(30000, 7)}});
    tracks.push_back({1, 0, {d88test::noiseFlux(30000, 8)}});
    const Bytes scp = d88test::scpFile(tracks, 3);
    const LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
    expectSameRecords(d88, loaded);
    ASSERT_FALSE(loaded.notes.empty());
    // The number of tracks each sample disk has formatted. At 16 sectors a track the note must
    // count 32 good sectors for the program disk and 176 for the data disk. The two noise tracks
    // are counted apart, as tracks without a sector and not as errors.
    const std::size_t read = std::string(d.name) == "program" ? 2 : 11;
    EXPECT_EQ(loaded.notes[0],
              "SCP flux image: " + std::to_string(read) +
                  " tracks read as MFM at 250 kbit/s, " +
                  std::to_string(16 * read) +
                  " sectors good, 0 with errors, 0 missing; 2 tracks hold no "
                  "sector");
  }
}

TEST(FluxFormats, MfiReadsBackTheSampleDisks) {
  for (const DiskCase& d : kDisks) {
    for (bool mame : {false, true}) {
      SCOPED_TRACE(std::string(d.name) + (mame ? " MAME" : " MESS"));
      const Bytes d88 = d.disk();
      d88test::FluxStyle style;
      // Shifts the speed by two percent, so the flux intervals are no exact multiples of the
      // nominal cell and the loop has to follow them.
      style.slow = -0.02;
      const Bytes mfi =
          d88test::mfiFile(d88test::fluxTracksOf(d88, 1, style), 40, 2, mame);
      expectSameRecords(d88, formats::loadMfi(mfi.data(), mfi.size()));
    }
  }
}

}  // namespace

namespace {

// A track of 16 sectors at C3 H0 (track 6), its revolutions each written
// with their own damage.
constexpr int kTrack = 6;

// Encodes the damage per revolution, so a row can spoil one turn and leave another whole. That is
// how the tests tell a reader that combines revolutions from one that trusts the first.
TrackLayout damagedTrack(void (*damage)(int revolution, TrackSector&),
                         int revolution) {
  TrackLayout t = smallTrack(16);
  damage(revolution, t.sectors[4]);  // R5
  return t;
}

struct DamagedTrackCase {
  const char* name;
  int revolutions;
  void (*damage)(int revolution, TrackSector&);
  // Also serves as the switch for the checks of a short track: any value but 0 makes the test
  // expect ten sectors, with R10 damaged.
  std::size_t cut;     // cells each revolution keeps (0: all)
  // Any value but 0 also makes the test expect R6 as the first record and R5 as the last.
  std::size_t rotate;  // cells the index stands later
  // R5's status, or -1 for no record; R11 and on are absent after a cut.
  int status;
  // An empty string is itself a check: the track must then have no note, since all of its sectors
  // were read good from one revolution or another.
  const char* note;  // in the track's note ("" for no note)
};

// The cell numbers follow from the layout: 146 bytes before the first sector are 2,336 cells, and
// a sector with its gap is 372 bytes or 5,952 cells. R5 starts at 2,336 + 4 * 5,952 = 26,144 and
// its data 960 cells later, so 3,000 cells in lies in byte 127 of the data, and 16 * 14 lies
// between the second and third A1 of its ID. R10 starts at 55,904 with data from 56,864, so a cut
// at 58,000 leaves it 71 data bytes, and R11 would start only at 61,856.
const DamagedTrackCase kDamagedTracks[] = {
    {"data CRC error on the first revolution, not the next", 2,
     [](int rev, TrackSector& s) { s.badDataCrc = rev == 0; }, 0, 0,
     d88::kStatusGood, ""},
    {"data CRC error on the second revolution, not the first", 2,
     [](int rev, TrackSector& s) { s.badDataCrc = rev == 1; }, 0, 0,
     d88::kStatusGood, ""},
    {"data CRC error on every revolution", 3,
     [](int, TrackSector& s) { s.badDataCrc = true; }, 0, 0,
     d88::kStatusDataCrcError, "15 sectors read good, 1 with a CRC error"},
    {"ID CRC error on the first revolution, not the next", 2,
     [](int rev, TrackSector& s) { s.badIdCrc = rev == 0; }, 0, 0,
     d88::kStatusGood, ""},
    {"ID CRC error on every revolution", 2,
     [](int, TrackSector& s) { s.badIdCrc = true; }, 0, 0,
     d88::kStatusIdCrcError, "1 with a CRC error, 0 without a data mark"},
    {"no data mark on the first revolution, not the next", 2,
     [](int rev, TrackSector& s) { s.noDataMark = rev == 0; }, 0, 0,
     d88::kStatusGood, ""},
    {"no data mark on every revolution", 2,
     [](int, TrackSector& s) { s.noDataMark = true; }, 0, 0,
     d88::kStatusNoDataMark, "1 without a data mark, 0 missing"},
    {"missing ID mark", 2, [](int, TrackSector& s) { s.noIdMark = true; }, 0, 0,
     -1,
     "15 sectors read good, 0 with a CRC error, 0 without a data "
     "mark, 1 missing"},
    {"missing ID mark on one revolution", 2,
     [](int rev, TrackSector& s) { s.noIdMark = rev == 1; }, 0, 0,
     d88::kStatusGood, ""},
    {"sync in the data", 2, [](int, TrackSector& s) { s.syncInData = 17; }, 0,
     0, d88::kStatusDataCrcError, "1 with a CRC error"},
    {"deleted data", 1, [](int, TrackSector& s) { s.deleted = true; }, 0, 0,
     d88::kStatusGood, ""},
    // R10's data field runs past the cut; R11-R16 are not on the track.
    {"track cut short", 2, [](int, TrackSector&) {}, 58000, 0, d88::kStatusGood,
     "9 sectors read good, 1 with a CRC error"},
    // The index in R5's data: R5's ID is the revolution's last, its data
    // the next revolution's (or this one's start) first.
    {"index in a sector's data", 1, [](int, TrackSector&) {}, 0,
     2336 + 5952 * 4 + 3000, d88::kStatusGood, ""},
    {"index in a sector's ID", 2, [](int, TrackSector&) {}, 0,
     2336 + 5952 * 4 + 16 * 14, d88::kStatusGood, ""},
};

// Runs each row through the whole path: cells, flux, an SCP file, and the records the loader makes
// of its revolutions. A sector counts as good if any revolution gives it good; otherwise the
// record keeps the status of its damage.
TEST(FluxDamagedTracks, ReadAsAControllerWould) {
  for (const DamagedTrackCase& c : kDamagedTracks) {
    SCOPED_TRACE(c.name);
    std::vector<BitStream> revolutions;
    for (int rev = 0; rev < c.revolutions; ++rev) {
      BitStream cells =
          d88test::encodeTrack(damagedTrack(c.damage, rev), 100000);
      // Turning comes before cutting, so a row that used both would have its cut counted from the
      // moved index.
      if (c.rotate > 0) cells = d88test::rotated(cells, c.rotate);
      if (c.cut > 0) cells = d88test::cutShort(cells, c.cut);
      revolutions.push_back(cells);
    }
    d88test::FluxStyle style;
    style.seed = 5;
    // An SCP track is given by cylinder and head, so track 6 becomes cylinder 3, head 0, and the
    // file announces as many revolutions as the row has.
    const Bytes scp = d88test::scpFile(
        {{kTrack / 2, 0, d88test::fluxOf(revolutions, style)}}, c.revolutions);
    const LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
    ASSERT_EQ(loaded.refusal, "");
    const formats::Track* track = trackOf(loaded, kTrack);
    ASSERT_NE(track, nullptr);
    const TrackLayout clean = smallTrack(16);
    bool sawR5 = false;
    for (const formats::Sector& s : track->sectors) {
      SCOPED_TRACE("R" + std::to_string(s.r));
      EXPECT_EQ(s.c, 3);
      EXPECT_EQ(s.n, 1);
      if (c.cut > 0) {
        EXPECT_LE(s.r, 10);
      }
      // The numbers run from 1 in steps of one, so R5's clean data is at index 4.
      const Bytes& want = clean.sectors[s.r - 1].data;
      if (s.r == 5) {
        sawR5 = true;
        EXPECT_EQ(s.status, c.status);
        // Recognises the deleted-data row by its function, at position 10 of the table. A row
        // inserted or removed before it moves that position, and this line has to move with it.
        EXPECT_EQ(s.deleted, c.damage == kDamagedTracks[10].damage
                                 ? d88::kDeletedData
                                 : 0);
        if (c.status == d88::kStatusGood) {
          EXPECT_EQ(s.data, want);
        }
        // The best read: all its bytes but those the damage touched.
        if (c.status == d88::kStatusDataCrcError) {
          ASSERT_EQ(s.data.size(), 256u);
          // One row writes a sync at data byte 17, so the first 18 bytes are left out of the
          // comparison. From byte 18 on the bytes must be right even though the CRC failed, which
          // shows that the reader kept its alignment.
          EXPECT_EQ(Bytes(s.data.begin() + 18, s.data.end()),
                    Bytes(want.begin() + 18, want.end()));
        }
        if (c.status == d88::kStatusIdCrcError ||
            c.status == d88::kStatusNoDataMark) {
          EXPECT_TRUE(s.data.empty());
        }
      } else if (c.cut > 0 && s.r == 10) {
        EXPECT_EQ(s.status, d88::kStatusDataCrcError);
      } else {
        EXPECT_EQ(s.status, d88::kStatusGood);
        EXPECT_EQ(s.data, want);
      }
    }
    // Without this a row whose R5 went missing would pass, because the checks on R5 above run only
    // when it is there.
    EXPECT_EQ(sawR5, c.status >= 0);
    // Ten sectors after a cut, otherwise sixteen, less R5 where its ID mark is missing from every
    // revolution.
    EXPECT_EQ(track->sectors.size(),
              (c.cut > 0 ? 10u : 16u) - (c.status < 0 ? 1 : 0));
    // Each record once.
    for (std::size_t i = 0; i < track->sectors.size(); ++i) {
      // Several revolutions show the same sectors again, and the loader has to merge them. Here
      // the number R alone tells the sectors of the track apart.
      for (std::size_t j = i + 1; j < track->sectors.size(); ++j) {
        EXPECT_NE(track->sectors[i].r, track->sectors[j].r);
      }
    }
    if (c.rotate > 0) {
      // In the order they stand from the index: R6 first, R5 last.
      EXPECT_EQ(track->sectors.front().r, 6);
      EXPECT_EQ(track->sectors.back().r, 5);
    }
    const std::string notes = joined(loaded.notes);
    if (*c.note == '\0') {
      // The blank after the number keeps the search from matching a track whose number merely
      // begins with 6.
      EXPECT_EQ(notes.find("track 6 "), std::string::npos) << notes;
    } else {
      EXPECT_NE(notes.find(std::string("track 6 (cylinder 3, head 0): ")),
                std::string::npos)
          << notes;
      EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    }
  }
}

TEST(FluxDamagedTracks, WeakBitsOfHfeVersion3ReadAsACrcError) {
  // The weak cell given to hfeFile lies at 26,144, the start of R5, plus 60 bytes of ID, gap, sync
  // and mark, plus 40 bytes of data. That is cell 27,744. Only R5 may suffer from it, and the
  // other fifteen must still read good.
  const TrackLayout track = smallTrack(16);
  const BitStream cells = d88test::encodeTrack(track, 100000);
  // A cell in R5's data.
  const Bytes hfe = d88test::hfeFile({{3, 0, cells}}, 4, 1, 250, true, 0,
                                     2336 + 5952 * 4 + 16 * 60 + 16 * 40);
  const LoadedDisk loaded = formats::loadHfe(hfe.data(), hfe.size());
  ASSERT_EQ(loaded.refusal, "");
  const formats::Track* t = trackOf(loaded, kTrack);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->sectors.size(), 16u);
  for (const formats::Sector& s : t->sectors) {
    EXPECT_EQ(s.status, s.r == 5 ? d88::kStatusDataCrcError : d88::kStatusGood)
        << int{s.r};
  }
}

}  // namespace

namespace {

// A disk of one FM track (16 x 128 bytes, single density) and one MFM
// track, as some 2D disks have track 0.
Bytes mixedDisk() {
  // Only these sectors carry the single-density flag; it makes the writers encode track 0 as FM,
  // and expectSameRecords compares it on the way back.
  d88test::D88Builder b;
  b.image("MIXED", 0x00).track(0);
  for (int r = 1; r <= 16; ++r) {
    d88test::Sector s;
    s.id = {0, 0, static_cast<std::uint8_t>(r), 0};
    s.data = d88test::sectorData(0, r, 128);
    s.density = d88::kSingleDensity;
    b.sector(s);
  }
  d88test::addSaltedTrack(b, 1, 0x5a);
  return b.build();
}

// One disk, two encodings: the rate found for the first track must not be forced on the second.
// The 32 good sectors are 16 of each track, so a track read at the wrong rate would show in the
// sum as well as in the records.
TEST(FluxRates, EachTrackAtTheRateThatDecodesIt) {
  const Bytes d88 = mixedDisk();
  const Bytes scp =
      d88test::scpFile(d88test::fluxTracksOf(d88, 2, d88test::FluxStyle()), 2);
  const LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
  expectSameRecords(d88, loaded);
  // One track each: the first read names the disk, the other follows.
  EXPECT_NE(loaded.notes[0].find("2 tracks read as FM at 125 kbit/s (1 of "
                                 "them as MFM at 250 kbit/s), 32 sectors "
                                 "good, 0 with errors, 0 missing"),
            std::string::npos)
      << loaded.notes[0];
  // The same as HFE cells, FM first as the header says or MFM first.
  for (std::uint8_t encoding : {std::uint8_t{0}, std::uint8_t{2}}) {
    // The header names one encoding for the whole file, which is wrong for one of the two tracks
    // whichever it is. Both values must give the same records, so the header can be no more than a
    // first guess.
    const Bytes hfe = d88test::hfeFile(d88test::cellTracksOf(d88), 40, 2, 250,
                                       false, encoding);
    const LoadedDisk fromHfe = formats::loadHfe(hfe.data(), hfe.size());
    expectSameRecords(d88, fromHfe);
    EXPECT_NE(fromHfe.notes[0].find(
                  "as FM at 125 kbit/s (1 of them as MFM at 250 kbit/s)"),
              std::string::npos)
        << fromHfe.notes[0];
  }
}

// One track of 2HD (8 x 1024 bytes at 500 kbit/s), of a 2D disk at 360 rpm
// (300 kbit/s), and of a track at cylinder 79, each read with its media.
TEST(FluxRates, GiveTheMediaType) {
  struct Case {
    const char* name;
    // Half the time of a data bit: 1,000 ns belong to 500 kbit/s, 2,000 ns to 250 kbit/s, and
    // 5,000 / 3 ns to 300 kbit/s.
    double cellNs;
    int cylinder;
    std::uint8_t n;
    int sectors;
    std::size_t cells;
    int media;
    const char* rate;
  };
  // The rows hold the two things the media type follows from. The rate separates 2HD from the
  // others, and 300 kbit/s still means 2D. At 250 kbit/s the highest cylinder decides, with the
  // border between 41 and 42. At 360 rpm 100,000 cells of 1,667 ns take 166.7 ms, one turn at that
  // speed.
  const Case cases[] = {
      {"2HD", 1000, 0, 3, 8, 200000, d88::kMedia2HD, "500 kbit/s"},
      {"2D at 360 rpm", 5000.0 / 3, 0, 1, 16, 100000, d88::kMedia2D,
       "300 kbit/s"},
      {"2DD", 2000, 79, 1, 16, 100000, d88::kMedia2DD, "250 kbit/s"},
      {"2D to cylinder 41", 2000, 41, 1, 16, 100000, d88::kMedia2D,
       "250 kbit/s"},
      {"2DD from cylinder 42", 2000, 42, 1, 16, 100000, d88::kMedia2DD,
       "250 kbit/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackLayout t;
    for (int r = 1; r <= c.sectors; ++r) {
      TrackSector s;
      s.id = {static_cast<std::uint8_t>(c.cylinder), 1,
              static_cast<std::uint8_t>(r), c.n};
      s.data = d88test::sectorData(r, r, 128 << c.n);
      t.sectors.push_back(s);
    }
    d88test::FluxStyle style;
    style.cellNs = c.cellNs;
    const BitStream cells = d88test::encodeTrack(t, c.cells);
    const Bytes scp = d88test::scpFile(
        {{c.cylinder, 1, d88test::fluxOf({cells, cells}, style)}}, 2);
    const LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
    ASSERT_EQ(loaded.refusal, "");
    EXPECT_EQ(loaded.disks[0].mediaType, c.media);
    EXPECT_NE(loaded.notes[0].find(c.rate), std::string::npos)
        << loaded.notes[0];
    // The tracks are written on head 1, hence the odd index: cylinder 79 gives 159.
    const formats::Track* track = trackOf(loaded, 2 * c.cylinder + 1);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->sectors.size(), static_cast<std::size_t>(c.sectors));
    for (const formats::Sector& s : track->sectors) {
      EXPECT_EQ(s.status, d88::kStatusGood);
      EXPECT_EQ(s.data.size(), std::size_t{128} << c.n);
    }
  }
}

TEST(FluxRates, ADiskDumpedAtEveryOtherTrackIsReadAsItsCylinders) {
  const Bytes d88 = d88test::dataDisk();
  std::vector<d88test::FluxTrack> tracks =
      d88test::fluxTracksOf(d88, 1, d88test::FluxStyle());
  // Moves the tracks to the even cylinders, as a 40-cylinder disk looks when an 80-cylinder drive
  // steps through it. The sector IDs keep the true cylinders, so the records compare equal once
  // the loader halves the positions.
  for (d88test::FluxTrack& t : tracks) t.cylinder *= 2;
  Bytes scp = d88test::scpFile(tracks, 1);
  LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
  expectSameRecords(d88, loaded);
  EXPECT_NE(loaded.notes[0].find("read from every other track"),
            std::string::npos);
  // One track of an odd cylinder, and it is a disk of 80 cylinders.
  tracks.push_back(tracks.back());
  // The copy's IDs name another cylinder than 3, which does not matter here: a single track that
  // decodes at an odd position is enough to stop the halving.
  tracks.back().cylinder = 3;
  scp = d88test::scpFile(tracks, 1);
  loaded = formats::loadScp(scp.data(), scp.size());
  ASSERT_EQ(loaded.refusal, "");
  EXPECT_EQ(loaded.notes[0].find("every other"), std::string::npos);
  EXPECT_EQ(loaded.disks[0].mediaType, d88::kMedia2DD);
  // Index 137 is cylinder 68, head 1, twice the cylinder 34 it has on the D88. Finding it there
  // shows that the tracks now stay where the dump put them.
  EXPECT_NE(trackOf(loaded, 137), nullptr);
}

// A small SCP file: one track of 3 sectors, 20,000 cells, `revolutions`
// times, at cylinder `cylinder`.
d88test::FluxTrack smallFluxTrack(int cylinder, int revolutions) {
  // The data of the third sector ends at cell 2,336 + 2 * 5,952 + 5,088 = 19,328, so three sectors
  // fit in 20,000 cells with little to spare. A fourth would not.
  const BitStream cells = d88test::encodeTrack(smallTrack(3), 20000);
  return {cylinder, 0,
          d88test::fluxOf(std::vector<BitStream>(revolutions, cells),
                          d88test::FluxStyle())};
}

// Tests each limit from both sides: at the bound the note must be absent, one past it the note
// must appear. In each case the file is still read and not refused.
TEST(FluxBounds, RevolutionsCylindersAndFlux) {
  {
    // The revolutions read, at the bound and one past it.
    for (int revs : {static_cast<int>(formats::kMaxRevolutions),
                     static_cast<int>(formats::kMaxRevolutions) + 1}) {
      const Bytes scp = d88test::scpFile({smallFluxTrack(3, revs)}, revs);
      const LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
      ASSERT_EQ(loaded.refusal, "");
      EXPECT_EQ(
          joined(loaded.notes).find("revolutions of each track are read") !=
              std::string::npos,
          revs > static_cast<int>(formats::kMaxRevolutions));
    }
  }
  {
    // Cylinder 81 is the last a D88 image holds.
    const Bytes scp = d88test::scpFile(
        {smallFluxTrack(3, 1), smallFluxTrack(81, 1), smallFluxTrack(82, 1)}, 1,
        1);
    const LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
    ASSERT_EQ(loaded.refusal, "");
    // Index 162 is cylinder 81, head 0. The track at cylinder 82 is dropped with a note, and the
    // other two stay.
    EXPECT_NE(trackOf(loaded, 162), nullptr);
    EXPECT_NE(joined(loaded.notes).find("cylinders past 81 are left out"),
              std::string::npos)
        << joined(loaded.notes);
  }
  {
    // Flux times too short to make a cell, as many as a track may hold, and
    // one more.
    for (std::size_t count :
         {formats::kMaxFluxPerTrack, formats::kMaxFluxPerTrack + 1}) {
      // 25 ns is one tick of an SCP file and an eightieth of a 2,000 ns cell. The track therefore
      // reaches the limit on flux times without making many cells. The small track beside it gives
      // the file something that decodes, as otherwise it would be refused.
      d88test::FluxTrack noise{1, 0, {std::vector<double>(count, 25)}};
      const Bytes scp = d88test::scpFile({smallFluxTrack(0, 1), noise}, 1);
      const LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
      ASSERT_EQ(loaded.refusal, "");
      EXPECT_EQ(joined(loaded.notes).find("flux holds more than") !=
                    std::string::npos,
                count > formats::kMaxFluxPerTrack)
          << count;
    }
  }
}

TEST(FluxBounds, MfiTrackCells) {
  for (bool over : {false, true}) {
    d88test::FluxTrack track = smallFluxTrack(0, 1);
    std::vector<double>& flux = track.revolutions[0];
    // Keeps the intervals of a readable track and fills up behind them with tiny ones, so the
    // track decodes as long as its size is accepted.
    flux.resize(formats::kMaxFluxPerTrack + (over ? 1 : 0), 25);
    const Bytes mfi =
        d88test::mfiFile({smallFluxTrack(1, 1), track}, 2, 1, true);
    const LoadedDisk loaded = formats::loadMfi(mfi.data(), mfi.size());
    ASSERT_EQ(loaded.refusal, "");
    EXPECT_EQ(joined(loaded.notes).find("claim more than") != std::string::npos,
              over);
    // Past the bound the MFI track is left out altogether, while the one at cylinder 1 keeps the
    // file from being refused.
    EXPECT_EQ(trackOf(loaded, 0) != nullptr, !over);
  }
}

// A field of a header set to a value, and the sentence that refuses it.
struct Refusal {
  const char* name;
  int format;  // 0 HFE, 1 MFI, 2 SCP
  // Offset of the one byte that is overwritten; the test asserts that it lies inside the small
  // file of that format.
  std::size_t at;
  std::uint8_t value;
  // Part of the refusal the user sees, so rewording a message in a loader means changing it here.
  const char* sentence;
};

// Single bytes are enough to reach each field. The MFI cylinder count is little-endian at 0x10: a
// 1 in its second byte turns the file's 1 cylinder into 257. The top two bits of its fourth byte
// give the resolution, so 0xc0 there means 3. The HFE track list is counted in blocks of 512
// bytes, so 0x7f points to byte 65,024 and 0 into the header itself. In the SCP file 0x11 belongs
// to the offset of the first track.
const Refusal kRefusals[] = {
    {"HFE signature", 0, 3, 'X', "does not start with an HFE signature"},
    {"HFE of no sides", 0, 0x0a, 0, "gives 0 sides, not 1 or 2"},
    {"HFE of 3 sides", 0, 0x0a, 3, "gives 3 sides, not 1 or 2"},
    {"HFE track list past the end", 0, 0x12, 0x7f, "track list lies outside"},
    {"HFE track list in the header", 0, 0x12, 0, "track list lies outside"},
    {"MFI signature", 1, 0, 'N', "does not start with an MFI signature"},
    {"MFI of no heads", 1, 0x14, 0, "gives 0 heads, not 1 or 2"},
    {"MFI of 3 heads", 1, 0x14, 3, "gives 3 heads, not 1 or 2"},
    {"MFI of no cylinders", 1, 0x10, 0, "gives 0 cylinders"},
    {"MFI of eighth tracks", 1, 0x13, 0xc0, "at a resolution of 3"},
    {"MFI of 257 cylinders", 1, 0x11, 1, "gives 257 cylinders"},
    {"SCP signature", 2, 2, 'Q', "does not start with an SCP signature"},
    {"SCP of no revolutions", 2, 5, 0, "gives no revolutions"},
    {"SCP of 8-bit flux", 2, 9, 8, "are 8 bits wide, not 16"},
    {"SCP of heads 3", 2, 0x0a, 3, "gives heads 3"},
    {"SCP track header not found", 2, 0x11, 0,
     "no track of the SCP flux image decodes"},
};

// The format numbers are those of Refusal and load: 0 HFE, 1 MFI, and anything else SCP. All three
// files hold the same three sectors on cylinder 0, head 0.
Bytes smallFile(int format) {
  const BitStream cells = d88test::encodeTrack(smallTrack(3), 20000);
  switch (format) {
    case 0:
      return d88test::hfeFile({{0, 0, cells}}, 1, 1, 250, false);
    case 1:
      return d88test::mfiFile({smallFluxTrack(0, 1)}, 1, 1, true);
    default:
      return d88test::scpFile({smallFluxTrack(0, 2)}, 2);
  }
}

LoadedDisk load(int format, const Bytes& file) {
  switch (format) {
    case 0:
      return formats::loadHfe(file.data(), file.size());
    case 1:
      return formats::loadMfi(file.data(), file.size());
    default:
      return formats::loadScp(file.data(), file.size());
  }
}

// First shows that the untouched files read. Only then does a refusal in the second part prove
// that the changed byte caused it.
TEST(FluxRefusals, SayWhy) {
  for (int format = 0; format < 3; ++format) {
    const Bytes file = smallFile(format);
    const LoadedDisk loaded = load(format, file);
    ASSERT_EQ(loaded.refusal, "") << format;
    ASSERT_NE(trackOf(loaded, 0), nullptr);
    EXPECT_EQ(trackOf(loaded, 0)->sectors.size(), 3u);
  }
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.name);
    Bytes file = smallFile(r.format);
    ASSERT_LT(r.at, file.size());
    file[r.at] = r.value;
    if (r.format == 2) {
      // The SCP checksum made right again: it only gives a note.
      std::uint32_t sum = 0;
      // The sum runs over the bytes from 0x10 to the end and leaves out the header, so it has to
      // be taken after the byte is changed.
      for (std::size_t i = 0x10; i < file.size(); ++i) sum += file[i];
      d88test::putLe32(file, 0x0c, static_cast<std::int32_t>(sum));
    }
    const LoadedDisk loaded = load(r.format, file);
    EXPECT_NE(loaded.refusal.find(r.sentence), std::string::npos)
        << loaded.refusal;
    // A refusal and a disk exclude each other: a refused file must not hand over a part of what
    // was read.
    EXPECT_TRUE(loaded.disks.empty());
  }
}

TEST(FluxRefusals, NotesOnADamagedFile) {
  Bytes scp = smallFile(2);
  // Flips one bit of the stored checksum and leaves the track data as it was, so the only effect
  // is the note.
  scp[0x0c] ^= 1;
  LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
  ASSERT_EQ(loaded.refusal, "");
  EXPECT_NE(joined(loaded.notes).find("checksum does not match"),
            std::string::npos);
  // An MFI track that does not decompress, beside one that does.
  Bytes mfi = d88test::mfiFile({smallFluxTrack(0, 1), smallFluxTrack(1, 1)}, 2,
                               1, true);
  // The track table starts at 0x20 with 16 bytes for a track, and the first four of an entry are
  // the offset of its data. Entry 1 is thus at 0x30.
  const std::size_t second =
      static_cast<std::uint32_t>(d88::readLe32(mfi.data() + 0x20 + 16));
  // Spares the two-byte zlib header and spoils the first byte of the compressed stream behind it.
  mfi[second + 2] ^= 0xff;
  loaded = formats::loadMfi(mfi.data(), mfi.size());
  ASSERT_EQ(loaded.refusal, "");
  EXPECT_NE(joined(loaded.notes).find("do not decompress"), std::string::npos);
  EXPECT_NE(trackOf(loaded, 0), nullptr);
  // Index 2 is cylinder 1, head 0. Indexes count two sides to a cylinder even when the file has
  // only one.
  EXPECT_EQ(trackOf(loaded, 2), nullptr);
}

// Every prefix of each small file is read or refused, never past its end.
TEST(FluxRefusals, EveryPrefix) {
  for (int format = 0; format < 3; ++format) {
    const Bytes file = smallFile(format);
    // Every length is tried up to 0x300, where the headers and tables lie. After that the step is
    // 97, an odd number, so the cuts fall at varying places within words and entries, and the test
    // stays quick.
    for (std::size_t length = 0; length < file.size();
         length += length < 0x300 ? 1 : 97) {
      // A copy with its own storage, so that a build with the address sanitizer reports a read
      // past the prefix; in the full file the same read would go unseen.
      const Bytes prefix(file.begin(), file.begin() + length);
      const LoadedDisk loaded = load(format, prefix);
      // Exactly one of the two must hold: no refusal and at least one disk, or a refusal and none.
      EXPECT_NE(loaded.refusal.empty(), loaded.disks.empty()) << length;
    }
  }
}

// A full 2D disk as SCP of 3 revolutions: at most 150 ms on one core in the
// benchmark; here loosely, for the sanitizers' builds.
TEST(FluxSpeed, AFull2dDiskOfThreeRevolutions) {
  const Bytes d88 = d88test::full2dDisk();
  const Bytes scp =
      d88test::scpFile(d88test::fluxTracksOf(d88, 3, d88test::FluxStyle()), 3);
  // Only the loader is timed. Building the file comes before the clock starts and the comparison
  // after it stops.
  const auto start = std::chrono::steady_clock::now();
  const LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
  const auto took = std::chrono::steady_clock::now() - start;
  expectSameRecords(d88, loaded);
  // Ten times the goal of 150 ms.
  EXPECT_LT(took, std::chrono::milliseconds(1500));
}

}  // namespace

namespace {

// The fuzz target's seeds are files its loaders read: three sectors each,
// R2 deleted and R3 with a data CRC error.
TEST(FluxSeeds, EachReads) {
  d88test::TempDir dir;
  ASSERT_TRUE(d88test::writeFluxSeeds(dir.path()));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    const Bytes file = d88test::readWholeFile(entry.path().string());
    LoadedDisk loaded;
    const std::string ext = entry.path().extension().string();
    // These seeds are bare cells, eight to a byte, without a container. They go straight to the
    // decoder, and the checks for loaded disks below do not apply to them.
    if (ext == ".cells") {
      BitStream bits;
      for (std::uint8_t byte : file) bits.pushEight(byte);
      EXPECT_EQ(
          formats::decodeTrack(bits, 0, bits.size(), Encoding::kMfm).size(),
          3u);
      ++files;
      continue;
    }
    loaded = load(ext == ".hfe" ? 0 : ext == ".mfi" ? 1 : 2, file);
    SCOPED_TRACE(name);
    ASSERT_EQ(loaded.refusal, "");
    // The seeds stand at index 2, that is cylinder 1, head 0.
    const formats::Track* t = trackOf(loaded, 2);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->sectors.size(), 3u);
    EXPECT_EQ(t->sectors[1].deleted, d88::kDeletedData);
    EXPECT_EQ(t->sectors[2].status, d88::kStatusDataCrcError);
    ++files;
  }
  // An empty directory would pass the loop without a single check; the count also catches a seed
  // that is no longer written.
  EXPECT_EQ(files, 9);
}

}  // namespace

namespace {

// Splits k over two ID bytes, so that sectors past 255 still differ: k = 256 becomes C1 R0,
// whereas R alone would repeat R0. The loader merges sectors with the same ID, and the counts of
// the test below would then be too low.
TrackLayout manySectors(int count) {
  TrackLayout t;
  for (int k = 0; k < count; ++k) {
    TrackSector s;
    s.id = {static_cast<std::uint8_t>(k >> 8), 0, static_cast<std::uint8_t>(k),
            0};
    s.data = Bytes(128, static_cast<std::uint8_t>(k));
    t.sectors.push_back(s);
  }
  return t;
}

TEST(FluxBounds, SectorsOfARevolution) {
  const std::size_t most = formats::kMaxDecodedSectors;
  for (std::size_t count : {most - 1, most, most + 1}) {
    SCOPED_TRACE(count);
    // A sector of 128 bytes with a gap of 8 takes 198 bytes or 3,168 cells. At 3,300 for each the
    // spare cells add up to more than the 2,336 that stand before the first sector.
    const BitStream cells = d88test::encodeTrack(
        manySectors(static_cast<int>(count)), 3300 * count, 8);
    EXPECT_EQ(
        formats::decodeTrack(cells, 0, cells.size(), Encoding::kMfm).size(),
        std::min(count, most));
    // The row past the bound is only for the decoder, which must stop at 256 of 257.
    if (count > most) continue;
    d88test::FluxStyle style;
    style.jitterNs = 50;
    const Bytes scp =
        d88test::scpFile({{0, 0, d88test::fluxOf({cells}, style)}}, 1);
    const LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
    ASSERT_EQ(loaded.refusal, "");
    EXPECT_EQ(trackOf(loaded, 0)->sectors.size(), count);
    // The note is already due at exactly 256: having filled its limit, the reader cannot claim
    // that the track held no more.
    EXPECT_EQ(joined(loaded.notes).find("the most that are read") !=
                  std::string::npos,
              count == most);
  }
}

}  // namespace

namespace {

// The line of d88info's text that gives an image's content checksums.
std::string contentLine(const std::string& path) {
  // The tool runs in an empty directory of its own, so it neither sees nor disturbs the caller's
  // files. The strings below own the characters because main-style functions take them as
  // writable.
  const d88test::TempDir work;
  std::string program = "d88info";
  std::string file = path;
  char* argv[] = {program.data(), file.data(), nullptr};
  const d88test::Captured run = d88test::runInDirectory(
      work.path(), [&argv] { return info::infoMain(2, argv); });
  const std::size_t at = run.out.find("  content: ");
  // Returns the whole output in place of the line, so that a failed comparison shows what the tool
  // printed.
  if (at == std::string::npos) return "no content line in:\n" + run.out;
  // If the line is the last and has no newline, find gives npos and substr takes the rest of the
  // text.
  return run.out.substr(at, run.out.find('\n', at) - at);
}

// The program and data disks written to each format, jitter and drift in
// the flux: d88extract cuts their files from the dump itself, and d88info
// gives the D88's content checksums.
TEST(FluxTools, CutTheSameFilesAndGiveTheSameChecksums) {
  const std::vector<
      std::pair<Bytes, std::vector<std::pair<std::string, Bytes>>>>
      disks = {{d88test::programDisk(), d88test::programFiles()},
               {d88test::dataDisk(), d88test::dataFiles()}};
  // The speed and jitter go into the MFI and SCP dumps. HFE stores cells, so its dump has nothing
  // they could disturb.
  d88test::FluxStyle style;
  style.slow = -0.03;
  style.jitterNs = 180;
  for (const auto& [d88, files] : disks) {
    const std::vector<std::pair<const char*, Bytes>> dumps = {
        {"disk.hfe",
         d88test::hfeFile(d88test::cellTracksOf(d88), 40, 2, 250, true)},
        {"disk.mfi",
         d88test::mfiFile(d88test::fluxTracksOf(d88, 1, style), 40, 2, true)},
        {"disk.scp",
         d88test::scpFile(d88test::fluxTracksOf(d88, 3, style), 3)}};
    const d88test::TempDir inputs;
    // The checksums of the plain D88 are taken once and serve as the reference for the three dumps
    // made from it.
    const std::string want = contentLine(inputs.write("disk.d88", d88));
    for (const auto& [name, dump] : dumps) {
      SCOPED_TRACE(name);
      std::string path = inputs.write(name, dump);
      // A fresh directory for each run, so that a listing of it shows the files of this dump and
      // no others.
      const d88test::TempDir work;
      std::string program = "d88extract";
      char* argv[] = {program.data(), path.data(), nullptr};
      const d88test::Captured run = d88test::runInDirectory(
          work.path(), [&argv] { return extract::extractMain(2, argv); });
      EXPECT_EQ(run.status, 0) << run.err;
      std::vector<std::string> names;
      for (const auto& file : files) names.push_back(file.first);
      // The expected names are sorted before they are compared with the listing. Comparing the
      // whole lists catches files that should not be there as well as missing ones.
      std::sort(names.begin(), names.end());
      EXPECT_EQ(d88test::listDirectory(work.path()), names);
      for (const auto& [file, bytes] : files) {
        EXPECT_EQ(d88test::describeDifference(
                      bytes, d88test::readWholeFile(work.file(file))),
                  "")
            << file;
      }
      EXPECT_EQ(contentLine(path), want);
    }
  }
}

}  // namespace

namespace {

// A note for each track that does not read all good, up to 32, and then one
// for the rest.
TEST(FluxBounds, TrackNotes) {
  // At 32 damaged tracks each gets a note of its own. At 33 there are still 32 notes, and the last
  // track is only counted in the closing one.
  for (int damaged : {32, 33}) {
    std::vector<d88test::CellTrack> tracks;
    for (int c = 0; c < damaged; ++c) {
      TrackLayout t = smallTrack(3);
      // Makes the IDs agree with the cylinder the track is written to, where smallTrack would say
      // 3 on all of them.
      for (TrackSector& s : t.sectors) s.id.c = static_cast<std::uint8_t>(c);
      t.sectors[1].badDataCrc = true;
      tracks.push_back({c, 0, d88test::encodeTrack(t, 20000)});
    }
    const Bytes hfe = d88test::hfeFile(tracks, damaged, 1, 250, false);
    const LoadedDisk loaded = formats::loadHfe(hfe.data(), hfe.size());
    ASSERT_EQ(loaded.refusal, "");
    std::size_t trackNotes = 0;
    for (const std::string& n : loaded.notes) {
      // rfind with position 0 matches only at the start of the note, so the summary and the
      // closing note, which mention tracks further on, are not counted.
      trackNotes += n.rfind("track ", 0) == 0;
    }
    EXPECT_EQ(trackNotes, 32u);
    EXPECT_EQ(joined(loaded.notes)
                      .find("and 1 more track did not read all "
                            "good") != std::string::npos,
              damaged == 33)
        << joined(loaded.notes);
    // The summary is not shortened: with 33 tracks it must give 66 good sectors and 33 with
    // errors, although one track has no note of its own.
    EXPECT_NE(
        loaded.notes[0].find(std::to_string(2 * damaged) + " sectors good, " +
                             std::to_string(damaged) + " with errors"),
        std::string::npos)
        << loaded.notes[0];
  }
}

}  // namespace

namespace {

// A zone without flux in R2's data takes its transitions with it: R2 reads
// with a CRC error, and the transitions after the zone are read again.
TEST(FluxFormats, MfiZonesHoldNoFlux) {
  const BitStream cells = d88test::encodeTrack(smallTrack(16), 100000);
  d88test::FluxStyle style;
  const auto flux = d88test::fluxOf({cells}, style);
  // The transition some 600 cells into R2's data (R2's ID at cell 8,288).
  std::size_t at = 0;
  double ns = 0;
  // Adds up intervals until the time of cell 10,100 is reached, 20.2 ms at 2,000 ns a cell and
  // corrected for the drift of the style. R2's data runs from cell 9,248 to 13,344, so `at` falls
  // inside it.
  while (at < flux[0].size() && ns < 2000 * 10100 * (1 + style.slow)) {
    ns += flux[0][at++];
  }
  for (bool mame : {false, true}) {
    SCOPED_TRACE(mame ? "MAME" : "MESS");
    const Bytes mfi =
        d88test::mfiFile({{kTrack / 2, 0, flux}}, 4, 1, mame, at, 4);
    const LoadedDisk loaded = formats::loadMfi(mfi.data(), mfi.size());
    ASSERT_EQ(loaded.refusal, "");
    const formats::Track* t = trackOf(loaded, kTrack);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->sectors.size(), 16u);
    // R3 and the rest must be good again, which shows that the zone costs only its own time and
    // does not shift the transitions after it.
    for (const formats::Sector& s : t->sectors) {
      EXPECT_EQ(s.status,
                s.r == 2 ? d88::kStatusDataCrcError : d88::kStatusGood)
          << int{s.r};
    }
  }
}

}  // namespace

namespace {

// The bounds the notes name, and the code and the documents keep.
TEST(FluxBounds, AreTheDocumentedOnes) {
  // Literal numbers on purpose: the other tests take the constants themselves and would pass with
  // any value, so a change of a limit has to fail here.
  EXPECT_EQ(formats::kMaxRevolutions, 8u);
  EXPECT_EQ(formats::kMaxFluxPerTrack, std::size_t{1} << 21);
  EXPECT_EQ(formats::kMaxCellsPerTrack, std::size_t{1} << 22);
  EXPECT_EQ(formats::kMaxCellsPerDisk, std::size_t{1} << 31);
  EXPECT_EQ(formats::kMaxDecodedSectors, 256u);
  EXPECT_EQ(formats::kMaxSizeCode, 8);
  EXPECT_EQ(formats::kMaxCylinders, 82);
}

// The disk's budget of cells: a track that would pass it is left out, with
// one note, and so is every track after it.
TEST(FluxBounds, TheDisksCells) {
  const BitStream cells = d88test::encodeTrack(smallTrack(3), 20000);
  // Three tracks of 20,000 cells fill a budget of 60,000 exactly and all stay. With 59,999 the
  // third would pass it by one cell and is left out whole.
  for (std::size_t budget : {3 * cells.size(), 3 * cells.size() - 1}) {
    formats::TrackReader reader("test image", budget);
    for (int c = 0; c < 3; ++c) {
      reader.addBits(c, 0, cells, Encoding::kMfm, 250, false);
    }
    const LoadedDisk loaded = reader.finish();
    ASSERT_EQ(loaded.refusal, "");
    const bool whole = budget == 3 * cells.size();
    EXPECT_EQ(loaded.disks[0].tracks.size(), whole ? 3u : 2u);
    EXPECT_EQ(
        joined(loaded.notes)
                .find("the dump gives more than " + std::to_string(budget) +
                      " cells") != std::string::npos,
        !whole)
        << joined(loaded.notes);
  }
  // Flux: the loop stops at what is left, and the next rate finds none.
  d88test::FluxStyle style;
  const auto flux = d88test::fluxOf({cells}, style);
  std::vector<std::uint32_t> ticks;
  for (double ns : flux[0]) ticks.push_back(static_cast<std::uint32_t>(ns));
  // Half the track's cells, 10,000. R1 ends at cell 7,424 and R2 at 13,376, so the budget runs out
  // inside R2.
  formats::TrackReader reader("test image", cells.size() / 2);
  reader.addFlux(0, 0, ticks, {}, formats::fluxRates(1));
  const LoadedDisk loaded = reader.finish();
  ASSERT_EQ(loaded.refusal, "");
  // The track is kept with what was read before the stop, unlike a track of ready cells, which is
  // left out when it does not fit.
  EXPECT_LT(loaded.disks[0].tracks[0].sectors.size(), 3u);
  EXPECT_NE(joined(loaded.notes).find("the dump gives more than 10000 cells"),
            std::string::npos)
      << joined(loaded.notes);
}

}  // namespace

namespace {

// HFE's write-allowed byte: 0 is a protected disk.
TEST(FluxFormats, HfeWriteProtection) {
  for (std::uint8_t allowed : {std::uint8_t{0x00}, std::uint8_t{0xff}}) {
    Bytes hfe = smallFile(0);
    // Only this header byte differs between the two runs, so the flag can come from nowhere else.
    hfe[0x14] = allowed;
    const LoadedDisk loaded = load(0, hfe);
    ASSERT_EQ(loaded.refusal, "");
    EXPECT_EQ(loaded.disks[0].writeProtected, allowed == 0);
  }
}

}  // namespace
