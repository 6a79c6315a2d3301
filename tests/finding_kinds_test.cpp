// SPDX-License-Identifier: MIT
// The table of finding kinds is what docs/json.md's list of findings says:
// the same identifiers, meanings and order.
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

TEST(FindingKinds, JsonDocListsTheTable) {
  std::ifstream file(D88_SOURCE_DIR "/docs/json.md", std::ios::binary);
  ASSERT_TRUE(file) << "cannot open docs/json.md";
  std::ostringstream text;
  text << file.rdbuf();
  const std::vector<Row> rows = readmeFindings(text.str());
  ASSERT_EQ(rows.size(), info::kFindingKindCount);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k].id);
    EXPECT_EQ(rows[k].id, info::kFindingKinds[k].id);
    EXPECT_EQ(rows[k].text, info::kFindingKinds[k].text);
  }
}

// Scripts tell the kinds apart by their identifiers alone.
TEST(FindingKinds, EachIdOnce) {
  std::set<std::string> ids;
  for (const info::FindingKindRow& row : info::kFindingKinds) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.id << " said twice";
  }
}

}  // namespace
