// SPDX-License-Identifier: MIT
// d88info's JSON carries the text view's own words for an image's checksums
// and layout, so that a reader of the JSON (the page) shows them as they are
// and words nothing itself: the text view's lines are made of the JSON's
// fields.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "d88/byte_order.h"
#include "info/views.h"
#include "tests/d88_builder.h"
#include "tests/hostile_images.h"
#include "tests/info_reports.h"
#include "tests/temp_files.h"

namespace {

using d88test::Bytes;
using d88test::D88Builder;
using nlohmann::json;

// Tracks `tracks` of 8 sectors of 256 bytes by 2 x C + H, in R order
// `order`.
Bytes disk(int tracks, std::vector<int> order = {1, 2, 3, 4, 5, 6, 7, 8}) {
  D88Builder b;
  b.image("WORDS");
  for (int t = 0; t < tracks; ++t) {
    b.track(t);
    for (int r : order) {
      b.sector(
          {static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2),
           static_cast<std::uint8_t>(r), 1},
          d88test::sectorData(t, r));
    }
  }
  return b.build();
}

// The text view's layout line, made of the JSON's fields.
std::string linesFromJson(const json& im) {
  const json& layout = im["content_layout"];
  std::string out = "  layout:  " + layout["text"].get<std::string>();
  if (layout["regular"] == false) {
    out += ":";
    const char* separator = " ";
    for (const json& why : layout["not_regular"]) {
      out += separator + why["id"].get<std::string>();
      if (!why["explanation"].is_null()) {
        out += " (" + why["explanation"].get<std::string>() + ")";
      }
      separator = ", ";
    }
  }
  return out + "\n";
}

TEST(JsonWordingTest, TheTextViewsLinesAreTheJsonsFields) {
  // Track 3 is track 2 again.
  Bytes shared = disk(4);
  d88test::putLe32(shared, 0x20 + 3 * 4, d88::readLe32(shared.data() + 0x28));
  struct Case {
    const char* name;
    Bytes file;
    std::string record;  // the record checksum's text
    std::string layout;  // the layout's text
  } cases[] = {
      {"regular, skewed", disk(8, {1, 5, 2, 6, 3, 7, 4, 8}),
       "all sector data, in record order, 16384 bytes",
       "regular, 4 x 2 x 8 x 256 (cylinders x heads x sectors x bytes), as a "
       "raw sector image holds it"},
      {"one sector",
       [] {
         D88Builder b;
         b.image("ONE").track(0).sector({0, 0, 1, 1},
                                        d88test::sectorData(0, 1));
         return b.build();
       }(),
       "all sector data, in record order, 256 bytes",
       "regular, 1 x 1 x 1 x 256 (cylinders x heads x sectors x bytes), as a "
       "raw sector image holds it"},
      {"a gap, and two tracks at one place", shared,
       "all sector data, in record order, 8192 bytes",
       "not regular, unlike a raw sector image"},
      {"tracks left unsummarised",
       d88test::steppedTracks(1, 1258285, false, false),
       "the sector data of 2 of its tracks, in record order, 65536 bytes",
       "not regular, unlike a raw sector image"},
  };
  d88test::TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = dir.write("disk.d88", k.file);
    const json im = json::parse(d88test::jsonReport(path, false))["images"][0];
    EXPECT_EQ(im["record_checksum"]["text"], k.record);
    if (im["content_checksum"]["sectors"] == 1) {
      EXPECT_EQ(im["content_checksum"]["text"],
                "1 sector in logical order, 256 bytes");
    }
    EXPECT_EQ(im["content_layout"]["text"], k.layout);
    const std::string text =
        info::textView(info::analyse(path, info::Depth{false, false}));
    EXPECT_NE(text.find(linesFromJson(im)), std::string::npos)
        << linesFromJson(im) << "\n"
        << text;
  }
}

// Code page 932's own characters (NEC's, as U+2460 at 0x8740) are not
// Shift_JIS's: a name holding one is decoded by code page 932, where the C
// library has it by that name.
TEST(JsonWordingTest, NamesDecodeByCodePage932) {
  d88test::TempDir dir;
  D88Builder b;
  b.image("\x87\x40").fullTrack(0);
  const json name = json::parse(d88test::jsonReport(
      dir.write("n.d88", b.build()), false))["images"][0]["name"];
  EXPECT_EQ(name["form"], "shift_jis") << name.dump();
  EXPECT_EQ(name["text"], "\u2460") << name.dump();
}

