// SPDX-License-Identifier: MIT
#include "disks/known_disk.h"

namespace disks {

std::optional<Recognition> openKnownDisk(d88::D88Reader& reader,
                                         std::int32_t index,
                                         std::uint8_t* buffer) {
  if (!reader.selectImage(index)) return std::nullopt;
  reader.setSectorRange(kFirstSector, kLastSector);
  return recogniseDisk(reader, buffer);
}

CutResult cut(d88::D88Reader& reader, const FileCut& file, std::uint8_t* buffer,
              std::int32_t capacity) {
  CutResult result;
  result.file = file;
  result.stoppedAt = {file.track, file.c, file.h, file.r};
  if (file.skip < 0 || file.length < 0) return result;
  const std::int64_t runLength = std::int64_t{file.skip} + file.length;
  if (runLength > capacity) return result;
  result.got =
      reader.readRun(file.track, file.c, file.h, file.r, file.n, buffer,
                     static_cast<std::int32_t>(runLength), &result.stop);
  result.stoppedAt = result.stop.at;
  // A failed read is not the end of the data: nothing is made of it.
  result.readFailed = reader.ioError() != 0;
  if (result.got == 0 || result.readFailed) return result;
  // Only what this run read counts: past a break, the buffer holds bytes of
  // earlier reads.
  result.bytes = result.got > file.skip ? result.got - file.skip : 0;
  result.outcome =
      result.bytes < file.length ? Outcome::kShort : Outcome::kWhole;
  return result;
}

}  // namespace disks
