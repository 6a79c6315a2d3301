// SPDX-License-Identifier: MIT
// d88info: shows what a D88 file holds, and what d88extract would make of
// each image in it, and why.
#ifndef D88_INFO_INFO_H
#define D88_INFO_INFO_H

namespace info {

/// The entry function: d88info [--sectors] FILE. Writes its report to
/// standard output and nothing to disk. Returns 0, or 1 for a wrong command
/// line or a file that cannot be opened.
int infoMain(int argc, char** argv);

}  // namespace info

#endif  // D88_INFO_INFO_H