TEST(JsonWordingTest, ContentAndReasons) {
  d88test::TempDir dir;
  Bytes shared = disk(4);
  d88test::putLe32(shared, 0x20 + 3 * 4, d88::readLe32(shared.data() + 0x28));
  const json im = json::parse(
      d88test::jsonReport(dir.write("disk.d88", shared), false))["images"][0];
  EXPECT_EQ(im["content_checksum"]["text"],
            "32 sectors in logical order, 8192 bytes");
  // A reason with a text of its own says it; one without, its track.
  const json& why = im["content_layout"]["not_regular"];
  ASSERT_GE(why.size(), 1u) << why.dump();
  for (const json& one : why) {
    SCOPED_TRACE(one.dump());
    if (!one["text"].is_null()) {
      EXPECT_EQ(one["explanation"], one["text"]);
    } else {
      EXPECT_EQ(one["explanation"],
                "track " + std::to_string(one["track"].get<int>()));
    }
  }
  // A reason about track 0 names it.
  {
    D88Builder b;
    b.image("REPEAT").track(0);
    b.sector({0, 0, 1, 1}, d88test::sectorData(0, 1));
    b.sector({0, 0, 1, 1}, d88test::sectorData(0, 2));
    const json layout = json::parse(d88test::jsonReport(
        dir.write("r.d88", b.build()), false))["images"][0]["content_layout"];
    ASSERT_FALSE(layout["not_regular"].empty()) << layout.dump();
    EXPECT_EQ(layout["not_regular"][0]["track"], 0);
    EXPECT_EQ(layout["not_regular"][0]["explanation"], "track 0")
        << layout.dump();
  }
  // Trailing data (a header's worth of bytes that are no image's) is the
  // file's, not an image: every image has its words.
  D88Builder b;
  b.image("DATA").fullTrack(0);
  Bytes file = b.build();
  const auto end = static_cast<std::int64_t>(file.size());
  file.resize(file.size() + 700, 0);
  const json doc =
      json::parse(d88test::jsonReport(dir.write("t.d88", file), false));
  EXPECT_EQ(doc["trailing_data"]["offset"], end) << doc.dump();
  ASSERT_FALSE(doc["images"].empty());
  for (const json& one : doc["images"]) {
    EXPECT_TRUE(one["record_checksum"]["text"].is_string()) << one.dump();
    EXPECT_TRUE(one["content_layout"]["text"].is_string()) << one.dump();
  }
}

}  // namespace

// The bounds JSON gives are the report's own: a kind's places that the text
// view gives before "... and N more" (at its edge and one past it), and the
// images a file is read as (one past it).
TEST(JsonWordingTest, TheLimitsAreThoseTheReportKeeps) {
  d88test::TempDir dir;
  D88Builder many;
  for (int i = 0; i <= 64; ++i) many.image("I" + std::to_string(i));
  const json file =
      json::parse(d88test::jsonReport(dir.write("images.d88", many.build())));
  EXPECT_EQ(file["images"].size(), file["limits"]["images"]);
  const std::size_t first = file["limits"]["places_first"];
  for (const std::size_t places : {first, first + 1}) {
    SCOPED_TRACE(places);
    // A deleted record on each of `places` tracks: one place each.
    D88Builder b;
    b.image("PLACES");
    for (std::size_t t = 0; t < places; ++t) {
      const auto c = static_cast<std::uint8_t>(t / 2);
      const auto h = static_cast<std::uint8_t>(t % 2);
      b.track(static_cast<int>(t));
      d88test::Sector s;
      s.id = {c, h, 1, 1};
      s.data = d88test::sectorData(static_cast<int>(t), 1);
      s.deleted = 0x10;
      b.sector(s);
    }
    const std::string path = dir.write("disk.d88", b.build());
    const json im = json::parse(d88test::jsonReport(path))["images"][0];
    ASSERT_EQ(im["finding_counts"]["deleted-data"], places);
    const std::string text =
        info::textView(info::analyse(path, info::Depth{false, false}));
    const std::string head =
        "deleted-data, " + std::to_string(places) + " places:\n";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text;
    // The kind's lines: its places, then what is left.
    std::size_t shown = 0;
    std::string more;
    for (std::size_t line = at + head.size(); line < text.size();) {
      const std::size_t end = text.find('\n', line);
      const std::string one = text.substr(line, end - line);
      if (one.rfind("      ", 0) != 0) break;
      if (one.find("... and ") != std::string::npos) {
        more = one;
      } else {
        ++shown;
      }
      line = end + 1;
    }
    EXPECT_EQ(shown, std::min(places, first));
    EXPECT_EQ(more,
              places > first
                  ? "      ... and " + std::to_string(places - first) + " more"
                  : "");
  }
}
