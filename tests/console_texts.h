// SPDX-License-Identifier: MIT
// What the extractor says, as the bytes a Japanese console shows: the tests'
// own copy, so that a changed text in the tool shows as a failure.
#ifndef D88_TESTS_CONSOLE_TEXTS_H
#define D88_TESTS_CONSOLE_TEXTS_H

#include <string>

namespace d88test {

// "Program Disk を認識しました."
inline const std::string kProgramDiskLine =
    "Program Disk \x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n";
// "Data Disk を認識しました."
inline const std::string kDataDiskLine =
    "Data Disk \x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n";
// "ファイルをオープンできません."
inline const std::string kCannotOpenLine =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93"
    "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n";

}  // namespace d88test

#endif  // D88_TESTS_CONSOLE_TEXTS_H
