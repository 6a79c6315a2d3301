// SPDX-License-Identifier: MIT
// The page's way into the tools. Each call runs one tool's entry function
// as its command line would, with standard output and standard error sent
// to files that the page reads back: what the page shows and offers is
// byte for byte what d88extract and d88info write. The tools keep state for
// a run in static objects, so the page makes a fresh instance of this module
// for each call.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "info/info.h"

namespace {

// Standard output and standard error to the files `outPath` and `errPath`:
// a file, not a terminal, so the tools write the bytes they give a pipe
// (Shift_JIS for d88extract's console texts).
int runTool(int (*entry)(int, char**), std::vector<std::string> args,
            const char* outPath, const char* errPath) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (std::freopen(outPath, "wb", stdout) == nullptr ||
      std::freopen(errPath, "wb", stderr) == nullptr) {
    return -1;
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int status = entry(static_cast<int>(args.size()), argv.data());
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

}  // namespace

extern "C" {

/// d88extract -C DIRECTORY -- IMAGE; returns its exit status.
EMSCRIPTEN_KEEPALIVE int d88webExtract(const char* image,
                                       const char* directory,
                                       const char* outPath,
                                       const char* errPath) {
  return runTool(extract::extractMain,
                 {"d88extract", "-C", directory, "--", image}, outPath,
                 errPath);
}

/// d88info [--json] -- IMAGE; returns its exit status.
EMSCRIPTEN_KEEPALIVE int d88webInfo(const char* image, int json,
                                    const char* outPath, const char* errPath) {
  std::vector<std::string> args = {"d88info"};
  if (json != 0) args.emplace_back("--json");
  args.emplace_back("--");
  args.emplace_back(image);
  return runTool(info::infoMain, args, outPath, errPath);
}

}  // extern "C"
