// SPDX-License-Identifier: MIT
// One cut of a known disk, three ways: disks::cut and its explanation
// in-process, d88extract's file and messages, and d88info's report of the
// file. All three must agree on every row: a whole run, a read error, a
// short sector, a missing track and a run broken at R2. The rows cut VOICE,
// the data disk's first file (track 69, R1-R3).
#include "disks/known_disk.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "disks/explain.h"
#include "tests/checksums.h"
#include "tests/d88_builder.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"
#include "tests/tool_runner.h"

namespace {

// A run that is all skip yields a file of no bytes, cut whole; a run of no
// bytes at all yields nothing, as does one that is negative or does not
// fit.
TEST(KnownDiskCutTest, RunsOfNoFileBytes) {
  struct Case {
    const char* why;
    std::int32_t skip, length, capacity;
    disks::Outcome outcome;
  };
  const Case cases[] = {
      {"all skip", 256, 0, 768, disks::Outcome::kWhole},
      {"nothing", 0, 0, 768, disks::Outcome::kNotCut},
      {"a negative skip", -1, 256, 768, disks::Outcome::kNotCut},
      {"a negative length", 0, -1, 768, disks::Outcome::kNotCut},
      {"one byte more than the buffer", 1, 768, 768, disks::Outcome::kNotCut},
      {"the whole buffer", 0, 768, 768, disks::Outcome::kWhole},
  };
  d88test::TempDir dir;
  const std::string image = dir.write("data.d88", d88test::dataDisk());
  d88::D88Reader reader;
  ASSERT_TRUE(reader.open(image.c_str()));
  std::uint8_t sector[disks::kSignatureSectorSize];
  ASSERT_TRUE(disks::openKnownDisk(reader, 0, sector));
  std::vector<std::uint8_t> buffer(768);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    disks::FileCut file = disks::kVoiceCut;
    file.skip = k.skip;
    file.length = k.length;
    const disks::CutResult cut =
        disks::cut(reader, file, buffer.data(), k.capacity);
    EXPECT_EQ(cut.outcome, k.outcome);
    EXPECT_EQ(cut.bytes, k.outcome == disks::Outcome::kWhole ? k.length : 0);
    EXPECT_FALSE(cut.readFailed);
    // A run that is whole, or not read at all, has no stop to explain.
    EXPECT_EQ(disks::explainCut(cut).kind, "");
  }
  // A size code the disk's records do not have: its first sector is not
  // there, whatever the code.
  for (const std::int32_t n : {0, 2, 9, 24, 255, -1}) {
    SCOPED_TRACE(n);
    disks::FileCut file = disks::kVoiceCut;
    file.n = n;
    const disks::CutResult cut = disks::cut(reader, file, buffer.data(), 768);
    EXPECT_EQ(cut.outcome, disks::Outcome::kNotCut);
    EXPECT_EQ(disks::explainCut(cut).text,
              "sector C34 H1 R1 (track 69) is not on the track");
  }
}

}  // namespace

