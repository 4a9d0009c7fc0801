// The process-wide random generator: a Mersenne Twister (MT19937) shared by the random built-ins.
#pragma once

#include <array>
#include <cstdint>

namespace wisp {

class RandomGenerator {
public:
    // Reinitialises the state; the same seed repeats the same sequence.
    void seed(uint32_t value);
    // The next tempered 32-bit word; seeds with the current time on first use if nobody has.
    uint32_t next_word();
    // A double in [0, 1): the next word times 2^-32.
    double next_unit() { return next_word() * (1.0 / 4294967296.0); }

private:
    static constexpr int kStateWords = 624;
    std::array<uint32_t, kStateWords> state_{};
    int index_ = kStateWords;
    bool seeded_ = false;

    void twist();
};

RandomGenerator& random_generator();

}  // namespace wisp
