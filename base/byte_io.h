// Little-endian bytes: appending numbers and UTF-16 texts to a buffer, and a bounds-checked
// reader of them (the compiled-script formats).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/wstring.h"

namespace wisp {

inline void put_le(std::vector<uint8_t>& out, uint64_t v, int size) {
    for (int k = 0; k < size; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

// The units of a text, each XORed with `key`.
inline void put_units(std::vector<uint8_t>& out, const WString& text, char16_t key = 0) {
    for (int32_t k = 0; k < text.length(); ++k) put_le(out, uint16_t(text[k] ^ key), 2);
}

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - pos_; }
    bool take(void* dst, size_t n) {
        if (n > remaining()) return false;
        std::memcpy(dst, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    template <typename T>
    bool le(T& v) {
        uint8_t b[sizeof(T)];
        if (!take(b, sizeof b)) return false;
        uint64_t u = 0;
        for (size_t i = sizeof b; i-- > 0;) u = (u << 8) | b[i];
        v = T(u);
        return true;
    }
    // `count` UTF-16 units, each XORed with `key`.
    bool units(int64_t count, WString& out, char16_t key = 0) {
        if (count < 0 || uint64_t(count) > remaining() / 2) return false;
        out.resize(int32_t(count));
        char16_t* d = out.mutable_data();
        for (int64_t i = 0; i < count; ++i, pos_ += 2) d[i] = char16_t((data_[pos_] | (data_[pos_ + 1] << 8)) ^ key);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace wisp
