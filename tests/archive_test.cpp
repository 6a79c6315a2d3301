// SPDX-License-Identifier: MIT
// Archives as sources of files: every kind the tools read gives its members
// byte for byte, nested archives one level down, and each bound holds at
// its edge and gives way one past it.
#include "formats/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/archive_writer.h"
#include "tests/d88_builder.h"
#include "tests/sample_disks.h"

namespace {

using d88test::Bytes;
using d88test::Members;

formats::ArchiveContents read(const Bytes& archive,
                              const std::string& name = "game.zip") {
  return formats::readArchive(archive.data(), archive.size(), name);
}

std::vector<std::string> namesOf(const formats::ArchiveContents& c) {
  std::vector<std::string> names;
  for (const formats::ArchiveMember& m : c.members) names.push_back(m.name);
  return names;
}

TEST(ArchiveTest, EveryKindGivesItsMembers) {
  const Members members = {{"GAME.D88", d88test::programDisk()},
                           {"DOCS/README.TXT", Bytes(100, 'x')}};
  for (const char* kind : {"zip", "zip-stored", "7z", "tar", "lzh"}) {
    SCOPED_TRACE(kind);
    const formats::ArchiveContents c =
        read(d88test::writeArchive(kind, members));
    ASSERT_EQ(c.error, "");
    ASSERT_EQ(c.members.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(c.members[i].name, members[i].first);
      EXPECT_EQ(
          d88test::describeDifference(members[i].second, c.members[i].bytes),
          "");
    }
    EXPECT_TRUE(c.notes.empty());
  }
  // A stream compressed alone is one member, named as its file less the
  // compressor's extension.
  for (const char* kind : {"gz", "bz2", "xz"}) {
    SCOPED_TRACE(kind);
    const formats::ArchiveContents c =
        read(d88test::writeArchive(kind, members),
             std::string("/disks/game.d88.") + kind);
    ASSERT_EQ(c.error, "");
    ASSERT_EQ(namesOf(c), std::vector<std::string>{"game.d88"});
    EXPECT_EQ(c.members[0].bytes, members[0].second);
  }
}

// An archive inside an archive is opened, one level down; one further down
// is said and passed over.
TEST(ArchiveTest, NestedArchivesAreOpenedOneLevelDown) {
  const Bytes inner =
      d88test::writeArchive("zip", {{"DATA.D88", d88test::dataDisk()}});
  const Bytes outer = d88test::writeArchive(
      "zip", {{"PROGRAM.D88", d88test::programDisk()}, {"inner.zip", inner}});
  const formats::ArchiveContents c = read(outer);
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(namesOf(c),
            (std::vector<std::string>{"PROGRAM.D88", "inner.zip: DATA.D88"}));
  EXPECT_EQ(c.members[1].bytes, d88test::dataDisk());
  const Bytes deepest = d88test::writeArchive("zip", {{"outer.zip", outer}});
  const formats::ArchiveContents d = read(deepest);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(namesOf(d), std::vector<std::string>{"outer.zip: PROGRAM.D88"});
  ASSERT_EQ(d.notes.size(), 1u);
  EXPECT_EQ(d.notes[0],
            "outer.zip: inner.zip is an archive inside an archive inside an "
            "archive, and is not opened");
}

// At most 256 members are looked at.
TEST(ArchiveTest, MembersAreBounded) {
  for (const int count : {formats::kMaxMembers, formats::kMaxMembers + 1}) {
    SCOPED_TRACE(count);
    Members members;
    for (int i = 0; i < count; ++i) {
      members.emplace_back("F" + std::to_string(i), Bytes(1, 1));
    }
    const formats::ArchiveContents c =
        read(d88test::writeArchive("zip-stored", members));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.members.size(), static_cast<std::size_t>(formats::kMaxMembers));
    EXPECT_EQ(c.notes.size(), count > formats::kMaxMembers ? 1u : 0u);
  }
}

// A bomb: what unpacks to more than the archive's size allows is passed
// over; what unpacks to the floor is read.
TEST(ArchiveTest, ABombIsPassedOver) {
  for (const std::int64_t size :
       {formats::kRatioFloor, formats::kRatioFloor + 1}) {
    SCOPED_TRACE(size);
    const Bytes bomb = d88test::writeArchive(
        "bz2", {{"zeros", Bytes(static_cast<std::size_t>(size), 0x5a)}});
    ASSERT_LT(static_cast<std::int64_t>(bomb.size()) * formats::kMaxRatio,
              formats::kRatioFloor);
    const formats::ArchiveContents c = read(bomb, "zeros.bz2");
    ASSERT_EQ(c.error, "");
    if (size <= formats::kRatioFloor) {
      ASSERT_EQ(c.members.size(), 1u);
      EXPECT_EQ(static_cast<std::int64_t>(c.members[0].bytes.size()), size);
      EXPECT_TRUE(c.notes.empty());
    } else {
      EXPECT_TRUE(c.members.empty());
      ASSERT_EQ(c.notes.size(), 1u);
      EXPECT_EQ(c.notes[0],
                "zeros is passed over: it unpacks to more than the archive's "
                "size allows (a compression ratio of 1000, at most 256 MiB in "
                "all)");
    }
  }
}

// An archive that cannot be read says why, in libarchive's words, and gives
// no members.
TEST(ArchiveTest, AnArchiveThatCannotBeReadSaysWhy) {
  const Members members = {{"GAME.D88", d88test::programDisk()}};
  const Bytes whole = d88test::writeArchive("zip", members);
  struct Row {
    const char* what;
    Bytes archive;
  };
  const Row rows[] = {
      {"cut in the middle", Bytes(whole.begin(), whole.begin() + 200)},
      {"encrypted", d88test::writeArchive("zip", members, "secret")},
      {"damaged data",
       [&] {
         Bytes b = whole;
         for (std::size_t i = 100; i < 400 && i < b.size(); ++i) b[i] ^= 0x5a;
         return b;
       }()},
  };
  for (const Row& k : rows) {
    SCOPED_TRACE(k.what);
    const formats::ArchiveContents c = read(k.archive);
    EXPECT_NE(c.error, "");
    EXPECT_TRUE(c.members.empty());
  }
}

}  // namespace
