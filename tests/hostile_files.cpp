// SPDX-License-Identifier: MIT
// Writes the inspector's hostile layouts at full size into the directory
// named on the command line, made if need be, one NAME.d88 each: for the
// page's browser test, which holds the page's time and memory on them
// against the native tools'.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/hostile_images.h"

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
  for (const d88test::HostileImage& image : d88test::hostileImages()) {
    const std::string path = dir + "/" + image.name + ".d88";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool ok = out != nullptr &&
                    std::fwrite(image.file.data(), 1, image.file.size(), out) ==
                        image.file.size() &&
                    std::fclose(out) == 0;
    if (!ok) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
