// SPDX-License-Identifier: MIT
// How fast d88info gets through a collection, against a floor, and how it
// bears the hostile layouts; whole runs of the built tools:
//
//   InfoCollection/text, /json, /json_lines
//               d88info over 1,000 one-image files (full 2D disks: a data
//               disk, a program disk or neither, in turn), in one run
//   FloorInfo   bench/floor_info.c over the same files: one read of each
//               file and the checksums of its sector data, the least any
//               inspector does
//   InfoPaired  the floors and d88info, as text and --json, in turn within
//               each iteration: their ratios to the floor of the same
//               checksums (the text leaves out the MD5)
//   InfoOneImage
//               d88info on one full 2D data disk, as text and --json, against
//               floor_info and start_only (a program that only starts,
//               opens the file and exits), each run in turn many times an
//               iteration: the ratios of a single run, start-up and all
//   EmptyFile   d88info and d88extract on an empty file against start_only
//               (which starts, opens the file and exits), in the same way
//   InfoHostile/NAME/MODE
//               d88info on each hostile layout of tests/hostile_images.h,
//               as text, --json and --sectors
//   ExtractHostile/NAME/verbose
//               d88extract -v on each of them, which explains every file it
//               could not cut whole, into a scratch directory
//
// Each reports the time per file (per_file) and the run's peak memory
// (max_rss_mb, the largest resident size of one run, measured by
// bench/peak_memory.c). The scratch files go under TMPDIR.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/hostile_images.h"
#include "tests/sample_disks.h"
#include "tests/temp_files.h"

extern char** environ;

