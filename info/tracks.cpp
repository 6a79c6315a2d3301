// SPDX-License-Identifier: MIT
// Track summaries: one walk of a track's records, tallied and checksummed,
// within a budget of records and bytes for each image, so that no layout of
// records can make the analysis slow or large.
#include <algorithm>
#include <iterator>

#include "info/analysis_parts.h"

namespace info {
namespace parts {

namespace {

using d88::RecordInfo;

// The pairs (C, H) some track can expect: C 0-163, H 0-1.
constexpr std::int32_t kExpectedC = d88::kTrackCount;
constexpr std::int32_t kExpectedPairs = kExpectedC * 2;

std::uint32_t idKey(const RecordInfo& record) {
  return static_cast<std::uint32_t>(record.c) << 24 |
         static_cast<std::uint32_t>(record.h) << 16 |
         static_cast<std::uint32_t>(record.r) << 8 | record.n;
}

// Records that repeat an earlier record's ID; `repeats` marks each of them.
// The IDs, sorted with their records' indices, stand with each ID's records
// side by side and the first of them first. A sort costs the same whatever
// the IDs are, where a table of hashed IDs can be given IDs that all fall in
// one chain.
void findDuplicates(const RecordInfo* records, std::int32_t listed,
                    Scratch& scratch, Tally& duplicates,
                    std::vector<std::uint8_t>& repeats) {
  const auto count = static_cast<std::size_t>(listed);
  std::vector<std::uint64_t>& ids = scratch.ids;
  ids.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    ids[i] = std::uint64_t{idKey(records[i])} << 32 | i;
  }
  std::sort(ids.begin(), ids.end());
  repeats.assign(count, 0);
  for (std::size_t k = 1; k < count; ++k) {
    if (ids[k] >> 32 == ids[k - 1] >> 32) {
      repeats[static_cast<std::uint32_t>(ids[k])] = 1;
    }
  }
  for (std::int32_t i = 0; i < listed; ++i) {
    if (repeats[static_cast<std::size_t>(i)] != 0) {
      duplicates.add(i, records[i]);
    }
  }
}

// Status values in rising order, each with its records.
void tallyStatuses(const RecordInfo* records, std::int32_t listed,
                   TrackSummary& s) {
  std::int32_t good = 0;
  while (good < listed && records[good].status == 0) ++good;
  if (good == listed) return;  // the usual track: every status good
  std::int32_t counts[256] = {};
  std::int32_t firsts[256];
  for (std::int32_t i = good; i < listed; ++i) {
    const std::int32_t v = records[i].status;
    if (v != 0 && counts[v]++ == 0) firsts[v] = i;
  }
  for (std::int32_t v = 1; v < 256; ++v) {
    if (counts[v] == 0) continue;
    Tally t;
    t.count = counts[v];
    t.first = firsts[v];
    t.example = records[firsts[v]];
    s.statuses.emplace_back(v, t);
  }
}

// The lookup of each expectable pair by its key.
void indexPairs(TrackSummary& s) {
  for (std::size_t i = 0; i < s.pairs.size(); ++i) {
    const PairTally& pair = s.pairs[i];
    if (pair.c >= 0) {
      s.pairIndex.emplace_back(pair.c * 2 + pair.h,
                               static_cast<std::int32_t>(i));
    }
  }
  std::sort(s.pairIndex.begin(), s.pairIndex.end());
}

void tallyPairs(const RecordInfo* records, std::int32_t listed,
                TrackSummary& s) {
  if (listed == 0) return;
  std::int32_t same = 1;
  while (same < listed && records[same].c == records[0].c &&
         records[same].h == records[0].h) {
    ++same;
  }
  if (same == listed) {
    // The usual track: one cylinder and head throughout.
    PairTally pair;
    if (records[0].c < kExpectedC && records[0].h < 2) {
      pair.c = records[0].c;
      pair.h = records[0].h;
    }
    pair.tally = {listed, 0, records[0]};
    s.pairs.push_back(pair);
    indexPairs(s);
    return;
  }
  std::int32_t slot[kExpectedPairs + 1];
  std::fill(std::begin(slot), std::end(slot), -1);
  for (std::int32_t i = 0; i < listed; ++i) {
    const RecordInfo& record = records[i];
    const bool expectable = record.c < kExpectedC && record.h < 2;
    const std::int32_t key =
        expectable ? record.c * 2 + record.h : kExpectedPairs;
    std::int32_t& at = slot[key];
    if (at < 0) {
      at = static_cast<std::int32_t>(s.pairs.size());
      PairTally pair;
      if (expectable) {
        pair.c = record.c;
        pair.h = record.h;
      }
      s.pairs.push_back(pair);
    }
    s.pairs[static_cast<std::size_t>(at)].tally.add(i, record);
  }
  indexPairs(s);
}

// Sector IDs in record order, compactly: records of one C, H and N in a row
// form a group, and in a group rising runs of R become ranges and repeats a
// count. The first kRangesKept ranges are kept.
void rangeIds(const RecordInfo* records, std::int32_t listed, TrackSummary& s) {
  for (std::int32_t i = 0; i < listed; ++i) {
    const RecordInfo& id = records[i];
    IdRange* last = s.ranges.empty() ? nullptr : &s.ranges.back();
    const bool sameGroup = last != nullptr && last->c == id.c &&
                           last->h == id.h && last->n == id.n;
    if (sameGroup && last->rFirst == last->rLast && last->rLast == id.r) {
      ++last->records;  // a repeat
      continue;
    }
    const bool rising =
        last != nullptr && (last->rFirst != last->rLast || last->records == 1);
    if (sameGroup && rising && last->rLast + 1 == id.r) {
      last->rLast = id.r;
      ++last->records;
      continue;
    }
    if (static_cast<std::int32_t>(s.ranges.size()) == kRangesKept) {
      s.moreRecords = listed - i;
      return;
    }
    s.ranges.push_back(IdRange{id.c, id.h, id.n, id.r, id.r, 1});
  }
}

// The records laid out before `roomEnd` from `start`, when the listing
// tells: it holds the same records from the track's start, so the first of
// them whose header does not end there ends the laid-out ones too, and where
// no header fits after the last of them, they are all. -1 when the listing
// does not tell.
std::int32_t laidOutInListing(const RecordInfo* records, std::int32_t listed,
                              std::int64_t start, std::int64_t roomEnd) {
  for (std::int32_t i = 0; i < listed; ++i) {
    if (!d88::headerWithin(records[i].position, roomEnd)) return i;
  }
  const std::int64_t next = listed == 0 ? start
                                        : records[listed - 1].position +
                                              d88::kRecordHeaderSize +
                                              records[listed - 1].dataLength;
  return d88::headerWithin(next, roomEnd) ? -1 : listed;
}

// The track's sectors in logical order: by R, in record order where R
// repeats, and without the records that repeat a whole ID, so that of a
// repeated ID the first is taken, as the reader reads it. R is a byte, so
// a count of each value places every record. They go to the image's
// content while it has room.
void logicalOrder(const RecordInfo* records, std::int32_t listed,
                  Scratch& scratch, TrackSummary& s) {
  const std::vector<std::uint8_t>& repeats = scratch.repeats;
  std::int32_t starts[257] = {};
  for (std::int32_t i = 0; i < listed; ++i) {
    if (repeats[static_cast<std::size_t>(i)] == 0) ++starts[records[i].r + 1];
  }
  for (std::size_t r = 1; r < 257; ++r) starts[r] += starts[r - 1];
  s.sectors = starts[256];
  std::vector<std::int32_t>& order = scratch.order;
  order.resize(static_cast<std::size_t>(s.sectors));
  for (std::int32_t i = 0; i < listed; ++i) {
    if (repeats[static_cast<std::size_t>(i)] == 0) {
      order[static_cast<std::size_t>(starts[records[i].r]++)] = i;
    }
  }
  std::int64_t bytes = 0;
  s.inRecordOrder = s.sectors == listed;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (order[k] != static_cast<std::int32_t>(k)) s.inRecordOrder = false;
    const Piece& piece = scratch.pieces[static_cast<std::size_t>(order[k])];
    if (k == 0) {
      s.sectorBytes = piece.length;
      s.sizes[0] = piece.length;
    } else if (s.sectorBytes >= 0 && piece.length != s.sectorBytes) {
      s.sectorBytes = -1;
      s.sizes[1] = piece.length;
    }
    bytes += piece.length;
  }
  s.contentBytes = bytes;
  std::vector<std::uint8_t>& content = scratch.content;
  const auto kept = static_cast<std::int64_t>(content.size());
  if (bytes > kContentBudget - kept) return;
  s.contentKept = true;
  s.content = {kept, static_cast<std::int32_t>(bytes)};
  for (const std::int32_t i : order) {
    const Piece& piece = scratch.pieces[static_cast<std::size_t>(i)];
    const std::uint8_t* data = scratch.trackData.get() + piece.at;
    content.insert(content.end(), data, data + piece.length);
  }
}

}  // namespace

