// SPDX-License-Identifier: MIT
#include "info/names.h"

#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace info {

namespace {

std::string hexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", value & 0xffu);
  return text;
}

// Every byte outside printable ASCII as \xNN.
std::string escapeBytes(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\\' || byte == '"') {
      out += '\\';
      out += ch;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += ch;
    } else {
      out += hexByte(byte);
    }
  }
  return out;
}

// Decodes one UTF-8 sequence at `at`; 0 when it is not valid (overlong,
// a surrogate, past U+10FFFF, cut short).
std::size_t utf8Length(const std::string& text, std::size_t at,
                       std::uint32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t least = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2;
    code = lead & 0x1fu;
    least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3;
    code = lead & 0x0fu;
    least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4;
    code = lead & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3fu);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return 0;
  }
  return length;
}

// Valid UTF-8 with `\`, `"` and control characters escaped; false, leaving
// `out` alone, when `text` is not valid UTF-8 or holds characters that stand
// for no text (C1 controls, private use).
bool escapeUtf8(const std::string& text, std::string& out) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = utf8Length(text, at, code);
    if (length == 0) return false;
    if ((code >= 0x80 && code < 0xa0) || (code >= 0xe000 && code < 0xf900)) {
      return false;
    }
    if (code == '\\' || code == '"') {
      shown += '\\';
      shown += static_cast<char>(code);
    } else if (code < 0x20 || code == 0x7f) {
      shown += hexByte(code);
    } else {
      shown.append(text, at, length);
    }
    at += length;
  }
  out = shown;
  return true;
}

// Shift_JIS (code page 932) to UTF-8; false when the bytes are not that.
bool decodeShiftJis(const std::string& bytes, std::string& utf8) {
#ifdef _WIN32
  if (bytes.empty()) return true;
  const int count = static_cast<int>(bytes.size());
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
  iconv_t convert = iconv_open("UTF-8", "CP932");
  if (convert == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = bytes;
  std::vector<char> out(bytes.size() * 4 + 4);
  char* inAt = in.data();
  std::size_t inLeft = in.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(convert, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(convert);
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
  if (decodeShiftJis(bytes, utf8) && escapeUtf8(utf8, shown.text)) {
    shown.form = NameForm::kShiftJis;
    return shown;
  }
  shown.text = escapeBytes(bytes);
  shown.form = NameForm::kBytes;
  return shown;
}

std::string showPath(const std::string& path) {
  std::string shown;
  return escapeUtf8(path, shown) ? shown : escapeBytes(path);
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

}  // namespace info
