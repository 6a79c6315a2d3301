// SPDX-License-Identifier: MIT
// d88info: the entry function and nothing else.
#include "info/info.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  platform::Utf8Arguments args(argc, argv);
  return info::infoMain(args.argc(), args.argv());
}
