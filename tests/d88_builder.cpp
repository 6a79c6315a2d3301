// SPDX-License-Identifier: MIT
#include "tests/d88_builder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "d88/byte_order.h"

namespace d88test {

namespace {

// Collects images, tracks and sectors through chained calls and turns them into the bytes of a D88
// file. Calls act on the image started last, and a sector joins the last track in that image's
// list, so the order of calls decides where things land. Nothing is laid out before build(), which
// derives offsets, counts and sizes from what was collected and then applies the overrides. The
// free functions below make predictable sector contents, patch little-endian fields and describe
// how two byte strings differ.
constexpr std::size_t kHeaderSize = 0x2b0;

}  // namespace

D88Builder& D88Builder::image(const std::string& name, std::uint8_t mediaType) {
  Image im;
  im.name = name;
  im.mediaType = mediaType;
  images_.push_back(im);
  return *this;
}

D88Builder& D88Builder::track(int index) {
  currentImage().tracks.push_back(Track{index, {}});
  return *this;
}

D88Builder& D88Builder::sector(SectorId id, Bytes data) {
  Sector s;
  s.id = id;
  s.data = std::move(data);
  return sector(std::move(s));
}

D88Builder& D88Builder::sector(Sector s) {
  currentTrack().sectors.push_back(std::move(s));
  return *this;
}

D88Builder& D88Builder::fullTrack(int index) {
  track(index);
  for (int r = 1; r <= 16; ++r) {
    sector(
        {static_cast<std::uint8_t>(index / 2),
         static_cast<std::uint8_t>(index % 2), static_cast<std::uint8_t>(r), 1},
        sectorData(index, r));
  }
  return *this;
}

D88Builder& D88Builder::sizeField(std::int32_t size) {
  currentImage().sizeOverridden = true;
  currentImage().size = size;
  return *this;
}

D88Builder& D88Builder::trackOffset(int track, std::int32_t offset) {
  currentImage().offsetOverrides.emplace_back(track, offset);
  return *this;
}

// Without an earlier image() call this starts an unnamed one, so a chain may begin with track().
// The reference holds only until the next image is added, which may move the vector's elements.
D88Builder::Image& D88Builder::currentImage() {
  if (images_.empty()) image("");
  return images_.back();
}

// Unlike an image, a track cannot be started implicitly, as there is no index to give it.
D88Builder::Track& D88Builder::currentTrack() {
  Image& im = currentImage();
  if (im.tracks.empty()) throw std::logic_error("sector() before track()");
  return im.tracks.back();
}

// Tracks of equal index keep the order they were started in. Afterwards the last track is the one
// with the highest index, and a further sector() goes there.
D88Builder& D88Builder::inTrackOrder() {
  std::vector<Track>& tracks = currentImage().tracks;
  std::stable_sort(
      tracks.begin(), tracks.end(),
      [](const Track& a, const Track& b) { return a.index < b.index; });
  return *this;
}

Bytes D88Builder::build() const {
  Bytes out;
  for (const Image& im : images_) {
    const std::size_t start = out.size();
    // The zero fill matters: a track never started keeps offset 0 in the table, and a short name
    // is padded with zeros.
    out.resize(start + kHeaderSize, 0);
    std::copy_n(im.name.begin(), std::min<std::size_t>(im.name.size(), 16),
                out.begin() + static_cast<std::ptrdiff_t>(start));
    out[start + 0x1b] = im.mediaType;
    for (const Track& t : im.tracks) {
      // Taken before the track's records are appended, and relative to the image, not the file:
      // the first track gets 0x2b0. Index 163 fills 0x2ac-0x2af, the header's last four bytes. If
      // an index was started twice, the later track's offset stays.
      putLe32(out, start + 0x20 + 4 * static_cast<std::size_t>(t.index),
              static_cast<std::int32_t>(out.size() - start));
      for (const Sector& s : t.sectors) {
        Bytes record(16, 0);
        record[0] = s.id.c;
        record[1] = s.id.h;
        record[2] = s.id.r;
        record[3] = s.id.n;
        record[6] = s.density;
        record[7] = s.deleted;
        record[8] = s.status;
        putLe16(
            record, 4,
            static_cast<std::uint16_t>(
                s.count >= 0 ? s.count : static_cast<int>(t.sectors.size())));
        // An override changes the field alone; the bytes of s.data that follow stay as they are.
        putLe16(record, 0x0e,
                static_cast<std::uint16_t>(
                    s.dataLength >= 0 ? s.dataLength
                                      : static_cast<int>(s.data.size())));
        out.insert(out.end(), record.begin(), record.end());
        out.insert(out.end(), s.data.begin(), s.data.end());
      }
    }
    // Runs after the track loop so that the overrides replace the real offsets; the records
    // themselves do not move.
    for (const auto& [track, offset] : im.offsetOverrides) {
      putLe32(out, start + 0x20 + 4 * static_cast<std::size_t>(track), offset);
    }
    // Written last, when the image is complete: one full track gives 688 + 16 * 272 = 5040.
    putLe32(out, start + 0x1c,
            im.sizeOverridden ? im.size
                              : static_cast<std::int32_t>(out.size() - start));
  }
  return out;
}

Sector record(int c, int h, int r, int n, int length, int count) {
  Sector s;
  s.id = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
          static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(n)};
  s.data = sectorData(c * 2 + h, r, length);
  s.count = count;
  return s;
}

