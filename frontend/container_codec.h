// The byte-level pieces of the compiled-script container: the scrambling generator, the
// Adler-32 checksum and the container's own LZ-type compression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wisp::container {

// The rotate-and-add generator whose bytes are XORed over every scrambled item; each item
// starts a fresh generator from its own seed.
class ScrambleGenerator {
public:
    explicit ScrambleGenerator(uint32_t seed);
    uint8_t next_byte();
    // XORs `n` bytes at `data` with the next bytes of the generator.
    void apply(uint8_t* data, size_t n) {
        for (size_t k = 0; k < n; ++k) data[k] ^= next_byte();
    }

private:
    static constexpr int kWords = 17;
    uint32_t state_[kWords];
    uint32_t saved_[kWords];
    int i_ = 0, j_ = 10;
    double draw();
};

// Adler-32 with starting value 1, continued from `adler`.
uint32_t adler32(const uint8_t* data, size_t n, uint32_t adler = 1);

// A compressed payload: the version tag, the size as 32-bit big-endian, then the bit stream.
std::vector<uint8_t> compress(const uint8_t* data, size_t n);
// Expands a compressed payload; false when it is malformed or does not give `expectedSize`
// bytes (the size its header states must match too).
bool expand(const uint8_t* data, size_t n, uint32_t expectedSize, std::vector<uint8_t>& out);

}  // namespace wisp::container
