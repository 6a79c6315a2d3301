// SPDX-License-Identifier: MIT
// The sector-image loaders (IMD, CPC DSK and EDSK, NFD, FDI, DIM): the
// sample disks written in each format by the tests' writers come back with
// every sector as their D88 file holds it, and d88extract cuts the same
// files from them; each format's special records land in the D88 record's
// bytes and a note; damaged and hostile files are refused with a sentence
// or read short, each bound at its edge and one past it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "extract/extract.h"
#include "formats/dim.h"
#include "formats/disk.h"
#include "formats/dsk.h"
#include "formats/fdi.h"
#include "formats/imd.h"
#include "formats/nfd.h"
#include "formats/sector_formats_util.h"
#include "info/info.h"
#include "tests/d88_builder.h"
#include "tests/format_writers.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

using d88test::Bytes;
using formats::Disk;
using formats::LoadedDisk;
using Loader = LoadedDisk (*)(const std::uint8_t*, std::size_t);

// Hands a loader the buffer's start and its exact length. For an empty file the pointer may be
// null with length 0, a case the truncation test reaches with its first prefix.
LoadedDisk load(Loader loader, const Bytes& file) {
  return loader(file.data(), file.size());
}

// A 2HD disk of 18 sectors of 512 bytes a track (a 1.44M layout), on
// tracks 0, 1 and 5.
Bytes hdDisk() {
  d88test::D88Builder b;
  b.image("HD", d88::kMedia2HD);
  // The gap at tracks 2-4 makes each format show how it stores a track that is absent. Track 5 is
  // cylinder 2, head 1, so `t / 2` and `t % 2` give both ID bytes; N 2 stands for 128 << 2 = 512
  // bytes, and 18 such sectors make 9216 bytes a track.
  for (int t : {0, 1, 5}) {
    b.track(t);
    for (int r = 1; r <= 18; ++r) {
      b.sector(
          {static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2),
           static_cast<std::uint8_t>(r), 2},
          d88test::sectorData(t, r, 512));
    }
  }
  return b.build();
}

// Puts every compared field of a record but the content of its data into one string, so that
// sameSectors() can compare two records at once and print both when they differ. A field left out
// here goes unchecked in the round-trip tests.
std::string describeSector(const formats::Sector& s) {
  return "C" + std::to_string(s.c) + " H" + std::to_string(s.h) + " R" +
         std::to_string(s.r) + " N" + std::to_string(s.n) + " density " +
         std::to_string(s.density) + " deleted " + std::to_string(s.deleted) +
         " status " + std::to_string(s.status) + " " +
         std::to_string(s.data.size()) + " bytes";
}

// "" when `got` holds every track of `want` with the same records, and no
// other track, or (`filled`) other tracks of filler only.
std::string sameSectors(const Disk& want, const Disk& got, bool filled) {
  // Tracks are paired by their index, not by their place in the list, so a loader may give them in
  // another order. Should `got` hold one index twice, the later track is the one compared, as the
  // search does not stop at the first.
  for (const formats::Track& w : want.tracks) {
    const formats::Track* g = nullptr;
    for (const formats::Track& t : got.tracks) {
      if (t.index == w.index) g = &t;
    }
    const std::string where = "track " + std::to_string(w.index);
    if (g == nullptr) return where + " is missing";
    if (g->sectors.size() != w.sectors.size()) {
      return where + " holds " + std::to_string(g->sectors.size()) +
             " records, not " + std::to_string(w.sectors.size());
    }
    // Records are compared place by place, so their order on the track counts as well. The sizes
    // were found equal above, which keeps `g->sectors[i]` in range. The fields come first because
    // the content is worth describing only when the IDs and lengths agree.
    for (std::size_t i = 0; i < w.sectors.size(); ++i) {
      const std::string a = describeSector(w.sectors[i]);
      const std::string b = describeSector(g->sectors[i]);
      if (a != b)
        return where + " record " + std::to_string(i) + ": " + b + ", not " + a;
      const std::string data =
          d88test::describeDifference(w.sectors[i].data, g->sectors[i].data);
      if (!data.empty())
        return where + " record " + std::to_string(i) + ": " + data;
    }
  }
  // The second pass goes the other way and looks for tracks that only `got` holds. Without it a
  // loader that invented tracks would pass. With `filled` set such a track is allowed as long as
  // each of its bytes is kFiller; a sector of no data passes too.
  for (const formats::Track& g : got.tracks) {
    bool known = false;
    for (const formats::Track& w : want.tracks)
      known = known || w.index == g.index;
    if (known) continue;
    if (!filled)
      return "track " + std::to_string(g.index) + " is not the disk's";
    for (const formats::Sector& s : g.sectors) {
      for (std::uint8_t byte : s.data) {
        if (byte != d88test::kFiller) {
          return "track " + std::to_string(g.index) + " holds more than filler";
        }
      }
    }
  }
  return "";
}

// The loaded disk as the one reader reads it: through its D88 file.
Disk throughD88(const LoadedDisk& loaded) {
  // Taking the disk through its D88 bytes and back means that a mark counts only if it survives in
  // the D88 record, not merely in the loader's own structures. The check on `why` does not stop
  // the test, so a failed conversion is reported here and the comparison after it then fails as
  // well.
  std::string why;
  const Bytes d88 = formats::d88File(loaded, why);
  EXPECT_EQ(why, "");
  return d88test::diskOfD88(d88);
}

// One row of the round trip: `write` turns a disk into a file of the format and `loader` must turn
// it back. `write` is a std::function so that a row can bind its own options or geometry, while a
// loader needs no state and stays a plain function pointer.
struct Format {
  const char* name;
  std::function<Bytes(const Disk&)> write;
  Loader loader;
  bool filled;   // a fixed geometry: the disk's absent tracks come as filler
  bool holds2D;  // holds the 2D sample disks' 16 sectors of 256 bytes
};

// The fields are sectors a track, size code N, heads and cylinders. k2D is thus 16 x 256 bytes x 2
// x 40 = 327,680 bytes on 80 tracks, and k2HQ is 18 x 512 x 2 x 80 = 1,474,560 bytes on 160.
const d88test::Geometry k2D{16, 1, 2, 40};
const d88test::Geometry k2HQ{18, 2, 2, 80};

// A row's name does more than label a failure: the extractor test expects d88info to report its
// first three letters as the format, so "imd-maps" must come back as "imd" and "nfd-r1" as "nfd".
// Only "edsk" is compared in full, so a new row's name has to start with the format's reported
// name.
std::vector<Format> formatsTable() {
  return {
      {"imd", [](const Disk& d) { return d88test::writeImd(d); },
       formats::loadImd, false, true},
      {"imd-maps",
       [](const Disk& d) {
         d88test::ImdOptions o;
         o.maps = true;
         o.compress = false;
         return d88test::writeImd(d, o);
       },
       formats::loadImd, false, true},
      {"dsk", [](const Disk& d) { return d88test::writeDsk(d, false); },
       formats::loadDsk, false, true},
      {"edsk", [](const Disk& d) { return d88test::writeDsk(d, true); },
       formats::loadDsk, false, true},
      {"nfd-r0", [](const Disk& d) { return d88test::writeNfd(d); },
       formats::loadNfd, false, true},
      {"nfd-r1",
       [](const Disk& d) {
         d88test::NfdOptions o;
         o.revision = 1;
         return d88test::writeNfd(d, o);
       },
       formats::loadNfd, false, true},
      {"fdi",
       [](const Disk& d) {
         // FDI holds one geometry for the whole disk, so the row must choose it from the disk at
         // hand. The type goes with it: 0x90 is read back as 2HD and 0x00 with k2D's small tracks
         // as 2D, which the media check of the round trip relies on.
         return d.mediaType == d88::kMedia2HD ? d88test::writeFdi(d, k2HQ, 0x90)
                                              : d88test::writeFdi(d, k2D, 0x00);
       },
       formats::loadFdi, true, true},
      // DIM's geometries are all 2HD: no 2D disk can be written in it.
      {"dim", [](const Disk& d) { return d88test::writeDim(d, 0x11, k2HQ); },
       formats::loadDim, true, false},
  };
}

