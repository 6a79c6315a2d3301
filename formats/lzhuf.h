// SPDX-License-Identifier: MIT
// The LZHUF decoder: LZSS over a ring buffer, its literals and match
// lengths coded with an adaptive Huffman tree and its match positions with
// a fixed code for their upper six bits, in the scheme of Okumura and
// Yoshizaki (1988) as TeleDisk 2.x packs an image's records with it.
//
// The stream is a sequence of codes read from the highest bit of each byte
// down; there is no length field, and the stream ends with its bytes (the
// last byte's unused bits are zero):
//   - a symbol, 0-313, from the adaptive tree: 0-255 a literal byte,
//     256-313 a match of (symbol - 253) bytes, 3 to 60;
//   - after a match's symbol, its distance less one, 0-4095: the upper six
//     bits by the fixed code of kPositionLengths (3 to 8 bits), then the
//     lower six bits as they are.
// The ring buffer holds 4096 bytes, starts filled with spaces from 0 to
// 4035 (zeros after), and is written from 4036 on. The tree starts with
// every symbol at frequency 1 and is rebuilt with halved frequencies when
// the root's reaches 0x8000.
#ifndef D88_FORMATS_LZHUF_H
#define D88_FORMATS_LZHUF_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

namespace lzhuf {

constexpr int kRingSize = 4096;
constexpr int kMaxMatch = 60;
constexpr int kThreshold = 2;  // a match is longer than this
constexpr int kSymbols = 256 - kThreshold + kMaxMatch;  // 314
constexpr int kNodes = 2 * kSymbols - 1;                // 627
constexpr int kRoot = kNodes - 1;
constexpr unsigned kMaxFrequency = 0x8000;

/// Code lengths of the upper six bits of a match position, 0-63: shorter
/// codes for nearer matches. The codes are canonical: each is the next
/// after the one before, in order of symbol.
constexpr std::uint8_t kPositionLengths[64] = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

}  // namespace lzhuf

/// Decodes an LZHUF stream on demand, never more than a limit of bytes in
/// all. Every code takes at least one bit of the stream, so a hostile
/// stream ends after at most eight codes a byte.
class LzhufDecoder {
 public:
  LzhufDecoder(const std::uint8_t* input, std::size_t length,
               std::size_t limit);
  LzhufDecoder(const LzhufDecoder&) = delete;
  LzhufDecoder& operator=(const LzhufDecoder&) = delete;

  /// Places the next `count` bytes of the stream in `out`. Returns how many
  /// it placed: fewer than `count` only where the stream ends or the limit
  /// is reached first.
  std::size_t read(std::uint8_t* out, std::size_t count);
  /// Whether a read stopped at the limit with the stream going on.
  bool limitReached() const { return limitReached_; }
  /// Bytes given by reads so far.
  std::size_t produced() const { return produced_; }

 private:
  int bit();
  int decodeSymbol();
  int decodePosition();
  void update(int symbol);
  void rebuild();

  const std::uint8_t* input_;
  std::uint64_t bitLength_;
  std::uint64_t bitAt_ = 0;
  std::size_t limit_;
  std::size_t produced_ = 0;
  bool limitReached_ = false;
  int ringAt_;
  int matchFrom_ = 0;
  int matchLeft_ = 0;
  std::uint8_t ring_[lzhuf::kRingSize];
  // The tree in the sibling order: node i's frequency; its children at
  // son_[i] and son_[i] + 1, or the symbol son_[i] - kNodes for a leaf; the
  // parent of node i, or of symbol s at parent_[kNodes + s].
  unsigned frequency_[lzhuf::kNodes + 1];
  int son_[lzhuf::kNodes];
  int parent_[lzhuf::kNodes + lzhuf::kSymbols];
};

/// The whole of an LZHUF stream, at most `limit` bytes; `limitReached` (when
/// given) says whether the stream went on past them.
std::vector<std::uint8_t> lzhufDecode(const std::uint8_t* input,
                                      std::size_t length, std::size_t limit,
                                      bool* limitReached = nullptr);

}  // namespace formats

#endif  // D88_FORMATS_LZHUF_H
