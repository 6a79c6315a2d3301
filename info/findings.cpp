// SPDX-License-Identifier: MIT
// Findings: what other D88 readers trip over in an image, each with a stable
// identifier, a sentence and its place, bounded in number for each image.
#include <algorithm>
#include <cstdio>

#include "formats/identify.h"
#include "info/analysis_parts.h"
#include "info/wording.h"

namespace info {
namespace parts {

namespace {

using d88::RecordInfo;

// A signed copy of the kind count, so that the products and the subtraction below stay in
// std::int32_t.
constexpr auto kKindCount = static_cast<std::int32_t>(kFindingKindCount);
// The comparison is strict, so kSharedPlaces below comes to at least 1.
static_assert(kKindCount * kFirstPlaces < kPlacesKept,
              "every kind's first places fit in the places kept");
// Places kept beyond every kind's first ones.
constexpr std::int32_t kSharedPlaces = kPlacesKept - kKindCount * kFirstPlaces;

// The pattern may hold at most four conversions, each of long long size, as all four values are
// passed whatever it uses. printf ignores the surplus ones, so recordCount can give one value and
// idName four.
std::string format(const char* pattern, long long a, long long b = 0,
                   long long c = 0, long long d = 0) {
  // Longer text is cut at 255 characters and its NUL, never written past the array.
  char text[256];
  std::snprintf(text, sizeof text, pattern, a, b, c, d);
  return text;
}

// A record with c 1, h 0, r 5 and n 1 gives "C1 H0 R5 N1".
std::string idName(const RecordInfo& record) {
  return format("C%lld H%lld R%lld N%lld", record.c, record.h, record.r,
                record.n);
}

// The usual values of a record's status byte: what the controller said.
const char* statusName(std::int32_t status) {
  switch (status) {
    case d88::kStatusDeletedMark:
      return "deleted mark";
    case d88::kStatusIdCrcError:
      return "ID CRC error";
    case d88::kStatusDataCrcError:
      return "data CRC error";
    case d88::kStatusNoAddressMark:
      return "no address mark";
    case d88::kStatusNoDataMark:
      return "no data mark";
    // The caller prints the byte in hex before this name, so a value without a name can still be
    // told apart.
    default:
      return "an unknown status";
  }
}

}  // namespace

// Only exactly 1 takes the singular: 0 gives "0 records".
std::string recordCount(long long count) {
  return format(count == 1 ? "%lld record" : "%lld records", count);
}

// counted_ holds each kind's index in out_.counts, negative until the kind first occurs, so the
// counts stand in order of first occurrence. The reference points into a vector that a new kind
// can make grow: use it at once and do not hold it over another call.
std::int64_t& FindingList::count(FindingKind of) {
  std::int32_t& entry = counted_[findingIndex(of)];
  if (entry < 0) {
    // Taken before the append, the size is the index the new entry will have.
    entry = static_cast<std::int32_t>(out_.counts.size());
    out_.counts.emplace_back(of, 0);
  }
  return out_.counts[static_cast<std::size_t>(entry)].second;
}

// A kind's first places depend on neither budget, so a kind that turns up late still gets its own
// after others have used up the shared ones. Beyond them, both the image's share and the file's
// must have room. Nothing is changed here, so a caller may ask ahead, as trackFindings does.
bool FindingList::keepsMore(FindingKind of) const {
  return kept_[findingIndex(of)] < kFirstPlaces ||
         (shared_ < kSharedPlaces && file_.placesLeft > 0);
}

// Counting comes before the decision, so the total includes the places that are not kept.
bool FindingList::keep(FindingKind of) {
  ++count(of);
  if (!keepsMore(of)) {
    leaveOut();
    return false;
  }
  const std::size_t kind = findingIndex(of);
  // kept_ is still the number before this place. Were kFirstPlaces 3, the fourth place would be
  // the first one charged to the budgets. keepsMore has just found room in both, so neither goes
  // past its bound.
  if (kept_[kind] >= kFirstPlaces) {  // a place beyond the kind's first ones
    ++shared_;
    --file_.placesLeft;
  }
  ++kept_[kind];
  return true;
}

// For places given up without trying each one. Call it only once keepsMore has said no for the
// kind, since leaveOut draws its conclusion from that.
void FindingList::countUnkept(FindingKind of, std::int64_t places) {
  count(of) += places;
  leaveOut();
}

// Runs only after a place was refused. If the image's shared places are not used up, the refusal
// can only have come from the file's budget, so that is marked as spent. An image that filled its
// own share does not put the blame on the file. Either way the list is marked as cut short.
void FindingList::leaveOut() {
  if (shared_ < kSharedPlaces) file_.spent = true;
  out_.cutShort = true;
}

void boundedFinding(FindingList& out, FileBudget& file) {
  // Call this after findings have been added, as leaveOut sets `spent` while they are. `told`
  // lives in the file's budget, so of all the images sharing it only one carries the sentence.
  if (!file.spent || file.told) return;
  file.told = true;
  out.add(FindingKind::kReportBounded, -1, -1, -1, [] {
    return "the file's report is at its bound: its images keep at most " +
           std::to_string(kFilePlacesKept) +
           " places of findings beyond each kind's first " +
           std::to_string(kFirstPlaces) + " and " +
           std::to_string(kFileRangesKept) +
           " sector ID ranges in all; from here on the rest are counted, "
           "not kept";
  });
}

// Joins the place, the length if it is known, and whichever reasons headerFacts gives.
std::string trailingDataText(const d88::D88Reader& reader,
                             std::int64_t length) {
  const formats::HeaderFacts facts = formats::headerFacts(reader);
  const std::int64_t offset = reader.imageOffset(reader.currentImage());
  std::vector<std::string> why;
  if (facts.unknownMedia) {
    why.push_back(
        format("the media byte 0x%02llx is no known type", facts.mediaType));
  }
  // At most one reason about the size is given; a size below a header goes first.
  if (facts.sizeBelowHeader) {
    why.push_back("the size field says " + std::to_string(facts.size) +
                  " bytes, less than a header");
  } else if (facts.sizePastFile) {
    why.push_back("the size field says " + std::to_string(facts.size) +
                  " bytes where the file holds " + std::to_string(length));
  }
  const std::int32_t outside = facts.outside;
  if (outside > 0) {
    why.push_back(
        std::to_string(outside) +
        (outside == 1 ? " track offset points" : " track offsets point") +
        " outside the image");
  }
  std::string text = "the bytes from offset " + std::to_string(offset);
  // A negative length means that it is not known, and the sentence then leaves it out.
  if (length >= 0) text += " (" + std::to_string(length) + " of them)";
  text += " look like data after the images, not an image";
  for (std::size_t i = 0; i < why.size(); ++i) {
    // The test for the first reason comes first, so a single one follows the colon without "and".
    // Two read ": a, and b", three ": a, b, and c".
    text += (i == 0 ? ": " : i + 1 == why.size() ? ", and " : ", ") + why[i];
  }
  return text;
}

// Looks for the smallest positive offset, as tracks need not stand in table order: offsets 0,
// 0x1000 and 0x2a0 give 0x2a0. Only the first 160 entries count, because in a short table the
// later ones are record bytes. With no positive offset `first` stays 0.
bool hasTable160(const d88::D88Reader& reader) {
  std::int32_t first = 0;
  for (std::int32_t t = 0; t < d88::kShortTableTracks; ++t) {
    const std::int32_t offset = reader.trackOffset(t);
    if (offset > 0 && (first == 0 || offset < first)) first = offset;
  }
  return first == d88::kShortTableEnd;
}

// Images are numbered from 0, so the last one read is kMaxImages - 1.
std::string pastLastImageText(std::int64_t offset, std::int64_t length) {
  return "the " + std::to_string(length) + " bytes from offset " +
         std::to_string(offset) + " follow image " +
         std::to_string(d88::kMaxImages - 1) + " and are not read: a file is " +
         "read as at most " + std::to_string(d88::kMaxImages) + " images";
}

// The caller must have found the length to be below kHeaderSize; the sentence states it unchecked.
std::string shortTailText(std::int64_t offset, std::int64_t length) {
  return "the " + std::to_string(length) + " bytes from offset " +
         std::to_string(offset) +
         " follow the last image, fewer than an image's header of " +
         std::to_string(d88::kHeaderSize);
}

namespace {

// Older tools wrote a table of 160 entries: the first track then starts at
// 0x2a0, and entries 160-163 are its first record's header. Whether the
// table is such a one.
bool table160Finding(FindingList& out, const d88::D88Reader& reader) {
  // tableFindings needs the result too: it decides whether a track starting at 0x2a0 counts as
  // inside the header.
  if (!hasTable160(reader)) return false;
  out.add(FindingKind::kTrackTable160, -1, -1, -1, [&] {
    std::string entries;
    std::int32_t usable = 0;
    for (std::int32_t t = d88::kShortTableTracks; t < d88::kTrackCount; ++t) {
      entries += (t == d88::kShortTableTracks ? "" : ", ") +
                 disks::fieldText(reader.trackOffset(t));
      // Record bytes read as an offset may happen to fall within the image; these are the entries
      // that will show up as extra tracks.
      usable += reader.trackUsable(t) ? 1 : 0;
    }
    return "the track table has 160 entries (the first track starts at "
           "0x2a0): entries 160-163 are the first record's header, read as "
           "offsets " +
           entries + " (" + std::to_string(usable) +
           (usable == 1 ? " within the image, so read as a track)"
                        : " within the image, so read as tracks)");
  });
  return true;
}

// Tracks that start at one place, or whose walk runs on into the next;
// `starts` holds each usable track's start and index, in file order.
void overlapFindings(
    FindingList& out,
    const std::vector<std::pair<std::int64_t, std::int32_t>>& starts,
    const std::vector<const TrackSummary*>& summaries) {
  // Only neighbours in file order are compared, so none or one track gives nothing, and three
  // tracks at one place give two findings. Each is put on the later track of the pair.
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const auto& [before, a] = starts[i - 1];
    const auto& [start, b] = starts[i];
    // `summaries` is indexed by track number, not by position in `starts`, and may hold null for a
    // track.
    const TrackSummary* s = summaries[static_cast<std::size_t>(a)];
    if (start == before) {
      // C++17 does not let a lambda capture structured bindings by name, hence the copies `a = a,
      // b = b`.
      out.add(FindingKind::kTracksOverlap, b, -1, -1, [&, a = a, b = b] {
        return "tracks " + std::to_string(a) + " and " + std::to_string(b) +
               " start at the same place";
      });
    } else if (s != nullptr && s->summarised && s->end > start) {
      // A track that ends exactly where the next starts does not overlap it; its end must lie
      // beyond that start.
      out.add(FindingKind::kTracksOverlap, b, -1, -1, [&, a = a, b = b] {
        return "track " + std::to_string(a) + "'s records run on into track " +
               std::to_string(b);
      });
    }
  }
}

}  // namespace

void tableFindings(FindingList& out, const d88::D88Reader& reader,
                   const Image& image,
                   const std::vector<const TrackSummary*>& summaries) {
  if (reader.sizeMended()) {
    out.add(FindingKind::kSizeFieldMended, -1, -1, -1, [&] {
      return "the image's size field says " + std::to_string(image.sizeField) +
             ", which cannot be right: the image is read to the end of its "
             "last track, " +
             std::to_string(reader.diskSize()) + " bytes from its start";
    });
  }
  // A mended size field already has its finding above, so it is not reported again here. A
  // negative fileHolds means unknown.
  if (image.fileHolds >= 0 && image.sizeField > image.fileHolds &&
      !reader.sizeMended()) {
    out.add(FindingKind::kImagePastEnd, -1, -1, -1, [&] {
      return "the image's size field says " + std::to_string(image.sizeField) +
             " bytes, but the file holds only " +
             std::to_string(image.fileHolds) + " from its start";
    });
  }
  const bool table160 = table160Finding(out, reader);
  const std::string sizeText = disks::fieldText(reader.diskSize());
  std::vector<std::pair<std::int64_t, std::int32_t>> starts;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    const std::int32_t offset = reader.trackOffset(t);
    // Offset 0 marks an entry without a track.
    if (offset == 0) continue;
    const std::string track = "track " + std::to_string(t);
    if (!reader.trackUsable(t)) {
      out.add(FindingKind::kTrackOutsideImage, t, -1, -1, [&] {
        return track + " starts at offset " + disks::fieldText(offset) +
               ", beyond the image's size of " + sizeText + "; it is not read";
      });
      // An unusable track stays out of `starts` and so takes no part in the overlap check.
      continue;
    }
    starts.emplace_back(reader.trackPosition(t), t);
    // With a 160-entry table the header ends at 0x2a0, so a track at 0x2a0 is in order while one
    // at 0x100 is still reported.
    if (offset < d88::kHeaderSize &&
        !(table160 && offset >= d88::kShortTableEnd)) {
      out.add(FindingKind::kTrackBeforeHeader, t, -1, -1, [&] {
        return track + " starts at offset " + disks::fieldText(offset) +
               (offset < 0 ? ", before the image's start"
                           : ", inside the image's header");
      });
    }
  }
  // Pairs sort by start, then by track index, which overlapFindings relies on: tracks sharing a
  // start are named lower index first.
  std::sort(starts.begin(), starts.end());
  overlapFindings(out, starts, summaries);
}

