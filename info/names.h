// SPDX-License-Identifier: MIT
// Disk names and paths as d88info shows them: readable where they decode,
// and never able to move a terminal around, by the escaping rules of
// platform/shown_text.h that both tools share.
#ifndef D88_INFO_NAMES_H
#define D88_INFO_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/shown_text.h"

namespace info {

enum class NameForm {
  kAscii,     // ASCII, control bytes as \xNN
  kShiftJis,  // decoded from Shift_JIS (code page 932) into UTF-8
  kBytes,     // neither: every byte outside printable ASCII as \xNN
};

struct ShownName {
  std::string text;
  NameForm form = NameForm::kAscii;
};

/// A disk name's bytes, decoded as Shift_JIS when they are that.
ShownName showName(const std::string& bytes);

/// A path given on the command line, UTF-8 where it is that.
using platform::showPath;

}  // namespace info

#endif  // D88_INFO_NAMES_H
