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

/// The version of the JSON document's layout, its "schema" field.
constexpr int kJsonSchema = 1;

}  // namespace info

#endif  // D88_INFO_VIEWS_H
