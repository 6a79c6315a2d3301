// SPDX-License-Identifier: MIT
#include "platform/shown_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// Unicode 15.0's format characters (General_Category Cf), each range's
// first and last: invisible, yet they join, break, hide or turn the text
// around them (the bidirectional marks, embeddings, overrides and isolates
// among them). The tag characters are taken as their whole block,
// U+E0000-U+E007F, whose unassigned points are as invisible.
struct CodeRange {
  std::uint32_t first, last;
};
constexpr CodeRange kFormatCharacters[] = {
    {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},
    {0x06dd, 0x06dd},   {0x070f, 0x070f},   {0x0890, 0x0891},
    {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},
    {0x202a, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},
    {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3},
    {0x1d173, 0x1d17a}, {0xe0000, 0xe007f},
};

bool formatCharacter(std::uint32_t code) {
  for (const CodeRange& range : kFormatCharacters) {
    if (code < range.first) return false;  // the ranges go up
    if (code <= range.last) return true;
  }
  return false;
}

// Characters that act on the terminal or on the text around them: C0
// controls, DEL, the line and paragraph separators and the format
// characters.
bool actsOnTheText(std::uint32_t code) {
  return code < 0x20 || code == 0x7f || code == 0x2028 || code == 0x2029 ||
         formatCharacter(code);
}

// The length of the character at `at` in `word` when shown text shows it
// as it is, 0 when it escapes it (or it is no valid UTF-8).
std::size_t shownAsItIs(const std::string& word, std::size_t at) {
  std::uint32_t code = 0;
  const std::size_t length = utf8Length(word, at, code);
  if (length == 0 || standsForNoText(code) || actsOnTheText(code)) return 0;
  return length;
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
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = utf8Length(text, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

#ifdef _WIN32

// cmd.exe takes "..." as one word, and no character but " (which no file
// name holds) and % (which it expands even there, and which has no escape
// on a command line) ends or changes it there. A name that holds what shown
// text escapes is shown with those escapes, as every other message shows
// it: it is then no command to copy, but nothing invisible reaches the
// console.
std::string commandWord(const std::string& word) {
  bool plain = !word.empty();
  bool shows = true;
  for (std::size_t at = 0; at < word.size();) {
    plain &= std::strchr(" &()[]{}^=;!'+,`~|<>", word[at]) == nullptr;
    const std::size_t length = shownAsItIs(word, at);
    shows &= length != 0;
    at += length != 0 ? length : 1;
  }
  const std::string shown = shows ? word : showPath(word);
  return plain ? shown : "\"" + shown + "\"";
}

#else

namespace {

bool safeInAShell(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
         (ch >= '0' && ch <= '9') ||
         (ch != '\0' && std::strchr("_@%+=:,./-", ch) != nullptr);
}

// `word` in $'...', each byte that shown text escapes in octal: a shell may
// read more than two hex digits after \x, never more than three after \.
std::string dollarQuoted(const std::string& word) {
  std::string out = "$'";
  for (std::size_t at = 0; at < word.size();) {
    const std::size_t length = shownAsItIs(word, at);
    if (word[at] == '\'' || word[at] == '\\') {
      out += '\\';
      out += word[at++];
    } else if (length != 0) {
      out.append(word, at, length);
      at += length;
    } else {
      char octal[8];
      std::snprintf(
          octal, sizeof octal, "\\%03o",
          static_cast<unsigned>(static_cast<unsigned char>(word[at++])));
      out += octal;
    }
  }
  return out + "'";
}

}  // namespace

std::string commandWord(const std::string& word) {
  bool plain = !word.empty();
  bool shows = true;
  for (std::size_t at = 0; at < word.size();) {
    plain &= safeInAShell(word[at]);
    const std::size_t length = shownAsItIs(word, at);
    shows &= length != 0;
    at += length != 0 ? length : 1;
  }
  if (plain) return word;
  if (!shows) return dollarQuoted(word);
  std::string out = "'";
  for (const char ch : word) {
    if (ch == '\'') {
      out += "'\\''";
    } else {
      out += ch;
    }
  }
  return out + "'";
}

#endif

std::string showPath(const std::string& path) {
  std::string shown;
  return escapeUtf8(path, shown) ? shown : escapeBytes(path);
}

}  // namespace platform