// Runs 22 pairs: seven formats take all three disks, and DIM takes only the 2HD one. Each disk is
// written, loaded, converted to D88 and then compared with the disk it was written from.
TEST(SectorFormatsTest, EveryDiskInEveryFormatGivesItsSectors) {
  const std::vector<std::pair<const char*, Bytes>> disks = {
      {"program", d88test::programDisk()},
      {"data", d88test::dataDisk()},
      {"2hd", hdDisk()}};
  for (const Format& f : formatsTable()) {
    for (const auto& [name, d88] : disks) {
      const Disk want = d88test::diskOfD88(d88);
      if (!f.holds2D && want.mediaType != d88::kMedia2HD) continue;
      SCOPED_TRACE(std::string(f.name) + " " + name);
      const LoadedDisk loaded = load(f.loader, f.write(want));
      // A refusal must end the test here, since a refused file gives no disk and the comparison
      // below would have nothing to read. An ASSERT leaves the whole test, so the pairs after a
      // refused one do not run.
      ASSERT_EQ(loaded.refusal, "");
      ASSERT_EQ(loaded.disks.size(), 1u);
      const Disk got = throughD88(loaded);
      EXPECT_EQ(sameSectors(want, got, f.filled), "");
      EXPECT_EQ(got.mediaType, want.mediaType);
      // Nothing is marked on these disks, so nothing is noted but comments.
      for (const std::string& note : loaded.notes) {
        // rfind() with position 0 can match only at the very start, so this asks whether the note
        // begins with the prefix.
        EXPECT_EQ(note.rfind("the image's comment: ", 0), 0u) << note;
      }
    }
  }
}

// Goes through the tools' own entry points rather than a loader: d88info must name the format and
// d88extract must write the same files as the D88 disk yields. The file is called disk.img for
// every format, so its name gives no hint of what it holds.
TEST(SectorFormatsTest, TheExtractorCutsTheSameFilesFromEveryFormat) {
  const std::vector<
      std::pair<Bytes, std::vector<std::pair<std::string, Bytes>>>>
      disks = {{d88test::programDisk(), d88test::programFiles()},
               {d88test::dataDisk(), d88test::dataFiles()}};
  for (const Format& f : formatsTable()) {
    if (!f.holds2D) continue;
    for (const auto& [d88, files] : disks) {
      SCOPED_TRACE(f.name);
      // The format's file itself, given to the tools: the front door reads
      // it by its signature.
      const d88test::TempDir inputs;
      // The tools run in a directory of their own, apart from the inputs, because the listing
      // below must equal the extracted names exactly. An input kept there, or a file left by
      // d88info, would make it differ.
      const d88test::TempDir work;
      std::string path =
          inputs.write("disk.img", f.write(d88test::diskOfD88(d88)));
      std::string d88Path = inputs.write("disk.d88", d88);
      // `file` is taken by value because argv needs writable characters, and a copy leaves the
      // caller's path as it was. The count passed on is 3; the null after the arguments ends the
      // array as main() would have it and is not counted.
      const auto contentOf = [&work](std::string file) {
        std::string program = "d88info", option = "--json";
        char* args[] = {program.data(), option.data(), file.data(), nullptr};
        const d88test::Captured r = d88test::runInDirectory(
            work.path(), [&args] { return info::infoMain(3, args); });
        return nlohmann::json::parse(r.out)["files"][0];
      };
      const nlohmann::json fromFormat = contentOf(path);
      EXPECT_EQ(fromFormat["format"], f.name == std::string("edsk") ? "edsk"
                                      : f.name == std::string("dsk")
                                          ? "dsk"
                                          : std::string(f.name).substr(0, 3));
      // A fixed geometry fills the tracks the disk lacks: only the others
      // give the same content as the D88 file.
      if (!f.filled) {
        // The D88 file is read through the same lambda, so both checksums come from d88info
        // itself. Equal values show that the tool sees the same content whichever container it was
        // given.
        EXPECT_EQ(fromFormat["images"][0]["content_checksum"],
                  contentOf(d88Path)["images"][0]["content_checksum"]);
      }
      std::string program = "d88extract";
      char* argv[] = {program.data(), path.data(), nullptr};
      const d88test::Captured run = d88test::runInDirectory(
          work.path(), [&argv] { return extract::extractMain(2, argv); });
      EXPECT_EQ(run.status, 0) << run.err;
      std::vector<std::string> names;
      // The expected files come in the order they are cut, which need not be alphabetical. They
      // are sorted so that they can be compared with the directory listing as one list, and a
      // missing file and an extra one both show.
      for (const auto& file : files) names.push_back(file.first);
      std::sort(names.begin(), names.end());
      EXPECT_EQ(d88test::listDirectory(work.path()), names);
      for (const auto& [name, bytes] : files) {
        EXPECT_EQ(d88test::describeDifference(
                      bytes, d88test::readWholeFile(work.file(name))),
                  "")
            << name;
      }
    }
  }
}

// A track whose sectors carry every mark the formats hold: R1 normal, R2
// deleted, R3 a data CRC error, R4 deleted with a data CRC error, R5 data
// unavailable (no data mark, no data), R6 filled with one byte.
formats::Track markedTrack(int index) {
  // Each R stands for one case, so the notes that the tests expect follow from the track alone. R4
  // carries two marks and is counted in two notes. R5 keeps N 1 though it has no data, so its ID
  // still claims 256 bytes. For track 3 the IDs are C1 H1.
  formats::Track t;
  t.index = index;
  for (std::uint8_t r = 1; r <= 6; ++r) {
    formats::Sector s;
    s.c = static_cast<std::uint8_t>(index / 2);
    s.h = static_cast<std::uint8_t>(index % 2);
    s.r = r;
    s.n = 1;
    s.data = d88test::sectorData(index, r);
    if (r == 2 || r == 4) s.deleted = d88::kDeletedData;
    if (r == 3 || r == 4) s.status = d88::kStatusDataCrcError;
    if (r == 5) {
      s.status = d88::kStatusNoDataMark;
      s.data.clear();
    }
    if (r == 6) s.data.assign(256, 0x42);
    t.sectors.push_back(s);
  }
  return t;
}

// The match is on the whole text, so the count, the wording and every place listed must agree.
// notesOf() supplies what was really noted when a check fails.
bool hasNote(const LoadedDisk& loaded, const std::string& note) {
  for (const std::string& n : loaded.notes) {
    if (n == note) return true;
  }
  return false;
}

std::string notesOf(const LoadedDisk& loaded) {
  std::string all;
  for (const std::string& n : loaded.notes) all += n + "\n";
  return all;
}

Disk markedDisk3() {
  Disk disk;
  disk.tracks.push_back(markedTrack(3));
  return disk;
}

