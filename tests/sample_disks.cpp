// SPDX-License-Identifier: MIT
#include "tests/sample_disks.h"

#include <algorithm>

#include "d88/d88_reader.h"

namespace d88test {

namespace {

// An empty list leaves nothing out, which is what the default argument gives.
bool omitted(const std::vector<int>& omitTracks, int track) {
  return std::find(omitTracks.begin(), omitTracks.end(), track) !=
         omitTracks.end();
}

// File name, track, first R and number of 256-byte sectors of each file.
struct Cut {
  const char* name;
  int track, r, sectors;
};

// Tracks 60 to 68 are each divided from R1 to R16 without a gap: on track 60, MUS00 takes R1 to R6
// and MUS01 takes R7 to R16. No row may run past R16, since saltedRun never steps to another
// track. Row order is the order dataFiles returns.
const Cut kDataCuts[] = {
    {"VOICE", 69, 1, 3},  {"MUS00", 60, 1, 6},  {"MUS01", 60, 7, 10},
    {"MUS02", 61, 1, 8},  {"MUS03", 61, 9, 8},  {"MUS04", 62, 1, 6},
    {"MUS05", 62, 7, 6},  {"MUS06", 62, 13, 4}, {"MUS07", 63, 1, 7},
    {"MUS08", 63, 8, 9},  {"MUS09", 64, 1, 8},  {"MUS10", 64, 9, 2},
    {"MUS11", 64, 11, 6}, {"MUS12", 65, 1, 9},  {"MUS13", 65, 10, 4},
    {"MUS14", 65, 14, 3}, {"MUS15", 66, 1, 9},  {"MUS16", 66, 10, 2},
    {"MUS17", 66, 12, 5}, {"MUS18", 67, 1, 2},  {"MUS19", 67, 3, 5},
    {"MUS20", 67, 8, 4},  {"MUS21", 67, 12, 5}, {"MUS22", 68, 1, 5},
    {"MUS23", 68, 6, 6},  {"MUS24", 68, 12, 5},
};

// Joins sectors through the same saltedData that fills the disks, so the expected bytes match a
// disk only when both got the same salt. MUS06, first 13 and count 4, joins R13 to R16.
Bytes saltedRun(int track, int first, int count, std::uint8_t salt) {
  Bytes run;
  for (int r = first; r < first + count; ++r) {
    const Bytes s = saltedData(track, r, salt);
    run.insert(run.end(), s.begin(), s.end());
  }
  return run;
}

}  // namespace

Bytes saltedData(int track, int r, std::uint8_t salt) {
  Bytes data = sectorData(track, r);
  // A salt of 0 changes nothing, so the default disks hold plain sectorData.
  for (std::uint8_t& byte : data) byte ^= salt;
  return data;
}

// The caller starts the image first. C and H come from the track number, two sides to a cylinder:
// track 69 gives C34 H1.
void addSaltedTrack(D88Builder& b, int track, std::uint8_t salt) {
  b.track(track);
  for (int r = 1; r <= 16; ++r) {
    b.sector(
        {static_cast<std::uint8_t>(track / 2),
         static_cast<std::uint8_t>(track % 2), static_cast<std::uint8_t>(r), 1},
        saltedData(track, r, salt));
  }
}

void addProgramSignature(D88Builder& b) {
  b.track(4).sector({2, 0, 4, 1}, textSector("PUSH SPACE KEY", 0));
}

void addProgramDisk(D88Builder& b, std::uint8_t salt) {
  b.image("PROGRAM", 0x00).track(4);
  for (int r = 1; r <= 16; ++r) {
    // The signature sector is left unsalted, so the disk can be recognised whatever the salt.
    b.sector({2, 0, static_cast<std::uint8_t>(r), 1},
             r == 4 ? textSector("PUSH SPACE KEY", 0) : saltedData(4, r, salt));
  }
  addSaltedTrack(b, 8, salt);
}

void addSpreadProgramDisk(D88Builder& b, std::uint8_t salt) {
  b.image("PROGRAM", 0x00).track(4);
  for (int r = 1; r <= 16; ++r) {
    b.sector({2, 0, static_cast<std::uint8_t>(r), 1},
             r == 4 ? textSector("PUSH SPACE KEY", 0) : saltedData(4, r, salt));
  }
  b.track(8);
  for (int r = 1; r <= 16; ++r) {
    // More than the reader's window: R9's header lies past its end.
    for (int k = 0; r == 9 && k <= d88::kWindowSize / 0x8000; ++k) {
      // One record more than the whole 32 KiB blocks in the window, so their sum always exceeds
      // it: a 64 KiB window would get three, 96 KiB. C 0xff keeps them apart from the track's own
      // C4 sectors.
      b.sector({0xff, 0, static_cast<std::uint8_t>(k), 1}, Bytes(0x8000, 0xee));
    }
    b.sector({4, 0, static_cast<std::uint8_t>(r), 1}, saltedData(8, r, salt));
  }
}

void addDataDisk(D88Builder& b, std::uint8_t salt,
                 const std::vector<int>& omitTracks) {
  b.image("DATA", 0x00).track(0);
  for (int r = 1; r <= 16; ++r) {
    b.sector({0, 0, static_cast<std::uint8_t>(r), 1},
             r == 2 ? textSector("WELCOME TO THE DATA DISK", 2)
                    : saltedData(0, r, salt));
  }
  for (int track = 60; track <= 69; ++track) {
    // Only tracks 60 to 69 can be left out; track 0, with the signature, is written regardless.
    if (!omitted(omitTracks, track)) addSaltedTrack(b, track, salt);
  }
}

Bytes programDisk() {
  D88Builder b;
  addProgramDisk(b);
  return b.build();
}

Bytes dataDisk() {
  D88Builder b;
  addDataDisk(b);
  return b.build();
}

std::vector<std::pair<std::string, Bytes>> programFiles(std::uint8_t salt) {
  return {{"DRIVER", saltedRun(8, 1, 16, salt)}};
}

std::vector<std::pair<std::string, Bytes>> dataFiles(
    std::uint8_t salt, const std::vector<int>& omitTracks) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const Cut& cut : kDataCuts) {
    // Leaving out a track drops every file cut from it: without 60, both MUS00 and MUS01 go.
    if (!omitted(omitTracks, cut.track)) {
      files.emplace_back(cut.name,
                         saltedRun(cut.track, cut.r, cut.sectors, salt));
    }
  }
  return files;
}

