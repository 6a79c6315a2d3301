// SPDX-License-Identifier: MIT
// The extractor's console texts that are not plain ASCII, each in the two
// forms it is written in: Shift_JIS (code page 932) bytes, which files,
// pipes and a Japanese Windows console get, and UTF-8 for a terminal that
// shows UTF-8.
#ifndef D88_EXTRACT_MESSAGES_H
#define D88_EXTRACT_MESSAGES_H

namespace extract {

struct ConsoleText {
  const char* shiftJis;
  const char* utf8;
};

/// "ファイルをオープンできません.\n" (the file cannot be opened)
extern const ConsoleText kCannotOpenText;
/// "Program Disk を認識しました.\n" (program disk recognised)
extern const ConsoleText kProgramDiskText;
/// "Data Disk を認識しました.\n" (data disk recognised)
extern const ConsoleText kDataDiskText;

}  // namespace extract

#endif  // D88_EXTRACT_MESSAGES_H
