// SPDX-License-Identifier: MIT
// The analysis of one file, image by image: the header, recognition and
// cuts, then the tracks' summaries and the findings they give.
#include "info/analysis.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "disks/replaced_files.h"
#include "info/analysis_parts.h"
#include "info/enum_names.h"
#include "platform/shown_text.h"

namespace info {

namespace {

using d88::D88Reader;
using parts::TrackSummary;

class Analyser {
 public:
  /// Reads the images of `reader`, the file at `path`; an analyser of a
  /// disk as meant (`asMeant`) looks for no quirks in it.
  Analyser(D88Reader& reader, Depth depth, const std::string& path,
           bool asMeant = false)
      : reader_(reader),
        depth_(depth),
        listSectors_(depth.listSectors),
        contentMd5_(depth.contentMd5),
        path_(path),
        asMeant_(asMeant),
        summaries_(reader, depth.listSectors) {}

  /// Analyses image `index` into `im`; false, with `im` unused, when its
  /// header is not plausibly an image's and `plausibleOnly`.
  bool image(std::int32_t index, Image& im, bool plausibleOnly);

 private:
  void readHeader(Image& im);
  void recognise(Image& im, const disks::Recognition& seen);
  Cut cut(const disks::FileCut& file);
  bool byCylinder(const Image& im,
                  const std::vector<const TrackSummary*>& tracks) const;
  void keepRanges(const TrackSummary& s, TrackIds& ids);
  void summarise(Image& im);
  void readAsMeant(Image& im);