Bytes sectorData(int track, int r, int size) {
  Bytes data(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    // The sum is cut to its low 8 bits: track 4, R1, byte 2 gives 28 + 31 + 26 = 85. As i * 13
    // repeats every 256 bytes, i >> 8 keeps longer sectors from repeating too.
    data[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(track * 7 + r * 31 + i * 13 + (i >> 8));
  }
  // The first two bytes name the sector outright.
  if (size >= 2) {
    data[0] = static_cast<std::uint8_t>(track);
    data[1] = static_cast<std::uint8_t>(r);
  }
  return data;
}

Bytes trackRun(int track, int first, int last) {
  Bytes run;
  for (int r = first; r <= last; ++r) {
    const Bytes s = sectorData(track, r);
    run.insert(run.end(), s.begin(), s.end());
  }
  return run;
}

// The text must fit: at + text.size() may not exceed size, since std::copy does no check.
Bytes textSector(const std::string& text, int at, int size) {
  Bytes data(static_cast<std::size_t>(size), 0);
  std::copy(text.begin(), text.end(),
            data.begin() + static_cast<std::ptrdiff_t>(at));
  return data;
}

namespace {

// A field that would not fit is a fault of the test that asks for it.
void needRoom(const Bytes& bytes, std::size_t at, std::size_t width) {
  if (at > bytes.size() || bytes.size() - at < width) {
    throw std::out_of_range("a field past the end of the bytes");
  }
}

}  // namespace

void putLe16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  needRoom(bytes, at, 2);
  d88::writeLe16(bytes.data() + at, value);
}

// The cast keeps the bit pattern, so -1 is stored as four 0xff bytes.
void putLe32(Bytes& bytes, std::size_t at, std::int32_t value) {
  needRoom(bytes, at, 4);
  d88::writeLe32(bytes.data() + at, static_cast<std::uint32_t>(value));
}

std::string describeDifference(const Bytes& want, const Bytes& got) {
  if (want == got) return "";
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  std::string out = "lengths " + std::to_string(want.size()) +
                    " (wanted) and " + std::to_string(got.size()) +
                    " (got); first difference at " + std::to_string(at) + "\n";
  // Starts up to 8 bytes before the difference; the test against 8 keeps the unsigned subtraction
  // from wrapping. If one side is a prefix of the other, the difference is at the shorter one's
  // end.
  const std::size_t from = at < 8 ? 0 : at - 8;
  for (const auto& [label, bytes] :
       {std::pair<const char*, const Bytes*>{"wanted", &want},
        {"got   ", &got}}) {
    out += label;
    char hex[4];
    for (std::size_t i = from; i < from + 24 && i < bytes->size(); ++i) {
      std::snprintf(hex, sizeof hex, " %02x", (*bytes)[i]);
      out += hex;
    }
    out += "\n";
  }
  return out;
}

}  // namespace d88test
