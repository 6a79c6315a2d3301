// SPDX-License-Identifier: MIT
// Batch use, said: more than one image on the command line, and a file whose
// images give files of the same names, are told to a person (a terminal, or
// -v) and leave the bytes of a file or a pipe as they always were.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disks/replaced_files.h"
#include "info/info.h"
#include "tests/console_texts.h"
#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/sample_disks.h"
#include "tests/terminal.h"
#include "tests/tool_fixture.h"

namespace {

using d88test::consoleText;
using d88test::D88Builder;
using d88test::ToolTest;

const std::string kOneAtATime =
    "d88extract: one image at a time (%N given); for several, see "
    "\"Several images\" in the manual (man d88extract)\n";
const std::string kTryHelp = "Try 'd88extract --help' for more information.\n";

std::string oneAtATime(int given) {
  std::string text = kOneAtATime;
  text.replace(text.find("%N"), 2, std::to_string(given));
  return text;
}

TEST_F(ToolTest, MoreThanOneImageIsExplainedToAPersonOnly) {
  const std::string a = inputs.write("a.d88", d88test::programDisk());
  const std::string b = inputs.write("b.d88", d88test::dataDisk());
  const std::string c = inputs.write("c.d88", d88test::dataDisk());
  const std::string usage =
      "Usage: " + std::string(D88EXTRACT_PATH) + " [d88file]\n";
  struct Case {
    std::vector<std::string> images;
    std::string explained;  // what a person gets after the usage line
  };
  const Case cases[] = {
      {{}, kTryHelp},
      {{a, b}, oneAtATime(2) + kTryHelp},
      {{a, b, c}, oneAtATime(3) + kTryHelp},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.images.size()) + " images");
    // A file or a pipe: the usage line alone, byte for byte.
    const auto piped = d88test::runTool(work.path(), k.images);
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, "");
    if (d88test::toolIsNative()) {
      EXPECT_EQ(piped.err, usage);
    }
    EXPECT_EQ(piped.err.find("one image"), std::string::npos);
    std::vector<std::string> verbose = {"-v"};
    verbose.insert(verbose.end(), k.images.begin(), k.images.end());
    const auto told = d88test::runTool(work.path(), verbose);
    EXPECT_EQ(told.status, 1);
    EXPECT_EQ(told.err.substr(piped.err.size()), consoleText(k.explained));
    EXPECT_TRUE(d88test::listDirectory(work.path()).empty());
    if (d88test::toolIsNative()) {
      EXPECT_EQ(d88test::runOnTerminal(D88EXTRACT_PATH, work.path(), k.images,
                                       {{"LANG", "C.UTF-8"}}),
                d88test::onTerminal(usage + k.explained));
    }
  }
}

// The files that images of one file give, salted apart.
struct Layout {
  const char* what;
  std::vector<d88test::Bytes> images;  // each a one-image file, joined
  std::string warnings;                // after each image's lines, in order
};

d88test::Bytes dataDisk(std::uint8_t salt, const std::vector<int>& omit) {
  D88Builder b;
  d88test::addDataDisk(b, salt, omit);
  return b.build();
}

d88test::Bytes programDisk(std::uint8_t salt) {
  D88Builder b;
  d88test::addProgramDisk(b, salt);
  return b.build();
}

const std::vector<int> kOnlyTrack60 = {61, 62, 63, 64, 65, 66, 67, 68, 69};
const std::vector<int> kTrack60AndVoice = {61, 62, 63, 64, 65, 66, 67, 68};
const std::vector<int> kOnlyVoice = {60, 61, 62, 63, 64, 65, 66, 67, 68};

// "MUSfirst, ..., MUSlast", every name.
std::string music(int first, int last) {
  std::string names;
  for (int k = first; k <= last; ++k) {
    char name[8];
    std::snprintf(name, sizeof name, "MUS%02d", k);
    names += (k == first ? "" : ", ") + std::string(name);
  }
  return names;
}