  D88Reader& reader_;
  Depth depth_;
  bool listSectors_;
  bool contentMd5_;
  const std::string& path_;
  bool asMeant_;
  parts::TrackSummaries summaries_;
  parts::Quirks quirks_;                       // of the image summarised last
  std::int64_t asMeantLeft_ = kAsMeantBudget;  // for the whole file
  parts::FileBudget budget_;
};

Verdict verdictOf(const Image& im) {
  Verdict v;
  v.findingKinds = static_cast<std::int32_t>(im.findings.counts.size());
  if (im.kind == disks::DiskKind::kNone) return v;
  for (const Cut& c : im.cuts) {
    ++v.files;
    v.whole += c.outcome == Outcome::kWhole ? 1 : 0;
    v.cutShort += c.outcome == Outcome::kShort ? 1 : 0;
    v.notCut += c.outcome == Outcome::kNotCut ? 1 : 0;
  }
  v.state = v.whole == v.files ? VerdictState::kWhole : VerdictState::kDamaged;
  return v;
}

void Analyser::readHeader(Image& im) {
  im.nameBytes = reader_.diskName();
  im.name = showName(im.nameBytes);
  im.mediaType = reader_.mediaType();
  im.mediaName = mediaName(im.mediaType);
  im.writeProtect = reader_.writeProtect();
  im.writeProtected = im.writeProtect == d88::kWriteProtected;
  const std::int32_t size = reader_.sizeField();
  im.sizeField = static_cast<std::uint32_t>(size);
  im.sizeTaken = reader_.diskSize();
  if (size < 0 || reader_.sizeMended()) im.sizeAsRead = reader_.diskSize();
  if (reader_.fileSize() >= 0) im.fileHolds = reader_.fileSize() - im.offset;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    im.tracksPresent += reader_.trackOffset(t) != 0 ? 1 : 0;
    im.tracksUsable += reader_.trackUsable(t) ? 1 : 0;
  }
}

void Analyser::recognise(Image& im, const disks::Recognition& seen) {
  im.kind = seen.kind;
  im.program = parts::probe(disks::kProgramSignature, seen.program);
  im.data = parts::probe(disks::kDataSignature, seen.data);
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
  // The run's own account of its stop, in words: no walk of its own.
  if (result.outcome != Outcome::kWhole) {
    c.reason = disks::explainCut(result);
  }
  return c;
}

// Single-sided media: the table may hold one entry a cylinder.
bool Analyser::byCylinder(
    const Image& im, const std::vector<const TrackSummary*>& tracks) const {
  if (!d88::singleSided(im.mediaType)) return false;
  // One summarised track with records but none for C = t, H = 0 settles that the table is not by
  // cylinder. Entry 5 would hold C5 H0 by cylinder, but C2 H1 when indexed as 2 x C + H. Tracks
  // that are absent, not summarised or without records decide nothing, so a disk with no others
  // passes as by cylinder.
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
  // With 5 ranges left and a track of 8, the first 5 are kept, the records of the other 3 are
  // added to moreRecords, and the tracks after it get no ranges.
  const std::int32_t kept = std::min(all, budget_.rangesLeft);
  budget_.rangesLeft -= kept;
  ids.ranges.assign(s.ranges.begin(), s.ranges.begin() + kept);
  ids.moreRecords = s.moreRecords;
  for (std::int32_t i = kept; i < all; ++i) {
    ids.moreRecords += s.ranges[static_cast<std::size_t>(i)].records;
  }
  // Marks that something was left out; using the budget up exactly does not count. summarise hands
  // the budget to boundedFinding.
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
  quirks_ =
      asMeant_ ? parts::Quirks() : parts::findQuirks(reader_, tracks, roomEnds);
  parts::quirkFindings(findings, reader_, quirks_);
  parts::boundedFinding(findings, budget_);
  parts::causesFirst(im.findings, quirks_);
  ContentChecksum content;
  im.contentLeftOut = parts::contentChecksum(summarised, summaries_.content(),
                                             contentMd5_, crc, content);
  if (im.contentLeftOut.empty()) im.content = content;
  parts::contentLayout(im, tracks, indexedByCylinder);
}

bool Analyser::image(std::int32_t index, Image& im, bool plausibleOnly) {
  im.index = index;
  im.offset = reader_.imageOffset(index);
  std::uint8_t sector[disks::kSignatureSectorSize];
  const std::optional<disks::Recognition> seen =
      disks::openKnownDisk(reader_, index, sector);
  if (!seen) return true;
  if (plausibleOnly && !formats::plausibleImage(reader_)) return false;
  im.headerRead = true;
  im.sectorsListed = listSectors_;
  readHeader(im);
  recognise(im, *seen);
  summarise(im);
  if (quirks_.any()) readAsMeant(im);
  im.verdict = verdictOf(im);
  return true;
}

// The content and layout of the disk the image's quirks stand for: the
// image's bytes, mended in memory, read by a reader of their own.
void Analyser::readAsMeant(Image& im) {
  const std::int64_t size = im.sizeTaken;
  const std::int64_t bytes =
      im.fileHolds >= 0 ? std::min(size, im.fileHolds) : size;
  if (bytes < d88::kHeaderSize || bytes > asMeantLeft_) return;
  asMeantLeft_ -= bytes;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(bytes));
  std::int64_t got = 0;
  if (!path_.empty()) {
    // One read of the file, past the reader's window.
    d88::InputFile input;
    if (!input.open(path_.c_str())) return;
    got =
        input.readAt(im.offset, image.data(), static_cast<std::int32_t>(bytes));
  } else {
    // An archive's member, which the reader holds in memory.
    while (got < bytes) {
      const std::int32_t step =
          reader_.readBytes(im.offset + got, image.data() + got,
                            static_cast<std::int32_t>(std::min<std::int64_t>(
                                bytes - got, d88::kWindowSize)));
      if (step <= 0) break;
      got += step;
    }
  }
  if (got < d88::kHeaderSize) return;
  image.resize(static_cast<std::size_t>(got));
  parts::mendQuirks(image, reader_, quirks_);
  D88Reader meant;
  meant.openMemory(std::move(image), d88::FileIdentity());
  Analyser other(meant, depth_, path_, /*asMeant=*/true);
  if (!meant.selectImage(0)) return;
  Image m;
  other.readHeader(m);
  other.summarise(m);
  AsRead asRead;
  asRead.content = im.content;
  asRead.contentLeftOut = im.contentLeftOut;
  asRead.geometry = im.geometry;
  im.content = m.content;
  im.contentLeftOut = m.contentLeftOut;
  im.geometry = m.geometry;
  im.notRegular = m.notRegular;
  const auto sameContent = [](const std::optional<ContentChecksum>& a,
                              const std::optional<ContentChecksum>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->crc32 == b->crc32 && a->bytes == b->bytes &&
                   a->sectors == b->sectors));
  };
  const auto sameGeometry = [](const std::optional<Geometry>& a,
                               const std::optional<Geometry>& b) {
    return a.has_value() == b.has_value() &&
           (!a ||
            (a->cylinders == b->cylinders && a->heads == b->heads &&
             a->sectors == b->sectors && a->sectorBytes == b->sectorBytes));
  };
  im.readAsMeant = true;
  // Whatever the two readings report differently, the line says.
  if (!sameContent(asRead.content, im.content) ||
      asRead.contentLeftOut != im.contentLeftOut ||
      !sameGeometry(asRead.geometry, im.geometry)) {
    im.asRead = asRead;
  }
}

