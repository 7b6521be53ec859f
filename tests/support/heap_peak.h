#pragma once

// The most the heap held while a piece of work ran, for tests of memory that
// must not grow with what is read. Included by one source file of a test
// program: it puts its own malloc and free in front of the C library's (which
// go on to the library's own), counting while asked to. Not under a sanitizer,
// which brings its allocator; there COUNTS_HEAP stays undefined.

#include <malloc.h>

#include <atomic>
#include <cstddef>

#if !defined(__SANITIZE_ADDRESS__) && defined(__GLIBC__)
#define COUNTS_HEAP 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace heappeak {
inline std::atomic<bool> counting{false};
inline std::atomic<long long> inUse{0};
inline std::atomic<long long> peak{0};

inline void counted(long long bytes) {
    if (!counting.load(std::memory_order_relaxed)) return;
    const long long now = inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {}
}
}  // namespace heappeak

extern "C" {
void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    if (p) heappeak::counted((long long)malloc_usable_size(p));
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    if (p) heappeak::counted((long long)malloc_usable_size(p));
    return p;
}
void* realloc(void* old, size_t size) {
    const long long before = old ? (long long)malloc_usable_size(old) : 0;
    void* p = __libc_realloc(old, size);
    if (p || size == 0) heappeak::counted((p ? (long long)malloc_usable_size(p) : 0) - before);
    return p;
}
void free(void* p) {
    if (p) heappeak::counted(-(long long)malloc_usable_size(p));
    __libc_free(p);
}
}

namespace heappeak {
// The most the heap held above its use at the start while `work` ran.
template <typename Work>
long long peakOf(Work work) {
    inUse = 0;
    peak = 0;
    counting = true;
    work();
    counting = false;
    return peak;
}
}  // namespace heappeak
#endif
