// SPDX-License-Identifier: MIT
#include "tests/flux_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d88/d88_reader.h"
#include "tests/image_files.h"
#include "tests/sample_disks.h"

namespace d88test {

namespace {

using formats::BitStream;
using formats::Encoding;

constexpr double kPi = 3.14159265358979323846;

// A seeded generator, so the same seed gives the same jitter and noise on each run. Its 32-bit
// arithmetic is meant to wrap.
struct Random {
  std::uint32_t state;
  explicit Random(std::uint32_t seed) : state(seed * 2654435761u + 1) {}
  double unit() {  // [0, 1)
    state = state * 1664525u + 1013904223u;
    // Drops the low eight bits, the least random in a generator of this kind, and divides the
    // other 24 by 2^24, so the result stays below 1.
    return (state >> 8) / 16777216.0;
  }
};

// Turns bytes into cells, a clock cell and then a data cell for each bit. It carries the last data
// bit from call to call, as MFM clocks depend on it across byte borders.
class CellWriter {
 public:
  explicit CellWriter(Encoding encoding) : encoding_(encoding) {}
  BitStream& bits() { return bits_; }

  // MFM sets a clock only between two 0 bits: 4E after a 0 bit gives the cells 9254. FM takes its
  // clocks from `fmClock`, where FF is an ordinary byte and a mark leaves some out.
  void byte(std::uint8_t value, std::uint8_t fmClock = 0xff) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool data = (value >> bit) & 1;
      const bool clock =
          encoding_ == Encoding::kFm ? (fmClock >> bit) & 1 : !(last_ || data);
      bits_.push(clock);
      bits_.push(data);
      last_ = data;
    }
  }
  void bytes(std::uint8_t value, int count) {
    for (int i = 0; i < count; ++i) byte(value);
  }
  void cells(std::uint16_t pattern) {
    for (int k = 15; k >= 0; --k) bits_.push((pattern >> k) & 1);
    // The pattern ends on a data cell, so its low bit decides the next byte's first clock.
    last_ = pattern & 1;
  }
  // The sync and mark of a field, and the bytes its CRC starts with.
  Bytes mark(std::uint8_t value, bool written) {
    if (encoding_ == Encoding::kMfm) {
      // 4489 is A1 with a clock left out, which no ordinary byte can give. The plain 00 bytes take
      // as many cells, so nothing after them moves, and the CRC still counts three A1.
      for (int i = 0; i < 3; ++i) written ? cells(0x4489) : byte(0x00);
      byte(value);
      return {0xa1, 0xa1, 0xa1, value};
    }
    byte(value, written ? 0xc7 : 0xff);
    return {value};
  }

 private:
  Encoding encoding_;
  BitStream bits_;
  bool last_ = false;
};

// Overwrites four bytes that must already exist, for offsets and sizes known only after their
// place was reserved; appendLe32 grows the file instead.
void putLe32u(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> 8 * i);
}

void appendLe32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(v >> 8 * i));
}

}  // namespace

// Starts at FFFF and takes the high bit first with polynomial 1021. In MFM the three sync bytes
// count: after A1 A1 A1 the value is CDB4.
std::uint16_t crcCcitt(const Bytes& bytes) {
  unsigned crc = 0xffff;
  for (std::uint8_t byte : bytes) {
    crc ^= unsigned{byte} << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc =
          (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
    }
  }
  return static_cast<std::uint16_t>(crc);
}