TEST(SectorFormatsTest, ImdRecordTypesMapsAndModes) {
  Disk disk;
  disk.tracks.push_back(markedTrack(3));
  // A sector whose ID names another cylinder and head: the maps hold them.
  disk.tracks[0].sectors[0].c = 9;
  // R1 now reads C9 H0 on a track that lies at cylinder 1, head 1, while R2-R6 keep C1 H1. The IDs
  // thus differ within one track, and a loader that took them from the track's position would fail
  // the comparison.
  disk.tracks[0].sectors[0].h = 0;
  // Both settings must load to the same disk and the same notes, since compression changes only
  // how a record is stored and not what it means.
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    d88test::ImdOptions o;
    o.compress = compress;
    const Bytes file = d88test::writeImd(disk, o);
    const LoadedDisk loaded = load(formats::loadImd, file);
    ASSERT_EQ(loaded.refusal, "");
    const Disk got = throughD88(loaded);
    EXPECT_EQ(sameSectors(disk, got, false), "");
    EXPECT_EQ(got.mediaType, d88::kMedia2D);
    // R4 is deleted and has a CRC error, so it appears both here and in the next note: the kinds
    // are tallied apart and a sector is not claimed by the first one that fits.
    EXPECT_TRUE(hasNote(
        loaded, "2 sectors with a deleted-data mark: track 3 R2, track 3 R4"))
        << notesOf(loaded);
    EXPECT_TRUE(hasNote(
        loaded, "2 sectors with a data CRC error: track 3 R3, track 3 R4"))
        << notesOf(loaded);
    EXPECT_TRUE(hasNote(
        loaded, "1 sector with data unavailable in the source: track 3 R5"))
        << notesOf(loaded);
    EXPECT_TRUE(
        hasNote(loaded, "the image's comment: \"written by the tests\""))
        << notesOf(loaded);
  }
  // Record types 2, 4, 6 and 8 each fill their sector from one byte.
  d88test::ImdOptions o;
  Disk ones;
  ones.tracks.push_back(markedTrack(0));
  // Each sector is filled with its own R, so that data given to the wrong record would show. R5 is
  // passed over: it has to stay empty to be written as unavailable.
  for (formats::Sector& s : ones.tracks[0].sectors) {
    if (!s.data.empty()) s.data.assign(256, s.r);
  }
  const Bytes file = d88test::writeImd(ones, o);
  const LoadedDisk loaded = load(formats::loadImd, file);
  ASSERT_EQ(loaded.refusal, "");
  EXPECT_EQ(sameSectors(ones, throughD88(loaded), false), "");
  // Five compressed records of 2 bytes, one unavailable of 1.
  EXPECT_EQ(file.size(), 31 + 22 + 1 + 5 + 6 + 5 * 2 + 1u);
}

// The marked disk's four kinds of mark are one note each, and d88info gives
// each, in JSON and as a line of text.
TEST(SectorFormatsTest, ImdMarksAreOneNoteAKind) {
  const Bytes file = d88test::writeImd(markedDisk3());
  const std::vector<std::string> notes =
      formats::loadImd(file.data(), file.size()).notes;
  // The four are the deleted marks, the CRC errors, the unavailable sector and the image's own
  // comment. The count is checked because the loops below would pass on any list that d88info
  // repeats faithfully, even an empty one.
  EXPECT_EQ(notes.size(), 4u);
  const d88test::TempDir dir;
  std::string path = dir.write("marked.imd", file);
  std::string program = "d88info", option = "--json";
  char* json[] = {program.data(), option.data(), path.data(), nullptr};
  const d88test::Captured j = d88test::runInDirectory(
      dir.path(), [&json] { return info::infoMain(3, json); });
  const nlohmann::json f = nlohmann::json::parse(j.out)["files"][0];
  EXPECT_EQ(f["format_notes"], nlohmann::json(notes));
  char* text[] = {program.data(), path.data(), nullptr};
  const d88test::Captured t = d88test::runInDirectory(
      dir.path(), [&text] { return info::infoMain(2, text); });
  for (const std::string& note : notes) {
    // The line feeds on both sides make the search match a complete line of output, so a note that
    // was cut short or run together with other text is not found.
    EXPECT_NE(t.out.find("\n  format:  " + note + "\n"), std::string::npos)
        << note;
  }
}

// Modes 0-2 are single density and 3-5 double. Modes 0 and 3 give 2HD by themselves. For the
// others the highest cylinder decides between 2D and 2DD, and the cases sit on both sides of that
// edge: 45 is still 2D and 46 is 2DD.
TEST(SectorFormatsTest, ImdModesGiveDensityAndMedia) {
  struct Case {
    std::uint8_t mode;
    int cylinder;
    std::uint8_t density, media;
  } cases[] = {
      {0, 0, d88::kSingleDensity, d88::kMedia2HD},
      {1, 0, d88::kSingleDensity, d88::kMedia2D},
      {2, 45, d88::kSingleDensity, d88::kMedia2D},
      {3, 0, 0, d88::kMedia2HD},
      {4, 46, 0, d88::kMedia2DD},
      {5, 45, 0, d88::kMedia2D},
      {5, 46, 0, d88::kMedia2DD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.cylinder));
    // The smallest useful IMD file, written by hand in 13 bytes: the signature, the end byte of an
    // empty comment, then mode, cylinder, head 0, one sector and size code 0. After these come the
    // sector number 1 and a type 2 record that fills 128 bytes with 0x33.
    Bytes file = {
        'I', 'M', 'D', ' ', 0x1a, c.mode, static_cast<std::uint8_t>(c.cylinder),
        0,   1,   0,   1,   2,    0x33};
    const LoadedDisk loaded = load(formats::loadImd, file);
    ASSERT_EQ(loaded.refusal, "");
    const Disk got = throughD88(loaded);
    ASSERT_EQ(got.tracks.size(), 1u);
    // Head is 0 in every case, so the index is twice the cylinder: cylinder 46 comes back as track
    // 92.
    EXPECT_EQ(got.tracks[0].index, 2 * c.cylinder);
    EXPECT_EQ(got.tracks[0].sectors[0].density, c.density);
    EXPECT_EQ(got.tracks[0].sectors[0].data, Bytes(128, 0x33));
    EXPECT_EQ(got.mediaType, c.media);
  }
}

Disk markedDisk() {
  Disk disk;
  // Tracks 0 and 3 leave two absent tracks between them and cover both heads, so the formats with
  // a table by track must keep the marks at the right index.
  disk.tracks.push_back(markedTrack(0));
  disk.tracks.push_back(markedTrack(3));
  return disk;
}

TEST(SectorFormatsTest, DskStatusRegistersAndWeakCopies) {
  // Every status and the deleted mark, through ST1 and ST2.
  Disk disk = markedDisk();
  // The two ID faults are added to track 0 as copies of R1, each with its status as its R. That
  // keeps them apart from R1-R6 and makes them easy to find in the notes, where 0xa0 reads R160
  // and 0xe0 reads R224.
  for (std::uint8_t status :
       {d88::kStatusIdCrcError, d88::kStatusNoAddressMark}) {
    formats::Sector s = disk.tracks[0].sectors[0];
    s.r = static_cast<std::uint8_t>(status);
    s.status = status;
    disk.tracks[0].sectors.push_back(s);
  }
  for (const bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    Disk want = disk;
    if (!extended) {
      // DSK stores every sector at its track's size.
      for (formats::Track& t : want.tracks) {
        // Only R5 changes here: it has no bytes of its own and comes back as 256 of filler. The
        // other sectors already hold 256, so resize() leaves them alone.
        for (formats::Sector& s : t.sectors)
          s.data.resize(256, d88test::kFiller);
      }
    }
    const LoadedDisk loaded =
        load(formats::loadDsk, d88test::writeDsk(disk, extended));
    ASSERT_EQ(loaded.refusal, "");
    EXPECT_EQ(sameSectors(want, throughD88(loaded), false), "");
    EXPECT_TRUE(
        hasNote(loaded,
                "4 sectors with a deleted-data mark: track 0 R2, track 0 "
                "R4, track 3 R2, track 3 R4"))
        << notesOf(loaded);
    EXPECT_TRUE(hasNote(loaded, "1 sector with an ID CRC error: track 0 R160"))
        << notesOf(loaded);
    EXPECT_TRUE(
        hasNote(loaded, "1 sector with no ID address mark: track 0 R224"))
        << notesOf(loaded);
    EXPECT_TRUE(
        hasNote(loaded,
                "2 sectors with no data (no data address mark): track 0 "
                "R5, track 3 R5"))
        << notesOf(loaded);
  }
  // EDSK: three copies of R2 (weak data) give the first; a length that is
  // no multiple of the size is kept whole.
  Disk weak;
  weak.tracks.push_back(markedTrack(2));
  // The record gets 3 x 256 = 768 bytes, and the second and third copies hold another sector's
  // data. A loader that kept the last copy, or the one seen most often, would therefore fail the
  // comparison.
  Bytes copies = d88test::sectorData(2, 2);
  const Bytes second = d88test::sectorData(9, 9);
  copies.insert(copies.end(), second.begin(), second.end());
  copies.insert(copies.end(), second.begin(), second.end());
  weak.tracks[0].sectors[1].data = copies;
  // R3 grows from 256 bytes to 300. Since 300 is no multiple of 256 it cannot be a set of copies,
  // so `want` keeps all of it and only R2 is expected to change.
  weak.tracks[0].sectors[2].data.resize(300, 1);
  const LoadedDisk loaded =
      load(formats::loadDsk, d88test::writeDsk(weak, true));
  ASSERT_EQ(loaded.refusal, "");
  Disk want = weak;
  want.tracks[0].sectors[1].data = d88test::sectorData(2, 2);
  EXPECT_EQ(sameSectors(want, throughD88(loaded), false), "");
  EXPECT_TRUE(
      hasNote(loaded,
              "1 sector with several copies of its data (weak data), the "
              "first kept: track 2 R2"))
      << notesOf(loaded);
}

