// SPDX-License-Identifier: MIT
// SHA-1 (FIPS 180-4) for the page's build, in place of libgcrypt's: a block
// of 64 bytes a step, straight from the caller's bytes. Boost's, which the
// page used before, takes a byte a step, which under WebAssembly is thirty
// times slower than here (0.9 s against 30 ms for 64 MiB), and the page
// hashes the content of every image: on the hostile layouts, up to a
// hundred megabytes a file.
#ifndef D88_INFO_SHA1_H
#define D88_INFO_SHA1_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace info {

class Sha1 {
 public:
  static constexpr std::size_t kDigestBytes = 20;

  /// Feeds `length` bytes at `data`.
  void update(const unsigned char* data, std::size_t length) {
    total_ += length;
    if (held_ > 0) {
      const std::size_t room = kBlock - held_;
      const std::size_t take = length < room ? length : room;
      std::memcpy(block_ + held_, data, take);
      held_ += take;
      data += take;
      length -= take;
      if (held_ < kBlock) return;
      compress(block_);
      held_ = 0;
    }
    for (; length >= kBlock; data += kBlock, length -= kBlock) compress(data);
    if (length > 0) std::memcpy(block_, data, length);
    held_ = length;
  }

  /// Ends the message (a 1 bit, zeros, its length in bits, most significant
  /// byte first) and writes the digest's 20 bytes to `out`.
  void finish(unsigned char* out) {
    const std::uint64_t bits = total_ * 8;
    static const unsigned char kPad[kBlock] = {0x80};
    // To 56 bytes of a block, in the next block where fewer than 9 are left.
    update(kPad, held_ < 56 ? 56 - held_ : kBlock + 56 - held_);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) {
      length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    }
    update(length, sizeof length);
    for (std::size_t i = 0; i < kDigestBytes; ++i) {
      out[i] = static_cast<unsigned char>(state_[i / 4] >> (24 - 8 * (i % 4)));
    }
  }

 private:
  static constexpr std::size_t kBlock = 64;

  static std::uint32_t rotate(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
  }

  void compress(const unsigned char* p) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = static_cast<std::uint32_t>(p[4 * i]) << 24 |
             static_cast<std::uint32_t>(p[4 * i + 1]) << 16 |
             static_cast<std::uint32_t>(p[4 * i + 2]) << 8 |
             static_cast<std::uint32_t>(p[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i) {
      w[i] = rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3],
                  e = state_[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5a827999u;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ed9eba1u;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8f1bbcdcu;
      } else {
        f = b ^ c ^ d;
        k = 0xca62c1d6u;
      }
      const std::uint32_t next = rotate(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotate(b, 30);
      b = a;
      a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
  }

  std::uint32_t state_[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u,
                             0xc3d2e1f0u};
  unsigned char block_[kBlock] = {};
  std::size_t held_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace info

#endif  // D88_INFO_SHA1_H
