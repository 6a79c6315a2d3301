// SPDX-License-Identifier: MIT
// How fast a flux dump is read: FluxScp2d is the load of a full 2D disk
// (80 tracks of 16 x 256 bytes, 250 kbit/s MFM) from an SCP file of 3
// revolutions a track, with jitter and a drive's drift in speed, into its
// D88 image in memory: the phase-locked loop, the decoder and the merging
// of revolutions, in this process on one core. It should take at most
// 150 ms. FluxHfe2d is the same disk from HFE cells, without the loop.
#include <benchmark/benchmark.h>

#include "formats/hfe.h"
#include "formats/scp.h"
#include "tests/flux_writer.h"

namespace {

void FluxScp2d(benchmark::State& state) {
  const d88test::Bytes scp = d88test::scpFile(
      d88test::fluxTracksOf(d88test::full2dDisk(), 3, d88test::FluxStyle()), 3);
  for (auto _ : state) {
    const formats::LoadedDisk loaded = formats::loadScp(scp.data(), scp.size());
    if (!loaded.refusal.empty() || loaded.disks.empty() ||
        loaded.disks[0].tracks.size() != 80) {
      state.SkipWithError("the disk did not read");
      break;
    }
    benchmark::DoNotOptimize(loaded.disks.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(scp.size()));
}

void FluxHfe2d(benchmark::State& state) {
  const d88test::Bytes hfe = d88test::hfeFile(
      d88test::cellTracksOf(d88test::full2dDisk()), 40, 2, 250, false);
  for (auto _ : state) {
    const formats::LoadedDisk loaded = formats::loadHfe(hfe.data(), hfe.size());
    if (!loaded.refusal.empty() || loaded.disks.empty()) {
      state.SkipWithError("the disk did not read");
      break;
    }
    benchmark::DoNotOptimize(loaded.disks.data());
  }
}

}  // namespace

BENCHMARK(FluxScp2d)->Unit(benchmark::kMillisecond);
BENCHMARK(FluxHfe2d)->Unit(benchmark::kMillisecond);