TEST(SectorFormatsTest, EdskRateModeAndAbsentTracks) {
  Disk disk = d88test::diskOfD88(hdDisk());
  // Only track 0 becomes single density, so the density has to be read for each track and not once
  // for the disk.
  for (formats::Sector& s : disk.tracks[0].sectors)
    s.density = d88::kSingleDensity;
  Bytes file = d88test::writeDsk(disk, true);
  // Tracks 2-4 are absent: their size table entries are 0.
  EXPECT_EQ(file[0x34 + 2], 0);
  LoadedDisk loaded = load(formats::loadDsk, file);
  ASSERT_EQ(loaded.refusal, "");
  Disk got = throughD88(loaded);
  EXPECT_EQ(sameSectors(disk, got, false), "");
  EXPECT_EQ(got.mediaType, d88::kMedia2HD);
  // Without a rate, a track of 9216 bytes tells 2HD; of 6250, 2D.
  for (std::size_t block = 0, at = 0x100; block < 3; ++block) {
    file[at + 0x12] = 0;
    at += file[0x34 + (block == 0 ? 0 : block == 1 ? 1 : 5)] * 256;
  }
  EXPECT_EQ(throughD88(load(formats::loadDsk, file)).mediaType, d88::kMedia2HD);
  Disk low;
  formats::Track t;
  t.index = 0;
  formats::Sector s;
  // One sector makes up the whole track, so its length sets the track's size to the byte. N 6
  // would mean 8192 bytes, but EDSK gives each sector's real length, and 6250 and 6251 test the
  // two sides of the limit.
  s.n = 6;
  s.data.assign(6250, 1);
  t.sectors.push_back(s);
  low.tracks.push_back(t);
  file = d88test::writeDsk(low, true);
  file[0x100 + 0x12] = 0;
  // The rate byte must be cleared after every writeDsk(), as here and below; with a rate in place
  // the track's size would not be what decides.
  EXPECT_EQ(throughD88(load(formats::loadDsk, file)).mediaType, d88::kMedia2D);
  low.tracks[0].sectors[0].data.assign(6251, 1);
  file = d88test::writeDsk(low, true);
  file[0x100 + 0x12] = 0;
  EXPECT_EQ(throughD88(load(formats::loadDsk, file)).mediaType, d88::kMedia2HD);
}

TEST(SectorFormatsTest, NfdFlagsPdaRetriesAndSpecialReads) {
  for (const int revision : {0, 1}) {
    SCOPED_TRACE(revision);
    Disk disk = markedDisk();
    disk.writeProtected = true;
    d88test::NfdOptions o;
    o.revision = revision;
    LoadedDisk loaded = load(formats::loadNfd, d88test::writeNfd(disk, o));
    ASSERT_EQ(loaded.refusal, "");
    Disk want = disk;
    for (formats::Track& t : want.tracks) {
      // R5 is the only sector this alters: it gets 256 zero bytes, so that the disk written and
      // the disk expected are the same. The file written before it, with R5 still empty, has to
      // load without a refusal.
      for (formats::Sector& s : t.sectors) s.data.resize(256, 0);
    }
    // NFD stores the unavailable sector's 256 bytes like any other.
    Bytes file = d88test::writeNfd(want, o);
    loaded = load(formats::loadNfd, file);
    ASSERT_EQ(loaded.refusal, "");
    Disk got = throughD88(loaded);
    EXPECT_EQ(sameSectors(want, got, false), "");
    EXPECT_TRUE(got.writeProtected);
    EXPECT_EQ(got.mediaType, d88::kMedia2D);
    EXPECT_TRUE(
        hasNote(loaded, "the image's comment: \"written by the tests\""))
        << notesOf(loaded);
    // The PDA of a 1.2M disk tells 2HD.
    want.mediaType = d88::kMedia2HD;
    EXPECT_EQ(throughD88(load(formats::loadNfd, d88test::writeNfd(want, o)))
                  .mediaType,
              d88::kMedia2HD);
  }
  // Revision 1: a retry's copy is left out, and so are special reads.
  Disk disk = d88test::diskOfD88(d88test::programDisk());
  // `want` is copied before the second reading is added, so it holds R4 with its first 256 bytes
  // only. The added copy is all 0x77, which would show at once if it were kept or appended.
  Disk want = disk;
  Bytes copies = disk.tracks[0].sectors[3].data;
  copies.insert(copies.end(), 256, 0x77);
  disk.tracks[0].sectors[3].data = copies;
  d88test::NfdOptions o;
  o.revision = 1;
  o.specialReads = 2;
  const LoadedDisk loaded = load(formats::loadNfd, d88test::writeNfd(disk, o));
  ASSERT_EQ(loaded.refusal, "");
  EXPECT_EQ(sameSectors(want, throughD88(loaded), false), "");
  EXPECT_TRUE(hasNote(
      loaded,
      "1 sector with several copies of its data, the first kept: track 4 R4"))
      << notesOf(loaded);
  EXPECT_TRUE(hasNote(
      loaded,
      "2 special-read record(s) are left out: D88 holds only the sectors"))
      << notesOf(loaded);
}

// The first six cases fix how the media is told: types 0x30 and 0x90 give 2HD whatever the
// geometry. For the others it depends on the cylinders, with 46 of them still 2D and 47 already
// 2DD, and on the bytes a track holds, where 6144 is 2D and 6400 is 2HD.
TEST(SectorFormatsTest, FdiTypeSizeAndShortData) {
  const Disk disk = d88test::diskOfD88(d88test::programDisk());
  struct Case {
    std::uint32_t type;
    d88test::Geometry geometry;
    std::uint8_t media;
  } cases[] = {
      {0x00, {16, 1, 2, 46}, d88::kMedia2D},   // cylinders 0-45
      {0x10, {16, 1, 2, 47}, d88::kMedia2DD},  // cylinder 46
      {0x30, {16, 1, 2, 40}, d88::kMedia2HD},
      {0x90, {16, 1, 1, 40}, d88::kMedia2HD},
      {0x00, {24, 1, 2, 40}, d88::kMedia2D},   // 6144 bytes a track
      {0x00, {25, 1, 2, 40}, d88::kMedia2HD},  // 6400
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " +
                 std::to_string(c.geometry.sectors));
    const LoadedDisk loaded =
        load(formats::loadFdi, d88test::writeFdi(disk, c.geometry, c.type));
    ASSERT_EQ(loaded.refusal, "");
    // These files agree with their headers, so no note may appear. That makes the two notes
    // checked at the end of the test the result of the damage done there.
    EXPECT_EQ(loaded.notes.size(), 0u) << notesOf(loaded);
    const Disk got = throughD88(loaded);
    EXPECT_EQ(got.mediaType, c.media);
    // FDI has no way to say that a track is absent, so each track of the geometry is expected,
    // though the disk written holds fewer sectors of its own. For 2 heads and 46 cylinders that is
    // 92.
    EXPECT_EQ(got.tracks.size(),
              std::size_t{c.geometry.heads} * c.geometry.cylinders);
    // One head: cylinder 5 is track 10.
    EXPECT_EQ(got.tracks[5].index, c.geometry.heads == 1 ? 10 : 5);
  }
  Bytes file = d88test::writeFdi(disk, k2D, 0);
  // Two faults in one file. The stated data size no longer fits 80 x 16 x 256 = 327,680, and the
  // missing last byte costs the last sector, since a sector is read whole or not at all. Hence
  // 1279 of 1280 sectors, and 15 on the last track.
  d88test::putLe32(file, 12, 1234);
  file.resize(file.size() - 1);
  const LoadedDisk loaded = load(formats::loadFdi, file);
  ASSERT_EQ(loaded.refusal, "");
  EXPECT_TRUE(hasNote(loaded,
                      "the header's data size 1234 differs from its geometry's "
                      "327680 bytes: the geometry is read"))
      << notesOf(loaded);
  EXPECT_TRUE(hasNote(loaded,
                      "the file ends after 1279 of the geometry's 1280 "
                      "sectors: the rest are left out"))
      << notesOf(loaded);
  const Disk got = throughD88(loaded);
  EXPECT_EQ(got.tracks.size(), 80u);
  EXPECT_EQ(got.tracks.back().sectors.size(), 15u);
}

