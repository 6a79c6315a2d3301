// SPDX-License-Identifier: MIT
// The table of finding kinds is what docs/json.md's list of findings says:
// the same identifiers, meanings and order; and so is the table of a
// layout's reasons.
#include "info/finding_kinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
  std::string id, text;
};

// The rows of the table under docs/json.md's "## Findings": "| `id` | text |".
std::vector<Row> readmeFindings(const std::string& readme) {
  std::vector<Row> rows;
  std::istringstream in(readme);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) {
      if (inSection) break;
      inSection = line == "## Findings";
      continue;
    }
    if (!inSection || line.rfind("| `", 0) != 0) {
      if (inSection && !rows.empty() && line.rfind("|", 0) != 0) break;
      continue;
    }
    const std::size_t idEnd = line.find("` | ", 3);
    if (idEnd == std::string::npos || line.size() < idEnd + 6 ||
        line.compare(line.size() - 2, 2, " |") != 0) {
      ADD_FAILURE() << "not a row of the findings table: " << line;
      continue;
    }
    rows.push_back(Row{line.substr(3, idEnd - 3),
                       line.substr(idEnd + 4, line.size() - 2 - idEnd - 4)});
  }
  return rows;
}

std::string jsonDoc() {
  std::ifstream file(D88_SOURCE_DIR "/docs/json.md", std::ios::binary);
  EXPECT_TRUE(file) << "cannot open docs/json.md";
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The rows of docs/json.md's table of a layout's reasons, "| reason | what |",
// as they stand: "`id`" or several, and the text.
std::vector<Row> readmeLayoutReasons(const std::string& readme) {
  std::vector<Row> rows;
  std::istringstream in(readme);
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line == "| reason | what |") {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    if (line.rfind("| ", 0) != 0) break;
    const std::size_t idEnd = line.find(" | ", 2);
    if (idEnd == std::string::npos || line.size() < idEnd + 5 ||
        line.compare(line.size() - 2, 2, " |") != 0) {
      ADD_FAILURE() << "not a row of the reasons table: " << line;
      continue;
    }
    rows.push_back(Row{line.substr(2, idEnd - 2),
                       line.substr(idEnd + 3, line.size() - 2 - idEnd - 3)});
  }
  return rows;
}

TEST(FindingKinds, JsonDocListsTheTable) {
  const std::vector<Row> rows = readmeFindings(jsonDoc());
  ASSERT_EQ(rows.size(), info::kFindingKindCount);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k].id);
    EXPECT_EQ(rows[k].id, info::kFindingKinds[k].id);
    EXPECT_EQ(rows[k].text, info::kFindingKinds[k].text);
  }
}

// The findings that are a layout's reasons come first, then each reason
// that is no finding, as the table has them.
TEST(FindingKinds, JsonDocListsTheLayoutReasons) {
  const std::vector<Row> rows = readmeLayoutReasons(jsonDoc());
  constexpr std::size_t kReasons =
      sizeof info::kLayoutReasons / sizeof info::kLayoutReasons[0];
  ASSERT_EQ(rows.size(), 1 + kReasons);
  EXPECT_EQ(rows[0].id,
            "`tracks-unsummarised`, `tracks-overlap`, `duplicate-id`, "
            "`id-off-track`");
  for (std::size_t k = 0; k < kReasons; ++k) {
    SCOPED_TRACE(rows[1 + k].id);
    EXPECT_EQ(rows[1 + k].id,
              std::string("`") + info::kLayoutReasons[k].id + "`");
    EXPECT_EQ(rows[1 + k].text, info::kLayoutReasons[k].text);
    EXPECT_EQ(static_cast<std::size_t>(info::kLayoutReasons[k].kind), k);
  }
}

// Scripts tell the kinds apart by their identifiers alone, and a layout's
// reasons, which are findings' identifiers or its own, too.
TEST(FindingKinds, EachIdOnce) {
  std::set<std::string> ids;
  for (const info::FindingKindRow& row : info::kFindingKinds) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.id << " said twice";
  }
  for (const info::LayoutReasonRow& row : info::kLayoutReasons) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.id << " said twice";
  }
}

}  // namespace
