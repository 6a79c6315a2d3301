// SPDX-License-Identifier: MIT
// d88info's words for an image's checksums and layout, which the text view
// prints and the JSON carries, so that a page showing the JSON says what the
// text view says without wording of its own.
#ifndef D88_INFO_WORDING_H
#define D88_INFO_WORDING_H

#include <cstdint>
#include <string>
#include <vector>

#include "info/analysis.h"

namespace info {

/// What the checksum in record order covers: "all sector data, in record
/// order, 16384 bytes", or "the sector data of 2 of its tracks, ...".
std::string recordChecksumText(const Image& im);

/// What the content checksums cover: "64 sectors in logical order, 16384
/// bytes".
std::string contentChecksumText(const ContentChecksum& content);

/// The layout: "regular, 4 x 2 x 8 x 256 (cylinders x heads x sectors x
/// bytes), as a raw sector image holds it", or "not regular, unlike a raw
/// sector image" (its reasons follow).
std::string layoutText(const Image& im);

/// What a reason adds to its id: its own text, else its track ("track 3"),
/// else "".
std::string notRegularText(const NotRegular& why);

/// How the file was taken, and why: "by its signature, an ImageDisk (IMD)
/// image"; "a raw sector image: its size is 2D's, 40 x 2 x 16 x 256, and
/// its boot sector gives that geometry"; "" for a D88 file that nothing
/// else spoke for.
std::string identificationText(const FileReport& report);

/// "strong", "weak", "none".
const char* strengthName(formats::Strength strength);

/// "signature", "evidence", "option", "default".
const char* decidedByName(formats::DecidedBy by);

/// "archive", "sector-image", "flux-image", "other".
const char* formatClassName(formats::FormatClass kind);

/// What an image comes to, in words, for the first line of its report:
/// "whole, all 26 files cut", "damaged, 2 of 26 files not cut, 1 short",
/// "not recognised, nothing cut", each with ", with findings of 3 kinds"
/// where it has findings.
std::string verdictText(const Verdict& verdict);

/// Indexes in ascending order as runs: "2-163", "5, 9-12".
std::string indexList(const std::vector<std::int32_t>& items);

}  // namespace info

#endif  // D88_INFO_WORDING_H
