// SPDX-License-Identifier: MIT
// Whether an image's content, its sectors in logical order, is that of a raw
// sector image (.2d, .2dd, .2hd, .img), which holds every track of a run of
// cylinders and sides, each with the same number of sectors of one size.
#include <algorithm>
#include <string>

#include "info/analysis_parts.h"

namespace info {
namespace parts {

namespace {

// The causes about the tracks and their IDs that are findings of the image,
// which tell the rest: those given before tracks-missing, and after it.
constexpr FindingKind kCausesBefore[] = {FindingKind::kTracksUnsummarised,
                                         FindingKind::kTracksOverlap};
constexpr FindingKind kCausesAfter[] = {FindingKind::kDuplicateId,
                                        FindingKind::kIdOffTrack};

std::int32_t firstTrack(const Findings& findings, FindingKind kind) {
  for (const Finding& f : findings.places) {
    if (f.kind == kind) return f.track;
  }
  return -1;
}

// A kind is counted once it has a place.
bool counted(const Findings& findings, FindingKind kind) {
  for (const auto& entry : findings.counts) {
    if (entry.first == kind) return true;
  }
  return false;
}

std::string tracksText(std::int32_t track) {
  return "track " + std::to_string(track);
}

// The cylinders and sides the usable tracks make, or the tracks-missing
// reason. By 2 x C + H, a run from track 0 of an even number of tracks is
// double-sided, and every even track alone single-sided; indexed by
// cylinder, a run from track 0 is single-sided.
bool shape(const std::vector<std::int32_t>& usable, bool indexedByCylinder,
           Geometry& g, NotRegular& why) {
  why.id = layoutReasonId(LayoutReason::kTracksMissing);
  if (usable.empty()) {
    why.text = "no track is usable";
    return false;
  }
  const auto n = static_cast<std::int32_t>(usable.size());
  auto firstGap = [&](std::int32_t step) {
    for (std::int32_t i = 0; i < n; ++i) {
      if (usable[static_cast<std::size_t>(i)] != step * i) return step * i;
    }
    return -1;
  };
  const bool oneSide = !indexedByCylinder && n > 1 && usable[1] == 2;
  const std::int32_t gap = firstGap(oneSide ? 2 : 1);
  if (gap < 0 && (indexedByCylinder || oneSide || n == 1)) {
    g.cylinders = n;
    g.heads = 1;
    return true;
  }
  if (gap < 0 && n % 2 == 0) {
    g.cylinders = n / 2;
    g.heads = 2;
    return true;
  }
  if (gap < 0) {
    why.track = n;
    why.text = tracksText(n) + " is missing, so cylinder " +
               std::to_string(n / 2) + " has one side only";
    return false;
  }
  why.track = gap;
  why.text = tracksText(gap) + " is missing, though " +
             tracksText(usable.back()) + " is present";
  return false;
}

}  // namespace

void contentLayout(Image& im, const std::vector<const TrackSummary*>& tracks,
                   bool indexedByCylinder) {
  std::vector<std::int32_t> usable;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    if (tracks[static_cast<std::size_t>(t)] != nullptr) usable.push_back(t);
  }
  Geometry g;
  NotRegular missing;
  const bool shaped = shape(usable, indexedByCylinder, g, missing);
  std::vector<NotRegular>& why = im.notRegular;
  auto causes = [&](const auto& kinds) {
    for (const FindingKind kind : kinds) {
      if (counted(im.findings, kind)) {
        why.push_back(
            NotRegular{findingId(kind), firstTrack(im.findings, kind), ""});
      }
    }
  };
  causes(kCausesBefore);
  if (!shaped) why.push_back(missing);
  causes(kCausesAfter);
  // Sector counts and sizes, against the first summarised track's.
  const TrackSummary* first = nullptr;
  std::int32_t firstAt = -1, sized = -1;
  bool countsDiffer = false, sizesDiffer = false;
  for (std::int32_t t : usable) {
    const TrackSummary* s = tracks[static_cast<std::size_t>(t)];
    if (!s->summarised) continue;
    if (first == nullptr) {
      first = s;
      firstAt = t;
    } else if (!countsDiffer && s->sectors != first->sectors) {
      countsDiffer = true;
      why.push_back(NotRegular{
          layoutReasonId(LayoutReason::kSectorCountsDiffer), t,
          tracksText(firstAt) + " holds " + std::to_string(first->sectors) +
              (first->sectors == 1 ? " sector, " : " sectors, ") +
              tracksText(t) + " holds " + std::to_string(s->sectors)});
    }
    if (sizesDiffer || s->sectors == 0) continue;
    if (s->sectorBytes < 0) {
      sizesDiffer = true;
      why.push_back(NotRegular{
          layoutReasonId(LayoutReason::kSectorSizesDiffer), t,
          tracksText(t) + " holds sectors of " + std::to_string(s->sizes[0]) +
              " and " + std::to_string(s->sizes[1]) + " bytes"});
    } else if (sized < 0) {
      sized = t;
      g.sectorBytes = s->sectorBytes;
    } else if (s->sectorBytes != g.sectorBytes) {
      sizesDiffer = true;
      why.push_back(NotRegular{
          layoutReasonId(LayoutReason::kSectorSizesDiffer), t,
          tracksText(sized) + "'s sectors hold " +
              std::to_string(g.sectorBytes) + " bytes, " + tracksText(t) +
              "'s hold " + std::to_string(s->sectorBytes)});
    }
  }
  if (!why.empty()) return;
  g.sectors = first != nullptr ? first->sectors : 0;
  im.geometry = g;
}

}  // namespace parts
}  // namespace info
