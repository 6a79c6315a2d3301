// SPDX-License-Identifier: MIT
// How fast d88extract gets through three kinds of file, each a whole run of
// the built tool in a scratch directory:
//
//   DataDisks   64 full 2D data disks (80 tracks of 16 x 256 bytes, in
//               natural order): 26 files cut from each
//   Unmatched   64 full 2HD images (154 tracks of 8 x 1024 bytes) that
//               match neither disk
//   Hostile     64 images whose tracks all point at one shared track of
//               65,535 records, the data signature and every cut sector at
//               its end: each lookup walks the whole track
//
// Each reports the time per image and the bytes of image per second.
// DataDisksPaired runs the tool and floor_extract (bench/floor_extract.c, the
// least a program can do for the same files, replaced as safely) in turn on
// DataDisks, and reports the two times and their ratio; floor_extract
// reads by position as the tool does, the header and each track it needs. The
// tool run is the one this build made; D88_BENCH_TOOL names another (an
// older build, say) to compare with. The scratch directories are made under
// TMPDIR. D88_BENCH_IMAGES names a directory to keep the three files in, for
// a look with other tools (strace -c, say).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "tests/temp_files.h"

extern char** environ;

namespace {

using d88test::Bytes;

using d88bench::dataDisks;
using d88bench::hostileDisks;
using d88bench::unmatchedDisks;

constexpr int kImages = d88bench::kBenchImages;

std::string toolPath() {
  const char* tool = std::getenv("D88_BENCH_TOOL");
  return tool != nullptr && *tool != '\0' ? tool : D88EXTRACT_PATH;
}

// One run of `tool` on `image` in `dir`, its console to /dev/null.
bool runProgram(std::string tool, const std::string& image,
                const std::string& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::string path = image;
  char* argv[] = {tool.data(), path.data(), nullptr};
  pid_t child = 0;
  const int error =
      posix_spawn(&child, tool.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return error == 0 && waitpid(child, &status, 0) == child &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runTool(const std::string& image, const std::string& dir) {
  return runProgram(toolPath(), image, dir);
}

void extractWhole(benchmark::State& state, const char* name, Bytes (*make)()) {
  const d88test::TempDir inputs;
  const d88test::TempDir work;
  const Bytes file = make();
  const std::string image = inputs.write("bench.d88", file);
  const char* keep = std::getenv("D88_BENCH_IMAGES");
  if (keep != nullptr && *keep != '\0') {
    std::ofstream(std::string(keep) + "/" + name + ".d88", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
  }
  for (auto _ : state) {
    if (!runTool(image, work.path())) {
      state.SkipWithError("the tool failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.size()));
  state.counters["per_image"] = benchmark::Counter(
      kImages, benchmark::Counter::kIsIterationInvariantRate |
                   benchmark::Counter::kInvert);
}

void DataDisks(benchmark::State& state) {
  extractWhole(state, "DataDisks", dataDisks);
}
void Unmatched(benchmark::State& state) {
  extractWhole(state, "Unmatched", unmatchedDisks);
}
void Hostile(benchmark::State& state) {
  extractWhole(state, "Hostile", hostileDisks);
}

// The tool and the floor, one run of each an iteration, so that both meet
// the same state of the machine.
void DataDisksPaired(benchmark::State& state) {
  const d88test::TempDir inputs;
  const d88test::TempDir work;
  const std::string image = inputs.write("bench.d88", dataDisks());
  using Clock = std::chrono::steady_clock;
  Clock::duration tool{}, floor{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const bool toolRan = runTool(image, work.path());
    const Clock::time_point middle = Clock::now();
    const bool floorRan = runProgram(FLOOR_EXTRACT_PATH, image, work.path());
    const Clock::time_point end = Clock::now();
    if (!toolRan || !floorRan) {
      state.SkipWithError("a run failed");
      break;
    }
    tool += middle - start;
    floor += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  const double toolMs = std::chrono::duration<double, std::milli>(tool).count();
  const double floorMs =
      std::chrono::duration<double, std::milli>(floor).count();
  const double runs = static_cast<double>(state.iterations());
  state.counters["tool_ms"] = runs > 0 ? toolMs / runs : 0;
  state.counters["floor_ms"] = runs > 0 ? floorMs / runs : 0;
  state.counters["ratio"] = floorMs > 0 ? toolMs / floorMs : 0;
}

BENCHMARK(DataDisks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Unmatched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Hostile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DataDisksPaired)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
