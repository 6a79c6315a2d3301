/* SPDX-License-Identifier: MIT */
/* d88_peak_memory RESULT COMMAND [ARG]...: runs COMMAND and writes its peak
 * resident size in kilobytes to the file RESULT. This small process forks
 * it, so the figure is the command's own and not that of a larger parent
 * (the peak carries over exec). The status is the command's, 1 when it did
 * not run or end normally. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  pid_t child;
  int status = 0;
  struct rusage usage;
  FILE* result;
  if (argc < 3) {
    fprintf(stderr, "usage: %s RESULT COMMAND [ARG]...\n", argv[0]);
    return 1;
  }
  child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  if (wait4(child, &status, 0, &usage) != child) return 1;
  result = fopen(argv[1], "w");
  if (result == NULL || fprintf(result, "%ld\n", usage.ru_maxrss) < 0 ||
      fclose(result) != 0) {
    return 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
