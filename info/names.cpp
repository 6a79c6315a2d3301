// SPDX-License-Identifier: MIT
#include "info/names.h"

#include "platform/shift_jis.h"
#include "platform/shown_text.h"

namespace info {

using platform::escapeBytes;
using platform::escapeUtf8;

namespace {

bool ascii(const std::string& bytes) {
  for (const char ch : bytes) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace

ShownName showName(const std::string& bytes) {
  ShownName shown;
  if (ascii(bytes)) {
    shown.text = escapeBytes(bytes);
    return shown;
  }
  std::string utf8;
  if (platform::fromShiftJis(bytes, utf8) && escapeUtf8(utf8, shown.text)) {
    shown.form = NameForm::kShiftJis;
    return shown;
  }
  shown.text = escapeBytes(bytes);
  shown.form = NameForm::kBytes;
  return shown;
}

}  // namespace info
