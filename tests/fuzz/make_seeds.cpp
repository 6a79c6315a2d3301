// SPDX-License-Identifier: MIT
// Writes the fuzz targets' seed inputs into the directory named on the
// command line, made if need be: the sample disks, alone and together, a
// hostile file that is slow to walk, the inspector's hostile layouts, and
// every damaged image of the damaged-image table.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/d88_builder.h"
#include "tests/damaged_images.h"
#include "tests/hostile_images.h"
#include "tests/sample_disks.h"

namespace {

bool writeSeed(const std::string& dir, const std::string& name,
               const d88test::Bytes& bytes) {
  const std::string path = dir + "/" + name + ".d88";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  const bool ok =
      out != nullptr &&
      std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
      std::fclose(out) == 0;
  if (!ok) std::perror(path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 1;
  }
  const std::string dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "cannot make %s: %s\n", dir.c_str(),
                 error.message().c_str());
    return 1;
  }
  bool ok = true;
  {
    d88test::D88Builder b;
    d88test::addProgramDisk(b);
    ok &= writeSeed(dir, "program", b.build());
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
  for (const d88test::DamagedImage& image : d88test::damagedImages()) {
    ok &= writeSeed(dir, "damaged-" + image.name, image.file);
  }
  return ok ? 0 : 1;
}
