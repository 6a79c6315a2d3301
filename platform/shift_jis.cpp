// SPDX-License-Identifier: MIT
#include "platform/shift_jis.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/shown_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace platform {

namespace {

// Rewrites UTF-8 text for code page 932 one character at a time. ASCII is copied, and any other
// character goes through a Converter to the code page and back; if it does not return unchanged,
// its UTF-8 bytes are written as \xNN. Converter hides the two systems behind the same pair of
// methods, the Windows API on one side and iconv on the other. Each call that meets a non-ASCII
// byte makes its own Converter, so calls share no state.
std::string escaped(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    char hex[8];
    // By way of unsigned char: where char is signed, 0x82 would widen to ffffff82 and no longer be
    // two digits.
    std::snprintf(hex, sizeof hex, "\\x%02x",
                  static_cast<unsigned>(static_cast<unsigned char>(ch)));
    out += hex;
  }
  return out;
}

// Converts between UTF-8 and code page 932, one way or the other: one
// character to code page 932, any text from it; false when the code page
// has no such character, or the bytes are not code page 932.
class Converter {
 public:
  Converter();
  ~Converter();
  // The iconv destructor closes both descriptors, so a copy would close them a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool toCp932(const std::string& utf8, std::string& out);
  bool fromCp932(const std::string& cp932, std::string& out);

 private:
#ifndef _WIN32
  iconv_t to_;
  iconv_t from_;
#endif
};

#ifdef _WIN32
Converter::Converter() = default;
Converter::~Converter() = default;

bool Converter::toCp932(const std::string& utf8, std::string& out) {
  // Room enough, since one character is at most two UTF-16 units, a surrogate pair.
  wchar_t wide[4];
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                          static_cast<int>(utf8.size()), wide, 4);
  if (units <= 0) return false;
  char bytes[8];
  BOOL defaulted = FALSE;
  // Without WC_NO_BEST_FIT_CHARS Windows may put a lookalike in place of a character the page
  // lacks. `defaulted` reports the other substitution, the page's default character.
  const int length =
      WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                          sizeof bytes, nullptr, &defaulted);
  if (length <= 0 || defaulted) return false;
  out.assign(bytes, static_cast<std::size_t>(length));
  return true;
}

bool Converter::fromCp932(const std::string& cp932, std::string& out) {
  if (cp932.empty()) {
    out.clear();
    return true;
  }
  const int count = static_cast<int>(cp932.size());
  const int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, cp932.data(),
                                        count, nullptr, 0);
  if (units <= 0) return false;
  std::vector<wchar_t> wide(static_cast<std::size_t>(units));
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, cp932.data(), count,
                      wide.data(), units);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units,
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  out.assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data(), length,
                      nullptr, nullptr);
  return true;
}
#else
// A C library without code page 932 by that name (musl, as in the page's
// build) knows Shift_JIS, of which it is an extension: text from it is
// decoded as that.
iconv_t openFromCp932() {
  const iconv_t how = iconv_open("UTF-8", "CP932");
  if (how != reinterpret_cast<iconv_t>(-1)) return how;
  return iconv_open("UTF-8", "SHIFT_JIS");
}

void closeConverter(iconv_t how) {
  if (how != reinterpret_cast<iconv_t>(-1)) iconv_close(how);
}

bool convert(iconv_t how, const std::string& in, std::string& out) {
  if (how == reinterpret_cast<iconv_t>(-1)) return false;  // no converter
  iconv(how, nullptr, nullptr, nullptr, nullptr);
  std::string input = in;
  // Room for the longest result: a byte of code page 932 is at most three
  // of UTF-8, a character of UTF-8 at most two bytes of code page 932.
  std::vector<char> buffer(input.size() * 4 + 4);
  char* inAt = input.data();
  std::size_t inLeft = input.size();
  char* outAt = buffer.data();
  std::size_t outLeft = buffer.size();
  if (iconv(how, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) ||
      inLeft != 0) {
    return false;
  }
  out.assign(buffer.data(), buffer.size() - outLeft);
  return true;
}

Converter::Converter()
    : to_(iconv_open("CP932", "UTF-8")), from_(openFromCp932()) {}

Converter::~Converter() {
  closeConverter(to_);
  closeConverter(from_);
}

bool Converter::toCp932(const std::string& utf8, std::string& out) {
  return convert(to_, utf8, out);
}

bool Converter::fromCp932(const std::string& cp932, std::string& out) {
  return convert(from_, cp932, out);
}
#endif

}  // namespace

bool fromShiftJis(const std::string& bytes, std::string& utf8) {
#ifdef _WIN32
  return Converter().fromCp932(bytes, utf8);
#else
  // The one converter this needs.
  const iconv_t how = openFromCp932();
  const bool done = convert(how, bytes, utf8);
  closeConverter(how);
  return done;
#endif
}

std::string toShiftJis(const std::string& utf8) {
  bool ascii = true;
  for (const char ch : utf8) ascii &= static_cast<unsigned char>(ch) < 0x80;
  if (ascii) return utf8;  // most lines: no converter to open
  std::string out;
  Converter converter;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
      out += utf8[at++];
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t length = utf8Length(utf8, at, code);
    if (length == 0) {
      // Only one byte is given up, so reading resumes at the very next one: 0xe3 followed by "A"
      // gives \xe3 and then A.
      out += escaped(utf8.substr(at, 1));
      ++at;
      continue;
    }
    const std::string character = utf8.substr(at, length);
    std::string bytes;
    std::string back;
    // Only a character that reads back as itself: CP932 would give U+00A5
    // (the yen sign) as 0x5c, which reads back as a backslash.
    if (converter.toCp932(character, bytes) &&
        converter.fromCp932(bytes, back) && back == character) {
      out += bytes;
    } else {
      out += escaped(character);
    }
    at += length;
  }
  return out;
}

}  // namespace platform
