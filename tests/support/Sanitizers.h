#pragma once

// Sanitized builds run several times slower: long randomised tests scale
// their run counts down there, keeping the whole suite within CI's time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool runningUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool runningUnderSanitizer = true;
#else
constexpr bool runningUnderSanitizer = false;
#endif
#else
constexpr bool runningUnderSanitizer = false;
#endif

// A run count for randomised tests: the full count in optimised builds, a fifth under a sanitizer.
constexpr int scaledRunCount (int runs) { return runningUnderSanitizer ? runs / 5 : runs; }