void trackFindings(FindingList& out, std::int32_t track, const TrackSummary& s,
                   Expected expected, bool lastTrack) {
  const std::string where = "track " + std::to_string(track) + ": ";
  // Makes one finding for a whole tally, or none for an empty one. `what` supplies the words after
  // the number, as in "track 3: 2 records marked as deleted data (first: record 4, C1 H1 R5 N1)".
  auto add = [&](FindingKind kind, const Tally& tally, auto what) {
    if (tally.count == 0) return;
    out.add(kind, track, tally.first, tally.count, [&] {
      return where + recordCount(tally.count) + " " + what() +
             " (first: record " + std::to_string(tally.first) + ", " +
             idName(tally.example) + ")";
    });
  };
  add(FindingKind::kDataLengthMismatch, s.badLength,
      [] { return "whose data length is not the size its N gives"; });
  // When the records disagree there is no single count to hold against the records found, so the
  // mismatch below is tried only when they agree, and only if the track listed a record at all.
  if (s.otherCount.count > 0) {
    // Its sentence counts no records: `records` stays null.
    out.add(FindingKind::kRecordCountsDisagree, track, s.otherCount.first, -1,
            [&] {
              return where + "its records disagree on the record count (" +
                     std::to_string(s.firstCount) + " at record 0, " +
                     std::to_string(s.otherCount.example.count) +
                     " at record " + std::to_string(s.otherCount.first) + ")";
            });
  } else if (s.listed > 0 && s.firstCount != s.laidOut) {
    // With a first count of 16 and 15 records laid out: "the record count says 16, but 15 records
    // stand before the next track".
    out.add(FindingKind::kRecordCountMismatch, track, -1, s.laidOut, [&] {
      return where + "the record count says " + std::to_string(s.firstCount) +
             ", but " + recordCount(s.laidOut) +
             (s.laidOut == 1 ? " stands" : " stand") +
             (lastTrack ? " before the image's end" : " before the next track");
    });
  }
  add(FindingKind::kDuplicateId, s.duplicates, [&] {
    return std::string(s.duplicates.count == 1 ? "repeats" : "repeat") +
           " an earlier sector ID, and only the first is read";
  });
  add(FindingKind::kIdOffTrack, s.offTrack(expected.c, expected.h), [&] {
    return "whose C or H is not the track's (C" + std::to_string(expected.c) +
           " H" + std::to_string(expected.h) + ")";
  });
  add(FindingKind::kDeletedData, s.deleted,
      [] { return "marked as deleted data"; });
  // A track may hold 255 status values, and a hostile table shares one
  // track among all its entries: once no place of the kind is kept, the
  // rest are counted at once.
  for (std::size_t i = 0; i < s.statuses.size(); ++i) {
    // Asked anew on each pass, since the add below may have taken the last place. The remainder
    // includes the current status: stopping at index 4 of 10 counts 6.
    if (!out.keepsMore(FindingKind::kSectorStatus)) {
      out.countUnkept(FindingKind::kSectorStatus,
                      static_cast<std::int64_t>(s.statuses.size() - i));
      break;
    }
    const auto& [status, tally] = s.statuses[i];
    add(FindingKind::kSectorStatus, tally, [status = status] {
      return format("with status 0x%02llx, ", status) + statusName(status);
    });
  }
  add(FindingKind::kSingleDensity, s.singleDensity,
      [] { return "in single density (FM)"; });
}

void unsummarisedFinding(FindingList& out,
                         const std::vector<std::int32_t>& leftOut,
                         const std::vector<std::int32_t>& runOn) {
  // Also guards front() below, which needs an element. One finding, put on the first track left
  // out, names them all.
  if (leftOut.empty()) return;
  out.add(FindingKind::kTracksUnsummarised, leftOut.front(), -1, -1, [&] {
    const std::size_t count = leftOut.size();
    std::string text = (count == 1 ? "track " : "tracks ") +
                       indexList(leftOut) + (count == 1 ? " is" : " are") +
                       " not summarised: an image's walks may take " +
                       std::to_string(kRecordBudget) + " records and " +
                       std::to_string(kDataBudget) +
                       " bytes of sector data, and ";
    // Without a track that ran on, the budget went on the earlier tracks' own records; otherwise
    // the ones that ran on are named as the cause.
    if (runOn.empty()) {
      return text + "the tracks before took that much";
    }
    return text +
           (runOn.size() == 1 ? "the walk of track " + indexList(runOn) +
                                    " runs on past its track"
                              : "the walks of tracks " + indexList(runOn) +
                                    " run on past their tracks") +
           ", over the records of others";
  });
}

}  // namespace parts
}  // namespace info
