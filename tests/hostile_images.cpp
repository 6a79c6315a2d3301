// SPDX-License-Identifier: MIT
#include "tests/hostile_images.h"

#include <algorithm>

#include "d88/byte_order.h"
#include "tests/sample_disks.h"

namespace d88test {

namespace {

// Lays out D88 files whose track tables send a reader over the same records again and again.
// Either records of count 0 have tracks starting among them, so that walks overlap, or many
// headers point at one track. Table offsets count from their own image's start, so a later header
// reaches an earlier track through a negative entry. hostileImages() calls the builders with sizes
// cut by its scale and gathers the results as named rows.
constexpr std::size_t kHeader = 0x2b0;
// The table starts at 0x20 with 4 bytes an entry: 32 + 164 * 4 = 688 = 0x2b0, so it ends where the
// header does.
constexpr int kTracks = 164;

}  // namespace

// The serial runs on across images, so IDs do not start over at each header. `images` must not be
// 0, as it divides `bytes`; a share under kHeader + 17 bytes gives a header without records.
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
    // Room for the larger record is asked for even when the next takes 16 bytes, so the records
    // never push an image past its share.
    while (out.size() - start + 17 <= perImage) {
      if (track < kTracks) {
        putLe32(out, start + 0x20 + 4 * static_cast<std::size_t>(track),
                static_cast<std::int32_t>(out.size() - start));
        ++track;
      }
      Bytes record(16, 0);
      // The serial's 32 bits fill the four ID bytes, so no ID repeats before it wraps: serial
      // 0x12345 gives 1, 0, 0x45, 0x23.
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
  // Image 0 starts at byte 0, so this offset is also the track's place in the file, which the
  // later headers need.
  const std::int32_t track0 = d88::readLe32(out.data() + 0x20);
  for (int t = 1; t < kTracks; ++t) {
    putLe32(out, 0x20 + 4 * static_cast<std::size_t>(t), track0);
  }
  // Bare headers whose tables point back at image 0's track.
  const Bytes first(out.begin(), out.begin() + static_cast<long>(kHeader));
  for (int image = 1; image < images; ++image) {
    const std::size_t start = out.size();
    // The header comes from a copy because inserting a vector's own range into itself is not
    // allowed.
    out.insert(out.end(), first.begin(), first.end());
    putLe32(out, start + 0x1c, static_cast<std::int32_t>(kHeader));
    for (int t = 0; t < kTracks; ++t) {
      // Adding the image's start must give the track again: with track0 688 and a header at 5,000
      // the entry is -4,312.
      putLe32(out, start + 0x20 + 4 * static_cast<std::size_t>(t),
              track0 - static_cast<std::int32_t>(start));
    }
  }
  return out;
}

// Only one extra header is written: a reader that steps by the size field stays at it, and only a
// cap on images ends that.
Bytes sizeZeroHeaders() {
  D88Builder b;
  b.image("ZERO").track(0);
  for (int i = 0; i < 40; ++i) {
    Sector s;
    // The casts below wrap: i = 39 gives 273 - 256 = 17 for the first ID byte, while the third
    // falls from 200 to 83.
    if (i == 1) {
      s.id = {0, 0, 2, 1};
      s.data = textSector("WELCOME TO", 2);
    } else {
      // IDs of other tracks in no order, each with a status of its own:
      // a finding for every record and no two in one range.
      s.id = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i),
              static_cast<std::uint8_t>(200 - i * 3), 2};
      s.data = Bytes(1024, static_cast<std::uint8_t>(i));
      s.status = static_cast<std::uint8_t>(i);
      s.deleted = i % 2 == 0 ? 0x10 : 0;
    }
    b.sector(s);
  }
  Bytes out = b.build();
  const std::int32_t track0 = d88::readLe32(out.data() + 0x20);
  for (int t = 1; t < kTracks; ++t) {
    putLe32(out, 0x20 + 4 * static_cast<std::size_t>(t), track0);
  }
  // A header of size 0: the next image starts where it does, so it is
  // every image after the first.
  const std::size_t start = out.size();
  const Bytes header(out.begin(), out.begin() + static_cast<long>(kHeader));
  out.insert(out.end(), header.begin(), header.end());
  putLe32(out, start + 0x1c, 0);
  for (int t = 0; t < kTracks; ++t) {
    putLe32(out, start + 0x20 + 4 * static_cast<std::size_t>(t),
            track0 - static_cast<std::int32_t>(start));
  }
  return out;
}

