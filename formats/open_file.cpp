// SPDX-License-Identifier: MIT
#include "formats/open_file.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace formats {

namespace {

// The whole file the reader holds, `size` bytes, read a window at a time;
// false when it does not read whole.
bool readWhole(d88::D88Reader& reader, std::int64_t size,
               std::vector<std::uint8_t>& bytes) {
  // A negative size would turn into a huge count in the cast below. A size of 0 passes, and gives
  // an empty vector and true.
  if (size < 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  for (std::int64_t done = 0; done < size;) {
    const auto step = static_cast<std::int32_t>(
        std::min<std::int64_t>(size - done, d88::kWindowSize));
    // A read that gives fewer bytes than asked, or an error, ends the whole read: `bytes` then has
    // its full size but only its first `done` bytes are filled, so callers drop it on false.
    const std::int32_t got = reader.readBytes(done, bytes.data() + done, step);
    if (got != step) return false;
    done += got;
  }
  return true;
}

// Needs a geometry in file.identified, as a kRaw reading implies. On a failed read it returns with
// file.kind still kNotD88 and the reader still on the source file, which readOpened relies on
// afterwards.
void readRaw(d88::D88Reader& reader, OpenedDiskFile& file) {
  const RawGeometry& g = *file.identified.raw.geometry;
  std::vector<std::uint8_t> raw;
  // Taken before openMemory replaces what the reader holds, so that the D88 image made in memory
  // still goes by the source file's identity.
  const d88::FileIdentity identity = reader.fileIdentity();
  if (!readWhole(reader, g.bytes(), raw)) return;
  reader.openMemory(d88FromRaw(g, raw.data()), identity);
  file.kind = Reading::kRaw;
}

// The whole file, at most kMaxSourceBytes of it; `refusal` set otherwise.
bool readSource(d88::D88Reader& reader, OpenedDiskFile& file,
                std::vector<std::uint8_t>& bytes) {
  // Checked before readWhole, which sizes its buffer to the whole file at once; the limit
  // therefore bounds the memory as well as the reading.
  if (file.fileSize > kMaxSourceBytes) {
    file.refusal = "it is larger than " +
                   std::to_string(kMaxSourceBytes >> 20) +
                   " MiB, more than any floppy's image";
    return false;
  }
  if (!readWhole(reader, file.fileSize, bytes)) {
    file.refusal = "it could not be read whole";
    return false;
  }
  return true;
}

void readFormat(d88::D88Reader& reader, OpenedDiskFile& file) {
  const Signature& s = *file.identified.signature;
  std::vector<std::uint8_t> bytes;
  if (!readSource(reader, file, bytes)) return;
  LoadedDisk loaded = s.load(bytes.data(), bytes.size());
  if (!loaded.refusal.empty()) {
    file.refusal = std::move(loaded.refusal);
    return;
  }
  std::string why;
  std::vector<std::uint8_t> d88 = d88File(loaded, why);
  if (d88.empty()) {
    // d88File may give nothing with or without a reason in `why`; a loader that neither refused
    // nor gave a disk ends here as well.
    file.refusal = why.empty() ? "it holds no disk" : why;
    return;
  }
  reader.openMemory(std::move(d88), reader.fileIdentity());
  file.notes = std::move(loaded.notes);
  file.kind = Reading::kFormat;
}

// Unlike the other two readings, a failure here still ends as kArchive. The reason moves from
// refusal to archive.error, where archiveErrorText looks for it; left in refusal, it would make
// notD88Text report a refused image instead.
void readArchiveFile(d88::D88Reader& reader, const std::string& name,
                     OpenedDiskFile& file) {
  std::vector<std::uint8_t> bytes;
  if (!readSource(reader, file, bytes)) {
    file.archive.error = file.refusal;
    file.refusal.clear();
  } else {
    file.archive = readArchive(bytes.data(), bytes.size(), name);
  }
  file.kind = Reading::kArchive;
}

// Decides what the file `reader` holds is, and reads it so.
void readOpened(d88::D88Reader& reader, OpenedDiskFile& file,
                const std::string& name, bool member) {
  const FormatChoice choice = file.choice;
  file.opened = true;
  file.fileSize = reader.fileSize();
  std::uint8_t start[kLookBytes];
  const std::int32_t got = reader.readBytes(0, start, kSignatureBytes);
  // A failed read counts as no bytes at all, so the checks below never see a negative length.
  std::int32_t length = got > 0 ? got : 0;
  // With kD88 asked for, no signature is looked for, and the null pointer sends the file on to
  // d88Evidence below.
  const Signature* signature =
      choice == FormatChoice::kD88
          ? nullptr
          : findSignature(start, length, file.fileSize);
  const RawEvidence raw = rawEvidence(start, length, file.fileSize);
  // A definite signature needs no other reading: the D88 one of such bytes
  // is noise, and may cost what a hostile layout costs. The table is
  // weighed entry by entry only against a raw reading.
  const D88Evidence d88 =
      signature == nullptr
          ? d88Evidence(reader,
                        raw.geometry != nullptr && choice == FormatChoice::kAny)
          : D88Evidence();
  file.identified = decide(signature, d88, raw, choice);
  // An archive's members are opened once, with the archives among them.
  if (member && file.identified.reading == Reading::kArchive) {
    // file.kind keeps its default, kNotD88, so such a member goes on to the looksLike step below,
    // and its reader is closed because it has a signature.
    file.identified.reading = Reading::kNotD88;
  }
  switch (file.identified.reading) {
    case Reading::kD88:
      file.kind = Reading::kD88;
      return;
    case Reading::kRaw:
      readRaw(reader, file);
      break;
    case Reading::kFormat:
      readFormat(reader, file);
      break;
    case Reading::kArchive:
      readArchiveFile(reader, name, file);
      reader.close();
      return;
    case Reading::kNotD88:
      break;
  }
  // Reached by a file that is no disk, and also by a raw or format reading that failed. In both
  // cases the reader still holds the original bytes, so the second read below continues from where
  // the first stopped.
  if (file.kind == Reading::kNotD88) {
    // Only a first read that came back full can have more after it. The second fills the rest of
    // `start`, since looksLike is given up to kLookBytes where the signatures needed only
    // kSignatureBytes.
    if (length == kSignatureBytes) {
      const std::int32_t more =
          reader.readBytes(kSignatureBytes, start + kSignatureBytes,
                           kLookBytes - kSignatureBytes);
      if (more > 0) length += more;
    }
    file.looksLike = looksLike(start, length, file.fileSize);
    // What a signature or the command line says the file is not is read as
    // no image at all.
    if (signature != nullptr || choice == FormatChoice::kRaw) reader.close();
  }
}

}  // namespace

OpenedDiskFile openDiskFile(d88::D88Reader& reader, const char* path,
                            FormatChoice choice) {
  OpenedDiskFile file;
  file.choice = choice;
  if (!reader.open(path)) {
    // errno is taken at once, before another call can change it; file.opened stays false and
    // file.fileSize stays -1.
    file.error = errno;
    return file;
  }
  readOpened(reader, file, path, /*member=*/false);
  return file;
}

OpenedDiskFile openDiskMember(d88::D88Reader& reader,
                              std::vector<std::uint8_t> bytes,
                              const d88::FileIdentity& identity,
                              FormatChoice choice) {
  OpenedDiskFile file;
  file.choice = choice;
  reader.openMemory(std::move(bytes), identity);
  // The empty name is never used: only readArchiveFile takes it, and a member is turned away from
  // that reading.
  readOpened(reader, file, "", /*member=*/true);
  return file;
}

// `choice` is written only for a known name; on false it keeps the caller's value.
bool formatChoiceNamed(const std::string& name, FormatChoice& choice) {
  if (name == "d88") {
    choice = FormatChoice::kD88;
  } else if (name == "raw") {
    choice = FormatChoice::kRaw;
  } else {
    return false;
  }
  return true;
}

// The order of the tests picks the most specific reason: an empty file first, then a size that
// fits no geometry when raw was asked for, then a loader's refusal, then the archive, and only
// then the guess in looksLike.
std::string notD88Text(const OpenedDiskFile& file) {
  if (file.fileSize == 0) return "not a D88 file: it is empty";
  if (file.choice == FormatChoice::kRaw &&
      file.identified.raw.geometry == nullptr) {
    return "not a raw sector image: its size of " +
           std::to_string(file.fileSize) + " bytes is no known geometry's";
  }
  const Signature* s = file.identified.signature;
  if (s != nullptr && !file.refusal.empty()) {
    return "not a D88 file, but " + std::string(s->name) +
           " that cannot be read: " + file.refusal;
  }
  // A kArchive file has a signature, so `s` is not null here. archive.error is not looked at;
  // archiveErrorText gives that one.
  if (file.kind == Reading::kArchive) {
    return "not a D88 file, but " + std::string(s->name) +
           " that holds no disk image";
  }
  if (file.looksLike.empty()) return "not a D88 file";
  return "not a D88 file: it looks like " + file.looksLike;
}

// The kind, not identified.reading, decides: a file that was identified as raw or as a format but
// failed to load has kind kNotD88 and gives "".
std::string readAsText(const OpenedDiskFile& file) {
  switch (file.kind) {
    case Reading::kRaw:
      return "read as a raw sector image of " +
             rawGeometryText(*file.identified.raw.geometry);
    case Reading::kFormat:
      return std::string("read as ") + file.identified.signature->name;
    case Reading::kD88:
    case Reading::kArchive:
    case Reading::kNotD88:
      break;
  }
  return "";
}

std::string archiveErrorText(const OpenedDiskFile& file) {
  if (file.kind != Reading::kArchive || file.archive.error.empty()) return "";
  return "cannot read " + std::string(file.identified.signature->name) + ": " +
         file.archive.error;
}

}  // namespace formats
