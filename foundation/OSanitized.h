// Whether the program is built with the address sanitizer, whose allocator
// stands in for the C library's heap: what tunes that heap or keeps blocks
// in front of it stands aside then, so that every block freed is seen freed.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#else
constexpr bool kAddressSanitized = false;
#endif
