// SPDX-License-Identifier: MIT
// d88_consumer FILE.d88: prints each image's name and the sector IDs of its
// first usable track, read through the installed library.
#include <d88/d88_reader.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: d88_consumer FILE.d88\n");
    return 2;
  }
  d88::D88Reader reader;
  if (!reader.open(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  for (std::int32_t i = 0; i < reader.imageCount(); ++i) {
    if (!reader.selectImage(i)) continue;
    std::printf("image %d: \"%s\"", static_cast<int>(i), reader.diskName());
    for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
      if (!reader.trackUsable(t)) continue;
      std::uint8_t ids[4 * 64];
      const std::int32_t listed = reader.listSectorIds(t, ids, sizeof ids);
      std::printf(", track %d:", static_cast<int>(t));
      for (std::int32_t at = 0; at < listed; at += 4) {
        std::printf(" R%d", ids[at + 2]);
      }
      break;
    }
    std::printf("\n");
  }
  return reader.ioError() == 0 ? 0 : 1;
}
