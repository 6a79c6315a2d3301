// SPDX-License-Identifier: MIT
// Text from outside the program that the tools must show safely: each class
// of character that must not reach a terminal as it is, with the characters
// at the edges of each range, bytes that are not UTF-8, and what stays as it
// is. Shared by the tests of every place a path is shown.
#ifndef D88_TESTS_SHOWN_CASES_H
#define D88_TESTS_SHOWN_CASES_H

#include <cstdint>
#include <string>
#include <vector>

namespace d88test {

struct ShownCase {
  std::string why, raw, shown;
  bool utf8 = true;  // whether `raw` is valid UTF-8
  // What d88extract's Shift_JIS stream shows of it, "" when that is
  // `shown`: in code page 932 where it has the text, else as \xNN.
  std::string piped = "";
};

std::vector<ShownCase> shownCases();

/// The UTF-8 bytes of code point `code`.
std::string utf8Of(std::uint32_t code);

/// Each byte of `bytes` as \xNN.
std::string escapedHex(const std::string& bytes);

}  // namespace d88test

#endif  // D88_TESTS_SHOWN_CASES_H
