// SPDX-License-Identifier: MIT
#include "info/analysis.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_set>
#include <utility>

#include "disks/explain.h"
#include "disks/file_lists.h"

namespace info {

namespace {

using d88::D88Reader;
using d88::RecordInfo;
using d88::SectorPosition;

// More than any record count can claim.
constexpr std::int32_t kMaxRecords = 65536;
// The most cylinder-head pairs and bytes of sector IDs of a track summary
// that is kept for other tracks laid over the same records.
constexpr std::size_t kKeptPairs = 64;
constexpr std::size_t kKeptIds = 4096;

std::string format(const char* pattern, long long a, long long b = 0,
                   long long c = 0, long long d = 0) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, a, b, c, d);
  return text;
}

std::string idName(const RecordInfo& record) {
  return format("C%lld H%lld R%lld N%lld", record.c, record.h, record.r,
                record.n);
}

std::string records(long long count) {
  return format(count == 1 ? "%lld record" : "%lld records", count);
}

const char* mediaName(std::int32_t type) {
  switch (type) {
    case 0x00:
      return "2D";
    case 0x10:
      return "2DD";
    case 0x20:
      return "2HD";
    case 0x30:
      return "1D";
    case 0x40:
      return "1DD";
    default:
      return "";
  }
}

// The usual values of a record's status byte: what the controller said.
const char* statusName(std::int32_t status) {
  switch (status) {
    case 0x10:
      return "deleted mark";
    case 0xa0:
      return "ID CRC error";
    case 0xb0:
      return "data CRC error";
    case 0xe0:
      return "no address mark";
    case 0xf0:
      return "no data mark";
    default:
      return "an unknown status";
  }
}

// How many records of a track have some property, and the first of them.
struct Tally {
  std::int32_t count = 0;
  std::int32_t first = -1;
  RecordInfo example;

  void add(std::int32_t index, const RecordInfo& record) {
    if (count++ == 0) {
      first = index;
      example = record;
    }
  }
};

// What one track's records say, worked out once for every track that starts
// at the same place (a hostile file may point all its tracks at one).
struct TrackSummary {
  std::int32_t listed = 0;   // records the reader's walk lists
  std::int64_t end = 0;      // where the last of them ends
  std::int32_t laidOut = 0;  // records standing before the next track
  std::int32_t firstCount = 0;
  Tally otherCount;  // records whose count differs from the first one's
  Tally duplicates, badLength, deleted, singleDensity;
  std::map<std::int32_t, Tally> statuses;
  std::map<std::pair<int, int>, Tally> cylinderHeads;
  std::uint32_t crc32 = 0;
  std::int64_t dataBytes = 0;
  std::string ids;
};

// Sector IDs in record order, compactly: records of one C, H and N in a row
// form a group, and in a group rising runs of R become ranges and repeats a
// count: "R1-R16 N1", "R1 R9 R2 R10 N1", "R255*4000 N255".
std::string compactIds(const RecordInfo* list, std::int32_t count) {
  struct Run {
    int first, last, times;
  };
  struct Group {
    int c, h, n;
    std::vector<Run> runs;
  };
  std::vector<Group> groups;
  for (std::int32_t i = 0; i < count; ++i) {
    const RecordInfo& id = list[i];
    if (groups.empty() || groups.back().c != id.c || groups.back().h != id.h ||
        groups.back().n != id.n) {
      groups.push_back(Group{id.c, id.h, id.n, {}});
    }
    std::vector<Run>& runs = groups.back().runs;
    if (!runs.empty() && runs.back().first == runs.back().last &&
        runs.back().last == id.r) {
      ++runs.back().times;
    } else if (!runs.empty() && runs.back().times == 1 &&
               runs.back().last + 1 == id.r) {
      runs.back().last = id.r;
    } else {
      runs.push_back(Run{id.r, id.r, 1});
    }
  }
  if (groups.empty()) return ": no records";
  std::string out = format(" (C%lld H%lld):", groups[0].c, groups[0].h);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    if (g != 0) out += ",";
    // A group off the track's first cylinder or head says so.
    if (group.c != groups[0].c || group.h != groups[0].h) {
      out += format(" C%lld H%lld", group.c, group.h);
    }
    for (const Run& run : group.runs) {
      if (run.first != run.last) {
        out += format(" R%lld-R%lld", run.first, run.last);
      } else if (run.times > 1) {
        out += format(" R%lld*%lld", run.first, run.times);
      } else {
        out += format(" R%lld", run.first);
      }
    }
    out += format(" N%lld", group.n);
  }
  return out;
}

