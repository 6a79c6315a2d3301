// SPDX-License-Identifier: MIT
#include "tests/teledisk_writer.h"

#include <algorithm>

#include "d88/d88_reader.h"
#include "tests/image_files.h"
#include "tests/sample_disks.h"

namespace d88test {

namespace {

// Builds Teledisk disk images in memory from a TdImage description. The header and the records are
// made apart and then joined, and for an advanced image the records first go through an LZHUF
// packer while the header stays plain. A negative CRC, count or length in the description is
// worked out from the content, and any other value is written as given, so an image can be made to
// contradict itself. Descriptions are filled in by hand or converted from a D88 image, and the
// seed functions at the end do both and write the results out as files.
constexpr int kRing = 4096;
constexpr int kLongest = 60;
// 256 literal bytes plus one symbol for each match length from 3 to 60. A binary tree with that
// many leaves has 2 * 314 - 1 = 627 nodes, and the root is the last, 626.
constexpr int kSymbols = 314;
constexpr int kNodes = 2 * kSymbols - 1;
constexpr int kRoot = kNodes - 1;

// The code of the upper six bits of a match position, from the highest of
// eight bits, and its length: Okumura's table.
constexpr std::uint8_t kUpperCode[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80,
    0x88, 0x90, 0x94, 0x98, 0x9c, 0xa0, 0xa4, 0xa8, 0xac, 0xb0, 0xb4,
    0xb8, 0xbc, 0xc0, 0xc2, 0xc4, 0xc6, 0xc8, 0xca, 0xcc, 0xce, 0xd0,
    0xd2, 0xd4, 0xd6, 0xd8, 0xda, 0xdc, 0xde, 0xe0, 0xe2, 0xe4, 0xe6,
    0xe8, 0xea, 0xec, 0xee, 0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6,
    0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};
constexpr std::uint8_t kUpperLength[64] = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

void putLe16At(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xff));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

// Comparing each byte with the one two places back is enough to prove that the first pair fills
// the whole block. An empty or odd-sized block is not a pattern.
bool isPattern(const Bytes& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  for (std::size_t i = 2; i < data.size(); ++i) {
    if (data[i] != data[i - 2]) return false;
  }
  return true;
}

// Runs: a 2-byte pattern repeated three times or more as one repeat run,
// the rest as literal runs of at most 255 bytes.
Bytes runs(const Bytes& data) {
  Bytes out;
  Bytes literal;
  auto flush = [&out, &literal] {
    // Nothing pending writes nothing, so no literal run of length 0 comes out.
    if (literal.empty()) return;
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(literal.size()));
    out.insert(out.end(), literal.begin(), literal.end());
    literal.clear();
  };
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t repeats = 0;
    // The bound keeps both bytes of the pair inside the data, and the cap of 255 is there because
    // the count is stored in one byte. AA BB AA BB AA BB gives 3 repeats and comes out as 01 03 AA
    // BB.
    while (i + 2 * repeats + 1 < data.size() && repeats < 255 &&
           data[i + 2 * repeats] == data[i] &&
           data[i + 2 * repeats + 1] == data[i + 1]) {
      ++repeats;
    }
    if (repeats >= 3) {
      flush();
      out.push_back(1);
      out.push_back(static_cast<std::uint8_t>(repeats));
      out.push_back(data[i]);
      out.push_back(data[i + 1]);
      i += 2 * repeats;
      continue;
    }
    // Moving on by a single byte lets a pattern be found at an odd offset too.
    literal.push_back(data[i++]);
    if (literal.size() == 255) flush();
  }
  flush();
  return out;
}

