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

/// Indexes in ascending order as runs: "2-163", "5, 9-12".
std::string indexList(const std::vector<std::int32_t>& items);

}  // namespace info

#endif  // D88_INFO_WORDING_H
