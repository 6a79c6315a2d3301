// SPDX-License-Identifier: MIT
// The two disks the extractor knows, synthesised, and the files they yield.
#ifndef D88_TESTS_SAMPLE_DISKS_H
#define D88_TESTS_SAMPLE_DISKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/d88_builder.h"

namespace d88test {

/// Sector data for the sample disks: sectorData() with every byte XORed with
/// `salt`, so that two disks of one kind can be told apart.
Bytes saltedData(int track, int r, std::uint8_t salt);

/// Appends a full track of 16 salted 256-byte sectors.
void addSaltedTrack(D88Builder& b, int track, std::uint8_t salt);

/// The program disk's signature sector, "PUSH SPACE KEY" at byte 0 of C2 H0
/// R4, as the one sector of a new track 4 of the current image.
void addProgramSignature(D88Builder& b);

/// A program disk: track 4 with "PUSH SPACE KEY" at byte 0 of R4, and track
/// 8, the one DRIVER is cut from.
void addProgramDisk(D88Builder& b, std::uint8_t salt = 0);

/// A program disk whose DRIVER track holds records of another cylinder,
/// larger together than the reader's window, between R8 and R9: the reader
/// then takes R9 on in a read of the file of their own. DRIVER is as
/// programFiles() says.
void addSpreadProgramDisk(D88Builder& b, std::uint8_t salt = 0);

/// A data disk: track 0 with "WELCOME TO" at byte 2 of R2, and tracks 60-69
/// that the music files and VOICE are cut from, less `omitTracks`.
void addDataDisk(D88Builder& b, std::uint8_t salt = 0,
                 const std::vector<int>& omitTracks = {});

/// A file of that one program disk, or of that one data disk.
Bytes programDisk();
Bytes dataDisk();

/// What the extractor should write for those disks, by file name, in the
/// order the files are cut.
std::vector<std::pair<std::string, Bytes>> programFiles(std::uint8_t salt = 0);
std::vector<std::pair<std::string, Bytes>> dataFiles(
    std::uint8_t salt = 0, const std::vector<int>& omitTracks = {});

/// A hostile file of `images` images whose tracks all point at one shared
/// track of 65,535 records, each claiming 65,535: all but the last 161 are
/// empty, and those are the data disk's signature sector and every sector
/// its files are cut from. Every lookup walks the whole track.
Bytes sharedTrackDisks(int images);

}  // namespace d88test

#endif  // D88_TESTS_SAMPLE_DISKS_H