// A negative encoding picks the form: 1 for a repeated pair, else 2 if the runs come out smaller
// than the data, else 0 for a plain copy. 128 bytes of e5 become 01 40 00 e5 e5. When encoding 1
// is asked for outright, the data must already be a repeated pair, since only its first two bytes
// are written.
Bytes dataBlock(const TdSector& s) {
  int encoding = s.encoding;
  if (encoding < 0) {
    encoding =
        isPattern(s.data) ? 1 : (runs(s.data).size() < s.data.size() ? 2 : 0);
  }
  Bytes block{static_cast<std::uint8_t>(encoding)};
  if (encoding == 0) {
    block.insert(block.end(), s.data.begin(), s.data.end());
  } else if (encoding == 1) {
    putLe16At(block, static_cast<unsigned>(s.data.size() / 2));
    block.push_back(s.data.empty() ? 0 : s.data[0]);
    block.push_back(s.data.size() < 2 ? 0 : s.data[1]);
  } else {
    const Bytes r = runs(s.data);
    block.insert(block.end(), r.begin(), r.end());
  }
  return block;
}

}  // namespace

// Takes the highest bit first, one byte at a time through a table built on the first call. Passing
// an earlier result as crc carries on from it, so data can be summed in pieces.
std::uint16_t tdCrc(const Bytes& bytes, std::uint16_t crc) {
  static const auto table = [] {
    std::vector<std::uint16_t> t(256);
    for (unsigned v = 0; v < 256; ++v) {
      unsigned c = v << 8;
      // Bits shifted above the sixteenth do not affect the test and are dropped by the cast below.
      // For v = 1 the set bit reaches 0x8000 after seven steps, and the eighth leaves 0xa097.
      for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? (c << 1) ^ 0xa097 : c << 1;
      t[v] = static_cast<std::uint16_t>(c);
    }
    return t;
  }();
  for (std::uint8_t b : bytes) {
    crc =
        static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ b) & 0xff]);
  }
  return crc;
}

// A child_ value below kNodes is the first of two neighbouring sibling nodes; from kNodes up it is
// a leaf for symbol child_ - kNodes. up_ holds the parent of a node, and from index kNodes on the
// node where each symbol's leaf stands. Weights must never fall from one node to the next, which
// bump and rebuild both keep up.
LzhufPacker::LzhufPacker()
    : weight_(kNodes + 1), child_(kNodes), up_(kNodes + kSymbols) {
  // Leaves first, each of weight 1, then each pair under a new node.
  for (int s = 0; s < kSymbols; ++s) {
    weight_[s] = 1;
    child_[s] = kNodes + s;
    up_[kNodes + s] = s;
  }
  int pair = 0;
  for (int node = kSymbols; node < kNodes; ++node, pair += 2) {
    weight_[node] = weight_[pair] + weight_[pair + 1];
    child_[node] = pair;
    up_[pair] = node;
    up_[pair + 1] = node;
  }
  // Heavier than a real node can get, as the root is cut back at 0x8000, so the search in bump
  // stops here at the latest.
  weight_[kNodes] = 0xffff;
  up_[kRoot] = 0;
}

// Writes the lowest count bits of bits, highest first, filling each byte from the top. A new byte
// is added only when a bit needs it, and unused bits of the last one stay 0.
void LzhufPacker::putBits(std::uint32_t bits, int count) {
  for (int k = count - 1; k >= 0; --k) {
    if (bitsInLast_ == 8) {
      out_.push_back(0);
      bitsInLast_ = 0;
    }
    if ((bits >> k) & 1)
      out_.back() |= static_cast<std::uint8_t>(0x80 >> bitsInLast_);
    ++bitsInLast_;
  }
}

// Halves the leaf weights and joins the tree anew. Leaves are gathered in node order, so the list
// starts out sorted, and rounding up keeps each weight at 1 or more.
void LzhufPacker::rebuild() {
  std::vector<unsigned> w;
  std::vector<int> c;
  for (int node = 0; node < kNodes; ++node) {
    if (child_[node] >= kNodes) {
      w.push_back((weight_[node] + 1) / 2);
      c.push_back(child_[node]);
    }
  }
  // The sum is greater than either part, so the new node lands behind the pair just joined. Pairs
  // already used therefore keep their index, which is what c stores.
  for (int pair = 0; static_cast<int>(w.size()) < kNodes; pair += 2) {
    const unsigned sum = w[pair] + w[pair + 1];
    // After the last node that weighs no more.
    std::size_t at = w.size();
    while (at > 0 && w[at - 1] > sum) --at;
    w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), sum);
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), pair);
  }
  for (int node = 0; node < kNodes; ++node) {
    weight_[node] = w[node];
    child_[node] = c[node];
    up_[c[node]] = node;
    if (c[node] < kNodes) up_[c[node] + 1] = node;
  }
}

