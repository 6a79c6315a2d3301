// SPDX-License-Identifier: MIT
// The analysis of one file, image by image: the header, recognition and
// cuts, then the tracks' summaries and the findings they give.
#include "info/analysis.h"

#include <cerrno>
#include <optional>

#include "disks/replaced_files.h"
#include "info/analysis_parts.h"
#include "platform/shown_text.h"

namespace info {

const char* diskKindName(disks::DiskKind kind) {
  switch (kind) {
    case disks::DiskKind::kProgram:
      return "program";
    case disks::DiskKind::kData:
      return "data";
    case disks::DiskKind::kNone:
      break;
  }
  return "none";
}

const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kWhole:
      return "whole";
    case Outcome::kShort:
      return "short";
    case Outcome::kNotCut:
      break;
  }
  return "not-cut";
}

namespace {

using d88::D88Reader;
using parts::TrackSummary;

const char* mediaName(std::int32_t type) {
  switch (type) {
    case d88::kMedia2D:
      return "2D";
    case d88::kMedia2DD:
      return "2DD";
    case d88::kMedia2HD:
      return "2HD";
    case d88::kMedia1D:
      return "1D";
    case d88::kMedia1DD:
      return "1DD";
    default:
      return "";
  }
}

class Analyser {
 public:
  Analyser(D88Reader& reader, Depth depth)
      : reader_(reader),
        listSectors_(depth.listSectors),
        contentMd5_(depth.contentMd5),
        summaries_(reader, depth.listSectors) {}

  Image image(std::int32_t index);

 private:
  void readHeader(Image& im);
  void recognise(Image& im, const disks::Recognition& seen);
  Cut cut(const disks::FileCut& file);
  bool byCylinder(const Image& im,
                  const std::vector<const TrackSummary*>& tracks) const;
  void keepRanges(const TrackSummary& s, TrackIds& ids);
  void summarise(Image& im);

  D88Reader& reader_;
  bool listSectors_;
  bool contentMd5_;
  parts::TrackSummaries summaries_;
  parts::FileBudget budget_;
  std::int64_t explained_ = 0;  // records the explanations of cuts walked
};

void Analyser::readHeader(Image& im) {
  im.nameBytes = reader_.diskName();
  im.name = showName(im.nameBytes);
  im.mediaType = reader_.mediaType();
  im.mediaName = mediaName(im.mediaType);
  im.writeProtect = reader_.writeProtect();
  im.writeProtected = im.writeProtect == d88::kWriteProtected;
  const std::int32_t size = reader_.diskSize();
  im.sizeField = static_cast<std::uint32_t>(size);
  if (size < 0) im.sizeAsRead = size;
  if (reader_.fileSize() >= 0) im.fileHolds = reader_.fileSize() - im.offset;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    im.tracksPresent += reader_.trackOffset(t) != 0 ? 1 : 0;
    im.tracksUsable += reader_.trackUsable(t) ? 1 : 0;
  }
}

void Analyser::recognise(Image& im, const disks::Recognition& seen) {
  im.kind = seen.kind;
  im.program = parts::probe(reader_, disks::kProgramSignature, seen.program);
  im.data = parts::probe(reader_, disks::kDataSignature, seen.data);
  for (const disks::FileCut& file : disks::cutList(seen.kind)) {
    im.cuts.push_back(cut(file));
  }
}

Cut Analyser::cut(const disks::FileCut& file) {
  std::vector<std::uint8_t>& run = parts::scratch().run;
  const auto runLength = static_cast<std::size_t>(file.skip + file.length);
  if (run.size() < runLength) run.resize(runLength);
  const disks::CutResult result = disks::cut(
      reader_, file, run.data(), static_cast<std::int32_t>(run.size()));
  Cut c;
  c.name = file.name;
  c.length = file.length;
  c.outcome = result.outcome;
  c.bytes = result.bytes;
  if (result.outcome != Outcome::kNotCut) {
    c.crc32 = parts::crcAdd(parts::crcStart(), run.data() + file.skip, c.bytes);
  }
  if (result.outcome == Outcome::kWhole) return c;
  if (explained_ < kExplanationBudget) {
    const std::int64_t before = reader_.recordsWalked();
    c.reason = disks::explainCut(reader_, result);
    explained_ += reader_.recordsWalked() - before;
    return c;
  }
  c.reason.kind = "not-explained";
  c.reason.at = result.stoppedAt;
  c.reason.n = file.n;
  c.reason.text = "sector " + disks::sectorName(result.stoppedAt) +
                  " ends the run; why is not worked out: the explanations of "
                  "a file's cuts may walk " +
                  std::to_string(kExplanationBudget) +
                  " records, and those before took that";
  return c;
}

// Single-sided media: the table may hold one entry a cylinder.
bool Analyser::byCylinder(
    const Image& im, const std::vector<const TrackSummary*>& tracks) const {
  if (!d88::singleSided(im.mediaType)) return false;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    const TrackSummary* s = tracks[static_cast<std::size_t>(t)];
    if (s == nullptr || !s->summarised) continue;
    if (s->listed != 0 && !s->holds(t, 0)) return false;
  }
  return true;
}