TEST(SectorFormatsTest, DimTypesFlagsAndShortData) {
  const Disk disk = d88test::diskOfD88(hdDisk());
  struct Case {
    std::uint8_t type;
    d88test::Geometry geometry;
  } cases[] = {{0x00, {9, 3, 2, 80}},
               {0x01, {15, 2, 2, 80}},
               {0x02, {9, 3, 2, 80}},
               {0x11, {18, 2, 2, 80}}};
  // The source disk has 18 sectors of 512 bytes whatever the type, so what is checked is the shape
  // that the type byte gives and not the content. Track 5 lies at cylinder 2, head 1, and the IDs
  // must say so though the header holds none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const Bytes file = d88test::writeDim(disk, c.type, c.geometry);
    const LoadedDisk loaded = load(formats::loadDim, file);
    ASSERT_EQ(loaded.refusal, "");
    const Disk got = throughD88(loaded);
    ASSERT_EQ(got.tracks.size(), 3u);
    EXPECT_EQ(got.tracks[2].index, 5);
    EXPECT_EQ(got.tracks[2].sectors.size(), c.geometry.sectors);
    EXPECT_EQ(got.tracks[2].sectors[0].n, c.geometry.n);
    EXPECT_EQ(got.tracks[2].sectors[0].c, 2);
    EXPECT_EQ(got.tracks[2].sectors[0].h, 1);
    EXPECT_EQ(got.mediaType, d88::kMedia2HD);
    // Only the three tracks that exist take room after the 256-byte header. For type 0x11 that is
    // 256 + 3 x 18 x 512 = 27,904 bytes.
    EXPECT_EQ(file.size(),
              0x100 + 3 * c.geometry.sectors * (128u << c.geometry.n));
  }
  Bytes file = d88test::writeDim(disk, 0x11, k2HQ);
  // The flags start at byte 1, one a track. Four are now set within the geometry, for tracks 0, 1,
  // 5 and 159, so 4 x 18 = 72 sectors are due while the file still holds 54. The flags for 160 and
  // 169 lie past the 160 tracks and are only counted.
  file[1 + 159] = 1;  // the last track of 80 cylinders: read, and short
  file[1 + 160] = 1;  // past them: a note
  file[1 + 169] = 1;
  const LoadedDisk loaded = load(formats::loadDim, file);
  ASSERT_EQ(loaded.refusal, "");
  EXPECT_TRUE(hasNote(
      loaded,
      "2 track flag(s) past the 2HQ geometry's 160 tracks are not read"))
      << notesOf(loaded);
  EXPECT_TRUE(hasNote(loaded,
                      "the file ends after 54 of the 72 sectors its tracks "
                      "hold: the rest are left out"))
      << notesOf(loaded);
}

// A damaged or hostile file and what its loader must make of it: a
// refusal that starts with `refusal`, or (refusal "") a disk of `tracks`
// tracks with a note that starts with `note` where one is given.
struct Hostile {
  const char* name;
  Loader loader;
  // The file is built when its row is run, not when the table is made, so the 64 MiB FDI files are
  // not held in memory together.
  std::function<Bytes()> make;
  const char* refusal;
  int tracks;
  const char* note;
};

// Takes the file by value and returns the changed copy, so the calls can be nested and the valid
// files that the table shares stay as they were. `at` must lie inside the file, as nothing checks
// it.
Bytes withByte(Bytes file, std::size_t at, std::uint8_t value) {
  file[at] = value;
  return file;
}

Bytes withLe32(Bytes file, std::size_t at, std::uint32_t value) {
  // The cast only suits putLe32()'s parameter. The four bytes stay the same, so 0xffffffff is
  // written as ff ff ff ff.
  d88test::putLe32(file, at, static_cast<std::int32_t>(value));
  return file;
}

Bytes resized(Bytes file, std::size_t size) {
  file.resize(size, 0);
  return file;
}

Disk oneSectorDisk(int index, int sectors = 1) {
  Disk disk;
  formats::Track t;
  t.index = index;
  for (int r = 1; r <= sectors; ++r) {
    formats::Sector s;
    s.c = static_cast<std::uint8_t>(index / 2);
    s.h = static_cast<std::uint8_t>(index % 2);
    s.r = static_cast<std::uint8_t>(r);
    s.data = d88test::sectorData(index, r);
    t.sectors.push_back(s);
  }
  disk.tracks.push_back(t);
  return disk;
}

// An IMD file of compressed records of the sizes given, 255 a track: the
// loaded budget in few bytes.
Bytes imdBomb(const std::vector<std::uint32_t>& sizes) {
  Bytes file = {'I', 'M', 'D', ' ', 0x1a};
  // Each pass writes one track on the next cylinder, with at most 255 sectors because the count is
  // a single byte. Size code 0xff announces a table of 16-bit sizes after the sector numbers. A
  // sector costs 5 bytes here (number, size, and a 2-byte record) yet claims up to 65,535, so 1024
  // sectors on 5 tracks make a file of 5150 bytes.
  for (std::size_t first = 0, t = 0; first < sizes.size(); first += 255, ++t) {
    const std::size_t count = std::min<std::size_t>(255, sizes.size() - first);
    file.insert(file.end(), {5, static_cast<std::uint8_t>(t), 0,
                             static_cast<std::uint8_t>(count), 0xff});
    for (std::size_t i = 0; i < count; ++i)
      file.push_back(static_cast<std::uint8_t>(i));
    for (std::size_t i = 0; i < count; ++i) {
      file.push_back(static_cast<std::uint8_t>(sizes[first + i]));
      file.push_back(static_cast<std::uint8_t>(sizes[first + i] >> 8));
    }
    for (std::size_t i = 0; i < count; ++i) file.insert(file.end(), {2, 0xee});
  }
  return file;
}

// Sizes whose records fill the loaded budget exactly, and `extra` bytes
// more: 1023 of 65535 bytes and one of what is left.
std::vector<std::uint32_t> budgetSizes(std::uint32_t extra) {
  // The budget counts the D88 file and not the source, so each sector costs its record header too:
  // 65,535 + 16 = 65,551. With a 688-byte header, 67,108,176 bytes are left of 64 MiB. 1023
  // sectors take 67,058,673 of them, and the last gets the other 49,503 less its own 16, so
  // 49,487.
  const std::int64_t room = formats::kMaxLoadedBytes - d88::kHeaderSize;
  const std::int64_t big = d88::kRecordHeaderSize + 65535;
  std::vector<std::uint32_t> sizes(static_cast<std::size_t>(room / big), 65535);
  sizes.push_back(
      static_cast<std::uint32_t>(room % big - d88::kRecordHeaderSize + extra));
  return sizes;
}

// An FDI file of the largest geometry (255 sectors of 16384 bytes, 82
// cylinders, 2 heads) that holds `sectors` sectors: 4091 of them take the
// loaded budget but for 10,644 bytes.
Bytes fdiOfBigSectors(std::size_t sectors) {
  // Starts from a valid file of one tiny sector and patches sector size, sectors, heads and
  // cylinders in the header. The data begins at byte 4096, where the writer's header ends, so the
  // length alone decides how many sectors are really there.
  Bytes file = d88test::writeFdi(Disk(), {1, 0, 1, 1}, 0);
  file = withLe32(withLe32(withLe32(withLe32(file, 16, 16384), 20, 255), 24, 2),
                  28, 82);
  file.resize(4096 + sectors * 16384, 0x11);
  return file;
}

