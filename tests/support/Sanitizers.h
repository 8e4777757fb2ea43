#pragma once
// Whether this program is built with ThreadSanitizer: GCC says so with a macro of its own, clang
// through __has_feature.
#if defined(__SANITIZE_THREAD__)
#define TESSARA_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSARA_TEST_TSAN 1
#endif
#endif
#ifndef TESSARA_TEST_TSAN
#define TESSARA_TEST_TSAN 0
#endif
