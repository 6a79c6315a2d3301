// SPDX-License-Identifier: MIT
// The pieces of d88info's analysis, each in a file of its own: checksums,
// track summaries under a fixed budget (tracks.cpp), findings
// (findings.cpp), and what stands where the recognition texts should
// (probes.cpp), its reasons the reader's own (disks/explain.h). analysis.cpp
// puts them together for each image, with the cuts as disks/ makes them.
#ifndef D88_INFO_ANALYSIS_PARTS_H
#define D88_INFO_ANALYSIS_PARTS_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "disks/explain.h"
#include "disks/file_lists.h"
#include "disks/recognition.h"
#include "info/analysis.h"

namespace info {
namespace parts {

// ---- Checksums: CRC-32 as zlib computes it.

std::uint32_t crcStart();
std::uint32_t crcAdd(std::uint32_t crc, const std::uint8_t* data,
                     std::int32_t length);
/// The CRC of `first`'s bytes followed by `secondLength` bytes of CRC
/// `second`.
std::uint32_t crcJoin(std::uint32_t first, std::uint32_t second,
                      std::int64_t secondLength);

// ---- Scratch space.

/// A sector's data in Scratch::trackData, or a track's content in
/// Scratch::content.
struct Piece {
  std::int64_t at = 0;
  std::int32_t length = 0;
};

/// Room for one walk's records, their data, and an image's content: kept for
/// each thread, so that a run over many files does not make it again for
/// each. It starts small and grows with the largest track seen, never past
/// the most records a listing takes (d88::kMaxLaidOut).
struct Scratch {
  static constexpr std::int32_t kFirstRecords = 256;
  std::vector<d88::RecordInfo> records;  // grown by TrackSummaries
  std::vector<d88::RecordInfo> laidOut;
  std::vector<std::uint8_t> run;  // a file's run of sectors
  // The data of one track's records, not cleared before each use.
  std::unique_ptr<std::uint8_t[]> trackData;
  std::size_t trackRoom = 0;
  // The content of one image's summaries, each one's sectors in logical
  // order in one piece, within kContentBudget.
  std::vector<std::uint8_t> content;
  std::vector<Piece> pieces;          // a track's sectors, in record order
  std::vector<std::uint8_t> repeats;  // whether each repeats an earlier ID
  std::vector<std::int32_t> order;    // a track's records in logical order
  std::vector<std::uint64_t> ids;     // a track's IDs, each with its record
};
Scratch& scratch();

// ---- Track summaries.

/// How many records of a track have some property, and the first of them.
struct Tally {
  std::int32_t count = 0;
  std::int32_t first = -1;
  d88::RecordInfo example;

  void add(std::int32_t index, const d88::RecordInfo& record) {
    if (count++ == 0) {
      first = index;
      example = record;
    }
  }
};

/// Records of one cylinder and head. Only pairs that some track can expect
/// (C 0-163, H 0-1) are told apart; all others share one tally.
struct PairTally {
  std::int32_t c = -1, h = -1;  // -1, -1: any pair no track expects
  Tally tally;
};

/// What one track's records say, worked out once for every track that
/// starts and ends at the same place (a hostile file may point all its
/// tracks at one). Its size is bounded whatever the records hold.
struct TrackSummary {
  bool summarised = true;    // false: the image's budget did not reach it
  std::int32_t listed = 0;   // records the reader's walk lists
  std::int64_t end = 0;      // where the last of them ends
  std::int32_t laidOut = 0;  // records standing before the next track
  std::int32_t firstCount = 0;
  std::int32_t firstLength = 0;  // the first record's data length
  Tally otherCount;  // records whose count differs from the first one's
  Tally duplicates, badLength, deleted, singleDensity;
  std::vector<std::pair<std::int32_t, Tally>> statuses;  // by status value
  std::vector<PairTally> pairs;  // in the order of their first records
  // (2 x C + H, its index in pairs) for each pair a track may expect, by
  // key: a table shares one summary among all its tracks, and each looks
  // up its own pair.
  std::vector<std::pair<std::int32_t, std::int32_t>> pairIndex;
  std::uint32_t crc32 = 0;
  std::int64_t dataBytes = 0;
  // Its sectors in logical order: by R, in record order where R repeats,
  // each ID once. `content` locates them in Scratch::content, unless they
  // did not fit (contentKept false). sectorBytes is their common length,
  // or -1 when two differ: the first two lengths are sizes[0] and sizes[1].
  Piece content;
  bool contentKept = false;
  // Its logical order is its record order (no repeats, R rising): its
  // content is its data as crc32 covers it.
  bool inRecordOrder = false;
  std::int64_t contentBytes = 0;
  std::int32_t sectors = 0;
  std::int32_t sectorBytes = 0;
  std::int32_t sizes[2] = {0, 0};
  std::vector<IdRange> ranges;  // with --sectors
  std::int32_t moreRecords = 0;

