// The container's scrambling generator, checksum and compression.
#include "frontend/container_codec.h"

#include <cstring>

#include "frontend/container_format.h"

namespace wisp::container {

namespace {
// Supplies the scrambling bytes, the checksum and the LZ compression for the container.
// ScrambleGenerator spreads a seed over a ring of words and turns it into a byte stream; as the
// bytes are XORed, one seed both scrambles and restores. compress writes literals and matches
// through BitWriter, and expand reads them through BitReader. put_length and get_length mirror
// each other and must change together. rotate_left needs n from 1 to 31, because a shift by 32 is
// undefined.
uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
}  // namespace

std::array<uint8_t, kFullMarkerSize> full_marker() {
    static volatile uint8_t flip = 0xFF;
    std::array<uint8_t, kFullMarkerSize> marker{};
    for (int i = 0; i < kFullMarkerSize; ++i) marker[size_t(i)] = uint8_t(kInvertedMarker[size_t(i)] ^ flip);
    return marker;
}

// ---- the generator ----

ScrambleGenerator::ScrambleGenerator(uint32_t seed) {
    // Only the low 16 bits of the seed take part. The recurrence works modulo 2^32, so a seed of 0
    // makes the first word 1.
    uint32_t x = seed & 0xFFFF;
    for (uint32_t& word : state_) {
        x = 1u - x * generator_multiplier;
        word = x;
    }
    // Saved before the warm-up draws, so the cycle test in draw compares against the freshly
    // seeded state.
    std::memcpy(saved_, state_, sizeof state_);
    for (int k = 0; k < 9; ++k) draw();
}

double ScrambleGenerator::draw() {
    uint32_t value = state_[i_] = rotate_left(state_[i_], 9) + rotate_left(state_[j_], 13);
    // Both indices step down and wrap from 0 to 16, which keeps their distance around the ring
    // constant.
    if (--i_ < 0) i_ = kWords - 1;
    if (--j_ < 0) j_ = kWords - 1;
    if (state_[i_] == saved_[0]) {  // the cycle test: the state is the saved one turned by i
        bool cycle = true;
        for (int k = 0; k < kWords && cycle; ++k) cycle = state_[(i_ + k) % kWords] == saved_[k];
        if (cycle) return 0.0;
    }
    // The value fills the top of the fraction of an IEEE double whose exponent gives [1, 2);
    // taking off 1.0 leaves [0, 1). A value of 0x80000000 makes 1.5 and returns 0.5.
    uint64_t bits = (uint64_t(0x3FF) << 52) | (uint64_t(value) << 20);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d - draw_offset;
}

uint8_t ScrambleGenerator::next_byte() {
    // One draw is thrown away for each byte. Dropping it would change the stream, and existing
    // containers could no longer be read.
    draw();
    int32_t v = int32_t(draw() * draw_scale);
    return uint8_t(v >= 256 ? 255 : v < 0 ? 0 : v);
}

// ---- the checksum ----

uint32_t adler32(const uint8_t* data, size_t n, uint32_t adler) {
    constexpr uint32_t kBase = 65521;
    // The low half is the plain sum and the high half the sum of sums, so passing an earlier
    // result continues it over the next piece of data.
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (n > 0) {
        size_t run = n < 5552 ? n : 5552;  // the most bytes before the sums can overflow
        n -= run;
        while (run-- > 0) {
            a += *data++;
            b += a;
        }
        a %= kBase;
        b %= kBase;
    }
    return (b << 16) | a;
}

// ---- compression ----

namespace {

constexpr int kHeaderSize = 8;
constexpr uint32_t kMaxDistance = 32767;  // 15 bits
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 65535;
constexpr size_t kWindow = 131072;

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // Bits go out highest first and are gathered in 16-bit groups, each stored high byte first,
    // which is the order BitReader::get expects.
    void put(uint32_t value, int bits) {
        while (bits-- > 0) {
            group_ = uint16_t((group_ << 1) | ((value >> bits) & 1));
            if (++filled_ == 16) flush();
        }
    }
    void finish() {
        if (filled_ == 0) return;
        // Moves the last bits to the top of the group, where the reader starts: 3 pending bits
        // shift left by 13. Call finish once, after the last put.
        group_ = uint16_t(group_ << (16 - filled_));
        flush();
    }

private:
    std::vector<uint8_t>& out_;
    uint16_t group_ = 0;
    int filled_ = 0;
    void flush() {
        out_.push_back(uint8_t(group_ >> 8));
        out_.push_back(uint8_t(group_));
        group_ = 0;
        filled_ = 0;
    }
};

// Needs a length of at least 3. In each field the all-ones value means that a further field
// follows. Length 20 is written as 3 in 2 bits, 7 in 3 bits and 20 - 13 = 7 in 5 bits.
void put_length(BitWriter& bits, uint32_t length) {
    if (length < 6) return bits.put(length - 3, 2);
    bits.put(3, 2);
    if (length < 13) return bits.put(length - 6, 3);
    bits.put(7, 3);
    if (length < 44) return bits.put(length - 13, 5);
    bits.put(31, 5);
    if (length < 299) return bits.put(length - 44, 8);
    bits.put(255, 8);
    // Length 600 leaves 301, written as 255 and 46. A rest of exactly 255 is written as 255 and 0,
    // since the reader stops only at a byte below 255.
    for (uint32_t rest = length - 299;; rest -= 255) {
        if (rest < 255) return bits.put(rest, 8);
        bits.put(255, 8);
    }
}

class BitReader {
public:
    BitReader(const uint8_t* data, size_t n) : data_(data), n_(n) {}
    // False when the stream runs out.
    bool get(int bits, uint32_t& value) {
        value = 0;
        while (bits-- > 0) {
            if (left_ == 0) {
                if (n_ - pos_ < 2) return false;
                group_ = uint16_t((data_[pos_] << 8) | data_[pos_ + 1]);
                pos_ += 2;
                left_ = 16;
            }
            value = (value << 1) | ((group_ >> --left_) & 1);
        }
        return true;
    }

private:
    const uint8_t* data_;
    size_t n_;
    size_t pos_ = 0;
    uint16_t group_ = 0;
    int left_ = 0;
};

bool get_length(BitReader& bits, uint32_t& length) {
    uint32_t v;
    if (!bits.get(2, v)) return false;
    if (v < 3) return length = v + 3, true;
    if (!bits.get(3, v)) return false;
    if (v < 7) return length = v + 6, true;
    if (!bits.get(5, v)) return false;
    if (v < 31) return length = v + 13, true;
    if (!bits.get(8, v)) return false;
    if (v < 255) return length = v + 44, true;
    length = 299;
    for (;;) {
        if (!bits.get(8, v)) return false;
        length += v;
        if (v < 255) return true;
        // Stops before the sum can wrap: from 0xFFFFFF00 one more byte of 255 still fits in 32
        // bits.
        if (length > 0xFFFFFF00u) return false;
    }
}

// Reads three bytes, so callers first check that they exist. The shift by 17 leaves 15 bits,
// matching the 2^15 slots of head in compress.
uint32_t hash3(const uint8_t* p) { return ((uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) * 2654435761u) >> 17; }

}  // namespace