std::vector<Hostile> hostileTable() {
  const Bytes imd = d88test::writeImd(oneSectorDisk(2));
  // Counts back from the end over the one record: 256 data bytes, its type byte, the one sector
  // number and the 5-byte track head. That gives byte 54, the position that the expected messages
  // name, and the rows reach the track's fields as offsets from it.
  const std::size_t imdTrack = imd.size() - 5 - 1 - 1 - 256;
  const Bytes edsk = d88test::writeDsk(oneSectorDisk(0), true);
  const Bytes dsk = d88test::writeDsk(oneSectorDisk(0), false);
  d88test::NfdOptions r1;
  r1.revision = 1;
  const Bytes nfd0 = d88test::writeNfd(oneSectorDisk(0));
  const Bytes nfd1 = d88test::writeNfd(oneSectorDisk(0), r1);
  const Bytes fdi = d88test::writeFdi(oneSectorDisk(0), {1, 1, 1, 1}, 0);
  const Bytes dim = d88test::writeDim(d88test::diskOfD88(hdDisk()), 0x11, k2HQ);
  // The track tables of revision 1 begin right after its 960-byte header, so the rows patch the
  // sector count here and the first sector's entry 16 bytes further on.
  const std::size_t r1Table = 0x3c0;
  return {
      // IMD.
      {"imd: no signature", formats::loadImd,
       [=] { return withByte(imd, 0, 'X'); },
       "the file does not start with \"IMD \"", 0, ""},
      {"imd: comment without end", formats::loadImd,
       [=] {
         // Ends the file one byte before the track and so drops the byte that closes the comment.
         return Bytes(imd.begin(),
                      imd.begin() + static_cast<long>(imdTrack) - 1);
       },
       "the header's comment has no end", 0, ""},
      {"imd: mode 5", formats::loadImd,
       [=] { return withByte(imd, imdTrack, 5); }, "", 1, ""},
      {"imd: mode 6", formats::loadImd,
       [=] { return withByte(imd, imdTrack, 6); },
       "the track at byte 54 gives mode 6, not 0-5", 0, ""},
      {"imd: head byte with bit 1", formats::loadImd,
       [=] { return withByte(imd, imdTrack + 2, 0x02); },
       "the track at byte 54 gives head byte 2", 0, ""},
      {"imd: head byte with bit 5", formats::loadImd,
       [=] { return withByte(imd, imdTrack + 2, 0x20); },
       "the track at byte 54 gives head byte 32", 0, ""},
      {"imd: size code 6", formats::loadImd,
       [=] {
         // Size code 6 means 8192 bytes, so the file grows by the 7936 that the record lacks.
         // Without them the row would test a short file and not the highest size code allowed.
         return resized(withByte(imd, imdTrack + 4, 6),
                        imd.size() + 8192 - 256);
       },
       "", 1, ""},
      {"imd: size code 7", formats::loadImd,
       [=] { return withByte(imd, imdTrack + 4, 7); },
       "the track at byte 54 gives size code 7, not 0-6 or 0xff", 0, ""},
      {"imd: record type 8", formats::loadImd,
       [=] { return resized(withByte(imd, imdTrack + 6, 8), imdTrack + 8); },
       "", 1, ""},
      {"imd: record type 9", formats::loadImd,
       [=] { return withByte(imd, imdTrack + 6, 9); },
       "the sector record at byte 60 has type 9, not 0-8", 0, ""},
      {"imd: cylinder 81 head 1", formats::loadImd,
       [=] {
         // Cylinder 81, head 1 is track 163, the last of the 164 that are kept. The next row goes
         // one cylinder further and loses its track.
         return withByte(withByte(imd, imdTrack + 1, 81), imdTrack + 2, 1);
       },
       "", 1, ""},
      {"imd: cylinder 82", formats::loadImd,
       [=] { return withByte(imd, imdTrack + 1, 82); }, "", 0,
       "1 track(s) past cylinder 81 are left out"},
      {"imd: a track given twice", formats::loadImd,
       [=] {
         // Appends everything from byte 54 on, so the file holds the same track twice. The first
         // is kept and the second only noted.
         Bytes twice = imd;
         twice.insert(twice.end(), imd.begin() + static_cast<long>(imdTrack),
                      imd.end());
         return twice;
       },
       "", 1, "1 track(s) given again are left out"},
      {"imd: a record's data past the end", formats::loadImd,
       [=] { return resized(imd, imd.size() - 1); }, "", 0,
       "the file ends inside the track at byte 54"},
      {"imd: 255 sectors claimed", formats::loadImd,
       [=] {
         // The track claims 255 sector numbers, but the file stops 100 bytes after its 5-byte
         // head, inside the numbers and before any record.
         return resized(withByte(imd, imdTrack + 3, 255), imdTrack + 105);
       },
       "", 0, "the file ends inside the track at byte 54"},
      {"imd: the loaded budget to its byte", formats::loadImd,
       [] { return imdBomb(budgetSizes(0)); }, "", 5, ""},
      {"imd: a byte past the loaded budget", formats::loadImd,
       [] { return imdBomb(budgetSizes(1)); },
       "the disk would take more than 64 MiB as a D88 file", 0, ""},
      // CPC DSK and EDSK.
      {"dsk: no signature", formats::loadDsk,
       [=] { return withByte(dsk, 0, 'X'); }, "the file starts with neither", 0,
       ""},
      {"dsk: short information block", formats::loadDsk,
       [=] { return resized(dsk, 255); },
       "the file ends inside its 256-byte disk information block", 0, ""},
      {"dsk: 3 sides", formats::loadDsk, [=] { return withByte(dsk, 0x31, 3); },
       "the disk information gives 3 sides, not 1 or 2", 0, ""},
      {"dsk: 0 sides", formats::loadDsk, [=] { return withByte(dsk, 0x31, 0); },
       "the disk information gives 0 sides", 0, ""},
      {"dsk: track size 255", formats::loadDsk,
       [=] { return withByte(withByte(dsk, 0x32, 255), 0x33, 0); },
       "the disk information gives a track size of 255 bytes", 0, ""},
      {"dsk: track size 256, sectors past it", formats::loadDsk,
       [=] { return withByte(withByte(dsk, 0x32, 0), 0x33, 1); },
       "the sectors of the track block at byte 256 hold more than its 256 "
       "bytes",
       0, ""},
      {"dsk: size code 7", formats::loadDsk,
       [=] { return withByte(dsk, 0x100 + 0x14, 7); },
       "the sectors of the track block at byte 256", 0, ""},
      {"dsk: size code 8", formats::loadDsk,
       [=] { return withByte(dsk, 0x100 + 0x14, 8); },
       "the track block at byte 256 gives size code 8, not 0-7", 0, ""},
      {"dsk: an unformatted track's size code 8", formats::loadDsk,
       [=] {
         // With a sector count of 0 there is nothing for the size code to describe, so a value
         // that is refused elsewhere must be let through and the track left out.
         return withByte(withByte(dsk, 0x100 + 0x15, 0), 0x100 + 0x14, 8);
       },
       "", 0, ""},
      {"edsk: a block of 256 bytes past the end", formats::loadDsk,
       [=] { return resized(withByte(edsk, 0x34, 1), 0x100 + 255); }, "", 0,
       "the file ends inside the track block at byte 256"},
      {"dsk: a block past the end", formats::loadDsk,
       [=] { return resized(dsk, dsk.size() - 1); }, "", 0,
       "the file ends inside the track block at byte 256"},
      {"dsk: 255 cylinders claimed", formats::loadDsk,
       [=] { return withByte(dsk, 0x30, 255); }, "", 1,
       "the file ends inside the track block at byte 768"},
      {"edsk: 204 track blocks", formats::loadDsk,
       [=] { return withByte(withByte(edsk, 0x30, 102), 0x31, 2); }, "", 1, ""},
      {"edsk: 206 track blocks", formats::loadDsk,
       [=] { return withByte(withByte(edsk, 0x30, 103), 0x31, 2); },
       "the disk information gives 206 track blocks, more than the 204", 0, ""},
      {"edsk: no Track-Info", formats::loadDsk,
       [=] { return withByte(edsk, 0x100, 'X'); },
       "the track block at byte 256 does not start with \"Track-Info\"", 0, ""},
      // 28 more sectors, each of no data.
      {"edsk: 29 sectors listed", formats::loadDsk,
       [=] { return withByte(edsk, 0x100 + 0x15, 29); }, "", 1, ""},
      {"edsk: 30 sectors listed", formats::loadDsk,
       [=] { return withByte(edsk, 0x100 + 0x15, 30); },
       "the track block at byte 256 lists 30 sectors, more than its 29 places",
       0, ""},
      {"edsk: a sector's length to its block's end", formats::loadDsk,
       [=] { return withByte(withByte(edsk, 0x118 + 6, 0), 0x118 + 7, 1); }, "",
       1, ""},
      {"edsk: a sector's length past its block", formats::loadDsk,
       [=] { return withByte(withByte(edsk, 0x118 + 6, 1), 0x118 + 7, 1); },
       "the sectors of the track block at byte 256 hold more than its 512 "
       "bytes",
       0, ""},
      {"edsk: a block of 0x100 bytes less than its information",
       formats::loadDsk, [=] { return withByte(edsk, 0x34, 0); }, "", 0, ""},
      {"edsk: cylinder 82", formats::loadDsk,
       [=] { return withByte(edsk, 0x110, 82); }, "", 0,
       "1 track(s) past cylinder 81 or side 1 are left out"},
      {"edsk: side 2", formats::loadDsk,
       [=] { return withByte(edsk, 0x111, 2); }, "", 0,
       "1 track(s) past cylinder 81 or side 1 are left out"},
      // NFD.
      {"nfd: no signature", formats::loadNfd,
       [=] { return withByte(nfd0, 13, '2'); },
       "the file does not start with \"T98FDDIMAGE.R0\"", 0, ""},
      {"nfd r0: short header", formats::loadNfd,
       [=] { return resized(nfd0, 0x10a00 - 1); },
       "the file ends inside its 68096-byte header", 0, ""},
      {"nfd r0: header size at the file's end", formats::loadNfd,
       [=] {
         // A header as long as the file, 68,352 bytes, is still in range but leaves no room for
         // data, so it is read short. One byte more is refused in the next row.
         return withLe32(nfd0, 0x110, static_cast<std::uint32_t>(nfd0.size()));
       },
       "", 0, "the file ends inside the sectors' data"},
      {"nfd r0: header size past the file's end", formats::loadNfd,
       [=] {
         return withLe32(nfd0, 0x110,
                         static_cast<std::uint32_t>(nfd0.size() + 1));
       },
       "the header size 68353 is not between", 0, ""},
      {"nfd r0: header size inside the table", formats::loadNfd,
       [=] { return withLe32(nfd0, 0x110, 0x10a00 - 1); },
       "the header size 68095 is not between its tables' end (68096)", 0, ""},
      {"nfd r0: huge header size", formats::loadNfd,
       [=] { return withLe32(nfd0, 0x110, 0xffffffff); },
       "the header size 4294967295", 0, ""},
      {"nfd r0: 3 heads", formats::loadNfd,
       [=] { return withByte(nfd0, 0x115, 3); },
       "the header gives 3 heads, not 1 or 2", 0, ""},
      {"nfd r0: one head, cylinder 0", formats::loadNfd,
       [=] { return withByte(nfd0, 0x115, 1); }, "", 1, ""},
      // One head: table entry 100 is cylinder 100, past what a D88 holds.
      {"nfd r0: one head, cylinder 100", formats::loadNfd,
       [=] {
         return withByte(d88test::writeNfd(oneSectorDisk(100)), 0x115, 1);
       },
       "", 0, "1 track(s) past cylinder 81 are left out"},
      {"nfd r0: size code 7", formats::loadNfd,
       [=] { return withByte(nfd0, 0x123, 7); }, "", 0,
       "the file ends inside the sectors' data"},
      {"nfd r0: size code 8", formats::loadNfd,
       [=] { return withByte(nfd0, 0x123, 8); },
       "the sector entry at byte 288 gives size code 8, not 0-7", 0, ""},
      {"nfd r1: short header", formats::loadNfd,
       [=] { return resized(nfd1, 0x3bf); },
       "the file ends inside its 960-byte header", 0, ""},
      {"nfd r1: a track table inside the offsets", formats::loadNfd,
       [=] { return withLe32(nfd1, 0x120, r1Table - 1); },
       "the table of track 0 at byte 959 is not inside the header's", 0, ""},
      {"nfd r1: a track table at the header's end", formats::loadNfd,
       [=] { return withLe32(nfd1, 0x120, r1Table + 32 - 15); },
       "the table of track 0 at byte 977 is not inside", 0, ""},
      {"nfd r1: 65535 sectors listed", formats::loadNfd,
       [=] {
         return withByte(withByte(nfd1, r1Table, 0xff), r1Table + 1, 0xff);
       },
       "the table of track 0 lists 65535 sectors and 0 special reads, more "
       "than the header holds",
       0, ""},
      {"nfd r1: a second sector past the header", formats::loadNfd,
       [=] { return withByte(nfd1, r1Table, 2); },
       "the table of track 0 lists 2 sectors", 0, ""},
      {"nfd r1: 255 retries", formats::loadNfd,
       [=] { return withByte(nfd1, r1Table + 16 + 9, 255); }, "", 0,
       "the file ends inside the sectors' data"},
      // FDI.
      {"fdi: short header", formats::loadFdi, [=] { return resized(fdi, 31); },
       "the file ends inside its 32-byte header", 0, ""},
      {"fdi: header size 32", formats::loadFdi,
       [=] { return resized(withLe32(fdi, 8, 32), 32 + 256); }, "", 1, ""},
      {"fdi: header size 31", formats::loadFdi,
       [=] { return withLe32(fdi, 8, 31); },
       "the header size 31 is not between 32 and", 0, ""},
      {"fdi: header size at the file's end", formats::loadFdi,
       [=] { return withLe32(fdi, 8, static_cast<std::uint32_t>(fdi.size())); },
       "", 0, "the file ends after 0 of the geometry's 1 sectors"},
      {"fdi: header size past the file's end", formats::loadFdi,
       [=] {
         return withLe32(fdi, 8, static_cast<std::uint32_t>(fdi.size() + 1));
       },
       "the header size 4353 is not between 32 and the file's 4352 bytes", 0,
       ""},
      {"fdi: sector size 100", formats::loadFdi,
       [=] { return withLe32(fdi, 16, 100); },
       "the sector size 100 is not 128 << N bytes", 0, ""},
      {"fdi: sector size 16384", formats::loadFdi,
       [=] { return withLe32(fdi, 16, 16384); }, "", 0,
       "the file ends after 0"},
      {"fdi: sector size 32768", formats::loadFdi,
       [=] { return withLe32(fdi, 16, 32768); }, "the sector size 32768 is not",
       0, ""},
      {"fdi: 0 sectors", formats::loadFdi, [=] { return withLe32(fdi, 20, 0); },
       "the header gives 0 sectors a track, not 1-255", 0, ""},
      {"fdi: 255 sectors", formats::loadFdi,
       [=] { return withLe32(fdi, 20, 255); }, "", 1,
       "the file ends after 1 of the geometry's 255 sectors"},
      {"fdi: 256 sectors", formats::loadFdi,
       [=] { return withLe32(fdi, 20, 256); },
       "the header gives 256 sectors a track", 0, ""},
      {"fdi: 3 heads", formats::loadFdi, [=] { return withLe32(fdi, 24, 3); },
       "the header gives 3 heads, not 1 or 2", 0, ""},
      {"fdi: 0 heads", formats::loadFdi, [=] { return withLe32(fdi, 24, 0); },
       "the header gives 0 heads", 0, ""},
      {"fdi: 82 cylinders", formats::loadFdi,
       [=] { return withLe32(withLe32(fdi, 28, 82), 24, 2); }, "", 1,
       "the file ends after 1 of the geometry's 164 sectors"},
      {"fdi: 83 cylinders", formats::loadFdi,
       [=] { return withLe32(fdi, 28, 83); },
       "the header gives 83 cylinders, not 1-82", 0, ""},
      {"fdi: 0 cylinders", formats::loadFdi,
       [=] { return withLe32(fdi, 28, 0); }, "the header gives 0 cylinders", 0,
       ""},
      {"fdi: the largest geometry, a short file", formats::loadFdi,
       [=] {
         // The header claims 41,820 sectors of 16 KiB, about 685 MB, in a file of 4352 bytes. It
         // has to be read short and not refused, which shows that the budget is charged for
         // sectors present and not for sectors claimed.
         return withLe32(
             withLe32(withLe32(withLe32(fdi, 16, 16384), 20, 255), 24, 2), 28,
             82);
       },
       "", 0, "the file ends after 0 of the geometry's 41820 sectors"},
      {"fdi: the loaded budget, a sector short of it", formats::loadFdi,
       [=] { return fdiOfBigSectors(4091); }, "", 17,
       "the file ends after 4091 of the geometry's 41820 sectors"},
      {"fdi: the loaded budget, a sector past it", formats::loadFdi,
       [=] { return fdiOfBigSectors(4092); },
       "the disk would take more than 64 MiB as a D88 file", 0, ""},
      // DIM.
      {"dim: short header", formats::loadDim, [=] { return resized(dim, 255); },
       "the file ends inside its 256-byte header", 0, ""},
      {"dim: no signature", formats::loadDim,
       [=] { return withByte(dim, 0xb7, 'X'); },
       "the header does not hold \"DIFC HEADER\" at byte 171", 0, ""},
      {"dim: media type 3", formats::loadDim,
       [=] { return withByte(dim, 0, 3); }, "the media type 3 is none of", 0,
       ""},
      {"dim: the header alone", formats::loadDim,
       [=] { return resized(dim, 256); }, "", 0,
       "the file ends after 0 of the 54 sectors"},
  };
}

