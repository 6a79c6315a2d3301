// SPDX-License-Identifier: MIT
// TeleDisk images and their LZHUF packing: the sample disks in both
// compressions and every encoding give their D88 files, each flag and
// check goes into the records as a dumping tool would write it, and
// damaged or hostile files are refused with a sentence, within the bounds.
#include "formats/teledisk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "disks/file_lists.h"
#include "formats/lzhuf.h"
#include "tests/d88_builder.h"
#include "tests/sample_disks.h"
#include "tests/teledisk_writer.h"

namespace {

using d88test::Bytes;
using d88test::TdImage;
using d88test::TdSector;
using d88test::TdTrack;

// A file that cannot be read comes back as a LoadedDisk with a sentence in `refusal`, so each test
// looks at that field before it goes into `disks`.
formats::LoadedDisk load(const Bytes& file) {
  return formats::loadTeleDisk(file.data(), file.size());
}

// The check on `why` is an EXPECT, not an ASSERT: a failed conversion marks the test as failed,
// but the caller still gets whatever d88File returned and goes on.
Bytes d88Of(const formats::LoadedDisk& loaded) {
  std::string why;
  const Bytes file = formats::d88File(loaded, why);
  EXPECT_EQ(why, "");
  return file;
}

// Bytes that no short pattern describes: each from the one before.
Bytes noise(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  for (std::uint8_t& b : out) {
    // Unsigned 32-bit arithmetic wraps by definition, so the same size and seed give the same
    // bytes on every platform. Tests rely on this when they call noise() again to get the expected
    // bytes instead of keeping a copy.
    seed = seed * 1103515245u + 12345u;
    // Bits 23 to 30 are taken, as the low bits of a generator modulo a power of two repeat after a
    // short period and would give the packer patterns to find.
    b = static_cast<std::uint8_t>(seed >> 23);
  }
  return out;
}

// Matches any part of a note, so a test can pin the words that matter to it and leave the rest of
// the sentence free.
bool hasNote(const formats::LoadedDisk& loaded, const std::string& part) {
  for (const std::string& n : loaded.notes) {
    if (n.find(part) != std::string::npos) return true;
  }
  return false;
}

// Comparing this with "" checks that there are no notes and, when there are some, prints them all
// in the failure message.
std::string notesOf(const formats::LoadedDisk& loaded) {
  std::string all;
  for (const std::string& n : loaded.notes) all += n + "\n";
  return all;
}

// `n` is the size code: a sector holds 128 << n bytes, so the default 1 goes with 256 bytes of
// data. Nothing here compares `data` with that size. The flags, encoding and checks stay at
// TdSector's defaults for the caller to change.
TdSector sector(std::uint8_t r, Bytes data, std::uint8_t n = 1) {
  TdSector s;
  s.c = 0;
  s.h = 0;
  s.r = r;
  s.n = n;
  s.data = std::move(data);
  return s;
}

// One track of cylinder 0 head 0 holding `sectors`.
TdImage oneTrack(std::vector<TdSector> sectors) {
  // The cylinder and head are not set here. The notes and indexes the tests expect, such as
  // "cylinder 0 head 0", depend on TdTrack starting both at 0.
  TdImage image;
  TdTrack track;
  track.sectors = std::move(sectors);
  image.tracks.push_back(track);
  return image;
}

// --- LZHUF ---------------------------------------------------------------

// The stream has no length: the zero bits that pad its last byte may start
// one more code, of at most 60 bytes, which a reader of records never asks
// for. "" when `got` is `want` and at most that code.
std::string unpackedAs(const Bytes& want, const Bytes& got) {
  if (got.size() < want.size() || got.size() > want.size() + 60) {
    return "unpacked " + std::to_string(got.size()) + " bytes for " +
           std::to_string(want.size());
  }
  // Only the first want.size() bytes are compared. The size check above makes that range valid,
  // and it keeps bytes made from padding out of the comparison.
  return d88test::describeDifference(
      want, Bytes(got.begin(),
                  got.begin() + static_cast<std::ptrdiff_t>(want.size())));
}

// A round trip: the packer of the tests makes the stream and the decoder under test undoes it.
TEST(LzhufTest, PackedBytesUnpackAsTheyWere) {
  Bytes repeated;
  for (int k = 0; k < 500; ++k) {
    // Every third word, from k = 0 on, is the shorter one: 167 times 6 bytes and 333 times 9
    // bytes, 3999 in all. The changing order gives matches of different lengths and distances.
    const char* word = k % 3 ? "TELEDISK " : "LZHUF ";
    repeated.insert(repeated.end(), word, word + std::strlen(word));
  }
  const struct {
    const char* what;
    Bytes plain;
    bool shrinks;  // matches make it smaller
  } cases[] = {
      {"nothing", {}, false},
      {"one byte", {0x41}, false},
      {"words repeated, matches of every length", repeated, true},
      {"one byte 20000 times, matches overlapping themselves",
       Bytes(20000, 0xe5), true},
      // More than 0x8000 codes: the tree is rebuilt several times.
      {"noise", noise(150000, 7), false},
      {"the data disk", d88test::dataDisk(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes packed = d88test::lzhufPack(c.plain);
    // A packer that wrote literals alone would still pass the round trip. Asking for less than
    // half the size proves that matches were written, and so that the decoder had matches to read.
    if (c.shrinks) {
      EXPECT_LT(packed.size() * 2, c.plain.size());
    }
    // Starts as true so that the check below fails if the decoder leaves the flag unwritten.
    bool limitReached = true;
    // The 60 bytes above the plain size leave room for one code read from the padding. With a
    // limit of exactly the plain size, that code could raise the flag on a good stream.
    const Bytes got = formats::lzhufDecode(packed.data(), packed.size(),
                                           c.plain.size() + 60, &limitReached);
    EXPECT_EQ(unpackedAs(c.plain, got), "");
    EXPECT_FALSE(limitReached);
  }
}

TEST(LzhufTest, EveryDistanceAndLengthUnpacks) {
  // 4096 bytes, then a match at each distance 1-4096, of each length in
  // turn: every code of the position's upper bits and every match symbol.
  Bytes want = noise(4096, 3);
  // The packer is driven by hand here, as a packer that searches for matches would choose its own
  // distances and lengths.
  d88test::LzhufPacker packer;
  // The 4096 literals come first because a match at distance 4096 needs that many bytes behind it.
  for (std::uint8_t b : want) packer.literal(b);
  for (int distance = 1; distance <= 4096; ++distance) {
    // The remainder runs from 0 to 57, so lengths run from 3 to 60. Over 4096 distances each
    // length comes up at least 70 times.
    const int length = 3 + distance % 58;
    packer.match(distance, length);
    // `want` grows one byte at a time because a match may reach into its own output. At distance 1
    // the length is 4, and the last byte is repeated four times; a block copy of bytes that
    // already exist could not do that.
    for (int k = 0; k < length; ++k)
      want.push_back(want[want.size() - distance]);
  }
  const Bytes packed = packer.finish();
  // 100 bytes of slack is more than the 60 a code in the padding can add, so the limit plays no
  // part in this test.
  const Bytes got =
      formats::lzhufDecode(packed.data(), packed.size(), want.size() + 100);
  EXPECT_EQ(unpackedAs(want, got), "");
}

TEST(LzhufTest, ReadsInPiecesGiveTheWholeStream) {
  const Bytes plain = d88test::programDisk();
  const Bytes packed = d88test::lzhufPack(plain);
  // The decoder keeps its place between calls, in the middle of a match too: pieces of 1 to 7
  // bytes cut most long matches apart, and what is left of one must come out at the next read.
  formats::LzhufDecoder decoder(packed.data(), packed.size(),
                                plain.size() + 60);
  Bytes got;
  std::uint8_t piece[7];
  // The sizes go 1, 2, up to 7 and then back to 1, since 7 % 7 + 1 is 1. The largest just fills
  // `piece`.
  for (std::size_t size = 1;; size = size % 7 + 1) {
    const std::size_t n = decoder.read(piece, size);
    got.insert(got.end(), piece, piece + n);
    // A read that gives less than was asked for marks the end of the stream. The test stands after
    // the insert so that the bytes of that last short read are kept.
    if (n < size) break;
  }
  EXPECT_EQ(unpackedAs(plain, got), "");
  EXPECT_EQ(decoder.produced(), got.size());
  EXPECT_FALSE(decoder.limitReached());
}

TEST(LzhufTest, LimitHoldsAtItsEdge) {
  const Bytes plain(1000, 0x20);  // long matches: the limit falls inside one
  const Bytes packed = d88test::lzhufPack(plain);
  // The three limits are the exact size, one byte less, and 31, which stops the output early on.
  // Each read asks for all 1000 bytes and must get just the limit.
  for (std::size_t limit : {plain.size(), plain.size() - 1, std::size_t{31}}) {
    SCOPED_TRACE(limit);
    formats::LzhufDecoder decoder(packed.data(), packed.size(), limit);
    Bytes got(plain.size());
    EXPECT_EQ(decoder.read(got.data(), got.size()), limit);
    // With a limit of 1000 the read is met in full and the flag stays down. The flag tells that a
    // byte was held back, not that the count has come up to the limit.
    EXPECT_EQ(decoder.limitReached(), limit < plain.size());
    EXPECT_TRUE(std::equal(got.begin(),
                           got.begin() + static_cast<std::ptrdiff_t>(limit),
                           plain.begin()));
    // Past the limit, nothing more, and the limit says why.
    std::uint8_t more = 0;
    // One byte more is asked for, which raises the flag for the limit of 1000 too, while
    // produced() stays where it was.
    EXPECT_EQ(decoder.read(&more, 1), 0u);
    EXPECT_TRUE(decoder.limitReached());
    EXPECT_EQ(decoder.produced(), limit);
  }
}

TEST(LzhufTest, HostileStreamsEndWithinTheirLength) {
  // Every code takes a bit at least and gives 60 bytes at most.
  const Bytes streams[] = {Bytes(1000, 0x00), Bytes(1000, 0xff), noise(1000, 1),
                           noise(1000, 2), Bytes(1, 0x80)};
  for (const Bytes& s : streams) {
    bool limitReached = true;
    // The limit of 2^30 is far above what these streams can give, so the decoder has to stop
    // because its input ends.
    const Bytes got = formats::lzhufDecode(s.data(), s.size(),
                                           std::size_t{1} << 30, &limitReached);
    EXPECT_FALSE(limitReached);
    EXPECT_GT(got.size(), 0u);
    // For 1000 bytes this is 8001 codes of 60 bytes, or 480060; for the one-byte stream it is 9
    // codes, or 540. The bound holds one code more than the stream has bits.
    EXPECT_LE(got.size(), (s.size() * 8 + 1) * 60);
  }
  // An empty input may come with a null pointer, and it must give no bytes.
  EXPECT_TRUE(formats::lzhufDecode(nullptr, 0, 100).empty());
}

// --- the CRC and the header check ----------------------------------------

TEST(TeleDiskCrcTest, LoaderAndWriterAgree) {
  const Bytes inputs[] = {{},
                          {'1', '2', '3', '4', '5', '6', '7', '8', '9'},
                          noise(300, 5),
                          Bytes(64, 0xff)};
  for (const Bytes& in : inputs) {
    EXPECT_EQ(formats::teleDiskCrc(in.data(), in.size()), d88test::tdCrc(in));
    // A starting value other than zero checks the form in which a CRC is carried on from earlier
    // bytes.
    EXPECT_EQ(formats::teleDiskCrc(in.data(), in.size(), 0x1234),
              d88test::tdCrc(in, 0x1234));
  }
  // Pinned: a single bit runs through the polynomial; the check string;
  // the header the writer makes by default.
  const Bytes one{0x01};
  // These values are fixed because loader and writer could agree with each other and both be
  // wrong. From a start of zero, the one bit of 0x01 moves up to the top and is shifted out once,
  // which leaves the polynomial itself, 0xa097.
  EXPECT_EQ(formats::teleDiskCrc(one.data(), 1), 0xa097);
  EXPECT_EQ(formats::teleDiskCrc(inputs[1].data(), inputs[1].size()), 0x0fb3);
  const Bytes header = d88test::teleDiskHeader(TdImage());
  // The check is the last two of the header's 12 bytes, low byte first, and covers the 10 bytes
  // before it.
  EXPECT_EQ(d88::readLe16(header.data() + 10), 0xd694);
}

TEST(TeleDiskCrcTest, HeaderCheckMakesTheSignature) {
  TdImage image;
  const Bytes normal = d88test::teleDiskHeader(image);
  image.advanced = true;
  const Bytes advanced = d88test::teleDiskHeader(image);
  EXPECT_TRUE(formats::teleDiskHeaderCrcHolds(normal.data(), normal.size()));
  EXPECT_TRUE(
      formats::teleDiskHeaderCrcHolds(advanced.data(), advanced.size()));
  // One byte short of a header, so half of the stored CRC is missing; the answer must be no,
  // without a read past the given length.
  EXPECT_FALSE(formats::teleDiskHeaderCrcHolds(normal.data(), 11));
  Bytes wrongCrc = normal;
  // Byte 11 is the high half of the stored CRC and byte 10, changed below, is the low half. Each
  // is damaged by itself so that a check that compares only one of them fails.
  wrongCrc[11] ^= 1;
  EXPECT_FALSE(formats::teleDiskHeaderCrcHolds(wrongCrc.data(), 12));
  Bytes wrongLow = normal;
  wrongLow[10] ^= 0x80;
  EXPECT_FALSE(formats::teleDiskHeaderCrcHolds(wrongLow.data(), 12));
  // Mixed case is no signature, whatever its CRC.
  for (const char* sig : {"Td", "tD", "TE"}) {
    Bytes mixed = normal;
    mixed[0] = static_cast<std::uint8_t>(sig[0]);
    mixed[1] = static_cast<std::uint8_t>(sig[1]);
    // The CRC is made anew over the changed bytes, so that the signature is the one thing left for
    // the check to refuse.
    const Bytes first10(mixed.begin(), mixed.begin() + 10);
    d88test::putLe16(mixed, 10, d88test::tdCrc(first10));
    EXPECT_FALSE(formats::teleDiskHeaderCrcHolds(mixed.data(), 12)) << sig;
    EXPECT_NE(load(mixed).refusal, "");
  }
}

// --- the sample disks ----------------------------------------------------

TEST(TeleDiskTest, SampleDisksGiveTheirD88AndFiles) {
  const struct {
    const char* kind;
    Bytes d88;
    disks::DiskKind disk;
    std::vector<std::pair<std::string, Bytes>> files;
  } disksToRead[] = {
      {"program", d88test::programDisk(), disks::DiskKind::kProgram,
       d88test::programFiles()},
      {"data", d88test::dataDisk(), disks::DiskKind::kData,
       d88test::dataFiles()},
  };
  for (const auto& d : disksToRead) {
    // The D88 a TeleDisk image gives has no name: TeleDisk keeps none.
    Bytes want = d.d88;
    // The sample disks do carry a name, so it is cleared in the expected bytes before the whole
    // files are compared.
    std::fill(want.begin(), want.begin() + d88::kNameLength, 0);
    for (bool advanced : {false, true}) {
      // Encoding 1 is not tried on whole disks, as it can hold only a sector that is a single
      // 2-byte pattern repeated. EachEncodingGivesTheSectorsBytes covers it.
      for (int encoding : {-1, 0, 2}) {
        SCOPED_TRACE(std::string(d.kind) + (advanced ? " td" : " TD") +
                     " encoding " + std::to_string(encoding));
        TdImage image = d88test::teleDiskFromD88(d.d88, encoding);
        image.advanced = advanced;
        const Bytes td0 = d88test::writeTeleDisk(image);
        // The packed file, header included, must be less than half of the plain records, which
        // shows that the "td" form really is packed.
        if (advanced) {
          EXPECT_LT(td0.size() * 2, d88test::teleDiskRecords(image).size());
        }
        const formats::LoadedDisk loaded = load(td0);
        ASSERT_EQ(loaded.refusal, "");
        EXPECT_EQ(notesOf(loaded), "");
        const Bytes got = d88Of(loaded);
        EXPECT_EQ(d88test::describeDifference(want, got), "");
        // The files, cut as d88extract cuts them.
        d88::D88Reader reader;
        // Reading the result through D88Reader checks it as a consumer would see it, beyond its
        // being equal byte for byte.
        reader.openMemory(got, d88::FileIdentity());
        ASSERT_TRUE(reader.selectImage(0));
        reader.setSectorRange(1, 16);
        const std::vector<disks::FileCut> cuts = disks::cutList(d.disk);
        // An ASSERT, because the loop below uses `k` to index both the cut list and the expected
        // files.
        ASSERT_EQ(cuts.size(), d.files.size());
        for (std::size_t k = 0; k < cuts.size(); ++k) {
          const disks::FileCut& cut = cuts[k];
          Bytes file(static_cast<std::size_t>(cut.length));
          // The buffer is cut to the count readSectors returns. A file that ends early then shows
          // as a difference in length, not as trailing zeros.
          file.resize(static_cast<std::size_t>(reader.readSectors(
              cut.track, cut.c, cut.h, cut.r, cut.n, file.data(), cut.length)));
          EXPECT_EQ(d88test::describeDifference(d.files[k].second, file), "")
              << cut.name;
        }
      }
    }
  }
}

// --- encodings -----------------------------------------------------------

TEST(TeleDiskTest, EachEncodingGivesTheSectorsBytes) {
  const Bytes fill(256, 0xe5);
  Bytes mixed = noise(256, 9);
  // This leaves 40 bytes of noise, 160 zeros and 56 bytes of noise, so that an encoder of runs has
  // both literals and a pattern to write.
  std::fill(mixed.begin() + 40, mixed.begin() + 200, 0x00);
  Bytes fourBytes;
  for (int k = 0; k < 64; ++k) fourBytes.insert(fourBytes.end(), {1, 2, 3, 4});
  Bytes runsOfBoth;  // 8 literal bytes, then a 4-byte pattern 62 times
  // The first byte is the encoding. After it each run has a kind and a count: kind 0 is followed
  // by that many literal bytes, kind k by a pattern of 2^k bytes to repeat count times. Here 8
  // literals and 62 times 4 bytes make 256.
  runsOfBoth = {2, 0, 8};
  runsOfBoth.insert(runsOfBoth.end(), fourBytes.begin(), fourBytes.begin() + 8);
  runsOfBoth.insert(runsOfBoth.end(), {2, 62, 1, 2, 3, 4});
  const struct {
    const char* what;
    Bytes data;
    int encoding;
    Bytes block;  // written as it is, when not empty
  } cases[] = {
      {"as it is", noise(256, 1), 0, {}},
      {"a repeated pattern", fill, 1, {}},
      {"runs of literals and 2-byte patterns", mixed, 2, {}},
      {"runs of a 4-byte pattern", fourBytes, 2, runsOfBoth},
      {"an empty literal run and an empty repeat",
       fill,
       2,
       {2, 0, 0, 1, 0, 9, 9, 1, 128, 0xe5, 0xe5}},
      {"a pattern of 2^7 bytes", Bytes(256, 7), 2,
       [] {
         // Kind 7 gives a pattern of 128 bytes, and the count of 2 makes the sector's 256. In the
         // row above, the repeat with count 0 still carries its two pattern bytes, which must be
         // skipped.
         Bytes b{2, 7, 2};
         b.insert(b.end(), 128, 7);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TdSector s = sector(1, c.data);
    s.encoding = c.encoding;
    s.block = c.block;
    for (bool advanced : {false, true}) {
      TdImage image = oneTrack({s});
      image.advanced = advanced;
      const Bytes records = d88test::teleDiskRecords(image);
      // The track header takes 4 bytes, the sector header 6 and the block's length 2, so the
      // encoding is byte 12 of the records. This makes sure that the writer used the encoding the
      // case is about.
      EXPECT_EQ(records[4 + 6 + 2], c.encoding);  // the encoding byte
      const formats::LoadedDisk loaded = load(d88test::writeTeleDisk(image));
      ASSERT_EQ(loaded.refusal, "");
      ASSERT_EQ(loaded.disks.size(), 1u);
      ASSERT_EQ(loaded.disks[0].tracks.size(), 1u);
      ASSERT_EQ(loaded.disks[0].tracks[0].sectors.size(), 1u);
      EXPECT_EQ(loaded.disks[0].tracks[0].sectors[0].data, c.data);
      EXPECT_EQ(notesOf(loaded), "");
    }
  }
}

// --- flags ---------------------------------------------------------------

TEST(TeleDiskTest, EachFlagGoesIntoTheRecord) {
  const struct {
    const char* what;
    std::uint8_t flags;
    std::uint8_t n;
    bool twin;  // an earlier sector of the same ID stands on the track
    bool kept;
    std::uint8_t deleted, status;
    bool data;
    const char* note;  // a part of the one note; "" none
  } cases[] = {
      {"none", 0x00, 1, false, true, 0, d88::kStatusGood, true, ""},
      {"found twice, its first copy kept", 0x01, 1, true, false, 0, 0, true,
       "stands twice on the track; the first is kept"},
      {"found twice, this the one copy", 0x01, 1, false, true, 0,
       d88::kStatusGood, true, ""},
      {"the same ID again, not flagged", 0x00, 1, true, true, 0,
       d88::kStatusGood, true, ""},
      {"data CRC error", 0x02, 1, false, true, 0, d88::kStatusDataCrcError,
       true, "was read with a data CRC error"},
      {"deleted data", 0x04, 1, false, true, d88::kDeletedData,
       d88::kStatusGood, true, ""},
      {"deleted data with a CRC error", 0x06, 1, false, true, d88::kDeletedData,
       d88::kStatusDataCrcError, true, "data CRC error"},
      {"not allocated by DOS", 0x10, 1, false, true, 0, d88::kStatusNoDataMark,
       false, "was not read, as DOS had not allocated it"},
      {"an ID without data", 0x20, 1, false, true, 0, d88::kStatusNoDataMark,
       false, "has an ID without data"},
      {"data without an ID", 0x40, 1, false, true, 0, d88::kStatusNoAddressMark,
       true, "was found without an ID field"},
      {"size code 6, the largest with data", 0x00, 6, false, true, 0,
       d88::kStatusGood, true, ""},
      {"size code 7, kept without data", 0x00, 7, false, true, 0,
       d88::kStatusNoDataMark, false, "is larger than TeleDisk keeps data for"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TdSector> sectors;
    // A sector with another ID stands first in every case, so a flag that wrongly affected its
    // neighbour or the count of sectors would show.
    sectors.push_back(sector(1, d88test::sectorData(0, 1)));
    if (c.twin) sectors.push_back(sector(2, d88test::sectorData(0, 2), c.n));
    TdSector s = sector(2, Bytes(), c.n);
    s.flags = c.flags;
    // The size follows from the code: 256 bytes for 1 and 8192 for 6. The noise differs from the
    // twin's sectorData, so the data tells which of two copies was kept.
    if (c.data) s.data = noise(std::size_t{128} << c.n, c.n);
    sectors.push_back(s);
    const formats::LoadedDisk loaded =
        load(d88test::writeTeleDisk(oneTrack(sectors)));
    ASSERT_EQ(loaded.refusal, "");
    const std::vector<formats::Sector>& got = loaded.disks[0].tracks[0].sectors;
    // Only the flagged second copy is dropped. The same ID without the flag stays as a further
    // sector, so that case expects three.
    ASSERT_EQ(got.size(), sectors.size() - (c.kept ? 0 : 1));
    // When the tested sector is dropped, index 1 is the earlier copy, which must have kept its own
    // data.
    const formats::Sector& last = c.kept ? got.back() : got[1];
    if (!c.kept) {
      EXPECT_EQ(last.data, d88test::sectorData(0, 2));
    } else {
      EXPECT_EQ(last.r, 2);
      EXPECT_EQ(last.n, c.n);
      EXPECT_EQ(last.deleted, c.deleted);
      EXPECT_EQ(last.status, c.status);
      EXPECT_EQ(last.density, 0);
      // A sector without a data field must come out with no bytes at all, not with filler of its
      // nominal size.
      EXPECT_EQ(last.data, c.data ? s.data : Bytes());
    }
    if (*c.note) {
      ASSERT_EQ(loaded.notes.size(), 1u) << notesOf(loaded);
      EXPECT_NE(loaded.notes[0].find(c.note), std::string::npos)
          << loaded.notes[0];
      // The note has to name the sector by its ID and also by the track it stands on, as the two
      // can differ on a real disk.
      EXPECT_NE(loaded.notes[0].find("sector C0 H0 R2 N" + std::to_string(c.n) +
                                     " of cylinder 0 head 0"),
                std::string::npos)
          << loaded.notes[0];
    } else {
      EXPECT_EQ(notesOf(loaded), "");
    }
  }
}

TEST(TeleDiskTest, SingleDensityByDiskOrTrack) {
  // Way 0 sets neither mark and is the control: both tracks must then have density 0.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    TdImage image = oneTrack({sector(1, Bytes(256, 1))});
    TdTrack second;
    second.cylinder = 1;
    second.sectors = {sector(1, Bytes(256, 2))};
    image.tracks.push_back(second);
    if (way == 1) image.rate = 0x80;            // the whole disk in FM
    if (way == 2) image.tracks[1].head = 0x80;  // only the second track
    const formats::LoadedDisk loaded = load(d88test::writeTeleDisk(image));
    ASSERT_EQ(loaded.refusal, "");
    ASSERT_EQ(loaded.disks[0].tracks.size(), 2u);
    EXPECT_EQ(loaded.disks[0].tracks[0].sectors[0].density,
              way == 1 ? d88::kSingleDensity : 0);
    EXPECT_EQ(loaded.disks[0].tracks[1].sectors[0].density,
              way == 0 ? 0 : d88::kSingleDensity);
    // The index is cylinder * 2 + head, here 2. The 0x80 that marks single density has to be taken
    // off the head first; left in, it would give 130.
    EXPECT_EQ(loaded.disks[0].tracks[1].index, 2);
  }
}

TEST(TeleDiskTest, DosAllocationIsNoted) {
  TdImage image = oneTrack({sector(1, Bytes(256, 1))});
  image.dos = 1;
  const formats::LoadedDisk loaded = load(d88test::writeTeleDisk(image));
  ASSERT_EQ(loaded.refusal, "");
  EXPECT_TRUE(hasNote(loaded, "only the sectors DOS had allocated"));
}

// --- the CRCs ------------------------------------------------------------

TEST(TeleDiskTest, EachCheckThatFails) {
  const struct {
    const char* what;
    void (*damage)(TdImage&);
    const char* refusal;  // "" when it loads
    const char* note;     // "" when it loads without notes
  } cases[] = {
      {"the image header's", [](TdImage& i) { i.headerCrc = 0x1234; },
       "the image header fails its check (CRC 0x1234 stored, 0x", ""},
      {"the comment block's", [](TdImage& i) { i.commentCrc = 0x4321; }, "",
       "the comment block fails its check (CRC 0x4321 stored"},
      {"a track header's",
       [](TdImage& i) {
         // A track header stores only the low byte of the CRC over its count, cylinder and head,
         // here 2, 1 and 0. One more than the right value, kept to 8 bits, is wrong whatever that
         // value is.
         i.tracks[1].crc = (d88test::tdCrc({2, 1, 0}) + 1) & 0xff;
       },
       "the header of track record 1 (cylinder 1 head 0) fails its check", ""},
      {"a sector's data",
       [](TdImage& i) { i.tracks[1].sectors[1].crc = 0x100 ^ 0xff; }, "",
       "sector C1 H0 R2 N1 of cylinder 1 head 0: its data fails its check; "
       "kept as a data CRC error"},
  };
  for (const auto& c : cases) {
    for (bool advanced : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (advanced ? " td" : " TD"));
      TdImage image;
      image.advanced = advanced;
      // The comment block is there in every case, so that its check can be damaged and so that the
      // tracks are also read from behind one.
      image.comment = true;
      image.commentText = {'H', 'I', 0};
      for (std::uint8_t cyl = 0; cyl < 2; ++cyl) {
        TdTrack t;
        t.cylinder = cyl;
        t.sectors = {sector(1, Bytes(256, 1)), sector(2, noise(256, cyl))};
        // The ID takes the cylinder it stands on, which is why the expected note says C1.
        for (TdSector& s : t.sectors) s.c = cyl;
        image.tracks.push_back(t);
      }
      // The data's CRC byte must differ from the one it has.
      image.tracks[1].sectors[1].crc = -1;
      c.damage(image);
      // A value of zero or more only marks that this case wants a bad data check. The value itself
      // is replaced by one that is sure to differ from the true low byte.
      if (image.tracks[1].sectors[1].crc >= 0) {
        image.tracks[1].sectors[1].crc =
            (d88test::tdCrc(image.tracks[1].sectors[1].data) + 1) & 0xff;
      }
      const formats::LoadedDisk loaded = load(d88test::writeTeleDisk(image));
      if (*c.refusal) {
        EXPECT_NE(loaded.refusal.find(c.refusal), std::string::npos)
            << loaded.refusal;
        // A bad header check leaves nothing to use, while a bad comment or data check costs only a
        // note and the disk still loads.
        EXPECT_TRUE(loaded.disks.empty());
        continue;
      }
      ASSERT_EQ(loaded.refusal, "");
      ASSERT_EQ(loaded.notes.size(), 1u) << notesOf(loaded);
      EXPECT_NE(loaded.notes[0].find(c.note), std::string::npos)
          << loaded.notes[0];
      const std::uint8_t status = loaded.disks[0].tracks[1].sectors[1].status;
      // The status changes only when the data's own check fails; a damaged comment must not mark
      // any sector.
      EXPECT_EQ(status, std::string(c.what) == "a sector's data"
                            ? d88::kStatusDataCrcError
                            : d88::kStatusGood);
      // The bytes are kept as they were stored, even when their check fails.
      EXPECT_EQ(loaded.disks[0].tracks[1].sectors[1].data, noise(256, 1));
    }
  }
}

// --- the header's fields -------------------------------------------------

TEST(TeleDiskTest, HeaderFieldsReadOrRefused) {
  const struct {
    const char* what;
    void (*change)(TdImage&);
    const char* refusal;  // "" when it loads
    std::uint8_t media;
  } cases[] = {
      {"version 2.1", [](TdImage&) {}, "", d88::kMedia2D},
      {"packed, version 2.0, the first of LZHUF",
       [](TdImage& i) {
         // The version is a number of two decimal digits, 20 for 2.0 and 19 for 1.9. It matters
         // only for a packed image: version 15 loads when it is not packed.
         i.advanced = true;
         i.version = 20;
       },
       "", d88::kMedia2D},
      {"packed, version 1.9",
       [](TdImage& i) {
         i.advanced = true;
         i.version = 19;
       },
       "the image is packed with the advanced compression of TeleDisk 1.x "
       "(version 19), which is not read; TeleDisk 2.x can unpack it",
       0},
      {"normal, version 1.5", [](TdImage& i) { i.version = 15; }, "",
       d88::kMedia2D},
      {"a later volume", [](TdImage& i) { i.volume = 1; },
       "the file is a later volume (1 from 0) of a TeleDisk set; only an "
       "image whole in one file is read",
       0},
      {"300 kbit/s", [](TdImage& i) { i.rate = 1; }, "", d88::kMedia2D},
      {"500 kbit/s", [](TdImage& i) { i.rate = 2; }, "", d88::kMedia2HD},
      {"500 kbit/s FM", [](TdImage& i) { i.rate = 0x82; }, "", d88::kMedia2HD},
      {"rate code 3", [](TdImage& i) { i.rate = 3; },
       "the data rate code 3 is not one of TeleDisk's (0 250, 1 300, 2 500 "
       "kbit/s)",
       0},
      {"42 cylinders, the most of a 2D disk",
       [](TdImage& i) { i.tracks[0].cylinder = 41; }, "", d88::kMedia2D},
      {"43 cylinders at 250 kbit/s",
       [](TdImage& i) { i.tracks[0].cylinder = 42; }, "", d88::kMedia2DD},
      {"80 cylinders at 300 kbit/s",
       [](TdImage& i) {
         i.rate = 1;
         i.tracks[0].cylinder = 79;
       },
       "", d88::kMedia2DD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TdImage image = oneTrack({sector(1, Bytes(256, 1))});
    // The change comes after the track is built, so a case can move the track as well as alter the
    // header.
    c.change(image);
    const formats::LoadedDisk loaded = load(d88test::writeTeleDisk(image));
    EXPECT_EQ(loaded.refusal, c.refusal);
    // The media type of a refused row is a filler and is not compared.
    if (*c.refusal) continue;
    ASSERT_EQ(loaded.disks.size(), 1u);
    // The type depends on the data rate and the highest cylinder. Cylinders count from 0, so
    // cylinder 41 is the 42nd and still 2D, and cylinder 42 makes the disk 2DD.
    EXPECT_EQ(loaded.disks[0].mediaType, c.media);
  }
}

TEST(TeleDiskTest, TracksOutsideTheTableOrRepeatedAreLeftOut) {
  TdImage image;
  const std::uint8_t places[][2] = {
      {81, 1},          // track 163, the last of a D88 image
      {82, 0},          // track 164: left out
      {0, 2},           // head 2: left out
      {3, 1},  {3, 1},  // again: the first is kept
      {5, 0},           // no sectors: absent
  };
  std::uint8_t salt = 0;
  for (const auto& p : places) {
    TdTrack t;
    t.cylinder = p[0];
    t.head = p[1];
    // `salt` goes up only for a track with sectors, so each such track holds its own byte: 0, 1,
    // 2, then 3 and 4 for the two at cylinder 3 head 1.
    if (p[0] != 5) t.sectors = {sector(1, Bytes(256, salt++))};
    image.tracks.push_back(t);
  }
  const formats::LoadedDisk loaded = load(d88test::writeTeleDisk(image));
  ASSERT_EQ(loaded.refusal, "");
  const std::vector<formats::Track>& tracks = loaded.disks[0].tracks;
  ASSERT_EQ(tracks.size(), 2u);
  // 81 * 2 + 1 is 163 and 3 * 2 + 1 is 7. The tracks stay in the order of the file's records, not
  // of their indexes.
  EXPECT_EQ(tracks[0].index, 163);
  EXPECT_EQ(tracks[1].index, 7);
  // The value 3 belongs to the first of the two records for this place; the second would have
  // given 4.
  EXPECT_EQ(tracks[1].sectors[0].data, Bytes(256, 3));
  // The notes follow the order of the records. The track without sectors is left out without a
  // note, as nothing is lost with it.
  EXPECT_EQ(notesOf(loaded),
            "cylinder 82 head 0 is past the 164 tracks of a D88 image; left "
            "out\n"
            "track record 2 gives head 2; left out\n"
            "cylinder 3 head 1 is given again; the first is kept\n");
  EXPECT_EQ(loaded.disks[0].mediaType, d88::kMedia2DD);
  // The D88 can still be made although its tracks are not in ascending order; d88Of also checks
  // that no reason against it is given.
  EXPECT_NE(d88Of(loaded), Bytes());
}

// --- damaged files -------------------------------------------------------

TEST(TeleDiskTest, DamagedFilesAreRefused) {
  const TdSector plain = sector(1, noise(256, 4));
  const struct {
    const char* what;
    void (*damage)(TdImage&);
    const char* refusal;
  } cases[] = {
      {"a sector count past the file's sectors",
       [](TdImage& i) { i.tracks[0].count = 9; },
       "the file ends inside sector header 1 of cylinder 0 head 0"},
      {"no end mark", [](TdImage& i) { i.endMark = false; },
       "the file ends inside the tracks, before the end mark (a track of 255 "
       "sectors)"},
      {"a data block's length past the file",
       [](TdImage& i) {
         i.tracks[0].sectors[0].blockLength = 0xffff;
         i.endMark = false;
       },
       "the file ends inside the data block of sector C0 H0 R1 N1 of cylinder "
       "0 head 0"},
      {"a data block of length 0",
       [](TdImage& i) { i.tracks[0].sectors[0].blockLength = 0; },
       "the data block of sector C0 H0 R1 N1 of cylinder 0 head 0 is empty, "
       "without its encoding"},
      {"encoding 3",
       [](TdImage& i) {
         // Encodings 0 to 2 exist, so 3 is the first value past them.
         i.tracks[0].sectors[0].block = {3, 0};
       },
       "sector C0 H0 R1 N1 of cylinder 0 head 0: its data block is in "
       "encoding 3, not one of TeleDisk's (0 as it is, 1 a repeated pattern, "
       "2 runs)"},
      {"raw data one byte short",
       [](TdImage& i) {
         Bytes b{0};
         b.insert(b.end(), 255, 1);
         i.tracks[0].sectors[0].block = b;
       },
       "its data block holds 255 bytes, not the sector's 256"},
      {"raw data one byte long",
       [](TdImage& i) {
         Bytes b{0};
         b.insert(b.end(), 257, 1);
         i.tracks[0].sectors[0].block = b;
       },
       "its data block holds 257 bytes, not the sector's 256"},
      {"a pattern too short",
       [](TdImage& i) {
         // The count is stored low byte first: 127 times the pattern 1, 2 makes 254 bytes, one
         // repeat short of the sector.
         i.tracks[0].sectors[0].block = {1, 127, 0, 1, 2};
       },
       "its pattern repeated 127 times makes 254 bytes, not the sector's 256"},
      {"a pattern block of 5 bytes",
       [](TdImage& i) { i.tracks[0].sectors[0].block = {1, 128, 0, 1, 2, 3}; },
       "its repeated pattern takes 5 bytes, not 4"},
      {"runs one byte short",
       [](TdImage& i) {
         // 127 times 2 bytes and one literal make 255. With 128 repeats, in the next case, the
         // pattern fills the sector and the literal is one too many.
         i.tracks[0].sectors[0].block = {2, 1, 127, 0, 0, 0, 1, 9};
       },
       "its runs make 255 bytes, not the sector's 256"},
      {"runs one byte long",
       [](TdImage& i) {
         i.tracks[0].sectors[0].block = {2, 1, 128, 0, 0, 0, 1, 9};
       },
       "its runs make more than the sector's 256 bytes"},
      {"a literal run past its block",
       [](TdImage& i) {
         // The run promises 200 bytes and its block holds two. It must stop at the end of the
         // block, even where the file goes on with other records.
         i.tracks[0].sectors[0].block = {2, 0, 200, 1, 2};
       },
       "a run of its data block ends early"},
      {"a run without its count",
       [](TdImage& i) {
         i.tracks[0].sectors[0].block = {2, 1};
       },
       "a run of its data block ends early"},
      {"a pattern of 2^14 bytes",
       [](TdImage& i) {
         // 2^14 is 16384 bytes, twice the largest sector that has data, so one repeat could not
         // fit.
         i.tracks[0].sectors[0].block = {2, 14, 1, 0};
       },
       "a run of its data block repeats a pattern of 2^14 bytes"},
      {"a comment past the file",
       [](TdImage& i) {
         i.comment = true;
         i.commentLength = 0xffff;
       },
       "the file ends inside the comment"},
  };
  for (const auto& c : cases) {
    for (bool advanced : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (advanced ? " td" : " TD"));
      TdImage image = oneTrack({plain});
      image.advanced = advanced;
      c.damage(image);
      const formats::LoadedDisk loaded = load(d88test::writeTeleDisk(image));
      // Only a part is compared, as some of the sentences start with the sector's name, which the
      // cases leave out.
      EXPECT_NE(loaded.refusal.find(c.refusal), std::string::npos)
          << loaded.refusal;
      // A refusal leaves no half-read disk behind, and no notes about what was read before it.
      EXPECT_TRUE(loaded.disks.empty());
      EXPECT_TRUE(loaded.notes.empty());
    }
  }
}

TEST(TeleDiskTest, ShortFilesAreRefused) {
  const Bytes header = d88test::teleDiskHeader(TdImage());
  // Lengths 0 to 11 all give the same sentence: the size is checked before the signature or the
  // CRC is looked at.
  for (std::size_t length = 0; length < formats::kTeleDiskHeaderSize;
       ++length) {
    EXPECT_EQ(formats::loadTeleDisk(header.data(), length).refusal,
              "the file ends inside TeleDisk's 12-byte image header");
  }
  // The whole header with nothing after it gets past the header checks and fails where the first
  // track or the end mark should stand.
  EXPECT_EQ(load(header).refusal,
            "the file ends inside the tracks, before the end mark (a track of "
            "255 sectors)");
  Bytes other = header;
  // This breaks the header's CRC as well. The sentence must name the signature, so that is tested
  // first.
  other[0] = 'X';
  EXPECT_EQ(load(other).refusal,
            "the file does not start with TeleDisk's signature, TD or td");
}

TEST(TeleDiskTest, EveryTruncationRefusesOrLoads) {
  TdImage image = oneTrack(
      {sector(1, noise(256, 1)), sector(2, Bytes(256, 0)), sector(3, Bytes())});
  // The flag 0x20 says that the sector has an ID without data, so no data block follows its
  // header. Cuts then also fall around a record of that shape.
  image.tracks[0].sectors[2].flags = 0x20;
  image.comment = true;
  image.commentText = {'A', 0};
  for (bool advanced : {false, true}) {
    SCOPED_TRACE(advanced ? "td" : "TD");
    image.advanced = advanced;
    const Bytes file = d88test::writeTeleDisk(image);
    ASSERT_EQ(load(file).refusal, "");
    for (std::size_t length = 0; length < file.size(); ++length) {
      const formats::LoadedDisk loaded =
          formats::loadTeleDisk(file.data(), length);
      // A packed stream cut short still unpacks to something; the records'
      // checks refuse what it makes, or it loads as it goes.
      // The end mark's first byte is all of it that is read.
      if (!advanced && length + 3 < file.size()) {
        EXPECT_NE(loaded.refusal, "") << length;
      }
      // Holds for both forms and every length: there is either a refusal or exactly one disk, not
      // both and not neither.
      EXPECT_EQ(loaded.refusal.empty(), loaded.disks.size() == 1) << length;
    }
  }
}

// --- bounds --------------------------------------------------------------

TEST(TeleDiskTest, UnpackLimitHoldsAtItsEdge) {
  TdImage image =
      oneTrack({sector(1, noise(256, 1)), sector(2, Bytes(256, 7))});
  image.advanced = true;
  const Bytes file = d88test::writeTeleDisk(image);
  // Up to the end mark's first byte, all of it that is read.
  const std::size_t unpacked = d88test::teleDiskRecords(image).size() - 3;
  // A limit of exactly the bytes that are read must pass; one byte less, below, must be refused
  // with the limit named in bytes.
  EXPECT_EQ(
      formats::loadTeleDiskWithin(file.data(), file.size(), unpacked).refusal,
      "");
  EXPECT_EQ(formats::loadTeleDiskWithin(file.data(), file.size(), unpacked - 1)
                .refusal,
            "the packed records unpack to more than " +
                std::to_string(unpacked - 1) + " bytes");
  // A normal image is not unpacked: no limit applies.
  image.advanced = false;
  const Bytes normal = d88test::writeTeleDisk(image);
  // Even a limit of 0 lets the normal image load.
  EXPECT_EQ(
      formats::loadTeleDiskWithin(normal.data(), normal.size(), 0).refusal, "");
}

TEST(TeleDiskTest, DecompressionBombStopsAtTheBound) {
  // Tracks of no sectors without end: one zero, then zeros 60 at a time,
  // past the bound on what the records unpack to.
  TdImage image;
  image.advanced = true;
  Bytes file = d88test::teleDiskHeader(image);
  d88test::LzhufPacker packer;
  // Four zero bytes read as a track header with no sectors, cylinder 0, head 0 and check 0. That
  // check holds, since the CRC of zeros from a start of zero is 0, so the loader gets no reason to
  // stop but the bound.
  packer.literal(0);
  // `made` starts at 1 for the literal, and the loop ends only once it is greater than the bound,
  // so the stream gives at least one byte too many.
  for (std::size_t made = 1; made <= formats::kMaxTeleDiskUnpacked;
       made += 60) {
    packer.match(1, 60);
  }
  const Bytes stream = packer.finish();
  // Shows that the packed file itself is small, so that its own size cannot be what gets it
  // refused.
  EXPECT_LT(stream.size(), std::size_t{4} << 20);
  file.insert(file.end(), stream.begin(), stream.end());
  EXPECT_EQ(load(file).refusal,
            "the packed records unpack to more than " +
                std::to_string(formats::kMaxTeleDiskUnpacked >> 20) + " MiB");
}

TEST(TeleDiskTest, DiskBoundHoldsAtItsEdge) {
  // Sectors of 8192 bytes, each a pattern, and a few smaller to fill the
  // bound to the byte: 688 + 8175 x 8208 + 4112 + 2064 + 1040 + 528 + 2 x 16.
  TdImage image;
  std::vector<TdSector> sectors;
  for (int k = 0; k < 8175; ++k)
    sectors.push_back(sector(1, Bytes(8192, 0xe5), 6));
  // Each sector costs its data and a 16-byte header in the D88: 4096 + 16 is 4112 for code 5, down
  // to 512 + 16, or 528, for code 2.
  for (std::uint8_t n : {5, 4, 3, 2}) {
    sectors.push_back(sector(1, Bytes(std::size_t{128} << n, 0xe5), n));
  }
  for (int k = 0; k < 2; ++k) {
    // A sector without data adds its header alone. Two of them bring the sum from 67108832 to
    // 67108864, which is 64 MiB.
    TdSector empty = sector(1, Bytes());
    empty.flags = 0x20;
    sectors.push_back(empty);
  }
  // The sectors of a track are counted in one byte, and 255 there means the end mark, so they are
  // spread over tracks of 250. The 8181 sectors give 33 tracks, the last with 181. All have the
  // same R, which is allowed as none is flagged as a repeat.
  for (std::size_t k = 0; k < sectors.size(); k += 250) {
    TdTrack t;
    t.cylinder = static_cast<std::uint8_t>(k / 250);
    t.sectors.assign(sectors.begin() + static_cast<std::ptrdiff_t>(k),
                     sectors.begin() + static_cast<std::ptrdiff_t>(
                                           std::min(k + 250, sectors.size())));
    image.tracks.push_back(t);
  }
  {
    const formats::LoadedDisk loaded = load(d88test::writeTeleDisk(image));
    ASSERT_EQ(loaded.refusal, "");
    std::string why;
    // The size must be equal to the bound, which proves the sum above and that the bound itself is
    // still accepted.
    EXPECT_EQ(formats::d88File(loaded, why).size(),
              static_cast<std::size_t>(formats::kMaxLoadedBytes));
  }
  // Adds 16 bytes, the smallest step a sector can make, and so goes just past the bound.
  TdSector oneMore = sector(2, Bytes());
  oneMore.flags = 0x20;
  image.tracks.back().sectors.push_back(oneMore);
  EXPECT_EQ(load(d88test::writeTeleDisk(image)).refusal,
            "the disk would take more than 64 MiB as a D88 file");
}

TEST(TeleDiskTest, NotesAreBoundedAtTheirEdge) {
  // 64 notes one by one; past them, one that counts the rest.
  const struct {
    std::size_t sectors;
    std::size_t notes;
    const char* last;
  } cases[] = {
      {64, 64,
       "sector C0 H0 R63 N0 of cylinder 0 head 0 was read with a data "
       "CRC error"},
      {65, 65, "1 more note of this image is left out"},
      {66, 65, "2 more notes of this image are left out"},
  };
  // With 65 sectors the 65th entry counts one note, with 66 it counts two, and the list stays at
  // 65 entries. The two rows also cover the singular and the plural of the sentence.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sectors);
    std::vector<TdSector> sectors;
    for (std::size_t k = 0; k < c.sectors; ++k) {
      // R counts from 0, so the 64th sector is R63, the one named in the first row's last note.
      TdSector s = sector(static_cast<std::uint8_t>(k), Bytes(128, 0), 0);
      s.flags = 0x02;
      sectors.push_back(s);
    }
    const formats::LoadedDisk loaded =
        load(d88test::writeTeleDisk(oneTrack(sectors)));
    ASSERT_EQ(loaded.refusal, "");
    ASSERT_EQ(loaded.notes.size(), c.notes);
    EXPECT_EQ(loaded.notes.back(), c.last);
    // The bound cuts the notes alone; all the sectors are still loaded.
    EXPECT_EQ(loaded.disks[0].tracks[0].sectors.size(), c.sectors);
  }
}

TEST(TeleDiskTest, SeedsLoad) {
  const auto seeds = d88test::teleDiskSeeds();
  // The count is fixed because an empty list would pass the loop below without a single check. It
  // has to be changed along with the list of seeds.
  EXPECT_EQ(seeds.size(), 6u);
  for (const auto& [name, bytes] : seeds) {
    EXPECT_EQ(load(bytes).refusal, "") << name;
  }
}

}  // namespace
