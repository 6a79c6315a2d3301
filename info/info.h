// SPDX-License-Identifier: MIT
// d88info: shows what D88 files hold, and what d88extract would make of
// each image in them, and why.
#ifndef D88_INFO_INFO_H
#define D88_INFO_INFO_H

namespace info {

/// The entry function: d88info [--sectors] [--json] FILE... Writes its
/// report to standard output and nothing to disk. Returns 0, or 1 for a
/// wrong command line, a file that cannot be opened or read, or standard
/// output that cannot be written.
int infoMain(int argc, char** argv);

}  // namespace info

#endif  // D88_INFO_INFO_H
