// MT19937: 624 words of state, the standard initialisation, twist and tempering.
#include "builtins/numeric/random.h"

#include <ctime>

namespace wisp {

namespace {
// Produces the script-visible random words: seed() fills the state from one number, twist() renews
// all of it at once, and next_word() hands out one tempered word at a time, seeding or twisting
// first when needed. Callers share one generator, so each draw moves the sequence on for the
// others.
constexpr int kShift = 397;  // the middle word of the recurrence
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;
}  // namespace

void RandomGenerator::seed(uint32_t value) {
    state_[0] = value;
    for (int i = 1; i < kStateWords; ++i) {
        uint32_t previous = state_[size_t(i - 1)];
        state_[size_t(i)] = 1812433253u * (previous ^ (previous >> 30)) + uint32_t(i);
    }
    // Marks the state as used up, so the next draw twists before reading a word.
    index_ = kStateWords;
    seeded_ = true;
}

void RandomGenerator::twist() {
    // Works in place: from i = 227 on, (i + 397) % 624 wraps to words already renewed in this
    // pass.
    for (int i = 0; i < kStateWords; ++i) {
        uint32_t y = (state_[size_t(i)] & kUpperBit) | (state_[size_t((i + 1) % kStateWords)] & kLowerBits);
        uint32_t next = state_[size_t((i + kShift) % kStateWords)] ^ (y >> 1);
        state_[size_t(i)] = (y & 1) ? next ^ kMatrix : next;
    }
    index_ = 0;
}

uint32_t RandomGenerator::next_word() {
    if (!seeded_) seed(uint32_t(std::time(nullptr)));
    if (index_ >= kStateWords) twist();
    uint32_t y = state_[size_t(index_++)];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

RandomGenerator& random_generator() {
    static RandomGenerator generator;
    return generator;
}

}  // namespace wisp