  /// Records whose C or H is not (c, h), and the first of them.
  Tally offTrack(std::int32_t c, std::int32_t h) const;
  /// Whether any record has C `c` and H `h`.
  bool holds(std::int32_t c, std::int32_t h) const;

 private:
  const PairTally* pair(std::int32_t c, std::int32_t h) const;
};

/// The summaries of one image's tracks, within kRecordBudget records and
/// kDataBudget bytes of sector data for the image.
class TrackSummaries {
 public:
  TrackSummaries(d88::D88Reader& reader, bool listSectors);

  /// Forgets the summaries of the image before, and renews the budget; the
  /// image holds `imageBytes` bytes of the file, or fewer.
  void startImage(std::int64_t imageBytes);
  /// Track `track`'s summary; its room ends at file position `roomEnd`.
  const TrackSummary& get(std::int32_t track, std::int64_t roomEnd);
  /// The content of this image's summaries, which their pieces locate.
  const std::vector<std::uint8_t>& content() const { return scratch_.content; }

 private:
  void summarise(std::int32_t track, std::int64_t roomEnd, TrackSummary& s);
  // The most records a walk may list: one more than the budget has left, so
  // that a walk that needs more shows as one.
  std::int32_t capacity() const;
  bool take(std::int32_t records);
  // Lists `track`'s records into `room` with `list` (the reader's listing
  // or laid-out walk), growing `room` while a listing fills it and the
  // capacity allows more.
  template <typename List>
  std::int32_t listGrowing(std::vector<d88::RecordInfo>& room, List list);

  d88::D88Reader& reader_;
  bool listSectors_;
  Scratch& scratch_;
  std::map<std::pair<std::int64_t, std::int64_t>, TrackSummary> summaries_;
  std::int64_t recordsLeft_ = 0;
  std::int64_t bytesLeft_ = 0;
};

// ---- Content checksums (checksums.cpp, content.cpp).

/// The content checksums of the summarised tracks `inOrder` (table order),
/// their pieces in `content`, the MD5 only when `md5`: "" when done; otherwise,
/// with nothing set, the sentence that says why not, when they come to more
/// than kContentBudget bytes or kRecordBudget sectors. `recordCrc` is the
/// CRC-32 of the same tracks' data in record order, which is the content's
/// when every track is in record order.
std::string contentChecksum(const std::vector<const TrackSummary*>& inOrder,
                            const std::vector<std::uint8_t>& content, bool md5,
                            std::uint32_t recordCrc, ContentChecksum& out);

/// Whether the content is regular (the same number and size of sectors on
/// every track, no repeated or foreign IDs, no tracks missing or shared)
/// and so that of a raw sector image, and if so its geometry; otherwise the
/// reasons. `tracks` has an entry for each track, null where it is not
/// usable; the findings are the image's, all of them made.
void contentLayout(Image& im, const std::vector<const TrackSummary*>& tracks,
                   bool indexedByCylinder);

// ---- Findings.

/// What the images of a file still may keep in all (kFilePlacesKept,
/// kFileRangesKept), and whether something was left out for that.
struct FileBudget {
  std::int32_t placesLeft = kFilePlacesKept;
  std::int32_t rangesLeft = kFileRangesKept;
  bool spent = false;  // something was counted but not kept for the file
  bool told = false;   // the report-bounded finding has been made
};

/// Collects an image's findings: every place is counted, and a place is kept
/// while the image's kPlacesKept and the file's budget allow it, each kind's
/// first kFirstPlaces always. A sentence is made only for a place that is
/// kept.
class FindingList {
 public:
  FindingList(Findings& out, FileBudget& file) : out_(out), file_(file) {
    counted_.fill(-1);
  }

  template <typename MakeText>
  void add(FindingKind kind, std::int32_t track, std::int32_t record,
           std::int32_t records, MakeText makeText) {
    if (keep(kind)) {
      out_.places.push_back(Finding{kind, makeText(), track, record, records});
    }
  }

  /// Whether another place of `kind` would be kept.
  bool keepsMore(FindingKind kind) const;
  /// Counts `places` places of `kind` at once when none of them would be
  /// kept (keepsMore is false): what as many calls of add would do.
  void countUnkept(FindingKind kind, std::int64_t places);

