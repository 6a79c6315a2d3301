// SPDX-License-Identifier: MIT
#include "formats/lzhuf.h"

#include <cstring>

namespace formats {

namespace {

using namespace lzhuf;

// For each value of the next eight bits of a position: the upper six bits
// whose code they start with, and that code's length.
struct PositionTable {
  std::uint8_t upper[256];
  std::uint8_t length[256];
};

constexpr PositionTable makePositionTable() {
  PositionTable table{};
  int code = 0;  // the next code, its bits from the highest of eight
  for (int upper = 0; upper < 64; ++upper) {
    const int span = 1 << (8 - kPositionLengths[upper]);
    for (int k = 0; k < span; ++k) {
      table.upper[code + k] = static_cast<std::uint8_t>(upper);
      table.length[code + k] = kPositionLengths[upper];
    }
    code += span;
  }
  return table;
}

constexpr PositionTable kPositionTable = makePositionTable();

}  // namespace

LzhufDecoder::LzhufDecoder(const std::uint8_t* input, std::size_t length,
                           std::size_t limit)
    : input_(input),
      bitLength_(static_cast<std::uint64_t>(length) * 8),
      limit_(limit),
      ringAt_(kRingSize - kMaxMatch) {
  std::memset(ring_, ' ', kRingSize - kMaxMatch);
  std::memset(ring_ + kRingSize - kMaxMatch, 0, kMaxMatch);
  for (int i = 0; i < kSymbols; ++i) {
    frequency_[i] = 1;
    son_[i] = i + kNodes;
    parent_[i + kNodes] = i;
  }
  for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    frequency_[j] = frequency_[i] + frequency_[i + 1];
    son_[j] = i;
    parent_[i] = parent_[i + 1] = j;
  }
  frequency_[kNodes] = 0xffff;  // stops update's search for a place
  parent_[kRoot] = 0;
}

int LzhufDecoder::bit() {
  // Past the stream's end, bits are zero: the last code may end in the
  // padding of the last byte.
  int b = 0;
  if (bitAt_ < bitLength_) {
    b = (input_[bitAt_ >> 3] >> (7 - (bitAt_ & 7))) & 1;
  }
  ++bitAt_;
  return b;
}

int LzhufDecoder::decodeSymbol() {
  int node = son_[kRoot];
  while (node < kNodes) node = son_[node + bit()];
  const int symbol = node - kNodes;
  update(symbol);
  return symbol;
}

int LzhufDecoder::decodePosition() {
  int bits = 0;
  for (int k = 0; k < 8; ++k) bits = (bits << 1) | bit();
  const int upper = kPositionTable.upper[bits];
  // Eight bits hold the code and the first (8 - length) lower bits; the
  // rest of the six follow.
  for (int k = kPositionTable.length[bits]; k > 2; --k) {
    bits = (bits << 1) | bit();
  }
  return (upper << 6) | (bits & 0x3f);
}

void LzhufDecoder::rebuild() {
  // The leaves, in their order, with halved frequencies...
  int j = 0;
  for (int i = 0; i < kNodes; ++i) {
    if (son_[i] >= kNodes) {
      frequency_[j] = (frequency_[i] + 1) / 2;
      son_[j] = son_[i];
      ++j;
    }
  }
  // ...then each internal node over the next two, placed where its
  // frequency keeps the order.
  for (int i = 0, node = kSymbols; node < kNodes; i += 2, ++node) {
    const unsigned f = frequency_[i] + frequency_[i + 1];
    int k = node - 1;
    while (f < frequency_[k]) --k;
    ++k;
    std::memmove(&frequency_[k + 1], &frequency_[k],
                 static_cast<std::size_t>(node - k) * sizeof frequency_[0]);
    frequency_[k] = f;
    std::memmove(&son_[k + 1], &son_[k],
                 static_cast<std::size_t>(node - k) * sizeof son_[0]);
    son_[k] = i;
  }
  for (int i = 0; i < kNodes; ++i) {
    const int k = son_[i];
    parent_[k] = i;
    if (k < kNodes) parent_[k + 1] = i;
  }
}

void LzhufDecoder::update(int symbol) {
  if (frequency_[kRoot] == kMaxFrequency) rebuild();
  int c = parent_[symbol + kNodes];
  do {
    const unsigned k = ++frequency_[c];
    int l = c + 1;
    if (k > frequency_[l]) {
      // Swap c with the last node of a lower frequency, keeping the order.
      while (k > frequency_[++l]) {
      }
      --l;
      frequency_[c] = frequency_[l];
      frequency_[l] = k;
      const int i = son_[c];
      parent_[i] = l;
      if (i < kNodes) parent_[i + 1] = l;
      const int j = son_[l];
      son_[l] = i;
      parent_[j] = c;
      if (j < kNodes) parent_[j + 1] = c;
      son_[c] = j;
      c = l;
    }
    c = parent_[c];
  } while (c != 0);
}

std::size_t LzhufDecoder::read(std::uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (matchLeft_ == 0 && bitAt_ >= bitLength_) break;  // the stream ends
    if (produced_ >= limit_) {
      limitReached_ = true;
      break;
    }
    std::uint8_t byte;
    if (matchLeft_ > 0) {
      byte = ring_[matchFrom_];
      matchFrom_ = (matchFrom_ + 1) & (kRingSize - 1);
      --matchLeft_;
    } else {
      const int symbol = decodeSymbol();
      if (symbol < 256) {
        byte = static_cast<std::uint8_t>(symbol);
      } else {
        matchFrom_ = (ringAt_ - decodePosition() - 1) & (kRingSize - 1);
        matchLeft_ = symbol - 255 + kThreshold;
        continue;
      }
    }
    ring_[ringAt_] = byte;
    ringAt_ = (ringAt_ + 1) & (kRingSize - 1);
    out[done++] = byte;
    ++produced_;
  }
  return done;
}

std::vector<std::uint8_t> lzhufDecode(const std::uint8_t* input,
                                      std::size_t length, std::size_t limit,
                                      bool* limitReached) {
  LzhufDecoder decoder(input, length, limit);
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[4096];
  for (;;) {
    const std::size_t got = decoder.read(chunk, sizeof chunk);
    out.insert(out.end(), chunk, chunk + got);
    if (got < sizeof chunk) break;
  }
  if (limitReached) *limitReached = decoder.limitReached();
  return out;
}

}  // namespace formats
