// SPDX-License-Identifier: MIT
// d88extract: the entry function and nothing else.
#include "d88/platform.h"
#include "extract/extract.h"

int main(int argc, char** argv) {
  d88::Utf8Arguments args(argc, argv);
  return extract::extractMain(args.argc(), args.argv());
}
