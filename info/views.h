// SPDX-License-Identifier: MIT
// The two views of d88info's analysis: text for a person, JSON for scripts.
// Both only format what the analysis found.
#ifndef D88_INFO_VIEWS_H
#define D88_INFO_VIEWS_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "info/analysis.h"

namespace info {

/// A CRC-32 as both views show it: eight lower-case hex digits.
inline std::string hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

/// The report on one file, as lines of text (UTF-8).
std::string textView(const FileReport& report);

/// One JSON document for every file of the run.
std::string jsonView(const std::vector<FileReport>& reports);

/// Takes a view's text piece by piece.
using TextSink = std::function<void(const std::string&)>;

/// The same document written file by file: its start, each file's part
/// (`first` for the first file), and its end (`files`: how many there were).
/// A file's part goes to `write` an image at a time.
std::string jsonDocumentStart();
void jsonDocumentFile(const FileReport& report, bool first,
                      const TextSink& write);
std::string jsonDocumentFile(const FileReport& report, bool first);
std::string jsonDocumentEnd(std::size_t files);

/// One file's JSON object, an element of the document's "files", compact on
/// one line without a newline: what --json-lines writes for it.
void jsonLine(const FileReport& report, const TextSink& write);
std::string jsonLine(const FileReport& report);

/// JSON text with every character past ASCII written as a \u escape (two
/// for one past U+FFFF): the same document in bytes that any terminal shows
/// as they are. JSON holds such characters only inside its strings.
std::string asciiJson(const std::string& json);

/// Places of one kind of finding the text view gives, the first ones,
/// before "... and N more"; JSON says it as "places_first" of "limits".
constexpr std::size_t kPlacesShown = 3;

/// The version of the JSON document's layout, its "schema" field.
constexpr int kJsonSchema = 6;

}  // namespace info

#endif  // D88_INFO_VIEWS_H
