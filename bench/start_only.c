/* SPDX-License-Identifier: MIT */
/* start_only: a program that only starts, opens each file it is given and
 * exits: the ordinary start-up a whole run of any tool pays before its first
 * byte of work. d88info's and d88extract's runs on one image, and on an empty
 * file, are held against it. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int arg;
  for (arg = 1; arg < argc; ++arg) {
    const int fd = open(argv[arg], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    close(fd);
  }
  return 0;
}