class Analyser {
 public:
  Analyser(D88Reader& reader, bool listSectors)
      : reader_(reader),
        listSectors_(listSectors),
        records_(kMaxRecords),
        laidOut_(kMaxRecords),
        data_(65536) {}

  Image image(std::int32_t index);

 private:
  const TrackSummary& summary(std::int32_t track, std::int64_t end);
  Reason diagnose(const SectorPosition& at, std::int32_t n,
                  std::int32_t wanted);
  Probe probe(const disks::Signature& signature,
              const disks::SignatureProbe& seen);
  Cut cut(const disks::FileCut& file);
  void trackFindings(Image& image, std::int32_t track,
                     const TrackSummary& summary, int expectedC, int expectedH,
                     bool lastTrack);
  void tableFindings(Image& image);

  D88Reader& reader_;
  bool listSectors_;
  std::vector<RecordInfo> records_;
  std::vector<RecordInfo> laidOut_;
  std::vector<std::uint8_t> data_;
  // Summaries of the tracks seen so far, by start and end, so that tracks
  // laid over one another are walked once; a track too varied to keep is
  // summed up in `scratch_` afresh each time it is asked for.
  std::map<std::pair<std::int64_t, std::int64_t>, TrackSummary> summaries_;
  TrackSummary scratch_;
  std::vector<std::int64_t> trackEnds_;  // where each track's room ends
};

const TrackSummary& Analyser::summary(std::int32_t track, std::int64_t end) {
  const std::pair<std::int64_t, std::int64_t> key = {
      reader_.trackPosition(track), end};
  const auto known = summaries_.find(key);
  if (known != summaries_.end()) return known->second;
  TrackSummary s;
  s.listed = reader_.listRecords(track, records_.data(), kMaxRecords);
  s.end = key.first;
  std::unordered_set<std::uint32_t> seen;
  s.crc32 = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
  for (std::int32_t i = 0; i < s.listed; ++i) {
    const RecordInfo& record = records_[static_cast<std::size_t>(i)];
    s.end = record.position + d88::kRecordHeaderSize + record.dataLength;
    if (i == 0) s.firstCount = record.count;
    if (record.count != s.firstCount) s.otherCount.add(i, record);
    const std::uint32_t id = static_cast<std::uint32_t>(record.c) << 24 |
                             static_cast<std::uint32_t>(record.h) << 16 |
                             static_cast<std::uint32_t>(record.r) << 8 |
                             record.n;
    if (!seen.insert(id).second) s.duplicates.add(i, record);
    if (record.n > 8 || record.dataLength != (128 << record.n)) {
      s.badLength.add(i, record);
    }
    if (record.deleted != 0) s.deleted.add(i, record);
    if (record.status != 0) s.statuses[record.status].add(i, record);
    if (record.density == 0x40) s.singleDensity.add(i, record);
    s.cylinderHeads[{record.c, record.h}].add(i, record);
    if (record.dataLength > 0) {
      const std::int32_t got = reader_.readRecordData(
          record, data_.data(), static_cast<std::int32_t>(data_.size()));
      s.crc32 = static_cast<std::uint32_t>(
          crc32(s.crc32, data_.data(), static_cast<uInt>(got)));
      s.dataBytes += got;
    }
  }
  if (listSectors_) s.ids = compactIds(records_.data(), s.listed);
  s.laidOut = reader_.listLaidOut(track, end, laidOut_.data(), kMaxRecords);
  // Memory for the kept summaries stays small whatever the file holds.
  if (s.cylinderHeads.size() > kKeptPairs || s.ids.size() > kKeptIds) {
    scratch_ = std::move(s);
    return scratch_;
  }
  return summaries_.emplace(key, std::move(s)).first->second;
}