std::vector<uint8_t> compress(const uint8_t* data, size_t n) {
    std::vector<uint8_t> out(version_tag, version_tag + 4);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(uint32_t(n) >> shift));
    BitWriter bits(out);
    std::vector<int64_t> head(size_t(1) << 15, -1);
    // A ring indexed by position modulo 32768 that links each position to the one before it with
    // the same hash; newer positions overwrite older ones.
    std::vector<int64_t> previous(kMaxDistance + 1, -1);
    auto insert = [&](size_t at) {
        if (at + kMinMatch > n) return;
        uint32_t h = hash3(data + at);
        previous[at % previous.size()] = head[h];
        head[h] = int64_t(at);
    };
    size_t pos = 0;
    while (pos < n) {
        uint32_t bestLength = 0, bestDistance = 0;
        if (pos + kMinMatch <= n) {
            int64_t candidate = head[hash3(data + pos)];
            for (int tries = 0; candidate >= 0 && tries < 48; ++tries) {
                size_t distance = pos - size_t(candidate);
                // The chain runs from newer to older positions, so once one is too far back for
                // the 15-bit distance, the rest are too.
                if (distance > kMaxDistance) break;
                size_t limit = n - pos < kMaxMatch ? n - pos : kMaxMatch;
                // A match may run into the bytes it is describing: "aaaaaa" becomes one literal
                // and a match of distance 1 and length 5.
                size_t length = 0;
                while (length < limit && data[size_t(candidate) + length] == data[pos + length]) ++length;
                // The strict comparison keeps the nearest of equally long matches.
                if (length > bestLength) {
                    bestLength = uint32_t(length);
                    bestDistance = uint32_t(distance);
                    if (length == limit) break;
                }
                int64_t next = previous[size_t(candidate) % previous.size()];
                // A slot may have been overwritten by a newer position. Requiring each step to go
                // back keeps the walk from looping.
                if (next >= candidate) break;
                candidate = next;
            }
        }
        if (bestLength >= kMinMatch) {
            bits.put(0, 1);
            bits.put(bestDistance, 15);
            put_length(bits, bestLength);
            // Every position inside the match is inserted too, so later matches can start there.
            for (uint32_t k = 0; k < bestLength; ++k) insert(pos++);
        } else {
            bits.put(1, 1);
            bits.put(data[pos], 8);
            insert(pos++);
        }
    }
    bits.finish();
    return out;
}

bool expand(const uint8_t* data, size_t n, uint32_t expectedSize, std::vector<uint8_t>& out) {
    out.clear();
    if (n < kHeaderSize || std::memcmp(data, version_tag, 4) != 0) return false;
    uint32_t stated = uint32_t(data[4]) << 24 | uint32_t(data[5]) << 16 | uint32_t(data[6]) << 8 | data[7];
    if (stated != expectedSize) return false;
    // Every bit-stream byte yields at most a few hundred output bytes per length unit read, so a
    // stated size far beyond what the input can give is refused before any allocation.
    if (expectedSize / 2 > (n - kHeaderSize) * 8 * 255 + 1024) return false;
    out.resize(expectedSize);
    BitReader bits(data + kHeaderSize, n - kHeaderSize);
    size_t pos = 0;
    while (pos < expectedSize) {
        uint32_t flag;
        if (!bits.get(1, flag)) return false;
        if (flag) {
            uint32_t literal;
            if (!bits.get(8, literal)) return false;
            out[pos++] = uint8_t(literal);
            continue;
        }
        uint32_t distance, length;
        if (!bits.get(15, distance) || !get_length(bits, length)) return false;
        // The distance must stay within the output written so far. Because pos is below
        // expectedSize here, the subtraction cannot wrap, and the copy stays inside the buffer.
        if (distance == 0 || distance > pos || distance >= kWindow || length > expectedSize - pos) return false;
        for (uint32_t k = 0; k < length; ++k, ++pos) out[pos] = out[pos - distance];  // overlaps repeat
    }
    return true;
}

}  // namespace wisp::container