// Tracks without records are left out, so a track's place in the result may differ from its
// number, which `index` keeps. Of the damage fields only `deleted` is set from the record.
std::vector<TrackLayout> tracksOf(const Bytes& d88) {
  d88::D88Reader reader;
  reader.openMemory(d88, d88::FileIdentity{});
  std::vector<TrackLayout> tracks;
  if (!reader.selectImage(0)) return tracks;
  std::vector<d88::RecordInfo> records(512);
  for (int t = 0; t < d88::kTrackCount; ++t) {
    const std::int32_t count = reader.listRecords(t, records.data(), 512);
    if (count <= 0) continue;
    TrackLayout track;
    track.index = t;
    for (std::int32_t i = 0; i < count; ++i) {
      const d88::RecordInfo& r = records[i];
      TrackSector s;
      s.id = {r.c, r.h, r.r, r.n};
      s.data.resize(r.dataLength);
      reader.readRecordData(r, s.data.data(), r.dataLength);
      s.deleted = r.deleted == d88::kDeletedData;
      if (r.density == d88::kSingleDensity) {
        // One single-density record makes the whole track FM, since a layout has one encoding.
        track.encoding = Encoding::kFm;
      }
      track.sectors.push_back(std::move(s));
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

// Before the first sector stand 146 bytes in MFM or 73 in FM; each sector then takes 62 or 33
// bytes besides its data and gap 3, with the default gap 2. A byte is 16 cells.
BitStream encodeTrack(const TrackLayout& track, std::size_t cells, int gap3) {
  const bool fm = track.encoding == Encoding::kFm;
  const std::uint8_t gap = fm ? 0xff : 0x4e;
  const int sync = fm ? 6 : 12;
  CellWriter w(track.encoding);
  w.bytes(gap, fm ? 40 : 80);
  w.bytes(0x00, sync);
  if (fm) {
    w.byte(0xfc, 0xd7);
  } else {
    for (int i = 0; i < 3; ++i) w.cells(0x5224);  // C2 without a clock
    w.byte(0xfc);
  }
  w.bytes(gap, fm ? 26 : 50);
  for (const TrackSector& s : track.sectors) {
    w.bytes(0x00, sync);
    // `id` gathers what the CRC covers: the mark's bytes and then the four fields, but not the 00
    // sync or the gaps.
    Bytes id = w.mark(0xfe, !s.noIdMark);
    const std::uint8_t fields[4] = {s.id.c, s.id.h, s.id.r, s.id.n};
    for (std::uint8_t b : fields) {
      w.byte(b);
      id.push_back(b);
    }
    std::uint16_t crc = crcCcitt(id);
    // Flips one bit of the CRC's first byte, so the fields themselves still read as given.
    if (s.badIdCrc) crc ^= 0x0100;
    w.byte(static_cast<std::uint8_t>(crc >> 8));
    w.byte(static_cast<std::uint8_t>(crc));
    // Any value from 0 up is taken as it is, so 0 leaves gap 2 out.
    w.bytes(gap, s.gap2 >= 0 ? s.gap2 : fm ? 11 : 22);
    w.bytes(0x00, sync);
    const std::uint8_t mark = s.dataMark >= 0
                                  ? static_cast<std::uint8_t>(s.dataMark)
                              : s.deleted ? 0xf8
                                          : 0xfb;
    Bytes field = w.mark(mark, !s.noDataMark);
    for (std::size_t i = 0; i < s.data.size(); ++i) {
      // Only the cells change: the CRC below still takes the byte from `data`, so it matches what
      // is read back only if that byte is A1. FM ignores the request.
      if (static_cast<int>(i) == s.syncInData && !fm) {
        w.cells(0x4489);
      } else {
        w.byte(s.data[i]);
      }
      field.push_back(s.data[i]);
    }
    crc = crcCcitt(field);
    if (s.badDataCrc) crc ^= 0x8001;
    w.byte(static_cast<std::uint8_t>(crc >> 8));
    w.byte(static_cast<std::uint8_t>(crc));
    w.bytes(gap, gap3);
  }
  while (w.bits().size() + 16 <= cells) w.byte(gap);
  // Sectors that outgrow `cells` lose their end here. Otherwise the fill stops at a whole byte, so
  // the track may be up to 15 cells short when `cells` is not a multiple of 16.
  BitStream out = cutShort(w.bits(), cells);
  return out;
}

// `shift` must not exceed the number of cells, as the subtraction is unsigned.
BitStream rotated(const BitStream& bits, std::size_t shift) {
  BitStream out;
  out.append(bits, shift, bits.size() - shift);
  out.append(bits, 0, shift);
  return out;
}

BitStream cutShort(const BitStream& bits, std::size_t count) {
  BitStream out;
  out.append(bits, 0, std::min(count, bits.size()));
  return out;
}

// Time runs on from one revolution to the next, so the first interval of a later one reaches back
// to the last transition before the index. The generator runs on too, so equal revolutions get
// different jitter.
std::vector<std::vector<double>> fluxOf(const std::vector<BitStream>& revs,
                                        const FluxStyle& style) {
  Random random(style.seed);
  std::vector<std::vector<double>> out;
  double now = 0;
  double last = 0;
  for (const BitStream& rev : revs) {
    std::vector<double> flux;
    const double n = static_cast<double>(rev.size());
    for (std::size_t i = 0; i < rev.size(); ++i) {
      const double speed =
          1 + style.slow +
          style.wobble * std::sin(2 * kPi * static_cast<double>(i) / n);
      now += style.cellNs * speed;
      if (!rev.at(i)) continue;
      // Jitter moves the transition but not `now`, so it lengthens one interval, shortens the next
      // and never adds up.
      const double at = now + (2 * random.unit() - 1) * style.jitterNs;
      flux.push_back(at - last);
      last = at;
    }
    out.push_back(std::move(flux));
  }
  return out;
}

std::vector<double> noiseFlux(std::size_t count, std::uint32_t seed) {
  Random random(seed);
  std::vector<double> flux;
  for (std::size_t i = 0; i < count; ++i) {
    flux.push_back(1000 + 11000 * random.unit());
  }
  return flux;
}

// Blocks are 512 bytes: the header, the track list, then each cylinder's blocks with both sides
// interleaved. The list's block has room for 128 cylinders, and `sides` may be at most 2.
Bytes hfeFile(const std::vector<CellTrack>& tracks, int cylinders, int sides,
              int kbps, bool version3, std::uint8_t encoding, long weakCell) {
  Bytes file(1024, 0xff);
  std::memcpy(file.data(), version3 ? "HXCHFEV3" : "HXCPICFE", 8);
  file[8] = 0;
  file[9] = static_cast<std::uint8_t>(cylinders);
  file[10] = static_cast<std::uint8_t>(sides);
  file[11] = encoding;
  putLe16(file, 12, static_cast<std::uint16_t>(kbps));
  putLe16(file, 14, 300);
  file[16] = 7;
  file[17] = 1;
  putLe16(file, 18, 1);  // the track list at block 1
  for (int c = 0; c < cylinders; ++c) {
    std::vector<Bytes> side(2);
    for (int h = 0; h < sides; ++h) {
      const BitStream* cells = nullptr;
      for (const CellTrack& t : tracks) {
        // If a track is given twice, the last one is used.
        if (t.cylinder == c && t.head == h) cells = &t.cells;
      }
      if (cells == nullptr) continue;
      Bytes& out = side[h];
      std::size_t at = 0;
      // Packs the cells lowest bit first and moves `at` on; `skip` leaves that many low bits 0 for
      // the caller to fill.
      const auto pack = [&](int skip) {
        unsigned byte = 0;
        for (int k = skip; k < 8; ++k, ++at) {
          byte |= static_cast<unsigned>(cells->at(at)) << k;
        }
        return static_cast<std::uint8_t>(byte);
      };
      if (version3) out.push_back(0xf1);
      while (at < cells->size()) {
        if (version3 && at == 4000) {
          // A rate, a no-op, and three cells of junk, skipped: the rest is
          // off the byte grid.
          out.insert(out.end(), {0xf2, 0x48, 0xf0, 0xf3, 0x03});
          // The junk 101 fills bits 0 to 2, and cells 4000 to 4004 go into bits 3 to 7. The next
          // byte starts at cell 4005, so this branch runs once.
          out.push_back(static_cast<std::uint8_t>(0x05 | pack(3)));
          continue;
        }
        // Finds the byte that holds the weak cell, so all eight of its cells are replaced, not
        // just one.
        if (weakCell >= 0 && at <= static_cast<std::size_t>(weakCell) &&
            static_cast<std::size_t>(weakCell) < at + 8) {
          out.push_back(0xf4);
          at += 8;
          continue;
        }
        out.push_back(pack(0));
      }
    }
    const std::size_t sideBytes = std::max(side[0].size(), side[1].size());
    // Each block holds 256 bytes of each side. 100,000 cells make 12,500 bytes a side, so 49
    // blocks, with a listed length of 25,000 for both sides.
    const std::size_t blocks = (sideBytes + 255) / 256;
    const std::size_t start = file.size();
    putLe16(file, 512 + 4 * c, static_cast<std::uint16_t>(start / 512));
    putLe16(file, 512 + 4 * c + 2, static_cast<std::uint16_t>(2 * sideBytes));
    // Growing by whole blocks keeps `start` a multiple of 512, which the track list needs. The
    // shorter side is padded with 0.
    file.resize(start + 512 * blocks, 0);
    for (int h = 0; h < 2; ++h) {
      for (std::size_t k = 0; k < side[h].size(); ++k) {
        // Side 0 has the first half of each block and side 1 the second: byte 300 of side 1 lands
        // at 512 + 256 + 44 = 812 from `start`.
        file[start + k / 256 * 512 + 256 * h + k % 256] = side[h][k];
      }
    }
  }
  return file;
}

Bytes scpFile(const std::vector<FluxTrack>& tracks, int revolutions,
              int heads) {
  // A 16-byte header and 168 track offsets of 4 bytes; an offset left at 0 means no track.
  Bytes file(0x2b0, 0);
  std::memcpy(file.data(), "SCP", 3);
  file[3] = 0x19;
  file[4] = 0x80;
  file[5] = static_cast<std::uint8_t>(revolutions);
  int first = 167, last = 0;
  for (const FluxTrack& t : tracks) {
    // With `heads` other than 0 the cylinder alone is the index, so the tracks given should then
    // be of one head, or two would share an entry.
    const int index = heads == 0 ? 2 * t.cylinder + t.head : t.cylinder;
    first = std::min(first, index);
    last = std::max(last, index);
  }
  file[6] = static_cast<std::uint8_t>(first);
  file[7] = static_cast<std::uint8_t>(last);
  file[8] = 0x01;
  file[10] = static_cast<std::uint8_t>(heads);
  for (const FluxTrack& t : tracks) {
    const int index = heads == 0 ? 2 * t.cylinder + t.head : t.cylinder;
    const std::size_t at = file.size();
    putLe32u(file, 0x10 + 4 * index, static_cast<std::uint32_t>(at));
    file.insert(file.end(), {'T', 'R', 'K', static_cast<std::uint8_t>(index)});
    // Reserves 12 bytes per revolution ahead of the flux; they are filled in once its length and
    // place are known.
    file.resize(file.size() + 12 * revolutions, 0);
    for (int rev = 0; rev < revolutions; ++rev) {
      const std::vector<double>& flux =
          t.revolutions[std::min<std::size_t>(rev, t.revolutions.size() - 1)];
      const std::size_t data = file.size();
      std::uint32_t ticks = 0;
      std::uint32_t count = 0;
      for (double ns : flux) {
        auto v = static_cast<std::uint32_t>(std::lround(ns / 25));
        if (v == 0) v = 1;
        ticks += v;
        // A word holds 16 bits, and a 0 word adds 65,536 to the next: 70,000 ticks become 0000 and
        // 1170. `count` counts words, these included.
        for (; v >= 0x10000; v -= 0x10000, ++count) {
          file.insert(file.end(), {0, 0});
        }
        // An exact multiple of 65,536 leaves 0, which would read as one more overflow.
        if (v == 0) v = 1;
        file.push_back(static_cast<std::uint8_t>(v >> 8));
        file.push_back(static_cast<std::uint8_t>(v));
        ++count;
      }
      const std::size_t entry = at + 4 + 12 * rev;
      putLe32u(file, entry, ticks);
      putLe32u(file, entry + 4, count);
      // Counted from the track's own header, unlike the offset in the track table, which is from
      // the start of the file.
      putLe32u(file, entry + 8, static_cast<std::uint32_t>(data - at));
    }
  }
  // Must come last: the sum covers everything from the track table on, so a later change to an
  // offset or the flux would make it wrong.
  std::uint32_t sum = 0;
  for (std::size_t i = 0x10; i < file.size(); ++i) sum += file[i];
  putLe32u(file, 0x0c, sum);
  return file;
}

Bytes mfiFile(const std::vector<FluxTrack>& tracks, int cylinders, int heads,
              bool mame, std::size_t zoneAt, std::size_t zoneCells) {
  Bytes file(16, 0);
  std::memcpy(file.data(), mame ? "MAMEFLOPPYIMAGE" : "MESSFLOPPYIMAGE", 15);
  appendLe32(file, static_cast<std::uint32_t>(cylinders));
  appendLe32(file, static_cast<std::uint32_t>(heads));
  file.insert(file.end(), {'3', '5', ' ', ' ', 'D', 'S', 'D', 'D'});
  const std::size_t table = file.size();
  // An entry has 16 bytes for each cylinder and head; the last four stay 0, as do entries of
  // tracks not given.
  file.resize(table + 16 * cylinders * heads, 0);
  for (const FluxTrack& t : tracks) {
    Bytes cells;
    std::uint32_t level = 0;
    const std::vector<double>& flux = t.revolutions.front();
    for (std::size_t i = 0; i < flux.size(); ++i) {
      // The top four bits of a word hold its type, so an interval must stay below 2^28 ns, about
      // 268 ms.
      const auto length = static_cast<std::uint32_t>(std::lround(flux[i]));
      // MAME: an unmagnetised zone (1) over the next cells, ended (3);
      // MESS: a damaged zone (3) of no length before each of them.
      if (zoneAt > 0 &&
          (mame ? i == zoneAt : i >= zoneAt && i < zoneAt + zoneCells)) {
        appendLe32(cells, mame ? 1u << 28 : 3u << 28);
      }
      if (mame && zoneAt > 0 && i == zoneAt + zoneCells) {
        appendLe32(cells, 3u << 28);
      }
      // MESS words carry the magnetic level, which flips at each transition: 4000 ns at level 1 is
      // 10000FA0. MAME words of type 0 mark only the flux change.
      appendLe32(cells, (mame ? 0 : level << 28) | length);
      level ^= 1;
    }
    // `size` goes in as the room for the worst case and comes back as the length used, so only
    // that much of `packed` is written.
    uLongf size = compressBound(cells.size());
    Bytes packed(size);
    compress2(packed.data(), &size, cells.data(), cells.size(), 1);
    const std::size_t entry = table + 16 * (t.cylinder * heads + t.head);
    putLe32u(file, entry, static_cast<std::uint32_t>(file.size()));
    putLe32u(file, entry + 4, static_cast<std::uint32_t>(size));
    putLe32u(file, entry + 8, static_cast<std::uint32_t>(cells.size()));
    file.insert(file.end(), packed.begin(), packed.begin() + size);
  }
  return file;
}

// 16 MFM sectors of 256 bytes need 6,098 of the 6,250 bytes in a turn, so such a track fits with
// its full gap 3.
std::vector<CellTrack> cellTracksOf(const Bytes& d88) {
  std::vector<CellTrack> out;
  for (const TrackLayout& t : tracksOf(d88)) {
    const std::size_t cells =
        t.encoding == Encoding::kFm ? 50000 : 100000;  // 200 ms of cells
    const int gap3 = t.encoding == Encoding::kFm ? 27 : 54;
    out.push_back({t.index / 2, t.index % 2, encodeTrack(t, cells, gap3)});
  }
  return out;
}

std::vector<FluxTrack> fluxTracksOf(const Bytes& d88, int revolutions,
                                    FluxStyle style) {
  std::vector<FluxTrack> out;
  for (const CellTrack& t : cellTracksOf(d88)) {
    const std::vector<BitStream> revs(revolutions, t.cells);
    FluxStyle s = style;
    // Gives each track its own jitter; track numbers stay far below 1000, so neighbouring style
    // seeds don't share any.
    s.seed =
        style.seed * 1000 + static_cast<std::uint32_t>(t.cylinder * 2 + t.head);
    // A CellTrack doesn't keep its encoding, so the length cellTracksOf gives FM tracks tells them
    // apart; change both together. Twice the cell time makes 50,000 cells last the same turn as
    // 100,000 in MFM.
    if (t.cells.size() == 50000) s.cellNs = 2 * style.cellNs;  // FM
    out.push_back({t.cylinder, t.head, fluxOf(revs, s)});
  }
  return out;
}

Bytes full2dDisk(std::uint8_t salt) {
  D88Builder b;
  b.image("FULL", 0x00);
  for (int t = 0; t < 80; ++t) addSaltedTrack(b, t, salt);
  return b.build();
}

// Each encoding's track has a normal, a deleted and a bad-CRC sector. `&=` doesn't short-circuit,
// so a failed write still lets the other files be tried.
bool writeFluxSeeds(const std::string& dir) {
  bool ok = true;
  for (Encoding encoding : {Encoding::kMfm, Encoding::kFm}) {
    const bool fm = encoding == Encoding::kFm;
    TrackLayout track;
    track.encoding = encoding;
    for (int r = 1; r <= 3; ++r) {
      TrackSector s;
      s.id = {1, 0, static_cast<std::uint8_t>(r), 0};
      s.data = sectorData(2, r, 128);
      s.deleted = r == 2;
      s.badDataCrc = r == 3;
      track.sectors.push_back(s);
    }
    // The three sectors take 12,416 cells in MFM and 9,856 in FM, so both lengths hold them whole
    // with a little gap after.
    const BitStream cells = encodeTrack(track, fm ? 10000 : 14000, 20);
    const std::string name = fm ? "flux-fm" : "flux-mfm";
    FluxStyle style;
    style.cellNs = fm ? 4000 : 2000;
    // The track is on cylinder 1, so cylinder 0 is an empty track in these files. The same cells
    // twice give SCP two revolutions; MFI uses the first.
    const FluxTrack flux{1, 0, fluxOf({cells, cells}, style)};
    ok &=
        writeImageFile(dir, name + ".hfe",
                       hfeFile({{1, 0, cells}}, 2, 1, 250, false, fm ? 2 : 0));
    ok &= writeImageFile(dir, name + ".scp", scpFile({flux}, 2));
    ok &= writeImageFile(dir, name + "-mame.mfi", mfiFile({flux}, 2, 1, true));
    if (!fm) {
      ok &= writeImageFile(dir, name + "-v3.hfe",
                           hfeFile({{1, 0, cells}}, 2, 1, 250, true));
      ok &=
          writeImageFile(dir, name + "-mess.mfi", mfiFile({flux}, 2, 1, false));
      Bytes raw(cells.bytes().begin(), cells.bytes().end());
      ok &= writeImageFile(dir, name + ".cells", raw);
    }
  }
  return ok;
}

}  // namespace d88test
