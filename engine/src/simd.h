// Building blocks of the engine's scans: the attributes of the functions
// that use AVX2, asking for memory ahead of a loop, and reading a word from
// bytes at any address.
//
// The engine is built for any x86-64 processor. The scans that gain most
// from 32-byte vectors have an AVX2 version beside the portable one; which
// set of scans a check uses is chosen once, in kernels.cpp.
#ifndef QUORVEL_ENGINE_SIMD_H
#define QUORVEL_ENGINE_SIMD_H

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_HAVE_AVX2 1
#include <immintrin.h>
// For functions that use AVX2; only ever reached through the AVX2 kernels.
#define QUORVEL_AVX2 __attribute__((target("avx2,bmi,popcnt")))
// For the small helpers of those functions, so that they are inlined there.
#define QUORVEL_AVX2_INLINE __attribute__((target("avx2,bmi,popcnt"), always_inline)) inline
// For the AVX2 entry point of a stage whose code is shared with the portable
// version, as a template on its scanning primitives: everything the entry
// point calls is inlined into it, the AVX2 primitives included, which the
// shared template (compiled for any processor) could not take in itself.
#define QUORVEL_AVX2_FLATTEN __attribute__((target("avx2,bmi,popcnt"), flatten))
#else
#define QUORVEL_HAVE_AVX2 0
#endif

#include <cstddef>
#include <cstring>

namespace quorvel::simd {

// The loops that stream through a whole text ask for the bytes this far ahead
// of where they read, so that a text larger than the caches does not make
// them wait on memory at every cache line: the processor's own prefetching
// does not always keep up with them (on some virtual machines it hardly
// helps at all).
constexpr std::size_t kPrefetchAhead = 2048;

// Asks for the cache line at p[at], if p[0, n) reaches that far.
inline void prefetch(const char* p, std::size_t at, std::size_t n) {
    if (at < n) __builtin_prefetch(p + at);
}

// Asks for the cache line kPrefetchAhead bytes past p[i].
inline void prefetch_ahead(const char* p, std::size_t i, std::size_t n) { prefetch(p, i + kPrefetchAhead, n); }

// The sizeof(T) bytes at p as a T (an unsigned integer), whatever p's
// alignment.
template <class T>
inline T load(const char* p) {
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

}  // namespace quorvel::simd

#endif
