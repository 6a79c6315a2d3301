// SPDX-License-Identifier: MIT
// Archives for the tests, made with libarchive's own writer (ZIP, 7z, tar,
// and streams compressed with gzip, bzip2 or xz), and LZH, which libarchive
// reads but does not write, laid out by hand (level 0, stored).
#ifndef D88_TESTS_ARCHIVE_WRITER_H
#define D88_TESTS_ARCHIVE_WRITER_H

#include <string>
#include <utility>
#include <vector>

#include "tests/d88_builder.h"

namespace d88test {

using Members = std::vector<std::pair<std::string, Bytes>>;

/// How an archive is written: "zip", "zip-stored", "7z", "tar", "gz",
/// "bz2", "xz" (a stream of the first member alone), "lzh".
/// `passphrase`, when given, encrypts a ZIP's members.
Bytes writeArchive(const std::string& kind, const Members& members,
                   const std::string& passphrase = "");

}  // namespace d88test

#endif  // D88_TESTS_ARCHIVE_WRITER_H
