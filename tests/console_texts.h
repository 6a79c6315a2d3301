// SPDX-License-Identifier: MIT
// What the extractor says, as the bytes a Japanese console shows and as a
// UTF-8 terminal shows it: the tests' own copy, so that a changed text in the
// tool shows as a failure.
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

// The same three as a UTF-8 terminal shows them.
inline const std::string kProgramDiskUtf8 =
    "Program Disk "
    "\xe3\x82\x92\xe8\xaa\x8d\xe8\xad\x98\xe3\x81\x97\xe3\x81\xbe"
    "\xe3\x81\x97\xe3\x81\x9f.\n";
inline const std::string kDataDiskUtf8 =
    "Data Disk "
    "\xe3\x82\x92\xe8\xaa\x8d\xe8\xad\x98\xe3\x81\x97\xe3\x81\xbe"
    "\xe3\x81\x97\xe3\x81\x9f.\n";
inline const std::string kCannotOpenUtf8 =
    "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x82\x92\xe3\x82\xaa"
    "\xe3\x83\xbc\xe3\x83\x97\xe3\x83\xb3\xe3\x81\xa7\xe3\x81\x8d\xe3\x81\xbe"
    "\xe3\x81\x9b\xe3\x82\x93.\n";

}  // namespace d88test

#endif  // D88_TESTS_CONSOLE_TEXTS_H
