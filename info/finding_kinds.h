// SPDX-License-Identifier: MIT
// Every kind of finding d88info reports, in one table: its name in the
// code, its stable identifier, and what it means, in the order docs/json.md's
// list of findings gives them (a test holds that list equal to this table).
// A new kind is one row here and one row there. The reasons a layout is not
// regular that are no finding of their own, and the kind of reason that the
// analysis gives a cut of its own (beside the reader's, disks/explain.h),
// are tables of the same rows below.
#ifndef D88_INFO_FINDING_KINDS_H
#define D88_INFO_FINDING_KINDS_H

#include <cstddef>
#include <cstdint>

namespace info {

// clang-format off
#define D88_INFO_FINDING_KINDS(ROW) \
  ROW(kImagePastEnd, "image-past-end", \
      "the size field reaches past the end of the file: the image was cut short") \
  ROW(kSizeFieldMended, "size-field-mended", \
      "the size field cannot be right (below a header's size, or ending just where the last " \
      "track starts): the image is read to the end of its last track, as both tools read it " \
      "(said: the field and the size taken)") \
  ROW(kTrackTable160, "track-table-160", \
      "the first track starts at 0x2a0: an older tool's table of 160 entries, so entries 160-163 " \
      "are the first record's header read as offsets (said: which of them are then read as " \
      "tracks); the content and layout do not take them as tracks") \
  ROW(kRecordCountsByteSwapped, "record-counts-byte-swapped", \
      "a known broken converter wrote the record counts with their bytes swapped (0x1000 for " \
      "16): the content and layout are read with them swapped back; every other finding, the " \
      "record-order checksum and d88extract read them as they stand (said: which tracks)") \
  ROW(kUnusedEntriesAtImageEnd, "unused-entries-at-image-end", \
      "table entries equal to the image's size, as some writers mark unused entries: the " \
      "content and layout take them as absent tracks, d88extract reads what stands there " \
      "(said: which entries)") \
  ROW(kUnformattedTrackPlaceholder, "unformatted-track-placeholder", \
      "tracks of one record of count 0 and length 0, as some writers mark an unformatted " \
      "track: the content and layout take them as unformatted (said: which tracks)") \
  ROW(kTrackOutsideImage, "track-outside-image", \
      "a track starts beyond the image's size; it is not read") \
  ROW(kTrackBeforeHeader, "track-before-header", \
      "a track starts inside the image's header or before the image") \
  ROW(kTracksOverlap, "tracks-overlap", \
      "two tracks start at one place, or one track's records run on into the next") \
  ROW(kDataLengthMismatch, "data-length-mismatch", \
      "records whose data length is not 128 << N") \
  ROW(kRecordCountsDisagree, "record-counts-disagree", \
      "the records of a track say different record counts") \
  ROW(kRecordCountMismatch, "record-count-mismatch", \
      "the count disagrees with the records that stand before the next track (or the image's " \
      "end)") \
  ROW(kDuplicateId, "duplicate-id", \
      "a sector ID appears twice in a track; only the first is read") \
  ROW(kIdOffTrack, "id-off-track", \
      "sector IDs whose C or H is not the track's (C = track / 2, H = track % 2; by cylinder " \
      "for a 1D/1DD table indexed so)") \
  ROW(kSingleSided, "single-sided", \
      "1D/1DD media, and how its track table is indexed") \
  ROW(kDeletedData, "deleted-data", \
      "records marked as deleted data (byte 0x07)") \
  ROW(kSectorStatus, "sector-status", \
      "records with a non-zero status (byte 0x08): 0x10 deleted mark, 0xa0 ID CRC error, 0xb0 " \
      "data CRC error, 0xe0 no address mark, 0xf0 no data mark") \
  ROW(kSingleDensity, "single-density", \
      "records in single density, FM (byte 0x06 = 0x40)") \
  ROW(kTrailingData, "trailing-data", \
      "of the file: the bytes after the last plausible image, with their offset and length, are " \
      "no image (an image's header is implausible when no track it lists lies in the file and " \
      "its media byte is unknown or its size below a header's or beyond the file, or when an " \
      "unknown media byte, such a size and a track outside the image hold at once), or bytes " \
      "fewer than a header follow the last image, or bytes follow the 64th image, the most a file " \
      "is read as") \
  ROW(kTracksUnsummarised, "tracks-unsummarised", \
      "tracks left out of the summaries: an image's walks may take 131,072 records and 16 MiB " \
      "of sector data, and the walks before them took that (said: which tracks, and whether " \
      "walks ran on past their tracks over others)") \
  ROW(kRawSectorImage, "raw-sector-image", \
      "of the file: no D88 file, but a raw sector image by its size, read as the one regular " \
      "image made from it (said: the geometry)") \
  ROW(kReportBounded, "report-bounded", \
      "the file's report is at its bound: all its images together keep 4,000 places of " \
      "findings beyond each kind's first three in each image, and 4,096 sector ID ranges; " \
      "from this image on, the rest are counted, not kept (said once, in the image where it " \
      "happened)")
// clang-format on

/// One row of a table of kinds: the finding kinds', or a reason's below.
template <typename Kind>
struct KindRow {
  Kind kind;
  const char* id;    // stable: scripts match it in the JSON
  const char* text;  // what it means
};

// A row's name in its kind's enumeration.
#define D88_INFO_KIND_NAME(name, id, text) name,

/// A kind of finding, in the table's order.
enum class FindingKind : std::uint8_t {
  D88_INFO_FINDING_KINDS(D88_INFO_KIND_NAME)
};
using FindingKindRow = KindRow<FindingKind>;

/// The table, in order: kFindingKinds[k].kind is the k-th kind.
constexpr FindingKindRow kFindingKinds[] = {
#define D88_INFO_FINDING_KIND_ROW(name, id, text) {FindingKind::name, id, text},
    D88_INFO_FINDING_KINDS(D88_INFO_FINDING_KIND_ROW)
#undef D88_INFO_FINDING_KIND_ROW
};

/// How many kinds there are.
constexpr std::size_t kFindingKindCount =
    sizeof kFindingKinds / sizeof kFindingKinds[0];

/// The kind's place in the table.
constexpr std::size_t findingIndex(FindingKind kind) {
  return static_cast<std::size_t>(kind);
}

/// The kind's stable identifier: "duplicate-id".
constexpr const char* findingId(FindingKind kind) {
  return kFindingKinds[findingIndex(kind)].id;
}

// The reasons of a layout that is not regular, beside the findings that are
// reasons too, in the order of docs/json.md's table of reasons (a test holds
// them equal).
// clang-format off
#define D88_INFO_LAYOUT_REASONS(ROW) \
  ROW(kTracksMissing, "tracks-missing", \
      "a track of the run is missing, or no track is usable (said: which)") \
  ROW(kSectorCountsDiffer, "sector-counts-differ", \
      "two tracks hold different numbers of sectors (said: the first and the one that differs)") \
  ROW(kSectorSizesDiffer, "sector-sizes-differ", \
      "sectors of two sizes, within a track or between tracks (said: where)")
// clang-format on

/// A reason of a layout that is not regular, in its table's order.
enum class LayoutReason : std::uint8_t {
  D88_INFO_LAYOUT_REASONS(D88_INFO_KIND_NAME)
};
using LayoutReasonRow = KindRow<LayoutReason>;

#define D88_INFO_LAYOUT_REASON_ROW(name, id, text) \
  {LayoutReason::name, id, text},
/// The table, in order: kLayoutReasons[k].kind is the k-th reason.
constexpr LayoutReasonRow kLayoutReasons[] = {
    D88_INFO_LAYOUT_REASONS(D88_INFO_LAYOUT_REASON_ROW)};
#undef D88_INFO_LAYOUT_REASON_ROW

/// The reason's stable identifier: "sector-sizes-differ".
constexpr const char* layoutReasonId(LayoutReason reason) {
  return kLayoutReasons[static_cast<std::size_t>(reason)].id;
}

#undef D88_INFO_KIND_NAME

}  // namespace info

#endif  // D88_INFO_FINDING_KINDS_H
