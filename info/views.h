// SPDX-License-Identifier: MIT
// The two views of d88info's analysis: text for a person, JSON for scripts.
// Both only format what the analysis found.
#ifndef D88_INFO_VIEWS_H
#define D88_INFO_VIEWS_H

#include <string>
#include <vector>

#include "info/analysis.h"

namespace info {

/// The report on one file, as lines of text (UTF-8).
std::string textView(const FileReport& report);

/// One JSON document for every file of the run.
std::string jsonView(const std::vector<FileReport>& reports);

/// The same document written file by file: its start, each file's part
/// (`first` for the first file), and its end (`files`: how many there were).
std::string jsonDocumentStart();
std::string jsonDocumentFile(const FileReport& report, bool first);
std::string jsonDocumentEnd(std::size_t files);

/// One file's JSON object, an element of the document's "files", compact on
/// one line without a newline: what --json-lines writes for it.
std::string jsonLine(const FileReport& report);

/// The in-process entry for one file: its analysis as jsonLine gives it.
std::string jsonReport(const std::string& path, bool listSectors);

/// The version of the JSON document's layout, its "schema" field.
constexpr int kJsonSchema = 2;

}  // namespace info

#endif  // D88_INFO_VIEWS_H