Reason Analyser::diagnose(const SectorPosition& at, std::int32_t n,
                          std::int32_t wanted) {
  return disks::explainSector(reader_, at, n, wanted);
}

Probe Analyser::probe(const disks::Signature& signature,
                      const disks::SignatureProbe& seen) {
  Probe p;
  p.signature = &signature;
  p.probed = seen.probed;
  p.matched = seen.matched;
  p.got = seen.got;
  p.seen.assign(reinterpret_cast<const char*>(seen.seen),
                static_cast<std::size_t>(seen.seenLength));
  if (p.probed && !p.matched && seen.seenLength < signature.length) {
    p.reason =
        diagnose({signature.track, signature.c, signature.h, signature.r},
                 signature.n, signature.offset + signature.length);
  }
  return p;
}

Cut Analyser::cut(const disks::FileCut& file) {
  Cut c;
  c.name = file.name;
  c.length = file.length;
  const std::int32_t runLength = file.skip + file.length;
  std::vector<std::uint8_t> run(static_cast<std::size_t>(runLength));
  const std::int32_t got = reader_.readSectors(
      file.track, file.c, file.h, file.r, file.n, run.data(), runLength);
  c.kept = got > file.skip ? got - file.skip : 0;
  c.cut = got > 0 && reader_.ioError() == 0;
  c.crc32 = static_cast<std::uint32_t>(crc32(
      crc32(0L, Z_NULL, 0), run.data() + file.skip, static_cast<uInt>(c.kept)));
  if (got < runLength || reader_.ioError() != 0) {
    // Runs break off at a whole sector: the one after `got` bytes.
    SectorPosition at = {file.track, file.c, file.h, file.r};
    const std::int64_t sectorSize = std::int64_t{128} << file.n;
    for (std::int64_t done = 0; done + sectorSize <= got; done += sectorSize) {
      at = reader_.nextSector(at);
    }
    const std::int64_t rest = runLength - got;
    c.reason = diagnose(
        at, file.n,
        static_cast<std::int32_t>(rest < sectorSize ? rest : sectorSize));
  }
  return c;
}

void Analyser::trackFindings(Image& image, std::int32_t track,
                             const TrackSummary& s, int expectedC,
                             int expectedH, bool lastTrack) {
  const std::string where = "track " + std::to_string(track) + ": ";
  auto add = [&](const char* id, const Tally& tally, const std::string& what) {
    if (tally.count == 0) return;
    Finding f;
    f.id = id;
    f.track = track;
    f.record = tally.first;
    f.records = tally.count;
    f.text = where + records(tally.count) + " " + what + " (first: record " +
             std::to_string(tally.first) + ", " + idName(tally.example) + ")";
    image.findings.push_back(f);
  };
  add("data-length-mismatch", s.badLength, "whose data length is not 128 << N");
  if (s.otherCount.count > 0) {
    Finding f;
    f.id = "record-counts-disagree";
    f.track = track;
    f.record = s.otherCount.first;
    f.records = s.otherCount.count;
    f.text = where + "its records disagree on the record count (" +
             std::to_string(s.firstCount) + " at record 0, " +
             std::to_string(s.otherCount.example.count) + " at record " +
             std::to_string(s.otherCount.first) + ")";
    image.findings.push_back(f);
  } else if (s.listed > 0 && s.firstCount != s.laidOut) {
    Finding f;
    f.id = "record-count-mismatch";
    f.track = track;
    f.text = where + "the record count says " + std::to_string(s.firstCount) +
             ", but " + records(s.laidOut) +
             (s.laidOut == 1 ? " stands" : " stand") +
             (lastTrack ? " before the image's end" : " before the next track");
    image.findings.push_back(f);
  }
  add("duplicate-id", s.duplicates,
      "repeat an earlier sector ID, and only the first is read");
  Tally offTrack;
  for (const auto& [ch, tally] : s.cylinderHeads) {
    if (ch.first == expectedC && ch.second == expectedH) continue;
    if (offTrack.count == 0 || tally.first < offTrack.first) {
      offTrack.first = tally.first;
      offTrack.example = tally.example;
    }
    offTrack.count += tally.count;
  }
  add("id-off-track", offTrack,
      "whose C or H is not the track's (C" + std::to_string(expectedC) + " H" +
          std::to_string(expectedH) + ")");
  add("deleted-data", s.deleted, "marked as deleted data");
  for (const auto& [status, tally] : s.statuses) {
    add("sector-status", tally,
        format("with status 0x%02llx, ", status) + statusName(status));
  }
  add("single-density", s.singleDensity, "in single density (FM)");
}

