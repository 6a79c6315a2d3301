// SPDX-License-Identifier: MIT
// The tools' own UTF-8 text in Shift_JIS (code page 932), for a file or a
// pipe whose fixed texts are Shift_JIS: one encoding in one stream; and
// Shift_JIS text, as disk names hold it, in UTF-8.
#ifndef D88_PLATFORM_SHIFT_JIS_H
#define D88_PLATFORM_SHIFT_JIS_H

#include <string>

namespace platform {

/// `utf8` in code page 932: ASCII as it is, each other character that code
/// page holds and gives back unchanged as its bytes there, and every other
/// byte (a character it lacks, or bytes that are not UTF-8) as \xNN, so
/// that the result always reads back from CP932 and says which bytes it
/// could not carry.
std::string toShiftJis(const std::string& utf8);

/// `bytes` of code page 932 (of Shift_JIS, where the C library has no code
/// page 932 by that name) in UTF-8, into `utf8`; false when the bytes are
/// not that.
bool fromShiftJis(const std::string& bytes, std::string& utf8);

}  // namespace platform

#endif  // D88_PLATFORM_SHIFT_JIS_H
