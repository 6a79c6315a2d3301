// SPDX-License-Identifier: MIT
// Writes the fuzz targets' seed inputs into the directory named on the
// command line, made if need be: the sample disks, alone and together, a
// hostile file that is slow to walk, the inspector's hostile layouts,
// every damaged image of the damaged-image table, the sample disks in each
// other format the loaders read, and small HFE, MFI and SCP files and a
// track's cells for the flux formats' target.
#include <cstdio>
#include <string>

#include "tests/archive_writer.h"
#include "tests/d88_builder.h"
#include "tests/damaged_images.h"
#include "tests/flux_writer.h"
#include "tests/format_writers.h"
#include "tests/hostile_images.h"
#include "tests/image_files.h"
#include "tests/sample_disks.h"
#include "tests/teledisk_writer.h"

namespace {

bool writeSeed(const std::string& dir, const std::string& name,
               const d88test::Bytes& bytes) {
  return d88test::writeImageFile(dir, name + ".d88", bytes);
}

// The program disk, and a small disk with every mark the formats hold, in
// each format; the fixed geometries as small as they go.
bool writeFormatSeeds(const std::string& dir) {
  const formats::Disk program = d88test::diskOfD88(d88test::programDisk());
  formats::Disk marked;
  formats::Track track;
  track.index = 3;
  for (std::uint8_t r = 1; r <= 5; ++r) {
    formats::Sector s;
    s.c = 1;
    s.h = 1;
    s.r = r;
    s.n = r == 5 ? 0 : 1;
    s.data.assign(r == 4 ? 0 : 128u << s.n, r);
    s.deleted = r == 2 || r == 3 ? d88::kDeletedData : 0;
    s.status = r == 3   ? d88::kStatusDataCrcError
               : r == 4 ? d88::kStatusNoDataMark
                        : 0;
    track.sectors.push_back(s);
  }
  marked.tracks.push_back(track);
  d88test::ImdOptions maps;
  maps.maps = true;
  d88test::NfdOptions r1;
  r1.revision = 1;
  r1.specialReads = 1;
  const d88test::Geometry small{2, 0, 2, 2};
  bool ok = true;
  for (const auto& [name, disk] :
       {std::pair<const char*, const formats::Disk*>{"program", &program},
        {"marked", &marked}}) {
    const std::string n = name;
    ok &= d88test::writeImageFile(dir, n + ".imd", d88test::writeImd(*disk));
    ok &= d88test::writeImageFile(dir, n + "-maps.imd",
                                  d88test::writeImd(*disk, maps));
    ok &= d88test::writeImageFile(dir, n + ".dsk",
                                  d88test::writeDsk(*disk, false));
    ok &= d88test::writeImageFile(dir, n + "-extended.dsk",
                                  d88test::writeDsk(*disk, true));
    ok &= d88test::writeImageFile(dir, n + "-r1.nfd",
                                  d88test::writeNfd(*disk, r1));
  }
  ok &=
      d88test::writeImageFile(dir, "marked-r0.nfd", d88test::writeNfd(marked));
  ok &= d88test::writeImageFile(dir, "marked.fdi",
                                d88test::writeFdi(marked, small, 0x90));
  ok &= d88test::writeImageFile(
      dir, "marked.dim",
      d88test::writeDim(marked, 0x11, d88test::Geometry{18, 2, 2, 80}));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = d88test::outputDirectory(argc, argv);
  if (dir.empty()) return 1;
  bool ok = true;
  {
    d88test::D88Builder b;
    d88test::addProgramDisk(b);
    ok &= writeSeed(dir, "program", b.build());
    // Bytes after the image that are no image's: trailing data.
    d88test::Bytes tail = b.build();
    tail.resize(tail.size() + 700, 0);
    ok &= writeSeed(dir, "program-trailing-bytes", tail);
  }
  {
    d88test::D88Builder b;
    d88test::addDataDisk(b);
    ok &= writeSeed(dir, "data", b.build());
    d88test::Bytes cut = b.build();
    cut.resize(cut.size() / 2);
    ok &= writeSeed(dir, "data-truncated", cut);
  }
  {
    d88test::D88Builder b;
    d88test::addDataDisk(b, 0x11, {60, 65});
    d88test::addProgramDisk(b, 0x22);
    ok &= writeSeed(dir, "data-without-tracks-then-program", b.build());
  }
  // Slow to walk, so that a walk that becomes slow again shows as a time-out.
  ok &= writeSeed(dir, "shared-track", d88test::sharedTrackDisks(2));
  // The inspector's hostile layouts, a 32nd of their size: slow to walk for
  // an inspector that is not bounded.
  for (const d88test::HostileImage& image : d88test::hostileImages(32)) {
    // At this size the long shared track is the shared-track seed above.
    // The headers of size 0 are 64 images at any size, each reported in
    // full: a second an input under the sanitizers, where the fuzzer wants
    // hundreds; a test holds what it makes.
    if (image.name == "shared-long-track" ||
        image.name == "size-zero-headers") {
      continue;
    }
    ok &= writeSeed(dir, "hostile-" + image.name, image.file);
  }
  // Quirks the inspector mends in memory: counts byte-swapped, and unused
  // entries set to the image's size.
  {
    d88test::D88Builder b;
    b.image("QUIRKS");
    for (int t = 0; t < 4; ++t) {
      b.track(t);
      for (int r = 1; r <= 16; ++r) {
        d88test::Sector s;
        s.id = {static_cast<std::uint8_t>(t / 2),
                static_cast<std::uint8_t>(t % 2), static_cast<std::uint8_t>(r),
                1};
        s.data = d88test::sectorData(t, r);
        s.count = 0x1000;
        b.sector(s);
      }
    }
    d88test::Bytes file = b.build();
    for (std::size_t t = 4; t < 164; ++t) {
      d88test::putLe32(file, 0x20 + 4 * t,
                       static_cast<std::int32_t>(file.size()));
    }
    ok &= writeSeed(dir, "quirks-swapped-unused", file);
  }
  // A raw sector image of a 1D disk, read as the D88 image made from it.
  {
    d88test::Bytes raw(40 * 16 * 256);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      raw[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    ok &= writeSeed(dir, "raw-1d", raw);
  }
  for (const d88test::DamagedImage& image : d88test::damagedImages()) {
    ok &= writeSeed(dir, "damaged-" + image.name, image.file);
  }
  ok &= writeFormatSeeds(dir);
  ok &= d88test::writeTeleDiskSeeds(dir);
  ok &= d88test::writeFluxSeeds(dir);
#ifdef D88_SEED_ARCHIVES
  {
    // The program disk in a ZIP, and the data disk in an LZH archive under
    // a Shift_JIS name, as Japanese archives name their members.
    d88test::D88Builder program;
    d88test::addProgramDisk(program);
    ok &= d88test::writeImageFile(
        dir, "program.zip",
        d88test::writeArchive("zip", {{"PROGRAM.D88", program.build()}}));
    d88test::D88Builder data;
    d88test::addDataDisk(data);
    ok &= d88test::writeImageFile(
        dir, "data.lzh",
        d88test::writeArchive(
            "lzh", {{"\x83\x66\x81\x5b\x83\x5e.D88", data.build()}}));
  }
#endif
  return ok ? 0 : 1;
}
