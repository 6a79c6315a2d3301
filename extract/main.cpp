// SPDX-License-Identifier: MIT
// d88extract: the entry function and nothing else.
#include "extract/extract.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  platform::Utf8Arguments args(argc, argv);
  return extract::extractMain(args.argc(), args.argv());
}
