// SPDX-License-Identifier: MIT
// Why a sector of a known disk could not be read whole, in the words both
// tools use: d88info shows it for every probe and cut, d88extract for every
// file it could not cut whole. Every reason is the reader's own (a run's
// stop, or D88Reader::lookUpSector); this only names it and puts it in a
// sentence.
#ifndef D88_DISKS_EXPLAIN_H
#define D88_DISKS_EXPLAIN_H

#include <cstdint>
#include <string>

#include "d88/d88_reader.h"
#include "disks/known_disk.h"

namespace disks {

/// Why a sector could not be read whole; `kind` is "" when it could.
struct Reason {
  std::string kind;  // a stable identifier, such as "no-such-id"
  std::string text;  // a plain sentence
  d88::SectorPosition at = {0, 0, 0, 0};
  std::int32_t n = 0;
  std::int32_t record = -1;  // the record that holds the sector, if any
};

/// A 32-bit field of the file as the file holds it, unsigned, with the
/// reader's signed view where it differs: "4294967295 (the reader takes it
/// as -1)". That view decides which tracks are read.
std::string fieldText(std::int32_t asRead);

/// A sector as both tools name it: "C2 H0 R4 (track 4)".
std::string sectorName(const d88::SectorPosition& at);

/// The stable identifier of a lookup's status: "no-such-id", ...; "" for
/// kFound.
const char* reasonKind(d88::LookupStatus status);

/// Lookup `look` of sector `at` (size code `n`), in words; no reason when
/// it found all that was wanted. The lookup holds all the words need.
Reason explainLookup(const d88::SectorPosition& at, std::int32_t n,
                     const d88::SectorLookup& look);

/// Why sector `at` (size code `n`) of the selected image does not give
/// `wanted` data bytes; no reason when it does.
Reason explainSector(d88::D88Reader& reader, const d88::SectorPosition& at,
                     std::int32_t n, std::int32_t wanted);

/// Why the run of a cut broke off where it stopped (after nothing: no file
/// is made), as the run's stop says; no reason when the run is whole or was
/// not read. The stop holds all the words need.
Reason explainCut(const CutResult& cut);

}  // namespace disks

#endif  // D88_DISKS_EXPLAIN_H