Bytes sharedTrackDisks(int images) {
  // Image 0 holds the shared track; the others are bare headers whose
  // track tables point back at it.
  D88Builder b;
  b.image("HOSTILE").track(0);
  // The useful sectors are gathered first because their number, 161, decides how many fillers go
  // before them.
  std::vector<Sector> real;
  Sector signature;
  signature.id = {0, 0, 2, 1};
  signature.data = textSector("WELCOME TO", 2);
  real.push_back(signature);
  for (int track = 60; track <= 69; ++track) {
    for (int r = 1; r <= 16; ++r) {
      Sector s;
      s.id = {static_cast<std::uint8_t>(track / 2),
              static_cast<std::uint8_t>(track % 2),
              static_cast<std::uint8_t>(r), 1};
      s.data = sectorData(track, r);
      real.push_back(s);
    }
  }
  // 65535 - 161 = 65374 fillers bring the track to the 65535 records that each record's count
  // claims.
  const int filler = 65535 - static_cast<int>(real.size());
  for (int i = 0; i < filler; ++i) {
    Sector empty;
    // An ID that matches none of the sectors gathered above, so a search has to pass over it.
    empty.id = {0xff, 0xff, 0xff, 0xff};
    empty.count = 65535;
    b.sector(empty);
  }
  for (Sector& s : real) {
    s.count = 65535;
    b.sector(s);
  }
  // Where the first track starts, right after the header: 0x20 bytes, then 164 table entries of 4
  // bytes, 0x2b0 in all.
  const std::int32_t sharedAt = 0x2b0;
  for (int t = 1; t < 164; ++t) b.trackOffset(t, sharedAt);
  Bytes first = b.build();
  const auto firstSize = static_cast<std::int32_t>(first.size());
  for (int image = 1; image < images; ++image) {
    D88Builder header;
    header.image("HOSTILE");
    // Track offsets count from the start of their own image, so pointing back into image 0 takes a
    // negative one. Image 1 starts at firstSize and stores 0x2b0 - firstSize; each later image
    // starts another 0x2b0 further on.
    const std::int32_t base = firstSize + (image - 1) * 0x2b0;
    for (int t = 0; t < 164; ++t) header.trackOffset(t, sharedAt - base);
    const Bytes bytes = header.build();
    first.insert(first.end(), bytes.begin(), bytes.end());
  }
  return first;
}

}  // namespace d88test