// Every row must end in one of two ways: a refusal with no disk at all, or one disk with the
// stated number of tracks. The texts are compared by their start, so a row needs to give only the
// part that matters.
TEST(SectorFormatsTest, DamagedAndHostileFilesAreRefusedOrReadShort) {
  for (const Hostile& h : hostileTable()) {
    SCOPED_TRACE(h.name);
    const Bytes file = h.make();
    const LoadedDisk loaded = load(h.loader, file);
    if (*h.refusal != '\0') {
      EXPECT_EQ(loaded.refusal.rfind(h.refusal, 0), 0u) << loaded.refusal;
      EXPECT_TRUE(loaded.disks.empty());
      continue;
    }
    ASSERT_EQ(loaded.refusal, "");
    ASSERT_EQ(loaded.disks.size(), 1u);
    EXPECT_EQ(loaded.disks[0].tracks.size(),
              static_cast<std::size_t>(h.tracks));
    std::string why;
    // What a loader accepts must also convert, so the budget is checked on the D88 file itself.
    // The row that fills the budget to its byte is what tests this bound at its edge.
    const Bytes d88 = formats::d88File(loaded, why);
    EXPECT_EQ(why, "");
    EXPECT_LE(static_cast<std::int64_t>(d88.size()), formats::kMaxLoadedBytes);
    if (*h.note != '\0') {
      bool found = false;
      for (const std::string& n : loaded.notes)
        found = found || n.rfind(h.note, 0) == 0;
      EXPECT_TRUE(found) << notesOf(loaded);
    }
  }
}

