// SPDX-License-Identifier: MIT
// Writes the inspector's hostile layouts at full size into the directory
// named on the command line, made if need be, one NAME.d88 each: for the
// page's browser test, which holds the page's time and memory on them
// against the native tools'.
#include <cstdio>
#include <string>

#include "tests/hostile_images.h"
#include "tests/image_files.h"

int main(int argc, char** argv) {
  const std::string dir = d88test::outputDirectory(argc, argv);
  if (dir.empty()) return 1;
  for (const d88test::HostileImage& image : d88test::hostileImages()) {
    if (!d88test::writeImageFile(dir, image.name + ".d88", image.file)) {
      return 1;
    }
  }
  return 0;
}