Scratch& scratch() {
  thread_local Scratch space = [] {
    Scratch made;
    made.records.resize(Scratch::kFirstRecords);
    made.laidOut.resize(Scratch::kFirstRecords);
    made.ids.reserve(Scratch::kFirstRecords);
    return made;
  }();
  return space;
}

const PairTally* TrackSummary::pair(std::int32_t c, std::int32_t h) const {
  const std::pair<std::int32_t, std::int32_t> key = {c * 2 + h, -1};
  const auto at = std::upper_bound(pairIndex.begin(), pairIndex.end(), key);
  if (at == pairIndex.end() || at->first != key.first) return nullptr;
  const PairTally& found = pairs[static_cast<std::size_t>(at->second)];
  return found.c == c && found.h == h ? &found : nullptr;
}

Tally TrackSummary::offTrack(std::int32_t c, std::int32_t h) const {
  const PairTally* own = pair(c, h);
  Tally off;
  // Every record is in one pair, and the pairs stand in the order of their
  // first records: the first of the others is the first off the track.
  for (const PairTally& other : pairs) {
    if (&other == own) continue;
    off.first = other.tally.first;
    off.example = other.tally.example;
    off.count = listed - (own != nullptr ? own->tally.count : 0);
    break;
  }
  return off;
}

bool TrackSummary::holds(std::int32_t c, std::int32_t h) const {
  return pair(c, h) != nullptr;
}

