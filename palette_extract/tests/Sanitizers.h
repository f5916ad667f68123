// Whether the tests run under a sanitizer, for those that limit the address space.
#pragma once

// A sanitizer maps its shadow memory at the start: no small address space
// holds it, and its allocator ends or hangs a process rather than fail an
// allocation past the limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool UnderASanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool UnderASanitizer = true;
#else
constexpr bool UnderASanitizer = false;
#endif
#else
constexpr bool UnderASanitizer = false;
#endif
