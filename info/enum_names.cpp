// SPDX-License-Identifier: MIT
#include "info/enum_names.h"

#include "d88/d88_reader.h"

namespace info {

// Turns the analysis' enumerations and a media type into fixed words, each function by a switch of
// its own with no shared state; the results are string literals, so callers never free them and
// may keep them.
const char* diskKindName(disks::DiskKind kind) {
  switch (kind) {
    case disks::DiskKind::kProgram:
      return "program";
    case disks::DiskKind::kData:
      return "data";
    case disks::DiskKind::kNone:
      break;
  }
  // kNone breaks to here, as would a value outside the enumeration; with no default label, a
  // compiler can warn when a new kind has no case.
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

const char* verdictName(VerdictState state) {
  switch (state) {
    case VerdictState::kWhole:
      return "whole";
    case VerdictState::kDamaged:
      return "damaged";
    case VerdictState::kNotRecognised:
      break;
  }
  return "not-recognised";
}

const char* formName(NameForm form) {
  switch (form) {
    case NameForm::kAscii:
      return "ascii";
    case NameForm::kShiftJis:
      return "shift_jis";
    case NameForm::kBytes:
      break;
  }
  return "bytes";
}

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
    // The type is a plain integer, so unlisted values need this default; the result is empty,
    // never null.
    default:
      return "";
  }
}

}  // namespace info