 private:
  bool keep(FindingKind kind);
  std::int64_t& count(FindingKind kind);
  void leaveOut();

  Findings& out_;
  FileBudget& file_;
  // By kind: its entry in out_.counts (-1: none yet), and places kept.
  std::array<std::int32_t, kFindingKindCount> counted_;
  std::array<std::int32_t, kFindingKindCount> kept_{};
  std::int32_t shared_ = 0;  // places kept beyond the first ones
};

/// What a track expects of its records: C and H.
struct Expected {
  std::int32_t c, h;
};

/// The sentence of the trailing-data finding for the bytes from the selected
/// image's header on (`length` of them), which is not plausibly an image's.
std::string trailingDataText(const d88::D88Reader& reader, std::int64_t length);

/// The bytes after the last image a file can be read as, `length` of them
/// from `offset`: more images than the reader takes.
std::string pastLastImageText(std::int64_t offset, std::int64_t length);

/// The sentence of the trailing-data finding for the `length` bytes at
/// `offset` after the last image, fewer than a header.
std::string shortTailText(std::int64_t offset, std::int64_t length);

/// Whether the selected image's table is one of 160 entries, as older tools
/// wrote it: its first track starts at 0x2a0, where entries 160-163 would be.
bool hasTable160(const d88::D88Reader& reader);

/// The image-past-end, track-table-160, track-outside-image,
/// track-before-header and tracks-overlap findings. `summaries` has an
/// entry for each track, null where it is not usable.
void tableFindings(FindingList& out, const d88::D88Reader& reader,
                   const Image& image,
                   const std::vector<const TrackSummary*>& summaries);

/// The findings of one track's records.
void trackFindings(FindingList& out, std::int32_t track,
                   const TrackSummary& summary, Expected expected,
                   bool lastTrack);

/// The one finding for the tracks left out: `leftOut` by the budget, while
/// the walks of `runOn` ran on past their tracks.
void unsummarisedFinding(FindingList& out,
                         const std::vector<std::int32_t>& leftOut,
                         const std::vector<std::int32_t>& runOn);

/// The one report-bounded finding, in the image where the file's budget
/// first left something out.
void boundedFinding(FindingList& out, FileBudget& file);

/// The sentence for a number of records: "1 record", "5 records".
std::string recordCount(long long count);

// ---- Quirks of known writers (quirks.cpp).

/// What some D88 writers leave in real files, and other readers correct: the
/// disk they stand for is read with them mended. Tracks and entries by index.
struct Quirks {
  /// Tracks whose records' counts are byte-swapped (0x1000 for 16), with
  /// the file positions of their rooms and the records laid out in each,
  /// and the first one's count.
  struct Room {
    std::int64_t start, end;
    std::int32_t records;
  };
  std::vector<std::int32_t> swapped;
  std::vector<Room> swappedRooms;
  std::int32_t swappedCount = 0;
  /// Table entries equal to the image's size: unused, not tracks.
  std::vector<std::int32_t> atImageEnd;
  /// Tracks of one record of count 0 and length 0: unformatted.
  std::vector<std::int32_t> placeholders;
  /// A 160-entry table: entries 160-163 are no tracks.
  bool table160 = false;

  bool any() const {
    return !swapped.empty() || !atImageEnd.empty() || !placeholders.empty() ||
           table160;
  }
};

/// The quirks of the selected image, from its summaries `tracks` (null
/// where a track is not usable) whose rooms end at `roomEnds`.
Quirks findQuirks(d88::D88Reader& reader,
                  const std::vector<const TrackSummary*>& tracks,
                  const std::vector<std::int64_t>& roomEnds);

/// Puts the findings that explain others first (the size field mended, the
/// 160-entry table, the quirks), in `findings`' order otherwise, and has
/// each finding a quirk explains say so.
void causesFirst(Findings& findings, const Quirks& quirks);

/// One finding for each quirk but track-table-160, which has its own.
void quirkFindings(FindingList& out, const d88::D88Reader& reader,
                   const Quirks& quirks);

/// Mends `image`, the selected image's bytes from its header on as the file
/// holds them, into the disk it stands for.
void mendQuirks(std::vector<std::uint8_t>& image, const d88::D88Reader& reader,
                const Quirks& quirks);

// ---- Recognition (probes.cpp).

/// What stands where `signature`'s text should, as `seen` found it: its
/// words only, as the lookup of its sector holds all they need.
Probe probe(const disks::Signature& signature,
            const disks::SignatureProbe& seen);

}  // namespace parts
}  // namespace info

#endif  // D88_INFO_ANALYSIS_PARTS_H
