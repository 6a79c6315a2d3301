// SPDX-License-Identifier: MIT
#include "info/names.h"

#include <cstdio>
#include <vector>

#include "platform/shown_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace info {

using platform::escapeBytes;
using platform::escapeUtf8;

namespace {

// Shift_JIS (code page 932) to UTF-8; false when the bytes are not that.
bool decodeShiftJis(const std::string& bytes, std::string& utf8) {
#ifdef _WIN32
  // MultiByteToWideChar fails on a length of zero, so empty input succeeds here and leaves utf8 as
  // it came.
  if (bytes.empty()) return true;
  const int count = static_cast<int>(bytes.size());
  // The call without a buffer only measures. MB_ERR_INVALID_CHARS makes bytes that are invalid in
  // the code page fail here instead of turning into substitute characters, so showName can fall
  // back to escaped bytes.
  const int wideLength = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS,
                                             bytes.data(), count, nullptr, 0);
  if (wideLength <= 0) return false;
  std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), count,
                      wide.data(), wideLength);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength,
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  utf8.assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length,
                      nullptr, nullptr);
  return true;
#else
  // A C library without code page 932 by that name (musl, as in the page's
  // build) knows Shift_JIS, of which it is an extension.
  iconv_t convert = iconv_open("UTF-8", "CP932");
  if (convert == reinterpret_cast<iconv_t>(-1)) {
    convert = iconv_open("UTF-8", "SHIFT_JIS");
  }
  if (convert == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = bytes;
  // Four bytes of room for each input byte keep iconv from stopping for lack of space: a
  // single-byte katakana takes three in UTF-8, and 16 bytes of input get 68.
  std::vector<char> out(bytes.size() * 4 + 4);
  char* inAt = in.data();
  std::size_t inLeft = in.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(convert, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(convert);
  // iconv returns -1 for an invalid sequence and for a lead byte cut off at the end, so a partly
  // decoded name is not handed back.
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) return false;
  utf8.assign(out.data(), out.size() - outLeft);
  return true;
#endif
}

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
  // Both steps must succeed; when either fails, the assignment below replaces whatever is in
  // shown.text.
  if (decodeShiftJis(bytes, utf8) && escapeUtf8(utf8, shown.text)) {
    shown.form = NameForm::kShiftJis;
    return shown;
  }
  shown.text = escapeBytes(bytes);
  shown.form = NameForm::kBytes;
  return shown;
}

const char* formName(NameForm form) {
  switch (form) {
    case NameForm::kAscii:
      return "ascii";
    case NameForm::kShiftJis:
      return "shift_jis";
    // Left to the return after the switch, which also answers for a value outside the enumerators.
    case NameForm::kBytes:
      break;
  }
  return "bytes";
}

}  // namespace info
