// SPDX-License-Identifier: MIT
// Fuzz target for the whole tool: the input is the D88 file of one complete
// run of the entry function with -v, in a scratch directory, every
// recognised disk extracted and every short or missing file explained. No file
// may come out longer than its full length, and nothing may fail to be written
// there.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "disks/file_lists.h"
#include "extract/extract.h"
#include "formats/identify.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  namespace fs = std::filesystem;
  // The tool's progress lines are of no interest here.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  if (!quiet) std::abort();

  std::string path = d88fuzz::writeInputFile(data, size);
  std::string program = "d88extract";
  // -v: every file that is short or not cut is explained too, so the
  // reader's explanations meet every input as well.
  std::string verbose = "-v";
  char* argv[] = {program.data(), verbose.data(), path.data(), nullptr};
  // The tool writes into the current directory; the fuzzer's own paths may be
  // relative to the one it was started in.
  const fs::path home = fs::current_path();
  fs::current_path(d88fuzz::scratchDirectory());
  // Every file it can open gives status 0 but an archive it cannot read,
  // which is a file that cannot be opened.
  const int status = d88fuzz::runKeepingSignals(
      [&argv] { return extract::extractMain(3, argv); });
  const formats::Signature* signature = formats::findSignature(
      data, static_cast<std::int32_t>(std::min<std::size_t>(
                size, formats::kSignatureBytes)),
      static_cast<std::int64_t>(size));
  const bool archive =
      signature != nullptr && signature->kind == formats::FormatClass::kArchive;
  if (status != 0 && !(archive && status == 1)) std::abort();

  for (const auto kind : {disks::DiskKind::kProgram, disks::DiskKind::kData}) {
    for (const disks::FileCut& cut : disks::cutList(kind)) {
      std::error_code error;
      const auto written = fs::file_size(cut.name, error);
      if (!error && written > static_cast<std::uintmax_t>(cut.length)) {
        std::abort();
      }
      fs::remove(cut.name, error);
    }
  }
  fs::current_path(home);
  return 0;
}
