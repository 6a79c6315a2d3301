// SPDX-License-Identifier: MIT
#include "tests/hostile_images.h"

#include <algorithm>

#include "d88/byte_order.h"
#include "tests/sample_disks.h"

namespace d88test {

namespace {

constexpr std::size_t kHeader = 0x2b0;
constexpr int kTracks = 164;

}  // namespace

Bytes steppedTracks(int images, std::size_t bytes, bool cycleStatus,
                    bool distinctIds) {
  Bytes out;
  const std::size_t perImage = bytes / static_cast<std::size_t>(images);
  std::uint32_t serial = 0;
  for (int image = 0; image < images; ++image) {
    const std::size_t start = out.size();
    out.resize(start + kHeader, 0);
    out[start] = 'S';
    int track = 0;
    while (out.size() - start + 17 <= perImage) {
      if (track < kTracks) {
        putLe32(out, start + 0x20 + 4 * static_cast<std::size_t>(track),
                static_cast<std::int32_t>(out.size() - start));
        ++track;
      }
      Bytes record(16, 0);
      if (distinctIds) {
        record[0] = static_cast<std::uint8_t>(serial >> 16);
        record[1] = static_cast<std::uint8_t>(serial >> 24);
        record[2] = static_cast<std::uint8_t>(serial);
        record[3] = static_cast<std::uint8_t>(serial >> 8);
      }
      if (cycleStatus) record[8] = static_cast<std::uint8_t>(serial);
      // 16 or 17 bytes: every other record holds a byte of data.
      const bool withData = serial % 2 == 1;
      record[0x0e] = withData ? 1 : 0;
      out.insert(out.end(), record.begin(), record.end());
      if (withData) out.push_back(static_cast<std::uint8_t>(serial));
      ++serial;
    }
    putLe32(out, start + 0x1c, static_cast<std::int32_t>(out.size() - start));
  }
  return out;
}

Bytes sharedTrack(int images, const std::vector<Sector>& records) {
  D88Builder b;
  b.image("SHARED").track(0);
  for (const Sector& s : records) b.sector(s);
  Bytes out = b.build();
  const std::int32_t track0 = d88::readLe32(out.data() + 0x20);
  for (int t = 1; t < kTracks; ++t) {
    putLe32(out, 0x20 + 4 * static_cast<std::size_t>(t), track0);
  }
  // Bare headers whose tables point back at image 0's track.
  const Bytes first(out.begin(), out.begin() + static_cast<long>(kHeader));
  for (int image = 1; image < images; ++image) {
    const std::size_t start = out.size();
    out.insert(out.end(), first.begin(), first.end());
    putLe32(out, start + 0x1c, static_cast<std::int32_t>(kHeader));
    for (int t = 0; t < kTracks; ++t) {
      putLe32(out, start + 0x20 + 4 * static_cast<std::size_t>(t),
              track0 - static_cast<std::int32_t>(start));
    }
  }
  return out;
}

std::vector<HostileImage> hostileImages(int scale) {
  std::vector<HostileImage> rows;
  const int images = 64 / scale;
  auto megabytes = [scale](double mb) {
    return static_cast<std::size_t>(mb * 1024 * 1024 / scale);
  };
  rows.push_back({"stepped-one-image",
                  "one image whose tracks start a record apart, every count 0",
                  steppedTracks(1, megabytes(1.2), false, false)});
  rows.push_back({"stepped-images",
                  "64 images whose tracks start a record apart, every count 0",
                  steppedTracks(images, megabytes(1.4), false, false)});
  rows.push_back({"stepped-status", "the same, the status bytes cycling 0-255",
                  steppedTracks(images, megabytes(1.3), true, false)});
  rows.push_back({"stepped-distinct-ids", "the same, every ID distinct",
                  steppedTracks(images, megabytes(1.3), false, true)});
  {
    std::vector<Sector> statuses;
    for (int v = 0; v < 256; ++v) {
      Sector s;
      s.id = {0, 0, static_cast<std::uint8_t>(v), 1};
      s.status = static_cast<std::uint8_t>(v);
      statuses.push_back(s);
    }
    rows.push_back({"shared-statuses",
                    "every track of 64 images points at one track of 256 "
                    "records with status bytes 0-255",
                    sharedTrack(images, statuses)});
  }
  {
    std::vector<Sector> pairs;
    for (int i = 0; i < 1000; ++i) {
      Sector s;
      s.id = {static_cast<std::uint8_t>(i % 200),
              static_cast<std::uint8_t>(i / 200), 1, 1};
      pairs.push_back(s);
    }
    rows.push_back({"shared-pairs",
                    "every track of 64 images points at one track of 1000 "
                    "records of distinct cylinders and heads",
                    sharedTrack(images, pairs)});
  }
  {
    // Records of 65,535 bytes, a track at each, every count 0: each walk
    // runs to the file's end, megabytes of sector data each, in every image.
    const int records = 30 / scale > 2 ? 30 / scale : 2;
    Bytes out(kHeader, 0);
    out[0] = 'D';
    std::vector<std::int32_t> starts;
    for (int i = 0; i < records; ++i) {
      starts.push_back(static_cast<std::int32_t>(out.size()));
      const std::size_t at = out.size();
      out.resize(at + 16 + 65535, static_cast<std::uint8_t>(i));
      std::fill(out.begin() + static_cast<long>(at),
                out.begin() + static_cast<long>(at + 16), 0);
      putLe16(out, at + 0x0e, 65535);
    }
    for (int t = 0; t < records; ++t) {
      putLe32(out, 0x20 + 4 * static_cast<std::size_t>(t),
              starts[static_cast<std::size_t>(t)]);
    }
    putLe32(out, 0x1c, static_cast<std::int32_t>(out.size()));
    for (int image = 1; image < images; ++image) {
      const std::size_t base = out.size();
      out.resize(base + kHeader, 0);
      out[base] = 'D';
      putLe32(out, base + 0x1c, static_cast<std::int32_t>(kHeader));
      for (int t = 0; t < records; ++t) {
        putLe32(out, base + 0x20 + 4 * static_cast<std::size_t>(t),
                starts[static_cast<std::size_t>(t)] -
                    static_cast<std::int32_t>(base));
      }
    }
    rows.push_back({"long-data",
                    "64 images whose tracks start at records of 65,535 bytes "
                    "of count 0, each walk running to the end of the file",
                    out});
  }
  rows.push_back({"shared-long-track",
                  "64 images whose tracks all point at one track of 65,535 "
                  "records",
                  sharedTrackDisks(images)});
  return rows;
}

}  // namespace d88test