void Analyser::tableFindings(Image& image) {
  auto add = [&image](const char* id, std::int32_t track, std::string text) {
    Finding f;
    f.id = id;
    f.track = track;
    f.text = std::move(text);
    image.findings.push_back(f);
  };
  if (image.fileHolds >= 0 && image.sizeField > image.fileHolds) {
    add("image-past-end", -1,
        "the image's size field says " + std::to_string(image.sizeField) +
            " bytes, but the file holds only " +
            std::to_string(image.fileHolds) + " from its start");
  }
  // Older tools wrote a table of 160 entries: the first track then starts
  // at 0x2a0, and entries 160-163 are its first record's header.
  std::int32_t first = 0;
  for (std::int32_t t = 0; t < 160; ++t) {
    const std::int32_t offset = reader_.trackOffset(t);
    if (offset > 0 && (first == 0 || offset < first)) first = offset;
  }
  const bool table160 = first == 0x2a0;
  if (table160) {
    std::string entries;
    std::int32_t usable = 0;
    for (std::int32_t t = 160; t < d88::kTrackCount; ++t) {
      entries +=
          (t == 160 ? "" : ", ") + std::to_string(reader_.trackOffset(t));
      usable += reader_.trackUsable(t) ? 1 : 0;
    }
    add("track-table-160", -1,
        "the track table has 160 entries (the first track starts at 0x2a0): "
        "entries 160-163 are the first record's header, read as offsets " +
            entries + " (" + std::to_string(usable) +
            (usable == 1 ? " within the image, so read as a track)"
                         : " within the image, so read as tracks)"));
  }
  std::vector<std::pair<std::int64_t, std::int32_t>> starts;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    const std::int32_t offset = reader_.trackOffset(t);
    if (offset == 0) continue;
    if (!reader_.trackUsable(t)) {
      add("track-outside-image", t,
          "track " + std::to_string(t) + " starts at offset " +
              std::to_string(offset) + ", beyond the image's size of " +
              std::to_string(image.sizeField) + "; it is not read");
      continue;
    }
    starts.emplace_back(reader_.trackPosition(t), t);
    if (offset < d88::kHeaderSize && !(table160 && offset >= 0x2a0)) {
      add("track-before-header", t,
          "track " + std::to_string(t) + " starts at offset " +
              std::to_string(offset) +
              (offset < 0 ? ", before the image's start"
                          : ", inside the image's header"));
    }
  }
  std::sort(starts.begin(), starts.end());
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const auto& [before, a] = starts[i - 1];
    const auto& [start, b] = starts[i];
    const std::int64_t end =
        summary(a, trackEnds_[static_cast<std::size_t>(a)]).end;
    if (start == before) {
      add("tracks-overlap", b,
          "tracks " + std::to_string(a) + " and " + std::to_string(b) +
              " start at the same place");
    } else if (end > start) {
      add("tracks-overlap", b,
          "track " + std::to_string(a) + "'s records run on into track " +
              std::to_string(b));
    }
  }
}