// The read error comes from Linux's /proc and strace.
#ifdef __linux__
namespace {

using d88test::Bytes;
using d88test::D88Builder;
using d88test::Sector;
using disks::Outcome;
using nlohmann::json;

// A data disk whose track 69 `voiceTrack` lays out (nothing: absent). A
// filler track before it puts it beyond the reader's window from track 0,
// so that its run is a read of its own.
Bytes dataDiskWith(const std::function<void(D88Builder&)>& voiceTrack) {
  D88Builder b;
  d88test::addDataDisk(b, 0, {69});
  b.track(70);
  for (std::uint8_t r = 1; r <= 5; ++r) {
    b.sector({35, 0, r, 7}, Bytes(16384, 0x5a));
  }
  voiceTrack(b);
  return b.build();
}

void voiceSectors(D88Builder& b, const std::vector<Sector>& sectors) {
  b.track(69);
  for (const Sector& s : sectors) b.sector(s);
}

Sector voiceSector(std::uint8_t r, std::size_t bytes = 256) {
  Sector s;
  s.id = {34, 1, r, 1};
  s.data = d88test::saltedData(69, r, 0);
  s.data.resize(bytes);
  return s;
}

struct Row {
  const char* name;
  Bytes file;
  bool readError;  // every read of the file from VOICE's run on fails
  Outcome outcome;
  std::int32_t bytes;
  std::int32_t stoppedAtR;  // the R at which the run stopped
  std::string why;          // "" for a whole run
};

std::vector<Row> rows() {
  const auto whole = [](D88Builder& b) {
    voiceSectors(b, {voiceSector(1), voiceSector(2), voiceSector(3)});
  };
  return {
      {"whole", dataDiskWith(whole), false, Outcome::kWhole, 768, 4, ""},
      {"read error", dataDiskWith(whole), true, Outcome::kNotCut, 0, 1,
       std::string("sector C34 H1 R1 (track 69) cannot be read: ") +
           std::strerror(EIO)},
      {"short sector", dataDiskWith([](D88Builder& b) {
         voiceSectors(b, {voiceSector(1, 100), voiceSector(2), voiceSector(3)});
       }),
       false, Outcome::kNotCut, 0, 1,
       "sector C34 H1 R1 (track 69) holds only 100 bytes"},
      {"short sector at R2", dataDiskWith([](D88Builder& b) {
         voiceSectors(b, {voiceSector(1), voiceSector(2, 100), voiceSector(3)});
       }),
       false, Outcome::kShort, 256, 2,
       "sector C34 H1 R2 (track 69) holds only 100 bytes"},
      {"missing track", dataDiskWith([](D88Builder&) {}), false,
       Outcome::kNotCut, 0, 1,
       "sector C34 H1 R1 (track 69) is missing: the track is absent"},
      {"run broken at R2", dataDiskWith([](D88Builder& b) {
         voiceSectors(b, {voiceSector(1), voiceSector(3)});
       }),
       false, Outcome::kShort, 256, 2,
       "sector C34 H1 R2 (track 69) is not on the track"},
  };
}

// The descriptor through which `reader` reads `path`.
int readerDescriptor(const std::string& path) {
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored) == path) {
      return std::atoi(entry.path().filename().c_str());
    }
  }
  return -1;
}

// The number of the first pread64 of `path` at file position `position` in
// an strace -y log, counting every pread64 from 1 (the dynamic loader's too,
// as strace's injection counts them).
int firstReadAt(const std::string& trace, const std::string& path,
                std::int64_t position) {
  int number = 0;
  std::size_t at = 0;
  while ((at = trace.find("pread64(", at)) != std::string::npos) {
    ++number;
    const std::size_t end = trace.find(") = ", at);
    if (end == std::string::npos) break;
    const std::size_t comma = trace.rfind(", ", end);
    const bool ofPath =
        trace.compare(trace.find('<', at) + 1, path.size(), path) == 0;
    if (ofPath && std::atoll(trace.c_str() + comma + 2) == position) {
      return number;
    }
    at = end;
  }
  return -1;
}

struct Shell {
  int status = -1;
  std::string out, err;
};

