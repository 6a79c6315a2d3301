// SPDX-License-Identifier: MIT
// The names of the analysis' kinds and forms, as both views write them.
#ifndef D88_INFO_ENUM_NAMES_H
#define D88_INFO_ENUM_NAMES_H

#include <cstdint>

#include "info/analysis.h"
#include "info/names.h"

namespace info {

/// "program", "data" or "none".
const char* diskKindName(disks::DiskKind kind);

/// "whole", "short" or "not-cut".
const char* outcomeName(Outcome outcome);

/// "ascii", "shift_jis" or "bytes".
const char* formName(NameForm form);

/// "whole", "damaged", "not-recognised".
const char* verdictName(VerdictState state);

/// "2D", "2DD", "2HD", "1D" or "1DD" for a media byte the reader knows, ""
/// for another.
const char* mediaName(std::int32_t type);

}  // namespace info

#endif  // D88_INFO_ENUM_NAMES_H