// A track's ID ranges, as many as the file's budget still allows; the
// records of those left out are counted in moreRecords.
void Analyser::keepRanges(const TrackSummary& s, TrackIds& ids) {
  const auto all = static_cast<std::int32_t>(s.ranges.size());
  const std::int32_t kept = std::min(all, budget_.rangesLeft);
  budget_.rangesLeft -= kept;
  ids.ranges.assign(s.ranges.begin(), s.ranges.begin() + kept);
  ids.moreRecords = s.moreRecords;
  for (std::int32_t i = kept; i < all; ++i) {
    ids.moreRecords += s.ranges[static_cast<std::size_t>(i)].records;
  }
  if (kept < all) budget_.spent = true;
}

void Analyser::summarise(Image& im) {
  summaries_.startImage(im.fileHolds >= 0 ? im.fileHolds : 0);
  // In track order, so that the budget goes to the first tracks.
  std::vector<const TrackSummary*> tracks(d88::kTrackCount, nullptr);
  std::vector<std::int64_t> roomEnds(d88::kTrackCount, -1);
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    if (!reader_.trackUsable(t)) continue;
    const auto at = static_cast<std::size_t>(t);
    roomEnds[at] = reader_.trackRoomEnd(t);
    tracks[at] = &summaries_.get(t, roomEnds[at]);
  }
  parts::FindingList findings(im.findings, budget_);
  parts::tableFindings(findings, reader_, im, tracks);
  const bool indexedByCylinder = byCylinder(im, tracks);
  if (d88::singleSided(im.mediaType)) {
    findings.add(FindingKind::kSingleSided, -1, -1, -1, [&] {
      return im.mediaName +
             (indexedByCylinder
                  ? " media: the track table is indexed by cylinder, one "
                    "entry a cylinder; d88extract looks tracks up as 2 x C "
                    "+ H"
                  : " media: the track table is indexed as 2 x C + H, every "
                    "odd entry for the missing second side");
    });
  }
  const std::int64_t imageEnd = im.offset + reader_.diskSize();
  std::uint32_t crc = parts::crcStart();
  std::vector<std::int32_t> leftOut, runOn;
  std::vector<const TrackSummary*> summarised;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    const TrackSummary* s = tracks[static_cast<std::size_t>(t)];
    if (s == nullptr) continue;
    const std::int64_t roomEnd = roomEnds[static_cast<std::size_t>(t)];
    TrackIds ids;
    ids.track = t;
    ids.summarised = s->summarised;
    if (!s->summarised) {
      leftOut.push_back(t);
      if (listSectors_) im.sectors.push_back(ids);
      continue;
    }
    ++im.tracksSummarised;
    summarised.push_back(s);
    if (s->end > roomEnd) runOn.push_back(t);
    crc = parts::crcJoin(crc, s->crc32, s->dataBytes);
    im.dataBytes += s->dataBytes;
    const parts::Expected expected = indexedByCylinder
                                         ? parts::Expected{t, 0}
                                         : parts::Expected{t / 2, t % 2};
    parts::trackFindings(findings, t, *s, expected, roomEnd == imageEnd);
    if (listSectors_) {
      ids.records = s->listed;
      keepRanges(*s, ids);
      im.sectors.push_back(ids);
    }
  }
  im.dataCrc32 = crc;
  parts::unsummarisedFinding(findings, leftOut, runOn);
  parts::boundedFinding(findings, budget_);
  ContentChecksum content;
  im.contentLeftOut = parts::contentChecksum(summarised, summaries_.content(),
                                             contentMd5_, crc, content);
  if (im.contentLeftOut.empty()) im.content = content;
  parts::contentLayout(im, tracks, indexedByCylinder);
}

Image Analyser::image(std::int32_t index) {
  Image im;
  im.index = index;
  im.offset = reader_.imageOffset(index);
  std::uint8_t sector[disks::kSignatureSectorSize];
  const std::optional<disks::Recognition> seen =
      disks::openKnownDisk(reader_, index, sector);
  if (!seen) return im;
  im.headerRead = true;
  im.sectorsListed = listSectors_;
  readHeader(im);
  recognise(im, *seen);
  const std::string trailing = im.kind == disks::DiskKind::kNone
                                   ? parts::trailingDataText(reader_, im)
                                   : std::string();
  if (!trailing.empty()) {
    // One finding for the whole of it, not hundreds drawn from noise.
    im.trailingData = true;
    parts::FindingList findings(im.findings, budget_);
    findings.add(FindingKind::kTrailingData, -1, -1, -1,
                 [&] { return trailing; });
    return im;
  }
  summarise(im);
  return im;
}

}  // namespace

FileReport analyse(const std::string& path, Depth depth) {
  FileReport report;
  report.path = path;
  report.shownPath = showPath(path);
  report.pathIsUtf8 = platform::isUtf8(path);
  D88Reader reader;
  if (!reader.open(path.c_str())) {
    report.openError = errno;
    return report;
  }
  report.opened = true;
  report.size = reader.fileSize();
  Analyser analyser(reader, depth);
  disks::ReplacedFiles replaced;
  for (std::int32_t i = 0; i < reader.imageCount(); ++i) {
    Image im = analyser.image(i);
    for (const Cut& cut : im.cuts) {
      if (cut.outcome != Outcome::kNotCut) replaced.wrote(cut.name, i);
    }
    im.replaces = replaced.take(i);
    report.images.push_back(std::move(im));
  }
  report.ioError = reader.ioError();
  return report;
}

}  // namespace info
