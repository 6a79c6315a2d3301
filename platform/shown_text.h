// SPDX-License-Identifier: MIT
// Text from outside the program (paths, disk names, arguments) as the tools
// show it in any message: readable where it is UTF-8, and never able to move
// a terminal around or turn the line's text about. `\` and `"` are escaped,
// so that an escape in the shown form always stands for a byte.
#ifndef D88_PLATFORM_SHOWN_TEXT_H
#define D88_PLATFORM_SHOWN_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// `bytes` with `\` and `"` escaped and every byte outside printable ASCII
/// as \xNN.
std::string escapeBytes(const std::string& bytes);

/// Valid UTF-8 `text` with `\` and `"` escaped, and as \xNN of its bytes
/// each character that controls a terminal or the direction or the lines of
/// text, or that shows nothing: C0 controls, DEL, the line and paragraph
/// separators (U+2028, U+2029), and every format character of Unicode 15
/// (General_Category Cf: the bidirectional marks, embeddings, overrides
/// and isolates, the zero-width spaces and joiners, the byte order mark,
/// the soft hyphen, the interlinear annotation marks, the tag characters
/// and the rest). False, leaving `out` alone, when `text` is
/// not valid UTF-8 or holds characters that stand for no text (C1 controls,
/// private use).
bool escapeUtf8(const std::string& text, std::string& out);

/// Whether `text` is valid UTF-8: no overlong forms, surrogates, code
/// points past U+10FFFF or sequences cut short.
bool isUtf8(const std::string& text);

/// The length of the UTF-8 sequence at `at` in `text`, with its code point
/// in `code`; 0 where none valid starts there (as isUtf8 reads it).
std::size_t utf8Length(const std::string& text, std::size_t at,
                       std::uint32_t& code);

/// A path (or an argument) as a message shows it: escapeUtf8's form where
/// that takes it, else escapeBytes'.
std::string showPath(const std::string& path);

/// `word` (a path) as a command line shows it, so that a person may copy
/// it into a shell and get the same word back. POSIX: as it is when it is
/// all of A-Z a-z 0-9 and _ @ % + = : , . / -; in '...' (a ' as '\'') when
/// it shows as it is otherwise; in $'...', with each byte that shown text
/// escapes as \NNN in octal, when it holds such bytes (bash, zsh, ksh and
/// POSIX.1-2024 sh read that form). Windows: in "..." when it holds a space
/// or a character cmd.exe acts on, with shown text's escapes.
std::string commandWord(const std::string& word);

}  // namespace platform

#endif  // D88_PLATFORM_SHOWN_TEXT_H
