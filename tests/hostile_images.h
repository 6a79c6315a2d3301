// SPDX-License-Identifier: MIT
// Small files laid out to make an inspector of D88 files slow or large:
// walks that run on past their tracks, tracks laid over one another, and
// records that each give a finding of their own. Shared by the inspector's
// tests, its fuzz seeds and the benchmark.
#ifndef D88_TESTS_HOSTILE_IMAGES_H
#define D88_TESTS_HOSTILE_IMAGES_H

#include <string>
#include <vector>

#include "tests/d88_builder.h"

namespace d88test {

struct HostileImage {
  std::string name;  // a file name for it
  std::string what;  // what it does
  Bytes file;
};

/// `images` images in about `bytes` bytes, each a header and then records
/// of 16 or 17 bytes whose record count is 0, every usable track starting at
/// a record of its own: each track's walk runs on through the records after
/// it, into the images that follow. `cycleStatus` gives the records status
/// bytes 0-255 in turn; `distinctIds` gives every record an ID of its own.
Bytes steppedTracks(int images, std::size_t bytes, bool cycleStatus,
                    bool distinctIds);

/// `images` images whose 164 tracks all point at one track of image 0,
/// whose records are `records`; the images after the first are bare
/// headers.
Bytes sharedTrack(int images, const std::vector<Sector>& records);

/// 64 images: image 0 holds one track of 40 records, the data disk's
/// signature among them, and every table entry points at it; the other 63
/// are one header of size 0, found again and again, whose entries point back
/// at the same track. Every image is a data disk with 164 tracks to report.
Bytes sizeZeroHeaders();

/// `images` data disks whose tracks all point at one shared track of
/// `records` records (at most 65,535), like sharedTrackDisks(), but each
/// file's last sector is missing: every cut walks the whole track and then
/// says why it stopped.
Bytes cutShortSharedDisks(int images, int records);

/// The hostile layouts at full size, each at most 2 MB; `scale` divides
/// their sizes and image counts (2 and more for the fuzz seeds).
std::vector<HostileImage> hostileImages(int scale = 1);

}  // namespace d88test

#endif  // D88_TESTS_HOSTILE_IMAGES_H
