// SPDX-License-Identifier: MIT
#include "tests/shown_cases.h"

#include <cstdio>

#include "platform/shift_jis.h"

namespace d88test {

std::string utf8Of(std::uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code >= 0x10000) {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
  return out;
}

// Printable bytes are escaped as well, "a" becoming \x61, so callers add text that should stay
// readable outside the call.
std::string escapedHex(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    char hex[8];
    // The step through unsigned char keeps a byte such as 0xe2 from being sign-extended where char
    // is signed, which would print ffffffe2 instead of e2.
    std::snprintf(hex, sizeof hex, "\\x%02x",
                  static_cast<unsigned>(static_cast<unsigned char>(ch)));
    out += hex;
  }
  return out;
}

std::vector<ShownCase> shownCases() {
  std::vector<ShownCase> cases = {
      {"C0: escape", "\x1b[2J", "\\x1b[2J"},
      {"C0: newline and tab", "a\nb\tc", "a\\x0ab\\x09c"},
      {"C0: bell and unit separator", "\x07\x1f", "\\x07\\x1f"},
      {"C0: backspace, form feed, carriage return", "\b\f\r",
       "\\x08\\x0c\\x0d"},
      {"DEL", "\x7f", "\\x7f"},
      {"U+007E stays", "~", "~"},
      // A C1 control stands for no text: the whole name is shown as bytes.
      {"C1 in UTF-8: CSI",
       "\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},
      {"C1 in UTF-8: U+0080 alone", "a\xc2\x80z", "a\\xc2\\x80z"},
      {"C1 in UTF-8: U+009F alone", "a\xc2\x9fz", "a\\xc2\\x9fz"},
      {"no-break space stays", "\xc2\xa0", "\xc2\xa0", true, "\\xc2\\xa0"},
      {"C1 as a byte: CSI", "\x9b", "\\x9b", false},
      // Private use stands for no text either.
      {"U+E000, the first of private use", "\xee\x80\x80", "\\xee\\x80\\x80"},
      {"U+F8FF, the last of private use", "\xef\xa3\xbf", "\\xef\\xa3\\xbf"},
      {"U+DFFF's neighbour U+D7FF stays", "\xed\x9f\xbf", "\xed\x9f\xbf", true,
       "\\xed\\x9f\\xbf"},
      {"U+F900 stays", "\xef\xa4\x80", "\xef\xa4\x80", true, "\\xef\\xa4\\x80"},
      {"U+EFFFD, before planes 15 and 16, stays", "\xf3\xaf\xbf\xbd",
       "\xf3\xaf\xbf\xbd", true, "\\xf3\\xaf\\xbf\\xbd"},
      {"U+F0000, the first of plane 15's private use", "\xf3\xb0\x80\x80",
       "\\xf3\\xb0\\x80\\x80"},
      {"U+10FFFF, the last of plane 16's", "\xf4\x8f\xbf\xbf",
       "\\xf4\\x8f\\xbf\\xbf"},
      {"quote and backslash", "\"\\", "\\\"\\\\"},
      {"Japanese text stays",
       "\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf",
       "\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf", true,
       "\x83\x66\x83\x42\x83\x58\x83\x4e"},
      // Bytes that are not UTF-8, and the valid sequences at their edges.
      {"overlong: '/' in two bytes", "a\xc0\xafz", "a\\xc0\\xafz", false},
      {"overlong: U+007F in two bytes", "\xc1\xbf", "\\xc1\\xbf", false},
      {"overlong: '/' in three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf",
       false},
      {"overlong: U+07FF in three bytes", "\xe0\x9f\xbf", "\\xe0\\x9f\\xbf",
       false},
      {"U+0800, the least of three bytes, stays", "\xe0\xa0\x80",
       "\xe0\xa0\x80", true, "\\xe0\\xa0\\x80"},
      {"overlong: '/' in four bytes", "\xf0\x80\x80\xaf",
       "\\xf0\\x80\\x80\\xaf", false},
      {"overlong: U+FFFF in four bytes", "\xf0\x8f\xbf\xbf",
       "\\xf0\\x8f\\xbf\\xbf", false},
      {"U+10000, the least of four bytes, stays", "\xf0\x90\x80\x80",
       "\xf0\x90\x80\x80", true, "\\xf0\\x90\\x80\\x80"},
      {"a surrogate: U+D800", "\xed\xa0\x80", "\\xed\\xa0\\x80", false},
      {"a surrogate: U+DFFF", "\xed\xbf\xbf", "\\xed\\xbf\\xbf", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", false},
      {"a lead byte past F4", "\xf5\x80\x80\x80", "\\xf5\\x80\\x80\\x80",
       false},
      {"a continuation byte alone", "a\x80z", "a\\x80z", false},
      {"a sequence cut short", "\xe3\x83z", "\\xe3\\x83z", false},
      {"a sequence cut short at the end", "z\xe3\x83", "z\\xe3\\x83", false},
      {"bytes not UTF-8 beside Japanese text", "\xe3\x83\x87\xff",
       "\\xe3\\x83\\x87\\xff", false},
  };
  // The line and paragraph separators, and the format characters of
  // Unicode 15 (General_Category Cf), the first and the last of each range:
  // the soft hyphen, the Arabic number signs, the Arabic letter mark, the
  // Syriac abbreviation mark, the Mongolian vowel separator, the zero-width
  // space, joiners and the left-to-right and right-to-left marks, the
  // bidirectional embeddings, overrides and isolates, the word joiner and
  // the invisible operators, the byte order mark, the interlinear
  // annotation marks, Kaithi, Egyptian, shorthand and musical format
  // controls, and the tag characters (taken as their whole block).
  for (const std::uint32_t code :
       {0x2028u,  0x2029u,  0x00adu,  0x0600u,  0x0605u,  0x061cu,  0x06ddu,
        0x070fu,  0x0890u,  0x0891u,  0x08e2u,  0x180eu,  0x200bu,  0x200cu,
        0x200du,  0x200eu,  0x200fu,  0x202au,  0x202bu,  0x202cu,  0x202du,
        0x202eu,  0x2060u,  0x2064u,  0x2066u,  0x2067u,  0x2068u,  0x2069u,
        0x206au,  0x206fu,  0xfeffu,  0xfff9u,  0xfffbu,  0x110bdu, 0x110cdu,
        0x13430u, 0x1343fu, 0x1bca0u, 0x1bca3u, 0x1d173u, 0x1d17au, 0xe0000u,
        0xe0001u, 0xe0020u, 0xe007fu}) {
    char why[32];
    std::snprintf(why, sizeof why, "U+%04X", static_cast<unsigned>(code));
    cases.push_back(
        {why, "a" + utf8Of(code) + "b", "a" + escapedHex(utf8Of(code)) + "b"});
  }
  // Their neighbours are text (in code page 932 where it has them).
  for (const std::uint32_t code :
       {0x00acu,  0x00aeu,  0x05ffu,  0x0606u,  0x061bu,  0x061du,  0x06dcu,
        0x06deu,  0x070eu,  0x0710u,  0x088fu,  0x0892u,  0x08e1u,  0x08e3u,
        0x180du,  0x180fu,  0x200au,  0x2010u,  0x2027u,  0x202fu,  0x205fu,
        0x2065u,  0x2070u,  0xfefeu,  0xff00u,  0xfff8u,  0xfffcu,  0x110bcu,
        0x110beu, 0x110ccu, 0x110ceu, 0x1342fu, 0x13440u, 0x1bc9fu, 0x1bca4u,
        0x1d172u, 0x1d17bu, 0xdffffu, 0xe0080u}) {
    char why[40];
    std::snprintf(why, sizeof why, "U+%04X stays", static_cast<unsigned>(code));
    cases.push_back({why, utf8Of(code), utf8Of(code), true,
                     platform::toShiftJis(utf8Of(code))});
  }
  return cases;
}

}  // namespace d88test