std::vector<Layout> layouts() {
  return {
      {"a program disk and a data disk", {programDisk(1), dataDisk(2, {})}, ""},
      {"two program disks",
       {programDisk(1), programDisk(2)},
       "image 1 replaces DRIVER cut from image 0\n"},
      {"two data disks",
       {dataDisk(1, {}), dataDisk(2, {})},
       "image 1 replaces VOICE, MUS00, ... cut from image 0\n"},
      // Two names are all said; a third is "...".
      {"two names",
       {dataDisk(1, kOnlyTrack60), dataDisk(2, kOnlyTrack60)},
       "image 1 replaces MUS00, MUS01 cut from image 0\n"},
      {"three names",
       {dataDisk(1, kTrack60AndVoice), dataDisk(2, kTrack60AndVoice)},
       "image 1 replaces VOICE, MUS00, ... cut from image 0\n"},
      // A file that was not cut replaces nothing, and is not replaced.
      {"a data disk without track 60, then a whole one",
       {dataDisk(1, {60}), dataDisk(2, {})},
       "image 1 replaces VOICE, MUS02, ... cut from image 0\n"},
      {"a program disk between two data disks",
       {dataDisk(1, {}), programDisk(2), dataDisk(3, {})},
       "image 2 replaces VOICE, MUS00, ... cut from image 0\n"},
      // One line for each earlier image, in their order.
      {"three data disks, each of the first two giving some files",
       {dataDisk(1, kOnlyTrack60), dataDisk(2, {60}), dataDisk(3, {})},
       "image 2 replaces MUS00, MUS01 cut from image 0\n"
       "image 2 replaces VOICE, MUS02, ... cut from image 1\n"},
      // A later image that replaces only some files leaves a mixed set,
      // named in full by image.
      {"a whole data disk, then one of track 60 alone",
       {dataDisk(1, {}), dataDisk(2, kOnlyTrack60)},
       "image 1 replaces MUS00, MUS01 cut from image 0\n"
       "the directory now holds files of two disks: VOICE, " +
           music(2, 24) + " from image 0; MUS00, MUS01 from image 1\n"},
      // Still mixed when the part is replaced again, whole.
      {"then another of track 60 alone",
       {dataDisk(1, {}), dataDisk(2, kOnlyTrack60), dataDisk(3, kOnlyTrack60)},
       "image 1 replaces MUS00, MUS01 cut from image 0\n"
       "the directory now holds files of two disks: VOICE, " +
           music(2, 24) + " from image 0; MUS00, MUS01 from image 1\n" +
           "image 2 replaces MUS00, MUS01 cut from image 1\n"
           "the directory now holds files of two disks: VOICE, " +
           music(2, 24) + " from image 0; MUS00, MUS01 from image 2\n"},
      {"files of three disks",
       {dataDisk(1, {}), dataDisk(2, kOnlyTrack60), dataDisk(3, kOnlyVoice)},
       "image 1 replaces MUS00, MUS01 cut from image 0\n"
       "the directory now holds files of two disks: VOICE, " +
           music(2, 24) + " from image 0; MUS00, MUS01 from image 1\n" +
           "image 2 replaces VOICE cut from image 0\n"
           "the directory now holds files of three disks: " +
           music(2, 24) +
           " from image 0; MUS00, MUS01 from image 1; VOICE from image 2\n"},
      // The set is that of the names the images wrote, also those the
      // replacing image did not: a program disk's DRIVER is none of it.
      {"a part of a data disk over a whole one, beside a program disk",
       {programDisk(1), dataDisk(2, {}), dataDisk(3, kOnlyVoice)},
       "image 2 replaces VOICE cut from image 1\n"
       "the directory now holds files of two disks: " +
           music(0, 24) + " from image 1; VOICE from image 2\n"},
  };
}

d88test::Bytes joined(const std::vector<d88test::Bytes>& images) {
  d88test::Bytes file;
  for (const d88test::Bytes& image : images) {
    file.insert(file.end(), image.begin(), image.end());
  }
  return file;
}

// Each warning under the tool's name: "d88extract: warning: ...".
std::string warned(const std::string& warnings, const std::string& prefix) {
  std::string out;
  std::size_t at = 0;
  while (at < warnings.size()) {
    const std::size_t end = warnings.find('\n', at);
    out += prefix + warnings.substr(at, end + 1 - at);
    at = end + 1;
  }
  return out;
}