// `records` takes in the 135 real ones: 160 sectors on ten tracks, less the 26 that end a file,
// plus the signature. It must not be less, or the stated counts would be wrong; 65,535 leaves
// 65,400 for filler.
Bytes cutShortSharedDisks(int images, int records) {
  // Where each file of the data disk starts on tracks 60-68 (VOICE is R1-R3
  // of track 69): the sector before each start, and R16, end a file.
  const std::vector<std::vector<int>> starts = {
      {1, 7},      {1, 9},      {1, 7, 13},    {1, 8},    {1, 9, 11},
      {1, 10, 14}, {1, 10, 12}, {1, 3, 8, 12}, {1, 6, 12}};
  // Track 60 has files at R1 and R7, so R6 and R16 are last there. Track 69 has no row in `starts`
  // and must be answered before the lookup.
  auto lastOfAFile = [&](int track, int r) {
    if (track == 69) return r == 3;
    const std::vector<int>& at = starts[static_cast<std::size_t>(track - 60)];
    return r == 16 || std::find(at.begin(), at.end(), r + 1) != at.end();
  };
  D88Builder b;
  b.image("CUTSHORT").track(0);
  std::vector<Sector> real;
  Sector signature;
  signature.id = {0, 0, 2, 1};
  signature.data = textSector("WELCOME TO", 2);
  real.push_back(signature);
  for (int track = 60; track <= 69; ++track) {
    for (int r = 1; r <= 16; ++r) {
      if (lastOfAFile(track, r)) continue;
      Sector s;
      s.id = {static_cast<std::uint8_t>(track / 2),
              static_cast<std::uint8_t>(track % 2),
              static_cast<std::uint8_t>(r), 1};
      s.data = sectorData(track, r);
      real.push_back(s);
    }
  }
  // Filler records of 13 data bytes each: 65,535 records come near 2 MB.
  const int filler = records - static_cast<int>(real.size());
  // Filler comes before the real sectors, so a search from the track's start passes all of it
  // first. Its ID matches none of them, as their first byte is at most 34.
  for (int i = 0; i < filler; ++i) {
    Sector empty;
    empty.id = {0xff, 0xff, 0xff, 0xff};
    empty.data = Bytes(13, 0xe5);
    empty.count = records;
    b.sector(empty);
  }
  for (Sector& s : real) {
    s.count = records;
    b.sector(s);
  }
  Bytes out = b.build();
  const std::int32_t track0 = d88::readLe32(out.data() + 0x20);
  for (int t = 1; t < kTracks; ++t) {
    putLe32(out, 0x20 + 4 * static_cast<std::size_t>(t), track0);
  }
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

// `scale` must be 1 to 64: above that `images` is 0, which steppedTracks() divides by.
std::vector<HostileImage> hostileImages(int scale) {
  std::vector<HostileImage> rows;
  const int images = 64 / scale;
  // Bytes and images shrink together, so an image's share holds: 1.4 MB over 64 images and a 32nd
  // of it over 2 both give 22,937 bytes.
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
    // IDs that differ in C and H alone: a set of IDs hashed by their low
    // bits would hold them all in one chain.
    std::vector<Sector> ids;
    // i stays below 65,536, so its two bytes hold it whole and no ID repeats: 0x1234 gives 0x12
    // and 0x34.
    for (int i = 0; i < 65535 / scale; ++i) {
      Sector s;
      s.id = {static_cast<std::uint8_t>(i >> 8),
              static_cast<std::uint8_t>(i & 0xff), 1, 0};
      ids.push_back(s);
    }
    rows.push_back({"shared-colliding-ids",
                    "every track of 64 images points at one track of 65,535 "
                    "records whose IDs differ in C and H alone",
                    sharedTrack(images, ids)});
  }
  {
    // Records of 65,535 bytes, a track at each, every count 0: each walk
    // runs to the file's end, megabytes of sector data each, in every image.
    const int records = 30 / scale > 2 ? 30 / scale : 2;
    // At full size 30 records of 65,551 bytes and 64 headers come to 2,010,562 bytes, just under 2
    // MB.
    Bytes out(kHeader, 0);
    out[0] = 'D';
    std::vector<std::int32_t> starts;
    for (int i = 0; i < records; ++i) {
      starts.push_back(static_cast<std::int32_t>(out.size()));
      const std::size_t at = out.size();
      // This fills the record's header with i too, so its 16 bytes are cleared next, which makes
      // the count 0; the size has to be written after that.
      out.resize(at + 16 + 65535, static_cast<std::uint8_t>(i));
      std::fill(out.begin() + static_cast<long>(at),
                out.begin() + static_cast<long>(at + 16), 0);
      putLe16(out, at + 0x0e, 65535);
    }
    // `starts` holds places in the file, which for image 0 serve as offsets unchanged: 688, 66,239
    // and so on.
    for (int t = 0; t < records; ++t) {
      putLe32(out, 0x20 + 4 * static_cast<std::size_t>(t),
              starts[static_cast<std::size_t>(t)]);
    }
    // This size takes in the records, so the next header follows them; the bare headers below
    // count only themselves.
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
  rows.push_back({"size-zero-headers",
                  "63 images that are one header of size 0, all pointing "
                  "back at a track of 40 records that makes each a data disk",
                  sizeZeroHeaders()});
  rows.push_back({"cut-short-shared",
                  "64 data disks whose tracks all point at one track of "
                  "65,535 records, each file's last sector missing",
                  cutShortSharedDisks(images, 65535 / scale)});
  rows.push_back({"shared-long-track",
                  "64 images whose tracks all point at one track of 65,535 "
                  "records",
                  sharedTrackDisks(images)});
  return rows;
}

}  // namespace d88test