// The last image from `first` on that d88extract would cut files from, -1
// when none; image `first` is selected again after.
std::int32_t lastRecognised(D88Reader& reader, std::int32_t first) {
  std::int32_t last = -1;
  std::uint8_t sector[disks::kSignatureSectorSize];
  for (std::int32_t i = first; i < reader.imageCount(); ++i) {
    const std::optional<disks::Recognition> seen =
        disks::openKnownDisk(reader, i, sector);
    // Goes on to the end of the file instead of stopping at a hit, because the caller needs the
    // last one.
    if (seen && seen->kind != disks::DiskKind::kNone) last = i;
  }
  // The search has moved the reader. When analyse leaves its loop after this, trailingDataText
  // gets the reader standing on the image where the trailing data begins.
  reader.selectImage(first);
  return last;
}

}  // namespace

namespace {

// The report of the file (or archive member) `reader` holds, as `opened`
// says it was opened; `path` is the file's, "" for a member.
void analyseOpened(D88Reader& reader, const formats::OpenedDiskFile& opened,
                   const std::string& path, Depth depth, FileReport& report) {
  report.opened = true;
  report.size = opened.fileSize;
  report.kind = opened.kind;
  report.identified = opened.identified;
  report.formatNotes.insert(report.formatNotes.end(), opened.notes.begin(),
                            opened.notes.end());
  parts::FileBudget fileBudget;
  parts::FindingList findings(report.findings, fileBudget);
  // d88extract reads every image, whatever its header looks like: the
  // images up to the last one it cuts files from are images, and a file
  // that holds one is a D88 file to it. Only where a header is not
  // plausible are the images after it looked at for that.
  std::int32_t lastKnown = -1;
  if (opened.kind == formats::Reading::kNotD88) {
    lastKnown = lastRecognised(reader, 0);
  }
  if (lastKnown >= 0) {
    report.kind = formats::Reading::kD88;
  } else if (opened.kind == formats::Reading::kNotD88) {
    // What the reader would make of it is noise, not images.
    report.notD88 = formats::notD88Text(opened);
    report.ioError = reader.ioError();
    return;
  }
  if (opened.kind == formats::Reading::kRaw) {
    const formats::RawGeometry& g = *opened.identified.raw.geometry;
    report.raw = g;
    findings.add(FindingKind::kRawSectorImage, -1, -1, -1, [&] {
      return "no D88 file, but a raw sector image of " +
             formats::rawGeometryText(g) + " by its size of " +
             std::to_string(opened.fileSize) +
             " bytes: read as the one regular image made from it";
    });
  }
  // A raw sector image or another format is read as it was made, with no
  // quirks to mend.
  Analyser analyser(reader, depth, path,
                    opened.kind == formats::Reading::kRaw ||
                        opened.kind == formats::Reading::kFormat);
  const std::int32_t count = reader.imageCount();
  disks::ReplacedFiles replaced;
  std::int32_t taken = 0;
  while (taken < count) {
    Image im;
    if (!analyser.image(taken, im, taken > lastKnown)) {
      lastKnown = lastRecognised(reader, taken);
      if (lastKnown < taken) break;
      continue;
    }
    for (const Cut& cut : im.cuts) {
      if (cut.outcome != Outcome::kNotCut) replaced.wrote(cut.name, taken);
    }
    im.replaces = replaced.take(taken);
    report.images.push_back(std::move(im));
    ++taken;
  }
  // Which later image's file replaces each file an image would write.
  std::map<std::string, std::int32_t> lastWriter;
  for (auto im = report.images.rbegin(); im != report.images.rend(); ++im) {
    for (Cut& c : im->cuts) {
      if (c.outcome == Outcome::kNotCut) continue;
      const auto later = lastWriter.find(c.name);
      if (later != lastWriter.end()) {
        c.replacedBy = later->second;
      } else {
        lastWriter.emplace(c.name, im->index);
      }
    }
  }
  // Bytes after the last plausible image are the file's, not an image.
  const std::int64_t size = reader.fileSize();
  if (taken < count) {
    const std::int64_t offset = reader.imageOffset(taken);
    const std::int64_t length = size >= 0 ? size - offset : -1;
    findings.add(FindingKind::kTrailingData, -1, -1, -1,
                 [&] { return parts::trailingDataText(reader, length); });
    report.trailingOffset = offset;
    report.trailingLength = length;
  } else if (count > 0 && size >= 0 && report.images.back().headerRead &&
             report.images.back().sizeTaken >= d88::kHeaderSize) {
    // The scan ended where less than a header was left, or at the image
    // limit.
    const Image& last = report.images.back();
    const std::int64_t end = last.offset + last.sizeTaken;
    if (end < size) {
      findings.add(FindingKind::kTrailingData, -1, -1, -1, [&] {
        return count < d88::kMaxImages
                   ? parts::shortTailText(end, size - end)
                   : parts::pastLastImageText(end, size - end);
      });
      report.trailingOffset = end;
      report.trailingLength = size - end;
    }
  }
  report.ioError = reader.ioError();
}

FileReport fileReport(const std::string& path) {
  FileReport report;
  report.path = path;
  report.shownPath = showPath(path);
  report.pathIsUtf8 = platform::isUtf8(path);
  return report;
}

}  // namespace