TEST_F(ToolTest, ImageThatReplacesAnEarlierOnesFilesSaysSo) {
  for (const Layout& k : layouts()) {
    SCOPED_TRACE(k.what);
    const std::string image = inputs.write("disks.d88", joined(k.images));
    // A file or a pipe: as ever, nothing said of it.
    const auto piped = d88test::runTool(work.path(), {image});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    const auto told = d88test::runTool(work.path(), {"-v", image});
    EXPECT_EQ(told.status, 0);
    EXPECT_EQ(told.out, piped.out);
    // Among the explanations of files not cut, the warnings, in order.
    std::string warnings;
    const std::string mark = consoleText("d88extract: warning: ");
    for (std::size_t at = told.err.find(mark); at != std::string::npos;
         at = told.err.find(mark, at + 1)) {
      const std::string line =
          told.err.substr(at, told.err.find('\n', at) + 1 - at);
      if (line.compare(mark.size(), 6, "image ") == 0 ||
          line.compare(mark.size(), 14, "the directory ") == 0) {
        warnings += line;
      }
    }
    EXPECT_EQ(warnings,
              consoleText(warned(k.warnings, "d88extract: warning: ")));
    if (!d88test::toolIsNative()) continue;
    // On a terminal, each image's warning follows its own lines.
    const std::string shown = d88test::runOnTerminal(
        D88EXTRACT_PATH, work.path(), {image}, {{"LANG", "C.UTF-8"}});
    std::size_t at = 0;
    for (const char* line : {"image 1 replaces", "image 2 replaces"}) {
      const std::size_t found = shown.find(line);
      if (k.warnings.find(line) == std::string::npos) {
        EXPECT_EQ(found, std::string::npos) << shown;
        continue;
      }
      ASSERT_NE(found, std::string::npos) << shown;
      EXPECT_GT(found, at);
      at = found;
    }
    const std::size_t lastImage = k.warnings.find(
        "image " + std::to_string(k.images.size() - 1) + " replaces");
    if (lastImage != std::string::npos) {
      // After the last image's files, and nothing after it.
      const std::string last =
          warned(k.warnings.substr(lastImage), "d88extract: warning: ");
      EXPECT_EQ(shown.substr(shown.size() - d88test::onTerminal(last).size()),
                d88test::onTerminal(last));
    }
  }
}

TEST(InfoBatchTest, PredictsWhatAnImageWouldReplace) {
  const d88test::TempDir inputs;
  for (const Layout& k : layouts()) {
    SCOPED_TRACE(k.what);
    std::string path = inputs.write("disks.d88", joined(k.images));
    std::string program = "d88info";
    char* argv[] = {program.data(), path.data(), nullptr};
    const d88test::Captured r = d88test::runInDirectory(
        inputs.path(), [&argv] { return info::infoMain(2, argv); });
    std::string said;
    std::size_t at = 0;
    const std::string mark = "  d88extract: warning: ";
    while ((at = r.out.find(mark, at)) != std::string::npos) {
      const std::size_t end = r.out.find('\n', at);
      said += r.out.substr(at + mark.size(), end + 1 - at - mark.size());
      // The warning closes its image's report.
      EXPECT_TRUE(end + 1 == r.out.size() ||
                  r.out.compare(end + 1, 6, "image ") == 0 ||
                  r.out.compare(end + 1, mark.size(), mark) == 0)
          << r.out.substr(at);
      at = end;
    }
    EXPECT_EQ(said, k.warnings);
    // JSON says nothing of it.
    std::string json = "--json";
    char* jsonArgv[] = {program.data(), json.data(), path.data(), nullptr};
    const d88test::Captured j = d88test::runInDirectory(
        inputs.path(), [&jsonArgv] { return info::infoMain(3, jsonArgv); });
    EXPECT_EQ(j.out.find("replaces"), std::string::npos);
  }
}

// The count of disks in words to ten, then in digits: image 0 writes A to K,
// each later one image of them.
TEST(ReplacedFilesTest, CountsTheDisksOfAMixedSet) {
  disks::ReplacedFiles files;
  const std::string names = "ABCDEFGHIJK";
  for (const char name : names) files.wrote(std::string(1, name), 0);
  EXPECT_TRUE(files.take(0).empty());
  std::string rest = "A, B, C, D, E, F, G, H, I, J, K";
  std::string later;
  const char* const words[] = {"two",   "three", "four", "five", "six",
                               "seven", "eight", "nine", "ten",  "11"};
  for (int image = 1; image <= 10; ++image) {
    SCOPED_TRACE(image);
    const std::string name(1, names[image - 1]);
    files.wrote(name, image);
    rest.erase(0, 3);
    later += "; " + name + " from image " + std::to_string(image);
    const std::vector<std::string> said = files.take(image);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "image " + std::to_string(image) + " replaces " + name +
                           " cut from image 0");
    EXPECT_EQ(said[1], "the directory now holds files of " +
                           std::string(words[image - 1]) + " disks: " + rest +
                           " from image 0" + later);
  }
}

TEST(ReplacedFilesTest, SaysEachImageOnceAndForgets) {
  disks::ReplacedFiles files;
  files.wrote("DRIVER", 0);
  EXPECT_TRUE(files.take(0).empty());
  // The same image writing a name again replaces nothing of an earlier one.
  files.wrote("DRIVER", 1);
  files.wrote("DRIVER", 1);
  EXPECT_EQ(files.take(1), std::vector<std::string>{
                               "image 1 replaces DRIVER cut from image 0"});
  EXPECT_TRUE(files.take(1).empty());
  files.wrote("DRIVER", 2);
  EXPECT_EQ(files.take(2), std::vector<std::string>{
                               "image 2 replaces DRIVER cut from image 1"});
}

}  // namespace