TrackSummaries::TrackSummaries(d88::D88Reader& reader, bool listSectors)
    : reader_(reader), listSectors_(listSectors), scratch_(scratch()) {}

void TrackSummaries::startImage(std::int64_t imageBytes) {
  summaries_.clear();
  // Made once for an ordinary image.
  scratch_.content.clear();
  scratch_.content.reserve(
      static_cast<std::size_t>(std::min(imageBytes, kContentBudget)));
  recordsLeft_ = kRecordBudget;
  bytesLeft_ = kDataBudget;
}

std::int32_t TrackSummaries::capacity() const {
  return recordsLeft_ >= d88::kMaxLaidOut
             ? d88::kMaxLaidOut
             : static_cast<std::int32_t>(recordsLeft_) + 1;
}

bool TrackSummaries::take(std::int32_t records) {
  if (records > recordsLeft_) {
    recordsLeft_ = 0;
    return false;
  }
  recordsLeft_ -= records;
  return true;
}

template <typename List>
std::int32_t TrackSummaries::listGrowing(std::vector<RecordInfo>& room,
                                         List list) {
  const std::int32_t most = capacity();
  for (;;) {
    const std::int32_t limit =
        std::min(static_cast<std::int32_t>(room.size()), most);
    const std::int32_t listed = list(room.data(), limit);
    if (listed < limit || limit == most) return listed;
    // Filled: walked again with twice the room. A track of the most
    // records costs twice its walk, once, and the room stays.
    room.resize(
        std::min(room.size() * 2, static_cast<std::size_t>(d88::kMaxLaidOut)));
  }
}