// Adds one to the symbol's leaf and its ancestors. A node that outgrows its neighbour trades
// places with the last node still lighter than its new weight. On a new tree symbol 0 rises to 2
// at node 0 and moves to node 313, the last of weight 1, and the climb goes on from there.
void LzhufPacker::bump(int symbol) {
  if (weight_[kRoot] == 0x8000) rebuild();
  // From the symbol's leaf up to the root, whose parent is 0; a leaf may
  // stand at 0 itself.
  int node = up_[kNodes + symbol];
  do {
    const unsigned w = ++weight_[node];
    if (w > weight_[node + 1]) {
      int last = node + 1;
      while (weight_[last + 1] < w) ++last;
      // The two nodes trade places: weights, subtrees and their parents.
      weight_[node] = weight_[last];
      weight_[last] = w;
      std::swap(child_[node], child_[last]);
      for (int n : {node, last}) {
        // A leaf child has one up_ entry to correct, an inner child has two, one for each sibling.
        up_[child_[n]] = n;
        if (child_[n] < kNodes) up_[child_[n] + 1] = n;
      }
      node = last;
    }
    node = up_[node];
  } while (node != 0);
}

// The path is gathered from the leaf but written from the root, the way a decoder walks it. The
// tree changes only after the bits are out, because a decoder can update its own tree only once it
// knows the symbol.
void LzhufPacker::putSymbol(int symbol) {
  std::vector<int> path;  // from the leaf up
  for (int node = up_[kNodes + symbol]; node != kRoot; node = up_[node]) {
    path.push_back(node - child_[up_[node]]);
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) putBits(*it, 1);
  bump(symbol);
}

void LzhufPacker::literal(std::uint8_t byte) { putSymbol(byte); }

// Length must be 3 to 60, giving symbols 256 to 313, and distance 1 to 4096. Distance 100 is
// position 99: upper part 1 goes out as 0010, then the low six bits, 35, as 100011.
void LzhufPacker::match(int distance, int length) {
  putSymbol(253 + length);
  const int position = distance - 1;
  const int upper = position >> 6;
  putBits(kUpperCode[upper] >> (8 - kUpperLength[upper]), kUpperLength[upper]);
  putBits(static_cast<std::uint32_t>(position & 0x3f), 6);
}

Bytes LzhufPacker::finish() { return out_; }

