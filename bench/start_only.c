/* SPDX-License-Identifier: MIT */
/* start_only: a program that only starts and exits, the ordinary start-up a
 * whole run of any tool pays before its first byte of work. d88info's run on
 * one image is held against it, and against floor_info. */
int main(void) { return 0; }
