// SPDX-License-Identifier: MIT
// The first line of each image's report says what the image comes to: its
// files whole, what of them is lost, or nothing recognised; the JSON's
// "verdict" holds the same counts and words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/wording.h"
#include "tests/d88_builder.h"
#include "tests/info_reports.h"
#include "tests/sample_disks.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using info::Verdict;
using info::VerdictState;

// Hands made-up verdicts straight to verdictText, with no image read, so the wording is pinned
// apart from the counting.
TEST(VerdictText, SaysWhatIsLost) {
  struct Case {
    const char* what;
    Verdict verdict;
    const char* text;
  };
  // The numbers in a row are files, whole, short, not cut and kinds of finding; whole, short and
  // not cut add up to files, as in 23 + 1 + 2 = 26. The noun follows the total and not the number
  // lost, hence "1 of 26 files" but "1 of 1 file". Files not cut are named before short ones,
  // though the fields stand the other way round.
  const Case cases[] = {
      {"one file whole",
       {VerdictState::kWhole, 1, 1, 0, 0, 0},
       "whole, its 1 file cut"},
      {"all whole",
       {VerdictState::kWhole, 26, 26, 0, 0, 0},
       "whole, all 26 files cut"},
      {"not cut",
       {VerdictState::kDamaged, 26, 24, 0, 2, 0},
       "damaged, 2 of 26 files not cut"},
      {"one not cut",
       {VerdictState::kDamaged, 1, 0, 0, 1, 0},
       "damaged, 1 of 1 file not cut"},
      {"short",
       {VerdictState::kDamaged, 26, 25, 1, 0, 0},
       "damaged, 1 of 26 files short"},
      {"both",
       {VerdictState::kDamaged, 26, 23, 1, 2, 0},
       "damaged, 2 of 26 files not cut, 1 short"},
      {"nothing known",
       {VerdictState::kNotRecognised, 0, 0, 0, 0, 0},
       "not recognised, nothing cut"},
      {"a finding",
       {VerdictState::kWhole, 26, 26, 0, 0, 1},
       "whole, all 26 files cut, with findings of 1 kind"},
      {"findings",
       {VerdictState::kNotRecognised, 0, 0, 0, 0, 2},
       "not recognised, nothing cut, with findings of 2 kinds"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(info::verdictText(k.verdict), k.text);
  }
}

// A data disk whose VOICE track's R2 holds 100 bytes: VOICE is cut short.
void addShortVoiceTrack(D88Builder& b) {
  b.track(69);
  for (int r = 1; r <= 16; ++r) {
    Bytes sector = d88test::saltedData(69, r, 0);
    if (r == 2) sector.resize(100);
    // The ID is cylinder, head, record and size code: track 69 is cylinder 34, head 1, as 2 * 34 +
    // 1 = 69. R2 keeps the same size code as its neighbours, so only its data is short.
    b.sector({34, 1, static_cast<std::uint8_t>(r), 1}, sector);
  }
}

TEST(Verdict, OfEachImage) {
  struct Case {
    const char* what;
    Bytes file;
    const char* state;
    int files, whole, cutShort, notCut;
    const char* text;
  };
  D88Builder unknown;
  unknown.image("GAME");
  d88test::addSaltedTrack(unknown, 4, 0);
  // Losing track 60 costs two files, which leaves 24 of the 26 whole.
  D88Builder lost;
  d88test::addDataDisk(lost, 0, {60});
  D88Builder shortVoice;
  // Track 69 is left out here because addShortVoiceTrack puts in its own.
  d88test::addDataDisk(shortVoice, 0, {69});
  addShortVoiceTrack(shortVoice);
  // The two kinds of damage touch different files, so the losses add up: 26 - 2 - 1 = 23 whole.
  D88Builder both;
  d88test::addDataDisk(both, 0, {60, 69});
  addShortVoiceTrack(both);
  const Case cases[] = {
      {"program disk", d88test::programDisk(), "whole", 1, 1, 0, 0,
       "whole, its 1 file cut"},
      {"data disk", d88test::dataDisk(), "whole", 26, 26, 0, 0,
       "whole, all 26 files cut"},
      {"not recognised", unknown.build(), "not-recognised", 0, 0, 0, 0,
       "not recognised, nothing cut"},
      {"a track lost", lost.build(), "damaged", 26, 24, 0, 2,
       "damaged, 2 of 26 files not cut"},
      {"a sector short", shortVoice.build(), "damaged", 26, 25, 1, 0,
       "damaged, 1 of 26 files short, with findings of 1 kind"},
      {"both", both.build(), "damaged", 26, 23, 1, 2,
       "damaged, 2 of 26 files not cut, 1 short, with findings of 1 kind"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d88test::TempDir dir;
    const nlohmann::json v = d88test::firstImageReport(dir, k.file)["verdict"];
    EXPECT_EQ(v["state"], k.state);
    EXPECT_EQ(v["files"], k.files);
    EXPECT_EQ(v["whole"], k.whole);
    EXPECT_EQ(v["short"], k.cutShort);
    EXPECT_EQ(v["not_cut"], k.notCut);
    EXPECT_EQ(v["text"], k.text);
    // The verdict stands on the report's second line, after a label that ends at the first colon
    // and space.
    const std::string text = d88test::textReport(dir, k.file);
    const std::size_t line = text.find('\n') + 1;
    const std::string heading = text.substr(line, text.find('\n', line) - line);
    EXPECT_EQ(heading.substr(heading.find(": ") + 2), k.text) << heading;
    // The count has no column in the table; it must equal the length of the same report's findings
    // list.
    EXPECT_EQ(v["finding_kinds"],
              d88test::firstImageReport(dir, k.file)["findings"].size());
  }
}

}  // namespace