// `command` through the shell in `cwd`, its output in files there.
Shell shell(const std::string& cwd, const std::string& command) {
  const std::string out = cwd + "/.out", err = cwd + "/.err";
  const int status =
      std::system(("cd " + d88test::shellQuote(cwd) + " && " + command + " >" +
                   d88test::shellQuote(out) + " 2>" + d88test::shellQuote(err))
                      .c_str());
  Shell r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes o = d88test::readWholeFile(out), e = d88test::readWholeFile(err);
  r.out.assign(o.begin(), o.end());
  r.err.assign(e.begin(), e.end());
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

const char* outcomeName(Outcome outcome) {
  return outcome == Outcome::kWhole   ? "whole"
         : outcome == Outcome::kShort ? "short"
                                      : "not-cut";
}

TEST(KnownDiskCutTest, CutExtractorAndInspectorAgree) {
  const bool strace = std::system("command -v strace >/dev/null 2>&1") == 0 &&
                      d88test::toolIsNative();
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    d88test::TempDir inputs, work;
    const std::string image = inputs.write("disk.d88", row.file);

    // The cut itself; a read error comes from reading the image through a
    // descriptor of /proc/self/mem, which fails at an address not mapped.
    d88::D88Reader reader;
    ASSERT_TRUE(reader.open(image.c_str()));
    std::uint8_t sector[disks::kSignatureSectorSize];
    const auto seen = disks::openKnownDisk(reader, 0, sector);
    ASSERT_TRUE(seen);
    ASSERT_EQ(seen->kind, disks::DiskKind::kData);
    const std::int64_t voiceAt = reader.trackPosition(69);
    if (row.readError) {
      const int fd = readerDescriptor(image);
      const int broken = open("/proc/self/mem", O_RDONLY);
      ASSERT_GE(fd, 0);
      ASSERT_GE(broken, 0);
      ASSERT_GE(dup2(broken, fd), 0);
      close(broken);
    }
    std::vector<std::uint8_t> buffer(768);
    const disks::CutResult cut =
        disks::cut(reader, disks::kVoiceCut, buffer.data(),
                   static_cast<std::int32_t>(buffer.size()));
    const disks::Reason why = disks::explainCut(cut);
    EXPECT_EQ(cut.outcome, row.outcome);
    EXPECT_EQ(cut.bytes, row.bytes);
    EXPECT_EQ(cut.readFailed, row.readError);
    EXPECT_EQ(cut.stoppedAt.track, 69);
    EXPECT_EQ(cut.stoppedAt.r, row.stoppedAtR);
    EXPECT_EQ(why.text, row.why);
    const Bytes content(buffer.begin(), buffer.begin() + cut.bytes);
    if (row.readError && !strace) continue;

    // The tools, with the reads from VOICE's run on failing for the row of
    // a read error: the run starts with a read at its track's start.
    auto wrapped = [&](const std::string& tool) {
      std::string words = d88test::shellQuote(tool);
      if (!row.readError) return words;
      // A clean run counts the reads before it, elsewhere.
      const d88test::TempDir traced;
      const std::string log = traced.file("trace");
      shell(traced.path(), "strace -f -qq -o " + d88test::shellQuote(log) +
                               " -y -e trace=pread64 " + words + " " +
                               d88test::shellQuote(image));
      const Bytes calls = d88test::readWholeFile(log);
      const int first =
          firstReadAt(std::string(calls.begin(), calls.end()), image, voiceAt);
      EXPECT_GT(first, 0);
      return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
             "strace -f -qq -o /dev/null -e trace=pread64 -e "
             "inject=pread64:error=EIO:when=" +
             std::to_string(first) + "+ " + words;
    };
    const Shell extract = shell(work.path(), wrapped(D88EXTRACT_PATH) + " -v " +
                                                 d88test::shellQuote(image));
    bool exists = false;
    const Bytes voice = d88test::readWholeFile(work.file("VOICE"), &exists);
    EXPECT_EQ(exists, cut.outcome != Outcome::kNotCut);
    EXPECT_EQ(voice, content);
    if (cut.readFailed) {
      EXPECT_EQ(extract.status, 1);
      EXPECT_NE(extract.err.find("d88extract: cannot read " + image + ": " +
                                 std::strerror(EIO) + "\n"),
                std::string::npos)
          << extract.err;
    } else if (cut.outcome == Outcome::kNotCut) {
      EXPECT_NE(
          extract.err.find("d88extract: VOICE not cut: " + why.text + "\n"),
          std::string::npos)
          << extract.err;
    } else if (cut.outcome == Outcome::kShort) {
      EXPECT_NE(extract.err.find("d88extract: warning: VOICE: only " +
                                 std::to_string(cut.bytes) +
                                 " of 768 bytes could be read\nd88extract: "
                                 "VOICE cut short: " +
                                 why.text + "\n"),
                std::string::npos)
          << extract.err;
    } else {
      EXPECT_EQ(extract.err.find("VOICE"), std::string::npos) << extract.err;
    }

    const Shell info = shell(work.path(), wrapped(D88INFO_PATH) + " --json " +
                                              d88test::shellQuote(image));
    EXPECT_EQ(info.status, cut.readFailed ? 1 : 0);
    const json doc = json::parse(info.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << info.out;
    const json& file = doc["files"][0]["images"][0]["d88extract"]["files"][0];
    EXPECT_EQ(file["name"], "VOICE");
    EXPECT_EQ(file["outcome"], outcomeName(cut.outcome));
    EXPECT_EQ(file["bytes"], cut.bytes);
    EXPECT_EQ(file["crc32"], cut.outcome == Outcome::kNotCut
                                 ? json(nullptr)
                                 : json(d88test::crcOf(content)));
    EXPECT_EQ(file["reason"].is_null() ? json("") : file["reason"]["text"],
              why.text);
  }
}

}  // namespace
#endif
