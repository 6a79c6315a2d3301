// SPDX-License-Identifier: MIT
// The part of libgcrypt's interface that d88info uses, its MD5 and SHA-1 by
// a handle of message digests, for the web build: Emscripten here has no
// libgcrypt to link, so the digests come from Boost's header-only ones (of
// Boost.Uuid's name-based UUIDs). The digests' bytes are libgcrypt's.
#ifndef D88_INFO_GCRYPT_DIGESTS_H
#define D88_INFO_GCRYPT_DIGESTS_H

#include <boost/uuid/detail/md5.hpp>
#include <boost/uuid/detail/sha1.hpp>
#include <cstddef>
#include <new>

#define GCRYPT_VERSION "1.10.1"

typedef unsigned int gcry_error_t;

enum gcry_ctl_cmds {
  GCRYCTL_DISABLE_SECMEM = 37,
  GCRYCTL_INITIALIZATION_FINISHED = 38
};

enum gcry_md_algos { GCRY_MD_MD5 = 1, GCRY_MD_SHA1 = 2 };

namespace d88web {
// libgpg-error's codes, without their source, for the failures that can
// happen here.
constexpr gcry_error_t kDigestAlgo = 5;               // GPG_ERR_DIGEST_ALGO
constexpr gcry_error_t kNoMemory = (1u << 15) | 86u;  // GPG_ERR_ENOMEM

// Boost gives both digests as 32-bit words, each to be written most
// significant byte first: SHA-1's by its definition, and MD5's as Boost
// (1.71 on) fills them, each word holding four of the digest's bytes in that
// order.
template <std::size_t N>
inline void bigEndianWords(const unsigned int (&words)[N], unsigned char* out) {
  for (std::size_t i = 0; i < N; ++i) {
    out[4 * i] = static_cast<unsigned char>(words[i] >> 24);
    out[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
    out[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
    out[4 * i + 3] = static_cast<unsigned char>(words[i]);
  }
}
}  // namespace d88web

struct gcry_md_handle {
  bool md5On = false, sha1On = false;
  // Set by the first read, which ends the digests as libgcrypt's does.
  bool read = false;
  boost::uuids::detail::md5 md5;
  boost::uuids::detail::sha1 sha1;
  unsigned char md5Digest[16] = {};
  unsigned char sha1Digest[20] = {};
};
typedef gcry_md_handle* gcry_md_hd_t;

/// The library's version; any caller's wanted version is met.
inline const char* gcry_check_version(const char*) { return GCRYPT_VERSION; }

/// Nothing to set up: no secure memory, no other state.
inline gcry_error_t gcry_control(gcry_ctl_cmds, ...) { return 0; }

inline gcry_error_t gcry_md_enable(gcry_md_hd_t h, int algo) {
  if (algo == GCRY_MD_MD5) {
    h->md5On = true;
  } else if (algo == GCRY_MD_SHA1) {
    h->sha1On = true;
  } else {
    return d88web::kDigestAlgo;
  }
  return 0;
}

/// A handle with `algo` enabled, or none when `algo` is 0.
inline gcry_error_t gcry_md_open(gcry_md_hd_t* h, int algo, unsigned int) {
  *h = nullptr;
  gcry_md_hd_t made = new (std::nothrow) gcry_md_handle;
  if (made == nullptr) return d88web::kNoMemory;
  if (algo != 0) {
    const gcry_error_t error = gcry_md_enable(made, algo);
    if (error != 0) {
      delete made;
      return error;
    }
  }
  *h = made;
  return 0;
}

inline int gcry_md_is_enabled(gcry_md_hd_t h, int algo) {
  return (algo == GCRY_MD_MD5 && h->md5On) ||
         (algo == GCRY_MD_SHA1 && h->sha1On);
}

/// Feeds the enabled digests; after the first read there is nothing to feed.
inline void gcry_md_write(gcry_md_hd_t h, const void* buffer,
                          std::size_t length) {
  if (h->read) return;
  if (h->md5On) h->md5.process_bytes(buffer, length);
  if (h->sha1On) h->sha1.process_bytes(buffer, length);
}

/// The digest of `algo`, null when it is not enabled.
inline unsigned char* gcry_md_read(gcry_md_hd_t h, int algo) {
  if (gcry_md_is_enabled(h, algo) == 0) return nullptr;
  if (!h->read) {
    h->read = true;
    if (h->md5On) {
      boost::uuids::detail::md5::digest_type words;
      h->md5.get_digest(words);
      d88web::bigEndianWords(words, h->md5Digest);
    }
    if (h->sha1On) {
      boost::uuids::detail::sha1::digest_type words;
      h->sha1.get_digest(words);
      d88web::bigEndianWords(words, h->sha1Digest);
    }
  }
  return algo == GCRY_MD_MD5 ? h->md5Digest : h->sha1Digest;
}

inline unsigned int gcry_md_get_algo_dlen(int algo) {
  return algo == GCRY_MD_MD5 ? 16u : algo == GCRY_MD_SHA1 ? 20u : 0u;
}

inline void gcry_md_close(gcry_md_hd_t h) { delete h; }

#endif  // D88_INFO_GCRYPT_DIGESTS_H
