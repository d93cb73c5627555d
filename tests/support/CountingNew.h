#pragma once
// Counts heap allocations inside a scope. Include in one test file of an
// executable and put TP_DEFINE_COUNTING_NEW there at namespace scope; the
// replacement operators count only while a CountAllocations is alive. The
// nothrow forms are replaced too: the standard library pairs them with the
// plain delete (std::stable_sort's buffer), which must free what they gave.
#include <atomic>
#include <cstdlib>
#include <new>

namespace TestSupport {

inline std::atomic<long> g_allocations{0};
inline std::atomic<bool> g_counting{false};

class CountAllocations {
public:
    CountAllocations() {
        g_allocations = 0;
        g_counting = true;
    }
    ~CountAllocations() { g_counting = false; }
    long Count() const { return g_allocations.load(); }
};

inline void* CountedAlloc(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

inline void* CountedAllocNoThrow(std::size_t size) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

}  // namespace TestSupport

#define TP_DEFINE_COUNTING_NEW                                                         \
    void* operator new(std::size_t size) { return TestSupport::CountedAlloc(size); }   \
    void* operator new[](std::size_t size) { return TestSupport::CountedAlloc(size); } \
    void operator delete(void* p) noexcept { std::free(p); }                           \
    void operator delete[](void* p) noexcept { std::free(p); }                         \
    void operator delete(void* p, std::size_t) noexcept { std::free(p); }              \
    void operator delete[](void* p, std::size_t) noexcept { std::free(p); }            \
    void* operator new(std::size_t size, const std::nothrow_t&) noexcept {             \
        return TestSupport::CountedAllocNoThrow(size);                                 \
    }                                                                                  \
    void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {           \
        return TestSupport::CountedAllocNoThrow(size);                                 \
    }                                                                                  \
    void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }    \
    void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
