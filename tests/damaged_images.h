// SPDX-License-Identifier: MIT
// Hostile and damaged variants of the program disk, each with what the
// extractor must make of it. Shared by the damaged-image test and the fuzz
// seeds.
#ifndef D88_TESTS_DAMAGED_IMAGES_H
#define D88_TESTS_DAMAGED_IMAGES_H

#include <string>
#include <vector>

#include "tests/d88_builder.h"

namespace d88test {

struct DamagedImage {
  std::string name;    // a file name for it
  std::string breaks;  // what it breaks
  Bytes file;
  bool predictable = true;  // false: only "no crash, no stale bytes" holds
  int announcements = 0;    // program disks announced
  int driverLength = -1;    // bytes of each DRIVER written; -1: none
};

std::vector<DamagedImage> damagedImages();

}  // namespace d88test

#endif  // D88_TESTS_DAMAGED_IMAGES_H