Image Analyser::image(std::int32_t index) {
  Image im;
  im.index = index;
  im.offset = reader_.imageOffset(index);
  if (!reader_.selectImage(index)) return im;
  im.headerRead = true;
  reader_.setSectorRange(1, 16);
  im.nameBytes = reader_.diskName();
  im.name = showName(im.nameBytes);
  im.mediaType = reader_.mediaType();
  im.mediaName = mediaName(im.mediaType);
  im.writeProtect = reader_.writeProtect();
  im.writeProtected = im.writeProtect == 0x10;
  im.sizeField = reader_.diskSize();
  if (reader_.fileSize() >= 0) im.fileHolds = reader_.fileSize() - im.offset;

  // Each track's room ends where the next track starts, or the image does.
  std::vector<std::int64_t> starts;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    im.tracksPresent += reader_.trackOffset(t) != 0 ? 1 : 0;
    if (reader_.trackUsable(t)) {
      ++im.tracksUsable;
      starts.push_back(reader_.trackPosition(t));
    }
  }
  std::sort(starts.begin(), starts.end());
  const std::int64_t imageEnd = std::int64_t{im.offset} + im.sizeField;
  trackEnds_.assign(d88::kTrackCount, imageEnd);
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    if (!reader_.trackUsable(t)) continue;
    const auto next = std::upper_bound(starts.begin(), starts.end(),
                                       reader_.trackPosition(t));
    if (next != starts.end()) trackEnds_[static_cast<std::size_t>(t)] = *next;
  }

  tableFindings(im);
  // Single-sided media: the table may hold one entry a cylinder.
  const bool singleSided = im.mediaType == 0x30 || im.mediaType == 0x40;
  bool byCylinder = false;
  if (singleSided) {
    byCylinder = true;
    for (std::int32_t t = 0; t < d88::kTrackCount && byCylinder; ++t) {
      if (!reader_.trackUsable(t)) continue;
      const TrackSummary& s =
          summary(t, trackEnds_[static_cast<std::size_t>(t)]);
      byCylinder = s.listed == 0 || s.cylinderHeads.count({t, 0}) != 0;
    }
    Finding f;
    f.id = "single-sided";
    f.text = std::string(im.mediaName) +
             (byCylinder ? " media: the track table is indexed by cylinder, "
                           "one entry a cylinder; d88extract looks tracks up "
                           "as 2 x C + H"
                         : " media: the track table is indexed as 2 x C + H, "
                           "every odd entry for the missing second side");
    im.findings.push_back(f);
  }
  im.dataCrc32 = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    if (!reader_.trackUsable(t)) continue;
    const TrackSummary& s = summary(t, trackEnds_[static_cast<std::size_t>(t)]);
    im.dataCrc32 = static_cast<std::uint32_t>(crc32_combine(
        im.dataCrc32, s.crc32, static_cast<z_off_t>(s.dataBytes)));
    im.dataBytes += s.dataBytes;
    trackFindings(im, t, s, byCylinder ? t : t / 2, byCylinder ? 0 : t % 2,
                  trackEnds_[static_cast<std::size_t>(t)] == imageEnd);
    if (listSectors_) im.sectors.push_back(TrackIds{t, s.listed, s.ids});
  }

  std::uint8_t sector[disks::kSignatureSectorSize];
  const disks::Recognition seen = disks::recogniseDisk(reader_, sector);
  im.kind = seen.kind;
  im.program = probe(disks::kProgramSignature, seen.program);
  im.data = probe(disks::kDataSignature, seen.data);
  for (const disks::FileCut& file : disks::cutList(seen.kind)) {
    im.cuts.push_back(cut(file));
  }
  return im;
}

}  // namespace

FileReport analyse(const std::string& path, bool listSectors) {
  FileReport report;
  report.path = path;
  D88Reader reader;
  if (!reader.open(path.c_str())) {
    report.openError = errno;
    return report;
  }
  report.opened = true;
  report.size = reader.fileSize();
  Analyser analyser(reader, listSectors);
  for (std::int32_t i = 0; i < reader.imageCount(); ++i) {
    report.images.push_back(analyser.image(i));
  }
  report.ioError = reader.ioError();
  return report;
}

}  // namespace info
