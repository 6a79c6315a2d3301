// SPDX-License-Identifier: MIT
// d88info: the entry function and nothing else.
#include "d88/platform.h"
#include "info/info.h"

int main(int argc, char** argv) {
  d88::Utf8Arguments args(argc, argv);
  return info::infoMain(args.argc(), args.argv());
}
