// Compile-time helpers for the sorted spelling tables (built-ins, macros): case folding, order, checks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace wisp::spelling {

constexpr char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Ordinal comparison of the upper-case forms: <0, 0, >0.
constexpr int compare_upper(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = upper_ascii(*a), y = upper_ascii(*b);
        if (x != y || !x) return int(uint8_t(x)) - int(uint8_t(y));
    }
}

// A letter, then letters, digits and underscores; shorter than `capacity` (terminator included).
constexpr bool valid_spelling(const char* s, int capacity) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(s[0])) return false;
    int n = 0;
    for (; s[n]; ++n) {
        if (!letter(s[n]) && !(s[n] >= '0' && s[n] <= '9') && s[n] != '_') return false;
    }
    return n < capacity;
}

// Entry numbers in ordinal order of their upper-case spellings; `spelling(i)` gives entry i's.
template <int N, typename Spelling>
constexpr std::array<int16_t, N> sorted_order(Spelling spelling) {
    std::array<int16_t, N> order{};
    for (int i = 0; i < N; ++i) order[size_t(i)] = int16_t(i);
    std::sort(order.begin(), order.end(),
              [&](int16_t a, int16_t b) { return compare_upper(spelling(a), spelling(b)) < 0; });
    return order;
}

}  // namespace wisp::spelling
