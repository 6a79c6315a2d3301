// SPDX-License-Identifier: MIT
// Writes the sample disks the README's examples run on into the directory
// named on the command line, made if need be:
//   program.d88  a full 2D program disk (80 tracks of 16 x 256 bytes)
//   data.d88     a full 2D data disk
//   damaged.d88  that data disk without track 60, and R2 of the VOICE track
//                holding only 100 bytes
//   unknown.d88  a full 2D disk with "push space key" in lower case where
//                the program disk has its text
#include <cstdio>
#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/image_files.h"
#include "tests/sample_disks.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;

bool write(const std::string& dir, const std::string& name,
           const Bytes& bytes) {
  return d88test::writeImageFile(dir, name, bytes);
}

// The tracks of a 2D disk that `b`'s current image lacks; then every track
// laid out in track order, so that other tools read the disk as these do.
void fillTracks(D88Builder& b, const std::vector<int>& have) {
  for (int t = 0; t < 80; ++t) {
    bool present = false;
    for (int h : have) present |= h == t;
    if (!present) d88test::addSaltedTrack(b, t, 0);
  }
  b.inTrackOrder();
}

Bytes program() {
  D88Builder b;
  d88test::addProgramDisk(b);
  fillTracks(b, {4, 8});
  return b.build();
}

Bytes data() {
  D88Builder b;
  d88test::addDataDisk(b);
  fillTracks(b, {0, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69});
  return b.build();
}

Bytes damaged() {
  D88Builder b;
  b.image("DATA").track(0);
  for (int r = 1; r <= 16; ++r) {
    b.sector({0, 0, static_cast<std::uint8_t>(r), 1},
             r == 2 ? d88test::textSector("WELCOME TO THE DATA DISK", 2)
                    : d88test::saltedData(0, r, 0));
  }
  for (int t = 61; t <= 68; ++t) d88test::addSaltedTrack(b, t, 0);
  b.track(69);
  for (int r = 1; r <= 16; ++r) {
    Bytes sector = d88test::saltedData(69, r, 0);
    if (r == 2) sector.resize(100);
    b.sector({34, 1, static_cast<std::uint8_t>(r), 1}, sector);
  }
  fillTracks(b, {0, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69});
  return b.build();
}

Bytes unknown() {
  D88Builder b;
  b.image("GAME").track(4);
  for (int r = 1; r <= 16; ++r) {
    b.sector({2, 0, static_cast<std::uint8_t>(r), 1},
             r == 4 ? d88test::textSector("push space key", 0)
                    : d88test::saltedData(4, r, 0));
  }
  fillTracks(b, {4});
  return b.build();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = d88test::outputDirectory(argc, argv);
  if (dir.empty()) return 1;
  bool ok = write(dir, "program.d88", program());
  ok &= write(dir, "data.d88", data());
  ok &= write(dir, "damaged.d88", damaged());
  ok &= write(dir, "unknown.d88", unknown());
  return ok ? 0 : 1;
}
