// SPDX-License-Identifier: MIT
// Fuzz target for the loaders of other disk-image formats: the input goes
// to every loader of the table, each of which refuses it with a sentence or
// reads it into disks within the loaded budget; what is read is written as
// a D88 file, which the one reader then opens and walks.
#include <cstdint>
#include <cstdlib>

#include "d88/d88_reader.h"
#include "formats/dim.h"
#include "formats/disk.h"
#include "formats/dsk.h"
#include "formats/fdi.h"
#include "formats/imd.h"
#include "formats/nfd.h"
#include "formats/teledisk.h"

namespace {

using Loader = formats::LoadedDisk (*)(const std::uint8_t*, std::size_t);

// Every loader the target feeds; one line each.
const Loader kLoaders[] = {
    formats::loadImd, formats::loadDsk, formats::loadNfd,
    formats::loadFdi, formats::loadDim, formats::loadTeleDisk,
};

void check(bool condition) {
  if (!condition) std::abort();
}

void walk(std::vector<std::uint8_t> d88) {
  static d88::D88Reader reader;
  static d88::RecordInfo records[512];
  static std::uint8_t data[65536];
  reader.openMemory(std::move(d88), d88::FileIdentity());
  for (std::int32_t image = 0; image < reader.imageCount(); ++image) {
    check(reader.selectImage(image));
    for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
      const std::int32_t count = reader.listRecords(t, records, 512);
      for (std::int32_t i = 0; i < count; ++i) {
        check(reader.readRecordData(records[i], data, sizeof data) ==
              records[i].dataLength);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (static_cast<std::int64_t>(size) > formats::kMaxSourceBytes) return 0;
  for (const Loader load : kLoaders) {
    const formats::LoadedDisk loaded = load(data, size);
    if (!loaded.refusal.empty()) {
      check(loaded.disks.empty());
      continue;
    }
    std::string why;
    std::vector<std::uint8_t> d88 = formats::d88File(loaded, why);
    check(why.empty());
    check(static_cast<std::int64_t>(d88.size()) <= formats::kMaxLoadedBytes);
    walk(std::move(d88));
  }
  return 0;
}
