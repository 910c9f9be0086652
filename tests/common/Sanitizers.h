#pragma once

// Which sanitizer this build runs under, the same with g++ (which defines __SANITIZE_ADDRESS__
// and __SANITIZE_THREAD__) and clang (which answers __has_feature instead).
//   VX9_TEST_ASAN  AddressSanitizer (the sanitizer build, with UndefinedBehaviorSanitizer)
//   VX9_TEST_TSAN  ThreadSanitizer

#if defined(__SANITIZE_ADDRESS__)
#define VX9_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX9_TEST_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define VX9_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VX9_TEST_TSAN 1
#endif
#endif
