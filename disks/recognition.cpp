// SPDX-License-Identifier: MIT
#include "disks/recognition.h"

#include <algorithm>
#include <cstring>

namespace disks {

// Tells a disk by looking up one sector for each signature, reading that record's data by its file
// position and comparing the text at the signature's offset. Both probes read into the same
// buffer, so each copies the bytes it compared into its own result.
const Signature kProgramSignature = {"program disk",   4, 2, 0, 4, 1, 0,
                                     "PUSH SPACE KEY", 14};
// The text ends at byte 2 + 10 = 12, the size the lookup asks for. A text's length must not exceed
// the 16 bytes of SignatureProbe::seen.
const Signature kDataSignature = {"data disk",  0, 0, 0, 2, 1, 2,
                                  "WELCOME TO", 10};

SignatureProbe probeSignature(d88::D88Reader& reader, const Signature& sig,
                              std::uint8_t* buffer) {
  SignatureProbe probe;
  probe.probed = true;
  // One walk finds the sector and says why it may not hold the text; its
  // bytes are then those readSector would give.
  probe.lookup = reader.lookUpSector(sig.track, sig.c, sig.h, sig.r, sig.n,
                                     sig.offset + sig.length);
  const d88::RecordInfo& record = probe.lookup.record;
  // A record index alone is not enough: under either walk-end status the record is not read, and
  // `got` stays 0.
  const bool ofTheSector =
      probe.lookup.recordIndex >= 0 &&
      probe.lookup.status != d88::LookupStatus::kWalkEndsAtCount &&
      probe.lookup.status != d88::LookupStatus::kWalkEndsAtCountZero;
  // The cap keeps a record longer than 256 bytes from overrunning the caller's buffer.
  probe.got =
      ofTheSector
          ? reader.readBytes(
                record.position + d88::kRecordHeaderSize, buffer,
                std::min<std::int32_t>(record.dataLength, kSignatureSectorSize))
          : 0;
  // With offset 2 and length 10, 256 bytes read give 254 available and 10 seen; 7 give 5; none
  // gives -2, hence 0.
  const std::int32_t available = probe.got - sig.offset;
  probe.seenLength =
      available <= 0 ? 0 : (available < sig.length ? available : sig.length);
  if (probe.seenLength > 0) {
    std::memcpy(probe.seen, buffer + sig.offset,
                static_cast<std::size_t>(probe.seenLength));
  }
  // The length test comes first, so a text cut off early fails without comparing the unfilled rest
  // of `seen`.
  probe.matched = probe.seenLength == sig.length &&
                  std::memcmp(probe.seen, sig.text,
                              static_cast<std::size_t>(sig.length)) == 0;
  return probe;
}

Recognition recogniseDisk(d88::D88Reader& reader, std::uint8_t* buffer) {
  Recognition result;
  result.program = probeSignature(reader, kProgramSignature, buffer);
  if (result.program.matched) {
    result.kind = DiskKind::kProgram;
    return result;
  }
  // This read may overwrite the program sector in `buffer`; `result.program` keeps its own copy.
  result.data = probeSignature(reader, kDataSignature, buffer);
  if (result.data.matched) result.kind = DiskKind::kData;
  return result;
}

}  // namespace disks
