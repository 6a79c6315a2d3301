// SPDX-License-Identifier: MIT
// A file read by position: the one way the reader touches the disk. Each read
// is one positioned read (pread on POSIX, ReadFile at an offset on Windows),
// so that a walk over records costs one system call per window of bytes, not
// one seek and one read per record. It can also read bytes held in memory
// as if they were a file, so that a D88 file made from another kind of image
// is read by the same reader and the same rules.
#ifndef D88_INPUT_FILE_H
#define D88_INPUT_FILE_H

#include <cstdint>
#include <vector>

namespace d88 {

/// What names a file on its device: device and inode on POSIX, volume serial
/// number and file index on Windows. Two names with equal identities are the
/// same file, whatever links lead to it.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t file = 0;
};

inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.file == b.file;
}

class InputFile {
 public:
  InputFile() = default;
  ~InputFile() { close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// Opens `path` (UTF-8) for reading. The open never blocks (a FIFO without
  /// a writer is refused at once), and only what can be read by position
  /// opens: a regular file or a seekable device. Returns false with errno
  /// set otherwise: EISDIR for a directory, ESPIPE for a FIFO, socket or
  /// terminal.
  bool open(const char* path);
  /// Reads `bytes` instead of a file: a D88 file made in memory (from a raw
  /// sector image) that stands for the file `identity` names. Always opens.
  void openMemory(std::vector<std::uint8_t> bytes,
                  const FileIdentity& identity);
  void close();
  bool isOpen() const;

  /// Reads up to `length` bytes at file position `position` (0 or more).
  /// Returns the bytes read, fewer only at the end of the file; -1 with errno
  /// set when the system reports an error.
  std::int32_t readAt(std::int64_t position, std::uint8_t* buffer,
                      std::int32_t length);

  /// The file's size when it is a regular file; -1 for a device, whose size
  /// the reader does not know.
  std::int64_t size() const { return size_; }
  const FileIdentity& identity() const { return identity_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::int64_t size_ = -1;
  FileIdentity identity_;
  bool inMemory_ = false;
  std::vector<std::uint8_t> memory_;
};

}  // namespace d88

#endif  // D88_INPUT_FILE_H
