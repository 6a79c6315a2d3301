// SPDX-License-Identifier: MIT
// d88extract: the entry function and nothing else.
#include "platform/console.h"
#include "extract/extract.h"

int main(int argc, char** argv) {
  platform::Utf8Arguments args(argc, argv);
  return extract::extractMain(args.argc(), args.argv());
}
