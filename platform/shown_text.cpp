// SPDX-License-Identifier: MIT
#include "platform/shown_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// Makes text from outside fit to stand in a message. utf8Length decodes and validates one
// sequence, and escapeUtf8 and isUtf8 step through a text by the lengths it returns. showPath
// tries the readable form first; a single bad sequence or refused character turns the whole text
// into escapeBytes' form, never just a part of it.
std::string hexBytes(const std::string& text, std::size_t at,
                     std::size_t length) {
  std::string out;
  for (std::size_t i = at; i < at + length; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x",
                  static_cast<unsigned>(static_cast<unsigned char>(text[i])));
    out += hex;
  }
  return out;
}

// Characters that stand for no text: a name or path that holds one is shown
// as bytes. C1 controls, and private use: U+E000-U+F8FF and all of planes 15
// and 16.
bool standsForNoText(std::uint32_t code) {
  return (code >= 0x80 && code < 0xa0) || (code >= 0xe000 && code < 0xf900) ||
         code >= 0xf0000;
}

// Characters that act on the terminal or on the text around them.
bool actsOnTheText(std::uint32_t code) {
  return code < 0x20 || code == 0x7f || (code >= 0x202a && code <= 0x202e) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029;
}

}  // namespace

std::string escapeBytes(const std::string& bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == '\\' || byte == '"') {
      out += '\\';
      out += bytes[at];
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += bytes[at];
    } else {
      out += hexBytes(bytes, at, 1);
    }
  }
  return out;
}

bool escapeUtf8(const std::string& text, std::string& out) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = utf8Length(text, at, code);
    // The result is built in `shown`, so this return leaves `out` untouched. The length is tested
    // first because `code` means nothing when it is 0.
    if (length == 0 || standsForNoText(code)) return false;
    if (code == '\\' || code == '"') {
      shown += '\\';
      shown += static_cast<char>(code);
    } else if (actsOnTheText(code)) {
      shown += hexBytes(text, at, length);
    } else {
      shown.append(text, at, length);
    }
    at += length;
  }
  out = shown;
  return true;
}

std::size_t utf8Length(const std::string& text, std::size_t at,
                       std::uint32_t& code) {
  // `at` must be below text.size(): at the end itself the terminating null would be read and
  // counted as a character of length 1.
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t least = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2;
    code = lead & 0x1fu;
    // `least` is the smallest code point that needs this length; anything below it is an overlong
    // form.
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
    // A continuation byte (0x80 to 0xbf) or a byte from 0xf8 up cannot start a sequence.
    return 0;
  }
  // Must come before the loop, which reads all `length` bytes.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80) return 0;
    // Each byte adds six bits: e3 82 92 goes from 0x3 to 0xc2 to 0x3092.
    code = (code << 6) | (next & 0x3fu);
  }
  // For example c0 af decodes to 0x2f, below 0x80, and ed a0 80 to the surrogate 0xd800; both are
  // refused.
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return 0;
  }
  return length;
}

bool isUtf8(const std::string& text) {
  // An empty text is valid, as the loop finds nothing to refuse.
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = utf8Length(text, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string showPath(const std::string& path) {
  std::string shown;
  return escapeUtf8(path, shown) ? shown : escapeBytes(path);
}

}  // namespace platform