int sectorsOf(const LoadedDisk& loaded) {
  int count = 0;
  for (const Disk& d : loaded.disks) {
    for (const formats::Track& t : d.tracks)
      count += static_cast<int>(t.sectors.size());
  }
  return count;
}

// Cuts each file at every length from 0 to one byte short of whole. The disk has just two tracks
// because the work grows with the square of the file's size, and the header of NFD revision 0
// alone adds 68,096 lengths.
TEST(SectorFormatsTest, EveryTruncationIsRefusedOrReadShort) {
  const Disk disk = markedDisk();
  d88test::NfdOptions r1;
  r1.revision = 1;
  r1.specialReads = 1;
  const std::vector<std::pair<Loader, Bytes>> files = {
      {formats::loadImd, d88test::writeImd(disk)},
      {formats::loadDsk, d88test::writeDsk(disk, false)},
      {formats::loadDsk, d88test::writeDsk(disk, true)},
      {formats::loadNfd, d88test::writeNfd(disk)},
      {formats::loadNfd, d88test::writeNfd(disk, r1)},
      {formats::loadFdi, d88test::writeFdi(disk, {6, 1, 2, 2}, 0)},
      {formats::loadDim, d88test::writeDim(disk, 0x11, k2HQ)},
  };
  for (const auto& [loader, file] : files) {
    const LoadedDisk whole = load(loader, file);
    ASSERT_EQ(whole.refusal, "");
    const int all = sectorsOf(whole);
    for (std::size_t length = 0; length < file.size(); ++length) {
      // A copy of the prefix alone, so that a read past it is a fault.
      const Bytes prefix(file.begin(),
                         file.begin() + static_cast<long>(length));
      const LoadedDisk loaded = load(loader, prefix);
      if (!loaded.refusal.empty()) {
        EXPECT_TRUE(loaded.disks.empty()) << length;
        continue;
      }
      ASSERT_EQ(loaded.disks.size(), 1u) << length;
      // Strictly fewer sectors, so even the loss of the last byte must cost one. This holds only
      // while the writers put nothing after the last sector's data; padding there could be cut off
      // with no sector lost.
      ASSERT_LT(sectorsOf(loaded), all) << length;
      EXPECT_FALSE(loaded.notes.empty()) << length;
    }
  }
}

TEST(SectorFormatsTest, NotesNameAtMostEightPlaces) {
  formats::SectorTally tally("a data CRC error");
  std::vector<std::string> notes;
  // A tally with nothing in it must add no note. addNote() does not reset the tally either, which
  // the rest of the test uses: the ninth sector is added to the first eight and the second note
  // covers all nine.
  tally.addNote(notes);
  EXPECT_TRUE(notes.empty());
  for (std::uint8_t r = 1; r <= 8; ++r) tally.add(2, r);
  tally.addNote(notes);
  tally.add(3, 1);
  tally.addNote(notes);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(
      notes[0],
      "8 sectors with a data CRC error: track 2 R1, track 2 R2, track 2 R3, "
      "track 2 R4, track 2 R5, track 2 R6, track 2 R7, track 2 R8");
  // Built from the first note with its leading "8" replaced: the same eight places are named, and
  // the ninth, track 3 R1, appears only in the count and in "1 more".
  EXPECT_EQ(notes[1], "9" + notes[0].substr(1) + ", and 1 more");
}

// A comment of nothing but white space gives no note, a run such as CR LF becomes one space, and a
// byte outside ASCII becomes "?". The note is thus a single printable line whatever the image
// holds.
TEST(SectorFormatsTest, CommentsAreShownAsPrintableText) {
  struct Case {
    const char* text;
    const char* note;  // "" for none
  } cases[] = {
      {"", ""},
      {" \r\n\t ", ""},
      {"line one\r\nline two", "the image's comment: \"line one line two\""},
      {"caf\xe9", "the image's comment: \"caf?\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    formats::addCommentNote(reinterpret_cast<const std::uint8_t*>(c.text),
                            std::strlen(c.text), notes);
    if (*c.note == '\0') {
      EXPECT_TRUE(notes.empty()) << c.text;
    } else {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0], c.note);
    }
  }
  // Text past 120 characters is dropped without a sign that it was cut: of these 200 the note
  // shows the first 120, inside the quotes.
  const std::string longText(200, 'x');
  std::vector<std::string> notes;
  formats::addCommentNote(
      reinterpret_cast<const std::uint8_t*>(longText.data()), longText.size(),
      notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "the image's comment: \"" + std::string(120, 'x') + "\"");
}

}  // namespace
