// SPDX-License-Identifier: MIT
// Quirks that known D88 writers leave in real files, and that other D88
// readers correct: each is named once, and the content and layout are
// those of the disk it stands for. d88extract's reader reads the bytes as
// they stand, so every other finding still follows them.
#include <algorithm>
#include <cstdio>
#include <string>

#include "info/analysis_parts.h"
#include "info/wording.h"

namespace info {
namespace parts {

namespace {

std::int32_t swapped16(std::int32_t value) {
  return (value & 0xff) << 8 | (value >> 8 & 0xff);
}

std::string tracksText(const std::vector<std::int32_t>& tracks) {
  return (tracks.size() == 1 ? "track " : "tracks ") + indexList(tracks);
}

// The first record of usable track `t` and the records laid out in its
// room, from its summary, or for a track the budget left out, from walks
// of its own of at most kMostLooked records, in the summaries' room.
constexpr std::int32_t kMostLooked = 255;
static_assert(Scratch::kFirstRecords > kMostLooked,
              "a walk of the quirks fits in the summaries' room");

struct Start {
  bool known = false;
  std::int32_t count = 0, length = 0, laidOut = 0;
};

Start startOf(d88::D88Reader& reader, std::int32_t t, const TrackSummary& s,
              std::int64_t roomEnd, bool ownRoom) {
  Start start;
  if (s.summarised && !ownRoom) {
    if (s.listed == 0) return start;
    start = {true, s.firstCount, s.firstLength, s.laidOut};
    return start;
  }
  d88::RecordInfo first;
  if (reader.listRecords(t, &first, 1) != 1) return start;
  // The summaries are made: their room serves the walk.
  d88::RecordInfo* const laid = scratch().laidOut.data();
  start = {true, first.count, first.dataLength,
           reader.listLaidOut(t, roomEnd, laid, kMostLooked + 1)};
  return start;
}

}  // namespace

Quirks findQuirks(d88::D88Reader& reader,
                  const std::vector<const TrackSummary*>& tracks,
                  const std::vector<std::int64_t>& roomEnds) {
  Quirks q;
  const std::int32_t size = reader.diskSize();
  q.table160 = hasTable160(reader);
  // Entries 160-163 of a 160-entry table are a record's header, no entries.
  const std::int32_t entries =
      q.table160 ? d88::kShortTableTracks : d88::kTrackCount;
  for (std::int32_t t = 0; t < entries; ++t) {
    // Some writers fill the entries they do not use with the image's size.
    if (size > 0 && reader.trackOffset(t) == size) q.atImageEnd.push_back(t);
  }
  // In a 160-entry table, entries 160-163 are no tracks, and end no room:
  // the rooms are those of the 160 entries alone.
  std::vector<std::int64_t> rooms = roomEnds;
  if (q.table160) {
    const std::int64_t imageEnd =
        std::int64_t{reader.imageOffset(reader.currentImage())} + size;
    for (std::int32_t t = 0; t < entries; ++t) {
      if (tracks[static_cast<std::size_t>(t)] == nullptr) continue;
      const std::int64_t start = reader.trackPosition(t);
      std::int64_t end = imageEnd;
      for (std::int32_t u = 0; u < entries; ++u) {
        const std::int64_t other = reader.trackPosition(u);
        if (tracks[static_cast<std::size_t>(u)] != nullptr && other > start) {
          end = std::min(end, other);
        }
      }
      rooms[static_cast<std::size_t>(t)] = end;
    }
  }
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    const TrackSummary* s = tracks[static_cast<std::size_t>(t)];
    if (t >= entries || s == nullptr || reader.trackOffset(t) == size) {
      continue;
    }
    const std::int64_t start = reader.trackPosition(t);
    const std::int64_t roomEnd = rooms[static_cast<std::size_t>(t)];
    // A count of 0x1000 says 16 with its bytes swapped: so says the room.
    const Start first =
        startOf(reader, t, *s, roomEnd,
                roomEnd != roomEnds[static_cast<std::size_t>(t)]);
    if (!first.known) continue;
    if (first.count == 0 && first.length == 0 &&
        roomEnd - start == d88::kRecordHeaderSize) {
      // An unformatted track, written as one empty record.
      q.placeholders.push_back(t);
    } else if (first.count != first.laidOut && first.laidOut > 0 &&
               swapped16(first.count) == first.laidOut) {
      if (q.swapped.empty()) q.swappedCount = first.count;
      q.swapped.push_back(t);
      q.swappedRooms.push_back({start, roomEnd, first.laidOut});
    }
  }
  return q;
}

void quirkFindings(FindingList& out, const d88::D88Reader& reader,
                   const Quirks& q) {
  if (!q.swapped.empty()) {
    out.add(
        FindingKind::kRecordCountsByteSwapped, q.swapped.front(), -1, -1, [&] {
          char count[16];
          std::snprintf(count, sizeof count, "0x%04x",
                        static_cast<unsigned>(q.swappedCount));
          return tracksText(q.swapped) +
                 ": the record counts are byte-swapped, as a known "
                 "broken converter wrote them (" +
                 count + " for " + std::to_string(swapped16(q.swappedCount)) +
                 "); the content and layout are read with them swapped "
                 "back";
        });
  }
  if (!q.atImageEnd.empty()) {
    out.add(FindingKind::kUnusedEntriesAtImageEnd, q.atImageEnd.front(), -1, -1,
            [&] {
              const bool one = q.atImageEnd.size() == 1;
              return std::string(one ? "entry " : "entries ") +
                     indexList(q.atImageEnd) + " of the track table " +
                     (one ? "equals" : "equal") + " the image's size, " +
                     std::to_string(reader.diskSize()) +
                     ", as some writers mark unused entries; the content and "
                     "layout take " +
                     (one ? "it as an absent track" : "them as absent tracks");
            });
  }
  if (!q.placeholders.empty()) {
    out.add(FindingKind::kUnformattedTrackPlaceholder, q.placeholders.front(),
            -1, -1, [&] {
              const bool one = q.placeholders.size() == 1;
              return tracksText(q.placeholders) + (one ? " holds" : " hold") +
                     " only one record of count 0 and length 0, as some "
                     "writers mark an unformatted track; the content and "
                     "layout take " +
                     (one ? "it as unformatted" : "them as unformatted");
            });
  }
}

void causesFirst(Findings& findings, const Quirks& q) {
  const auto cause = [](FindingKind kind) {
    return kind == FindingKind::kSizeFieldMended ||
           kind == FindingKind::kTrackTable160 ||
           kind == FindingKind::kRecordCountsByteSwapped ||
           kind == FindingKind::kUnusedEntriesAtImageEnd ||
           kind == FindingKind::kUnformattedTrackPlaceholder;
  };
  std::stable_partition(findings.places.begin(), findings.places.end(),
                        [&cause](const Finding& f) { return cause(f.kind); });
  std::stable_partition(
      findings.counts.begin(), findings.counts.end(),
      [&cause](const std::pair<FindingKind, std::int64_t>& c) {
        return cause(c.first);
      });
  for (Finding& f : findings.places) {
    if ((f.kind == FindingKind::kRecordCountMismatch ||
         f.kind == FindingKind::kRecordCountsDisagree) &&
        std::find(q.swapped.begin(), q.swapped.end(), f.track) !=
            q.swapped.end()) {
      f.text += " (its counts are byte-swapped: record-counts-byte-swapped)";
    }
  }
}

void mendQuirks(std::vector<std::uint8_t>& image, const d88::D88Reader& reader,
                const Quirks& q) {
  const auto clear = [&image](std::int32_t t) {
    const auto at = static_cast<std::size_t>(d88::kTrackTableOffset +
                                             d88::kTrackEntrySize * t);
    if (at + d88::kTrackEntrySize <= image.size()) {
      std::fill_n(image.begin() + at, d88::kTrackEntrySize, 0);
    }
  };
  for (const std::int32_t t : q.atImageEnd) clear(t);
  for (const std::int32_t t : q.placeholders) clear(t);
  // The counts of the records laid out in each swapped track's room that
  // are swapped: a record whose count is already the room's is left alone.
  const std::int64_t base = reader.imageOffset(reader.currentImage());
  const auto held = static_cast<std::int64_t>(image.size());
  for (const Quirks::Room& room : q.swappedRooms) {
    const std::int64_t roomEnd = std::min(room.end - base, held);
    for (std::int64_t at = room.start - base;
         at >= 0 && d88::headerWithin(at, roomEnd);) {
      std::uint8_t* record = image.data() + at;
      const std::int32_t count =
          d88::readLe16(record + d88::kRecordCountOffset);
      if (count != room.records && swapped16(count) == room.records) {
        std::swap(record[d88::kRecordCountOffset],
                  record[d88::kRecordCountOffset + 1]);
      }
      at += d88::kRecordHeaderSize +
            d88::readLe16(record + d88::kRecordDataLengthOffset);
    }
  }
  if (!q.table160) return;
  // Entries 160-163 are the first record's header: the table of 164 entries
  // is made by moving everything after the 160th up to make room for them.
  constexpr std::int32_t kGap = d88::kHeaderSize - d88::kShortTableEnd;
  image.insert(image.begin() + d88::kShortTableEnd, kGap, 0);
  const auto moved = [&image](std::size_t at) {
    const auto value =
        static_cast<std::uint32_t>(d88::readLe32(image.data() + at));
    d88::writeLe32(image.data() + at, value + kGap);
  };
  for (std::int32_t t = 0; t < d88::kShortTableTracks; ++t) {
    const auto at = static_cast<std::size_t>(d88::kTrackTableOffset +
                                             d88::kTrackEntrySize * t);
    if (d88::readLe32(image.data() + at) != 0) moved(at);
  }
  moved(d88::kDiskSizeOffset);
}

}  // namespace parts
}  // namespace info