namespace {

using d88test::Bytes;
using d88test::D88Builder;

constexpr int kFiles = 1000;

// One run of `command`, its output to /dev/null; its peak resident size in
// kilobytes, or -1 when it failed.
long runMeasured(const std::vector<std::string>& command) {
  static const d88test::TempDir scratch;
  const std::string result = scratch.file("peak");
  std::vector<std::string> argv = {D88_PEAK_MEMORY_PATH, result};
  argv.insert(argv.end(), command.begin(), command.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t child = 0;
  const int error =
      posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  std::ifstream in(result);
  long peak = -1;
  return in >> peak ? peak : -1;
}

// A full 2D disk: the data disk, the program disk, or neither, salted.
Bytes collectionDisk(int index) {
  D88Builder b;
  const auto salt = static_cast<std::uint8_t>(index);
  const int kind = index % 3;
  std::vector<bool> has(80, false);
  if (kind == 0) {
    d88test::addDataDisk(b, salt);
    has[0] = true;
    for (int t = 60; t <= 69; ++t) has[static_cast<std::size_t>(t)] = true;
  } else if (kind == 1) {
    d88test::addProgramDisk(b, salt);
    has[4] = has[8] = true;
  } else {
    b.image("PLAIN");
  }
  for (int t = 0; t < 80; ++t) {
    if (!has[static_cast<std::size_t>(t)]) d88test::addSaltedTrack(b, t, salt);
  }
  return b.build();
}

struct Collection {
  d88test::TempDir dir;
  std::vector<std::string> paths;
};

const Collection& collection() {
  static const std::unique_ptr<Collection> made = [] {
    auto c = std::make_unique<Collection>();
    for (int i = 0; i < kFiles; ++i) {
      c->paths.push_back(
          c->dir.write("disk" + std::to_string(i) + ".d88", collectionDisk(i)));
    }
    return c;
  }();
  return *made;
}

void report(benchmark::State& state, long maxRss, int files) {
  state.counters["per_file"] =
      benchmark::Counter(files, benchmark::Counter::kIsIterationInvariantRate |
                                    benchmark::Counter::kInvert);
  state.counters["max_rss_mb"] = static_cast<double>(maxRss) / 1024.0;
}

// Runs `argv` once an iteration, and reports it over `files` files.
void runEach(benchmark::State& state, const std::vector<std::string>& argv,
             int files) {
  long maxRss = 0;
  for (auto _ : state) {
    const long rss = runMeasured(argv);
    if (rss < 0) {
      state.SkipWithError("the run failed");
      break;
    }
    maxRss = rss > maxRss ? rss : maxRss;
  }
  report(state, maxRss, files);
}

void overCollection(benchmark::State& state, const std::string& tool,
                    const char* option) {
  const Collection& c = collection();
  std::vector<std::string> argv = {tool};
  if (option != nullptr) argv.emplace_back(option);
  argv.insert(argv.end(), c.paths.begin(), c.paths.end());
  runEach(state, argv, kFiles);
}

void InfoCollectionText(benchmark::State& state) {
  overCollection(state, D88INFO_PATH, nullptr);
}
void InfoCollectionJson(benchmark::State& state) {
  overCollection(state, D88INFO_PATH, "--json");
}
void InfoCollectionJsonLines(benchmark::State& state) {
  overCollection(state, D88INFO_PATH, "--json-lines");
}
void FloorInfo(benchmark::State& state) {
  overCollection(state, FLOOR_INFO_PATH, nullptr);
}

// The floors, d88info and d88info --json in turn within each iteration, so
// that a change in the machine's load falls on all alike: the ratios to the
// floor of the same checksums are the figures to hold against the targets
// (1.05x for both).
void InfoPaired(benchmark::State& state) {
  const Collection& c = collection();
  const std::vector<std::vector<std::string>> runs = {
      {FLOOR_INFO_PATH, "--no-md5"},
      {D88INFO_PATH},
      {FLOOR_INFO_PATH},
      {D88INFO_PATH, "--json"}};
  double seconds[4] = {0, 0, 0, 0};
  for (auto _ : state) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      std::vector<std::string> argv = runs[i];
      argv.insert(argv.end(), c.paths.begin(), c.paths.end());
      const auto start = std::chrono::steady_clock::now();
      if (runMeasured(argv) < 0) {
        state.SkipWithError("the run failed");
        return;
      }
      seconds[i] += std::chrono::duration<double>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    }
  }
  const double files = static_cast<double>(state.iterations()) * kFiles;
  state.counters["text_x_floor"] = seconds[1] / seconds[0];
  state.counters["json_x_floor"] = seconds[3] / seconds[2];
  state.counters["text_floor_per_file_us"] = seconds[0] * 1e6 / files;
  state.counters["floor_per_file_us"] = seconds[2] * 1e6 / files;
}

// Runs `argv` with no measuring process around it, its output to /dev/null;
// false when it failed.
bool runDirect(std::vector<std::string> argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t child = 0;
  const int error =
      posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return error == 0 && waitpid(child, &status, 0) == child &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A full 2D data disk, tracks 0 to 79 in natural order.
Bytes oneDataDisk() {
  D88Builder b;
  b.image("DATA", 0x00).track(0);
  for (int r = 1; r <= 16; ++r) {
    b.sector({0, 0, static_cast<std::uint8_t>(r), 1},
             r == 2 ? d88test::textSector("WELCOME TO THE DATA DISK", 2)
                    : d88test::saltedData(0, r, 0x21));
  }
  for (int track = 1; track < 80; ++track) {
    d88test::addSaltedTrack(b, track, 0x21);
  }
  return b.build();
}

// start_only, the floors and d88info on one image, in turn, kRounds times
// an iteration: a run takes a few milliseconds, most of it start-up, so
// each ratio is of many runs made side by side.
void InfoOneImage(benchmark::State& state) {
  constexpr int kRounds = 50;
  static const d88test::TempDir dir;
  static const std::string disk = dir.write("one.d88", oneDataDisk());
  const std::vector<std::vector<std::string>> runs = {
      {START_ONLY_PATH, disk},
      {FLOOR_INFO_PATH, "--no-md5", disk},
      {D88INFO_PATH, disk},
      {FLOOR_INFO_PATH, disk},
      {D88INFO_PATH, "--json", disk}};
  double seconds[5] = {0, 0, 0, 0, 0};
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!runDirect(runs[i])) {
          state.SkipWithError("the run failed");
          return;
        }
        seconds[i] += std::chrono::duration<double>(
                          std::chrono::steady_clock::now() - start)
                          .count();
      }
    }
  }
  const double count = static_cast<double>(state.iterations()) * kRounds;
  state.counters["text_x_floor"] = seconds[2] / seconds[1];
  state.counters["json_x_floor"] = seconds[4] / seconds[3];
  state.counters["text_x_start"] = seconds[2] / seconds[0];
  state.counters["json_x_start"] = seconds[4] / seconds[0];
  state.counters["start_us"] = seconds[0] * 1e6 / count;
  state.counters["floor_text_us"] = seconds[1] * 1e6 / count;
  state.counters["text_us"] = seconds[2] * 1e6 / count;
  state.counters["json_us"] = seconds[4] * 1e6 / count;
}