// Greedy search along hash chains: last holds the newest position for each hash, and before links
// a position to the previous one with the same hash. Different bytes can share a hash, so
// candidates are compared byte by byte.
Bytes lzhufPack(const Bytes& plain) {
  LzhufPacker packer;
  const int window = kRing - kLongest;
  std::vector<int> last(1 << 12, -1);
  std::vector<int> before(plain.size(), -1);
  auto hash = [&plain](std::size_t at) {
    return ((plain[at] << 4) ^ (plain[at + 1] << 2) ^ plain[at + 2]) & 0xfff;
  };
  auto remember = [&](std::size_t at) {
    if (at + 2 >= plain.size()) return;
    const int h = hash(at);
    before[at] = last[h];
    last[h] = static_cast<int>(at);
  };
  std::size_t at = 0;
  while (at < plain.size()) {
    int bestLength = 0, bestDistance = 0;
    if (at + 2 < plain.size()) {
      int tries = 0;
      for (int from = last[hash(at)]; from >= 0 && tries < 32;
           from = before[from], ++tries) {
        const int distance = static_cast<int>(at) - from;
        // The chain runs from the newest position to older ones, so all further candidates are too
        // far away as well.
        if (distance > window) break;
        int length = 0;
        // The source may run into the bytes being matched. Seven equal bytes become one literal
        // and a match of distance 1 and length 6.
        while (length < kLongest && at + length < plain.size() &&
               plain[from + length] == plain[at + length]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
      }
    }
    if (bestLength >= 3) {
      packer.match(bestDistance, bestLength);
      // Positions inside the match are entered too, so that later matches can start there.
      for (int k = 0; k < bestLength; ++k) remember(at + k);
      at += bestLength;
    } else {
      packer.literal(plain[at]);
      remember(at);
      ++at;
    }
  }
  return packer.finish();
}

Bytes teleDiskHeader(const TdImage& image) {
  Bytes h;
  h.push_back(image.advanced ? 't' : 'T');
  h.push_back(image.advanced ? 'd' : 'D');
  h.push_back(image.volume);
  h.push_back(image.check);
  h.push_back(image.version);
  h.push_back(image.rate);
  h.push_back(image.drive);
  // The top bit tells a reader that a comment block follows the header.
  h.push_back(
      static_cast<std::uint8_t>(image.stepping | (image.comment ? 0x80 : 0)));
  h.push_back(image.dos);
  h.push_back(image.sides);
  // The CRC covers the ten bytes pushed so far and makes the header twelve bytes long.
  putLe16At(h, image.headerCrc < 0 ? tdCrc(h)
                                   : static_cast<unsigned>(image.headerCrc));
  return h;
}

Bytes teleDiskRecords(const TdImage& image) {
  Bytes out;
  if (image.comment) {
    Bytes body;
    putLe16At(body, image.commentLength < 0
                        ? static_cast<unsigned>(image.commentText.size())
                        : static_cast<unsigned>(image.commentLength));
    body.insert(body.end(), image.date, image.date + 6);
    body.insert(body.end(), image.commentText.begin(), image.commentText.end());
    // The CRC stands before the bytes it covers (length, date and text), so the body has to be
    // built first.
    putLe16At(out, image.commentCrc < 0
                       ? tdCrc(body)
                       : static_cast<unsigned>(image.commentCrc));
    out.insert(out.end(), body.begin(), body.end());
  }
  for (const TdTrack& t : image.tracks) {
    Bytes header{
        static_cast<std::uint8_t>(
            t.count < 0 ? t.sectors.size() : static_cast<std::size_t>(t.count)),
        t.cylinder, t.head};
    header.push_back(
        static_cast<std::uint8_t>(t.crc < 0 ? tdCrc(header) & 0xff : t.crc));
    out.insert(out.end(), header.begin(), header.end());
    for (const TdSector& s : t.sectors) {
      out.insert(out.end(), {s.c, s.h, s.r, s.n, s.flags});
      // Taken over the sector's plain data, not its encoded block, and cut to the low byte.
      out.push_back(
          static_cast<std::uint8_t>(s.crc < 0 ? tdCrc(s.data) & 0xff : s.crc));
      // Such a sector is its six header bytes alone, with no length or block after them.
      if ((s.flags & 0x30) != 0 || s.n > 6) continue;
      const Bytes block = s.block.empty() ? dataBlock(s) : s.block;
      // The length counts the encoding byte as well, as that is the first byte of the block.
      putLe16At(out, s.blockLength < 0 ? static_cast<unsigned>(block.size())
                                       : static_cast<unsigned>(s.blockLength));
      out.insert(out.end(), block.begin(), block.end());
    }
  }
  if (image.endMark) {
    Bytes end{0xff, 0, 0};
    end.push_back(static_cast<std::uint8_t>(tdCrc(end) & 0xff));
    out.insert(out.end(), end.begin(), end.end());
  }
  return out;
}

Bytes writeTeleDisk(const TdImage& image) {
  Bytes file = teleDiskHeader(image);
  const Bytes records = teleDiskRecords(image);
  const Bytes body = image.advanced ? lzhufPack(records) : records;
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Converts only the first image in the D88 data. If it cannot be selected, the TdImage comes back
// as constructed.
TdImage teleDiskFromD88(const Bytes& d88, int encoding) {
  TdImage image;
  d88::D88Reader reader;
  reader.openMemory(d88, d88::FileIdentity());
  if (!reader.selectImage(0)) return image;
  if (reader.mediaType() == d88::kMedia2HD) image.rate = 2;
  std::vector<d88::RecordInfo> records(d88::kMaxLaidOut);
  for (int index = 0; index < d88::kTrackCount; ++index) {
    if (!reader.trackUsable(index)) continue;
    const int count = reader.listRecords(index, records.data(),
                                         static_cast<int>(records.size()));
    TdTrack track;
    // Track indexes alternate between the two sides: index 5 is cylinder 2, head 1.
    track.cylinder = static_cast<std::uint8_t>(index / 2);
    track.head = static_cast<std::uint8_t>(index % 2);
    for (int k = 0; k < count; ++k) {
      const d88::RecordInfo& rec = records[k];
      TdSector s;
      s.c = rec.c;
      s.h = rec.h;
      s.r = rec.r;
      s.n = rec.n;
      s.encoding = encoding;
      if (rec.deleted == d88::kDeletedData) s.flags |= 0x04;
      if (rec.status == d88::kStatusDataCrcError) s.flags |= 0x02;
      // One single-density sector is enough to mark the whole track, as the bit sits in the
      // track's head byte.
      if (rec.density == d88::kSingleDensity) track.head |= 0x80;
      if (rec.dataLength == 0 || rec.status == d88::kStatusNoDataMark) {
        // This flag makes teleDiskRecords leave out the data block.
        s.flags |= 0x20;
      } else {
        s.data.resize(rec.dataLength);
        // Cuts the data to the count returned by the read, so a short read leaves no padding.
        s.data.resize(static_cast<std::size_t>(
            reader.readRecordData(rec, s.data.data(), rec.dataLength)));
      }
      track.sectors.push_back(s);
    }
    image.tracks.push_back(track);
  }
  return image;
}

std::vector<std::pair<std::string, Bytes>> teleDiskSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  for (bool advanced : {false, true}) {
    const std::string suffix = advanced ? "-advanced" : "";
    for (const auto& [name, disk] :
         {std::make_pair(std::string("program"), programDisk()),
          std::make_pair(std::string("data"), dataDisk())}) {
      TdImage image = teleDiskFromD88(disk);
      image.advanced = advanced;
      seeds.emplace_back("teledisk-" + name + suffix, writeTeleDisk(image));
    }
    // Each encoding and flag on one small track, with a comment.
    TdImage image;
    image.advanced = advanced;
    image.comment = true;
    image.commentText = {'S', 'E', 'E', 'D', 0};
    TdTrack track;
    const std::uint8_t flags[] = {0x00, 0x01, 0x02, 0x04, 0x10, 0x20, 0x40};
    // Counts on across the three encodings, so the 21 sectors get the distinct numbers 1 to 21.
    std::uint8_t r = 1;
    for (int encoding = 0; encoding <= 2; ++encoding) {
      for (std::uint8_t f : flags) {
        TdSector s;
        s.r = r++;
        s.n = 0;
        s.flags = f;
        s.encoding = encoding;
        if ((f & 0x30) == 0) {
          // Encoding 1 can only hold a repeated pair, so it gets a constant fill.
          s.data = encoding == 1 ? Bytes(128, 0xe5) : sectorData(0, s.r, 128);
        }
        track.sectors.push_back(s);
      }
    }
    image.tracks.push_back(track);
    seeds.emplace_back("teledisk-flags" + suffix, writeTeleDisk(image));
  }
  return seeds;
}

bool writeTeleDiskSeeds(const std::string& dir) {
  bool ok = true;
  for (const auto& [name, bytes] : teleDiskSeeds()) {
    // &= does not short-circuit, so the remaining files are still written after one fails.
    ok &= writeImageFile(dir, name + ".td0", bytes);
  }
  return ok;
}

}  // namespace d88test