const TrackSummary& TrackSummaries::get(std::int32_t track,
                                        std::int64_t roomEnd) {
  const std::pair<std::int64_t, std::int64_t> key = {
      reader_.trackPosition(track), roomEnd};
  const auto known = summaries_.find(key);
  if (known != summaries_.end()) return known->second;
  TrackSummary s;
  summarise(track, roomEnd, s);
  return summaries_.emplace(key, std::move(s)).first->second;
}

void TrackSummaries::summarise(std::int32_t track, std::int64_t roomEnd,
                               TrackSummary& s) {
  s.end = reader_.trackPosition(track);
  s.listed = listGrowing(scratch_.records,
                         [&](RecordInfo* room, std::int32_t capacity) {
                           return reader_.listRecords(track, room, capacity);
                         });
  if (!take(s.listed)) {
    s.summarised = false;
    return;
  }
  const RecordInfo* records = scratch_.records.data();
  s.laidOut = laidOutInListing(records, s.listed, s.end, roomEnd);
  if (s.laidOut < 0) {
    s.laidOut = listGrowing(
        scratch_.laidOut, [&](RecordInfo* room, std::int32_t capacity) {
          return reader_.listLaidOut(track, roomEnd, room, capacity);
        });
    if (!take(s.laidOut)) {
      s.summarised = false;
      return;
    }
  }
  std::int64_t bytes = 0;
  for (std::int32_t i = 0; i < s.listed; ++i) bytes += records[i].dataLength;
  if (bytes > bytesLeft_) {
    s.summarised = false;
    return;
  }
  s.crc32 = crcStart();
  // Room for every record's data at once; a record that the file cuts short
  // leaves the rest of its room unused.
  if (scratch_.trackRoom < static_cast<std::size_t>(bytes)) {
    scratch_.trackRoom = static_cast<std::size_t>(bytes);
    scratch_.trackData.reset(new std::uint8_t[scratch_.trackRoom]);
  }
  std::uint8_t* const data = scratch_.trackData.get();
  std::size_t next = 0;
  std::vector<Piece>& pieces = scratch_.pieces;
  pieces.resize(static_cast<std::size_t>(s.listed));
  for (std::int32_t i = 0; i < s.listed; ++i) {
    const RecordInfo& record = records[i];
    s.end = record.position + d88::kRecordHeaderSize + record.dataLength;
    if (i == 0) {
      s.firstCount = record.count;
      s.firstLength = record.dataLength;
    }
    if (record.count != s.firstCount) s.otherCount.add(i, record);
    if (record.n > 8 || record.dataLength != (128 << record.n)) {
      s.badLength.add(i, record);
    }
    if (record.deleted != 0) s.deleted.add(i, record);
    if (record.density == d88::kSingleDensity) s.singleDensity.add(i, record);
    Piece& piece = pieces[static_cast<std::size_t>(i)];
    piece.at = static_cast<std::int64_t>(next);
    piece.length =
        record.dataLength > 0
            ? reader_.readRecordData(record, data + next, record.dataLength)
            : 0;
    s.crc32 = crcAdd(s.crc32, data + next, piece.length);
    s.dataBytes += piece.length;
    next += static_cast<std::size_t>(record.dataLength);
  }
  bytesLeft_ -= bytes;
  findDuplicates(records, s.listed, scratch_, s.duplicates, scratch_.repeats);
  tallyStatuses(records, s.listed, s);
  tallyPairs(records, s.listed, s);
  if (listSectors_) rangeIds(records, s.listed, s);
  logicalOrder(records, s.listed, scratch_, s);
}

}  // namespace parts
}  // namespace info
