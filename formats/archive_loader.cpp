// SPDX-License-Identifier: MIT
// libarchive, loaded when the first archive is read rather than when a tool
// starts. Linked as a shared library, it brought the compressors, libxml2,
// ICU and the shared C++ runtime into every run of both tools: half of the
// time a run on a small disk took before its first read, for the few runs
// that read an archive. The functions formats/archive.cpp calls are defined
// here under libarchive's own names and call the library's, found in it on
// the first call. Where it cannot be loaded, archive_read_new gives null,
// and the archive is named and not read, as in a build without it.
#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

namespace {

// The library, opened once: bound at once (as BIND_NOW binds the tools),
// its symbols kept to itself.
void* library() {
  static void* const handle = dlopen(D88_ARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The function `name` of the library, as a pointer of the type of `self`,
// the definition here that stands for it; null when it is not there.
template <typename Function>
Function* find(Function*, const char* name) {
  void* handle = library();
  return handle == nullptr ? nullptr
                           : reinterpret_cast<Function*>(dlsym(handle, name));
}

}  // namespace

// Each looks its function up once. Only archive_read_new is called before
// the library is known to be there: the others are called on what it gave.
extern "C" {

struct archive* archive_read_new(void) {
  static auto* const real = find(&archive_read_new, "archive_read_new");
  return real != nullptr ? real() : nullptr;
}
int archive_read_support_filter_all(struct archive* a) {
  static auto* const real =
      find(&archive_read_support_filter_all, "archive_read_support_filter_all");
  return real(a);
}
int archive_read_support_format_all(struct archive* a) {
  static auto* const real =
      find(&archive_read_support_format_all, "archive_read_support_format_all");
  return real(a);
}
int archive_read_support_format_raw(struct archive* a) {
  static auto* const real =
      find(&archive_read_support_format_raw, "archive_read_support_format_raw");
  return real(a);
}
int archive_read_set_options(struct archive* a, const char* options) {
  static auto* const real =
      find(&archive_read_set_options, "archive_read_set_options");
  return real(a, options);
}
int archive_read_open_memory(struct archive* a, const void* bytes,
                             size_t length) {
  static auto* const real =
      find(&archive_read_open_memory, "archive_read_open_memory");
  return real(a, bytes, length);
}
int archive_read_next_header(struct archive* a, struct archive_entry** entry) {
  static auto* const real =
      find(&archive_read_next_header, "archive_read_next_header");
  return real(a, entry);
}
la_ssize_t archive_read_data(struct archive* a, void* buffer, size_t length) {
  static auto* const real = find(&archive_read_data, "archive_read_data");
  return real(a, buffer, length);
}
int archive_read_free(struct archive* a) {
  static auto* const real = find(&archive_read_free, "archive_read_free");
  return real(a);
}
const char* archive_error_string(struct archive* a) {
  static auto* const real = find(&archive_error_string, "archive_error_string");
  return real(a);
}
int archive_format(struct archive* a) {
  static auto* const real = find(&archive_format, "archive_format");
  return real(a);
}
__LA_MODE_T archive_entry_filetype(struct archive_entry* entry) {
  static auto* const real =
      find(&archive_entry_filetype, "archive_entry_filetype");
  return real(entry);
}
const char* archive_entry_pathname(struct archive_entry* entry) {
  static auto* const real =
      find(&archive_entry_pathname, "archive_entry_pathname");
  return real(entry);
}
int archive_entry_is_encrypted(struct archive_entry* entry) {
  static auto* const real =
      find(&archive_entry_is_encrypted, "archive_entry_is_encrypted");
  return real(entry);
}

}  // extern "C"