// start_only, d88info and d88extract on an empty file, in turn, kRounds
// times an iteration: start-up and the first read alone, the tools' against
// a program that only starts and opens the file.
void EmptyFile(benchmark::State& state) {
  constexpr int kRounds = 50;
  static const d88test::TempDir dir;
  static const std::string empty = dir.write("empty.d88", {});
  const std::vector<std::vector<std::string>> runs = {{START_ONLY_PATH, empty},
                                                      {D88INFO_PATH, empty},
                                                      {D88EXTRACT_PATH, empty}};
  double seconds[3] = {0, 0, 0};
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!runDirect(runs[i])) {
          state.SkipWithError("the run failed");
          return;
        }
        seconds[i] += std::chrono::duration<double>(
                          std::chrono::steady_clock::now() - start)
                          .count();
      }
    }
  }
  const double count = static_cast<double>(state.iterations()) * kRounds;
  state.counters["info_x_start"] = seconds[1] / seconds[0];
  state.counters["extract_x_start"] = seconds[2] / seconds[0];
  state.counters["start_us"] = seconds[0] * 1e6 / count;
  state.counters["info_us"] = seconds[1] * 1e6 / count;
  state.counters["extract_us"] = seconds[2] * 1e6 / count;
}

BENCHMARK(InfoOneImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EmptyFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InfoPaired)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FloorInfo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InfoCollectionText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InfoCollectionJson)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InfoCollectionJsonLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct HostileFiles {
  d88test::TempDir dir;
  std::vector<std::pair<std::string, std::string>> files;  // name, path
  std::string out;  // where d88extract writes
};

const HostileFiles& hostileFiles() {
  static const std::unique_ptr<HostileFiles> made = [] {
    auto h = std::make_unique<HostileFiles>();
    for (const d88test::HostileImage& image : d88test::hostileImages()) {
      h->files.emplace_back(image.name,
                            h->dir.write(image.name + ".d88", image.file));
    }
    h->out = h->dir.file("out");
    return h;
  }();
  return *made;
}

void registerHostile() {
  const char* const modes[] = {"text", "--json", "--sectors"};
  for (const auto& [name, path] : hostileFiles().files) {
    for (const char* mode : modes) {
      const std::string label =
          "InfoHostile/" + name + "/" + (mode[0] == '-' ? mode + 2 : mode);
      std::vector<std::string> argv = {D88INFO_PATH};
      if (mode[0] == '-') argv.emplace_back(mode);
      argv.push_back(path);
      benchmark::RegisterBenchmark(
          label.c_str(),
          [argv](benchmark::State& state) { runEach(state, argv, 1); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1);
    }
    const std::vector<std::string> extract = {D88EXTRACT_PATH, "-v", "-C",
                                              hostileFiles().out, path};
    benchmark::RegisterBenchmark(
        ("ExtractHostile/" + name + "/verbose").c_str(),
        [extract](benchmark::State& state) { runEach(state, extract, 1); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
}

const bool registered = (registerHostile(), true);

}  // namespace