void analyseFile(const std::string& path, Depth depth,
                 const std::function<void(const FileReport&)>& each) {
  D88Reader reader;
  formats::OpenedDiskFile opened =
      formats::openDiskFile(reader, path.c_str(), depth.choice);
  FileReport report = fileReport(path);
  if (!opened.opened) {
    report.openError = opened.error;
    each(report);
    return;
  }
  if (opened.kind != formats::Reading::kArchive) {
    analyseOpened(reader, opened, path, depth, report);
    each(report);
    return;
  }
  report.opened = true;
  report.size = opened.fileSize;
  report.identified = opened.identified;
  report.kind = formats::Reading::kNotD88;
  if (!opened.archive.error.empty()) {
    report.archiveError = formats::archiveErrorText(opened);
    each(report);
    return;
  }
  // Each member that holds a disk image is a file of its own; the archive's
  // notes go with the first report.
  const d88::FileIdentity identity = reader.fileIdentity();
  std::vector<std::string> notes = opened.archive.notes;
  bool any = false;
  for (formats::ArchiveMember& m : opened.archive.members) {
    const formats::OpenedDiskFile member = formats::openDiskMember(
        reader, std::move(m.bytes), identity, depth.choice);
    if (member.kind == formats::Reading::kNotD88) continue;
    FileReport one = fileReport(path);
    one.member = m.name;
    one.shownPath += ": " + showPath(m.name);
    one.formatNotes = std::move(notes);
    notes.clear();
    analyseOpened(reader, member, "", depth, one);
    any = true;
    each(one);
  }
  if (!any) {
    report.notD88 = formats::notD88Text(opened);
    report.formatNotes = std::move(notes);
    each(report);
  }
}

FileReport analyse(const std::string& path, Depth depth) {
  FileReport first;
  bool taken = false;
  analyseFile(path, depth, [&](const FileReport& report) {
    if (!taken) first = report;
    taken = true;
  });
  return first;
}

}  // namespace info
