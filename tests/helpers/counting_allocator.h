#pragma once
// Counts every heap allocation of the program that includes this header. It
// replaces the global operator new and delete, so include it in exactly one
// source file of a test program, and read `testing_support::allocations`.

#include <atomic>
#include <cstdlib>
#include <new>

namespace testing_support {
inline std::atomic<long> allocations{0};
}  // namespace testing_support

// GCC cannot see that the matching delete is ours too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every plain form is replaced, so that whatever the library calls pairs with our delete.
void* operator new(std::size_t size) {
    ++testing_support::allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++testing_support::allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
