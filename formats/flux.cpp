// SPDX-License-Identifier: MIT
#include "formats/flux.h"

#include <algorithm>
#include <map>
#include <utility>

namespace formats {

namespace {

// The loop's gains, as drive controllers' data separators have them: the
// cell length moves by 5% of each phase error and within 10% of the rate's,
// and 60% of the phase error is taken out at each transition.
constexpr double kPeriodGain = 0.05;
constexpr double kPhaseKept = 0.4;
constexpr double kPeriodRange = 0.10;
// Past this many cells without a transition the loop is out of sync (a gap
// without flux) and drifts back to the rate's cell rather than follow.
constexpr std::size_t kInSyncZeros = 3;
constexpr std::size_t kMaxTrackNotes = d88::kFuzzBounds ? 4 : 32;

int rank(SectorRead status) {
  switch (status) {
    case SectorRead::kGood:
      return 3;
    case SectorRead::kDataCrcError:
      return 2;
    case SectorRead::kNoDataMark:
      return 1;
    case SectorRead::kIdCrcError:
      break;
  }
  return 0;
}

std::uint32_t idKey(const DecodedSector& s) {
  return (std::uint32_t{s.c} << 24) | (std::uint32_t{s.h} << 16) |
         (std::uint32_t{s.r} << 8) | s.n;
}

using Revolutions = std::vector<std::vector<DecodedSector>>;

// Decodes each revolution of `bits` with what follows it; positions become
// cells from the revolution's start.
Revolutions decodeRevolutions(BitStream& bits,
                              const std::vector<std::size_t>& cellStarts,
                              Encoding encoding, bool& full) {
  full = false;
  Revolutions revolutions;
  if (cellStarts.empty()) return revolutions;
  const std::size_t last = cellStarts.back();
  const std::size_t end = bits.size();
  // The last revolution goes on into its own start again.
  if (end > last) bits.append(bits, last, end - last);
  for (std::size_t k = 0; k < cellStarts.size(); ++k) {
    const std::size_t begin = cellStarts[k];
    const std::size_t stop =
        k + 1 < cellStarts.size() ? cellStarts[k + 1] : end;
    if (stop <= begin) continue;
    std::vector<DecodedSector> sectors =
        decodeTrack(bits, begin, stop, encoding);
    full |= sectors.size() >= kMaxDecodedSectors;
    // The sector that runs on past the index was read on into the cells
    // after it, which are this revolution's first again: a sector of the
    // same ID found there is that one again. (Where the track was cut
    // short, what follows is another sector.)
    if (!sectors.empty() && sectors.back().end > stop) {
      const std::size_t overrun = begin + (sectors.back().end - stop);
      const std::uint32_t tail = idKey(sectors.back());
      for (std::size_t i = 0; i + 1 < sectors.size();) {
        if (sectors[i].position >= overrun) break;
        if (idKey(sectors[i]) == tail) {
          sectors.erase(sectors.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
    }
    for (DecodedSector& s : sectors) s.position -= begin;
    revolutions.push_back(std::move(sectors));
  }
  return revolutions;
}

// How well a rate read a track: its sectors read good first, then its IDs
// read good; 0 when nothing read.
std::size_t score(const Revolutions& revolutions) {
  std::size_t good = 0, ids = 0;
  for (const auto& sectors : revolutions) {
    for (const DecodedSector& s : sectors) {
      good += s.status == SectorRead::kGood;
      ids += s.status != SectorRead::kIdCrcError;
    }
  }
  return (good << 16) + ids;
}

// Every sector of every revolution read good.
bool allGood(const Revolutions& revolutions) {
  bool any = false;
  for (const auto& sectors : revolutions) {
    for (const DecodedSector& s : sectors) {
      if (s.status != SectorRead::kGood) return false;
      any = true;
    }
  }
  return any;
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool fluxToBits(const std::uint32_t* intervals, std::size_t count,
                double cellTicks, std::size_t maxCells, BitStream& bits,
                const std::vector<std::size_t>& starts,
                std::vector<std::size_t>& cellStarts) {
  cellStarts.clear();
  const double centre = cellTicks > 1 ? cellTicks : 1;
  const double low = centre * (1 - kPeriodRange);
  const double high = centre * (1 + kPeriodRange);
  double clock = centre;
  double flux = 0;  // ticks since the last cell boundary
  std::size_t next = 0;
  bool whole = true;
  bits.reserve(bits.size() + 3 * count);  // MFM gives 2 to 4 cells a time
  std::size_t nextStart = starts.empty() ? count : starts[0];
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= nextStart) {
      for (; next < starts.size() && starts[next] <= i; ++next) {
        cellStarts.push_back(bits.size());
      }
      nextStart = next < starts.size() ? starts[next] : count;
    }
    flux += intervals[i];
    // A transition in the first half of a cell is noise within the cell.
    if (flux < clock / 2) continue;
    std::size_t cells = 1;
    flux -= clock;
    if (flux >= 16 * clock) {
      // A long gap: count its cells at once.
      const double more = (flux + clock / 2) / clock;
      const double room = static_cast<double>(maxCells);
      cells += more < room ? static_cast<std::size_t>(more) : maxCells;
      flux -= clock * static_cast<double>(cells - 1);
    }
    while (flux >= clock / 2) {
      flux -= clock;
      ++cells;
    }
    if (cells > maxCells - std::min(maxCells, bits.size())) {
      whole = false;
      break;
    }
    const std::size_t zeros = cells - 1;
    clock += zeros <= kInSyncZeros ? flux * kPeriodGain
                                   : (centre - clock) * kPeriodGain;
    clock = std::min(std::max(clock, low), high);
    flux *= kPhaseKept;
    bits.pushRun(zeros);
  }
  for (; next < starts.size(); ++next) cellStarts.push_back(bits.size());
  return whole;
}

std::vector<FluxRate> fluxRates(double tickNs) {
  struct Rate {
    double ns;
    Encoding encoding;
    int kbps;
    bool high;
  };
  // 250 kbit/s first: the 2D and 2DD disks D88 files hold most.
  static const Rate kRates[] = {
      {2000, Encoding::kMfm, 250, false},
      {1000, Encoding::kMfm, 500, true},
      {5000.0 / 3, Encoding::kMfm, 300, false},
      // 500 kbit/s at 360 rpm, in a time that counts turns as 300 rpm.
      {1200, Encoding::kMfm, 500, true},
      {4000, Encoding::kFm, 125, false},
      {10000.0 / 3, Encoding::kFm, 150, false},
      {2000, Encoding::kFm, 250, false},
  };
  std::vector<FluxRate> rates;
  for (const Rate& r : kRates) {
    rates.push_back({r.ns / tickNs, r.encoding, r.kbps, r.high});
  }
  return rates;
}

void TrackReader::bound(const std::string& note) {
  if (std::find(bounds_.begin(), bounds_.end(), note) == bounds_.end()) {
    bounds_.push_back(note);
  }
}

void TrackReader::sectorsBound() {
  bound("a revolution of a track gives " + std::to_string(kMaxDecodedSectors) +
        " sectors, the most that are read; any after them are left out");
}

bool TrackReader::spend(std::size_t cells) {
  if (cellsLeft_ == 0 || cells > cellsLeft_) {
    cellsLeft_ = 0;
    bound("the dump gives more than " + std::to_string(budget_) +
          " cells to decode, and the tracks past them are left out");
    return false;
  }
  cellsLeft_ -= cells;
  return true;
}

void TrackReader::addFlux(int cylinder, int head,
                          const std::vector<std::uint32_t>& flux,
                          std::vector<std::size_t> starts,
                          const std::vector<FluxRate>& rates) {
  if (rates.empty() || flux.empty()) return;
  if (starts.empty()) starts.push_back(0);
  std::size_t best = rates.size();
  std::size_t bestGood = 0;
  Revolutions bestRevolutions;
  bool bestFull = false;
  // The rate the last track took first; the others unless it reads all
  // good, and then the one that reads best.
  for (std::size_t attempt = 0; attempt <= rates.size(); ++attempt) {
    const std::size_t k = attempt == 0 ? chosen_ % rates.size() : attempt - 1;
    if (attempt > 0 && k == chosen_ % rates.size()) continue;
    if (!spend(0)) break;
    BitStream bits;
    std::vector<std::size_t> cellStarts;
    const bool whole = fluxToBits(flux.data(), flux.size(), rates[k].cellTicks,
                                  std::min(kMaxCellsPerTrack, cellsLeft_), bits,
                                  starts, cellStarts);
    spend(bits.size());
    if (!whole && cellsLeft_ > 0) {
      bound("a track's flux gives more than " +
            std::to_string(kMaxCellsPerTrack) +
            " cells, and only those are read");
    }
    bool full = false;
    Revolutions revolutions =
        decodeRevolutions(bits, cellStarts, rates[k].encoding, full);
    const std::size_t good = score(revolutions);
    const bool clean = allGood(revolutions);
    if (good > bestGood) {
      best = k;
      bestGood = good;
      bestRevolutions = std::move(revolutions);
      bestFull = full;
    }
    if (attempt == 0 && clean) break;
  }
  if (best == rates.size()) {
    merge(cylinder, head, {}, Encoding::kMfm, 0, false);
    return;
  }
  chosen_ = best;
  if (bestFull) sectorsBound();
  merge(cylinder, head, bestRevolutions, rates[best].encoding, rates[best].kbps,
        rates[best].high);
}

void TrackReader::addBits(int cylinder, int head, const BitStream& bits,
                          Encoding encoding, int kbps, bool high) {
  if (!spend(bits.size())) return;
  BitStream copy = bits;
  bool full = false;
  Revolutions revolutions = decodeRevolutions(copy, {0}, encoding, full);
  if (!allGood(revolutions) && spend(bits.size())) {
    const Encoding other =
        encoding == Encoding::kMfm ? Encoding::kFm : Encoding::kMfm;
    BitStream second = bits;
    bool otherFull = false;
    Revolutions tried = decodeRevolutions(second, {0}, other, otherFull);
    if (score(tried) > score(revolutions)) {
      encoding = other;
      revolutions = std::move(tried);
      full = otherFull;
    }
  }
  if (full) sectorsBound();
  // HFE gives the rate of MFM's cells: FM's data has half their rate.
  if (encoding == Encoding::kFm) kbps /= 2;
  merge(cylinder, head, revolutions, encoding, kbps, high);
}

void TrackReader::merge(int cylinder, int head, const Revolutions& revolutions,
                        Encoding encoding, int kbps, bool high) {
  std::vector<Read> merged;
  std::map<std::uint64_t, std::size_t> where;  // ID and ordinal: its read
  for (const auto& sectors : revolutions) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;  // key, count
    for (const DecodedSector& s : sectors) {
      if (s.status == SectorRead::kIdCrcError) continue;
      const std::uint32_t key = idKey(s);
      auto it = std::find_if(seen.begin(), seen.end(),
                             [key](const auto& e) { return e.first == key; });
      if (it == seen.end()) it = seen.insert(seen.end(), {key, 0});
      const std::uint32_t ordinal = it->second++;
      const auto [place, added] =
          where.emplace((std::uint64_t{key} << 32) | ordinal, merged.size());
      if (added) {
        merged.push_back({s, ordinal});
        continue;
      }
      Read& same = merged[place->second];
      if (rank(s.status) > rank(same.sector.status)) {
        // A better read; the sector keeps its place on the track.
        const std::size_t position = same.sector.position;
        same.sector = s;
        same.sector.position = position;
      }
    }
  }
  // An ID that does not read: kept from the first revolution that lacks
  // none of the sectors read, since where one lacks a sector, its damaged
  // ID is most likely that sector's.
  for (const auto& sectors : revolutions) {
    std::size_t good = 0;
    std::size_t bad = 0;
    for (const DecodedSector& s : sectors) {
      (s.status == SectorRead::kIdCrcError ? bad : good)++;
    }
    if (bad == 0 || good < merged.size()) continue;
    for (const DecodedSector& s : sectors) {
      if (s.status == SectorRead::kIdCrcError) merged.push_back({s, 0});
    }
    break;
  }
  std::stable_sort(merged.begin(), merged.end(),
                   [](const Read& a, const Read& b) {
                     return a.sector.position < b.sector.position;
                   });
  tracks_.push_back(
      {2 * cylinder + head, std::move(merged), {encoding, kbps, high}});
}

LoadedDisk TrackReader::finish(bool writeProtected) {
  LoadedDisk loaded;
  // The rate most tracks read at names the disk; the others are said too.
  std::vector<std::pair<Rate, std::size_t>> rates;
  for (const TrackRead& t : tracks_) {
    if (t.reads.empty()) continue;
    auto it = std::find_if(rates.begin(), rates.end(),
                           [&t](const auto& r) { return r.first == t.rate; });
    if (it == rates.end()) it = rates.insert(rates.end(), {t.rate, 0});
    ++it->second;
  }
  std::stable_sort(
      rates.begin(), rates.end(),
      [](const auto& a, const auto& b) { return a.second > b.second; });
  if (rates.empty()) {
    loaded.refusal =
        "no track of the " + format_ + " decodes as MFM or FM at any data rate";
    return loaded;
  }
  // A 40-cylinder disk dumped in an 80-cylinder drive: every other track,
  // each holding the IDs of half its cylinder.
  bool doubleStepped = false;
  int highest = 0;
  for (const TrackRead& t : tracks_) {
    if (!t.reads.empty()) highest = std::max(highest, t.physical / 2);
  }
  if (highest >= 2) {
    doubleStepped = true;
    for (const TrackRead& t : tracks_) {
      for (const Read& read : t.reads) {
        if (read.sector.status == SectorRead::kIdCrcError) continue;
        if ((t.physical / 2) % 2 != 0 || read.sector.c != t.physical / 4) {
          doubleStepped = false;
        }
      }
    }
  }
  Disk disk;
  disk.writeProtected = writeProtected;
  const int cylinders = (doubleStepped ? highest / 2 : highest) + 1;
  disk.mediaType =
      static_cast<std::uint8_t>(rates[0].first.high ? d88::kMedia2HD
                                : cylinders > 42    ? d88::kMedia2DD
                                                    : d88::kMedia2D);
  std::size_t good = 0, errors = 0, missing = 0, blank = 0, damaged = 0;
  for (const TrackRead& t : tracks_) {
    const int physical = t.physical;
    const std::vector<Read>& reads = t.reads;
    int cylinder = physical / 2;
    const int head = physical % 2;
    if (reads.empty()) {
      ++blank;
      continue;
    }
    if (doubleStepped) cylinder /= 2;
    if (cylinder >= kMaxCylinders) {
      ++tracksOutside_;
      continue;
    }
    const int index = 2 * cylinder + head;
    if (std::any_of(disk.tracks.begin(), disk.tracks.end(),
                    [index](const Track& k) { return k.index == index; })) {
      continue;  // a track the source gave twice: the first is kept
    }
    Track track;
    track.index = index;
    std::size_t trackGood = 0, crc = 0, noData = 0;
    int lowR = 256, highR = -1;
    std::vector<bool> haveR(256, false);
    for (const Read& read : reads) {
      const DecodedSector& s = read.sector;
      Sector out;
      out.c = s.c;
      out.h = s.h;
      out.r = s.r;
      out.n = s.n;
      out.density = static_cast<std::uint8_t>(
          t.rate.encoding == Encoding::kFm ? d88::kSingleDensity : 0);
      out.deleted =
          static_cast<std::uint8_t>(s.deleted ? d88::kDeletedData : 0);
      switch (s.status) {
        case SectorRead::kGood:
          ++trackGood;
          break;
        case SectorRead::kIdCrcError:
          out.status = d88::kStatusIdCrcError;
          ++crc;
          break;
        case SectorRead::kDataCrcError:
          out.status = d88::kStatusDataCrcError;
          ++crc;
          break;
        case SectorRead::kNoDataMark:
          out.status = d88::kStatusNoDataMark;
          ++noData;
          break;
      }
      if (s.status != SectorRead::kIdCrcError) {
        lowR = std::min<int>(lowR, s.r);
        highR = std::max<int>(highR, s.r);
        haveR[s.r] = true;
      }
      out.data = s.data;
      track.sectors.push_back(std::move(out));
    }
    std::size_t trackMissing = 0;
    for (int r = lowR; r <= highR; ++r) trackMissing += !haveR[r];
    good += trackGood;
    errors += crc + noData;
    missing += trackMissing;
    if (crc + noData + trackMissing > 0) {
      if (++damaged <= kMaxTrackNotes) {
        loaded.notes.push_back(
            "track " + std::to_string(index) + " (cylinder " +
            std::to_string(cylinder) + ", head " + std::to_string(head) +
            "): " + plural(trackGood, "sector", "sectors") + " read good, " +
            std::to_string(crc) + " with a CRC error, " +
            std::to_string(noData) + " without a data mark, " +
            std::to_string(trackMissing) + " missing");
      }
    }
    disk.tracks.push_back(std::move(track));
  }
  if (damaged > kMaxTrackNotes) {
    loaded.notes.push_back(
        "and " + plural(damaged - kMaxTrackNotes, "more track", "more tracks") +
        " did not read all good");
  }
  std::sort(disk.tracks.begin(), disk.tracks.end(),
            [](const Track& a, const Track& b) { return a.index < b.index; });
  const auto rateName = [](const Rate& r) {
    return std::string(r.encoding == Encoding::kFm ? "FM" : "MFM") + " at " +
           std::to_string(r.kbps) + " kbit/s";
  };
  std::string summary = format_ + ": " +
                        plural(disk.tracks.size(), "track", "tracks") +
                        " read as " + rateName(rates[0].first);
  for (std::size_t k = 1; k < rates.size(); ++k) {
    summary += (k == 1 ? " (" : ", ") + std::to_string(rates[k].second) +
               " of them as " + rateName(rates[k].first);
  }
  if (rates.size() > 1) summary += ")";
  summary += ", " + plural(good, "sector", "sectors") + " good, " +
             std::to_string(errors) + " with errors, " +
             std::to_string(missing) + " missing";
  if (blank > 0) {
    summary +=
        "; " + plural(blank, "track holds", "tracks hold") + " no sector";
  }
  if (doubleStepped) summary += "; read from every other track";
  loaded.notes.insert(loaded.notes.begin(), summary);
  if (tracksOutside_ > 0) {
    bound(plural(static_cast<std::size_t>(tracksOutside_), "track", "tracks") +
          " past cylinder " + std::to_string(kMaxCylinders - 1) +
          " are left out");
  }
  for (const std::string& note : bounds_) loaded.notes.push_back(note);
  loaded.disks.push_back(std::move(disk));
  return loaded;
}

}  // namespace formats
