// The compiled-script container: marker search, entry search and reading, and the writer.
#include "frontend/container.h"

#include <cstring>

#include "base/byte_io.h"
#include "frontend/container_codec.h"
#include "frontend/script_image.h"

namespace wisp::container {

namespace {

// Reads and writes a container of named entries that begins at a marker somewhere in a file. open
// finds the marker, checks the version tag and remembers where the entries start; read_entry goes
// back there, lets find_entry walk the entries by name, then unscrambles, verifies and, when
// flagged, expands the payload. The reading methods share one file position, and each goes on
// where the last one stopped. build_container lays down the same fields in the same order, so a
// change to an order, mask or seed must be made on both sides.
constexpr int64_t kBlockSize = 65536;
constexpr int kHeaderSize = 16;
constexpr uint32_t kMaxNameUnits = 32768;  // a longer name or path means a broken entry
// 4 bytes for the expanded size, 4 for the checksum and 8 for each time make 24. read_entry reads
// 28, as its block starts with the stored size.
constexpr int64_t kTimesAndSizesAfterStored = 24;  // expanded size, checksum, two times

// The seed depends on the unmasked length in UTF-16 units, so a reader must recover the length
// before the text. A name of 12 units gets 12 + 2705 = 2717.
uint32_t name_seed(uint32_t length) { return length + name_seed_addend; }
// For lengths below 1481 the unsigned subtraction wraps, which is well defined and comes out the
// same for reader and writer.
uint32_t path_seed(uint32_t length) { return length - path_seed_subtrahend; }

void put32(std::vector<uint8_t>& out, uint32_t v) { put_le(out, v, 4); }

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Takes the bytes by value because the XOR works in place; a caller that still needs its data
// keeps its own copy.
void put_scrambled(std::vector<uint8_t>& out, std::vector<uint8_t> bytes, uint32_t seed) {
    ScrambleGenerator(seed).apply(bytes.data(), bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void put_text(std::vector<uint8_t>& out, const WString& text, uint32_t lengthMask, uint32_t seed(uint32_t)) {
    uint32_t length = uint32_t(text.length());
    put32(out, length ^ lengthMask);
    std::vector<uint8_t> units;
    put_units(units, text);
    put_scrambled(out, std::move(units), seed(length));
}

// The high half goes first although each half is little-endian; read_entry joins them in that
// order.
void put_time(std::vector<uint8_t>& out, uint64_t time) {
    put32(out, uint32_t(time >> 32));
    put32(out, uint32_t(time));
}

}  // namespace

Container::~Container() {
    if (file_ != platform::kInvalidFile) platform::file_close(file_);
}

// A short read counts as failure, so a file that ends early shows up as false in every reader
// built on this.
bool Container::read_bytes(void* dst, int64_t n) { return platform::file_read(file_, dst, n) == n; }

bool Container::read_masked(uint32_t mask, uint32_t& value) {
    uint8_t b[4];
    if (!read_bytes(b, 4)) return false;
    value = get32(b) ^ mask;
    return true;
}

bool Container::read_text(uint32_t lengthMask, uint32_t seedFrom(uint32_t), WString& text) {
    uint32_t length;
    // The limit is tested before the buffer is made, so a garbage length cannot ask for a huge
    // allocation.
    if (!read_masked(lengthMask, length) || length > kMaxNameUnits) return false;
    std::vector<uint8_t> units(size_t(length) * 2);
    if (!read_bytes(units.data(), int64_t(units.size()))) return false;
    ScrambleGenerator(seedFrom(length)).apply(units.data(), units.size());
    text.resize(int32_t(length));
    char16_t* d = text.mutable_data();
    for (uint32_t k = 0; k < length; ++k) d[k] = char16_t(units[2 * k] | units[2 * k + 1] << 8);
    return true;
}

int32_t Container::open(const WString& path) {
    file_ = platform::file_open(path, platform::FileAccess::Read);
    if (file_ == platform::kInvalidFile) return kCannotOpen;
    const auto marker = full_marker();
    // Each block is searched with the end of the one before it in front, so that a marker
    // across a block boundary is found too.
    std::vector<uint8_t> buffer(size_t(kBlockSize) + kFullMarkerSize);
    size_t kept = 0;
    int64_t base = 0;  // file offset of buffer[0]
    for (;;) {
        // No script is larger than one load may read: the search ends there (an endless device).
        if (base > int64_t(kMaxScriptBytes)) return kNoMarker;
        int64_t got = platform::file_read(file_, buffer.data() + kept, kBlockSize);
        if (got <= 0) return kNoMarker;
        size_t total = kept + size_t(got);
        for (size_t p = 0; p + kFullMarkerSize <= total; ++p) {
            // The length given is the number of starting places from p on where a whole marker
            // still fits; the loop condition keeps it at 1 or more.
            const void* hit = std::memchr(buffer.data() + p, marker[0], total - kFullMarkerSize + 1 - p);
            if (!hit) break;
            p = size_t(static_cast<const uint8_t*>(hit) - buffer.data());
            if (std::memcmp(buffer.data() + p, marker.data(), kFullMarkerSize) != 0) continue;
            char tag[4];
            uint8_t header[kHeaderSize];
            // The block read has moved the file position past the marker, hence the seek. The
            // first full marker decides: a wrong tag after it ends the search.
            if (platform::file_seek(file_, base + int64_t(p) + kFullMarkerSize, platform::SeekOrigin::Begin) < 0 ||
                !read_bytes(tag, 4) || std::memcmp(tag, version_tag, 4) != 0)
                return kWrongVersion;
            if (!read_bytes(header, kHeaderSize)) return kWrongVersion;
            ScrambleGenerator(header_seed).apply(header, kHeaderSize);  // read and then not used
            // Now 20 marker bytes, 4 tag bytes and 16 header bytes past the start of the marker.
            entriesStart_ = platform::file_seek(file_, 0, platform::SeekOrigin::Current);
            return kOk;
        }
        // Keeps at most 19 bytes, one fewer than a marker, so no marker already tested comes round
        // again. After a full first block, total is 65536, base becomes 65517 and the next read
        // lands behind the 19 kept bytes.
        size_t keep = total < size_t(kFullMarkerSize - 1) ? total : size_t(kFullMarkerSize - 1);
        std::memmove(buffer.data(), buffer.data() + total - keep, keep);
        base += int64_t(total - keep);
        kept = keep;
    }
}

int32_t Container::find_entry(const WString& name, WString* sourcePath) {
    for (;;) {
        uint8_t tag[4];
        // No entry count is stored: the list ends where no further tag can be read or the bytes do
        // not unscramble to the entry tag.
        if (!read_bytes(tag, 4)) return kNoEntry;
        ScrambleGenerator(entry_tag_seed).apply(tag, 4);
        if (std::memcmp(tag, entry_tag, 4) != 0) return kNoEntry;
        WString entryName, entryPath;
        if (!read_text(name_length_mask, name_seed, entryName) || !read_text(path_length_mask, path_seed, entryPath))
            return kNoEntry;
        // With duplicate names the first entry in the file wins.
        if (entryName == name) {
            if (sourcePath) *sourcePath = entryPath;
            return kOk;
        }
        uint8_t flag;
        uint32_t stored;
        // The flag is read only to step over it. The seek then skips the remaining fixed fields
        // and the payload, landing on the next entry's tag.
        if (!read_bytes(&flag, 1) || !read_masked(size_mask, stored) ||
            platform::file_seek(file_, int64_t(stored) + kTimesAndSizesAfterStored, platform::SeekOrigin::Current) < 0)
            return kNoEntry;
    }
}

int32_t Container::read_entry(const WString& name, std::vector<uint8_t>& payload) {
    uint64_t created, modified;
    return read_entry(name, payload, created, modified);
}

int32_t Container::read_entry(const WString& name, std::vector<uint8_t>& payload, uint64_t& created,
                              uint64_t& modified) {
    // Failures before the expansion leave the payload empty, but a failed expansion can leave
    // bytes in it, so callers must go by the result code.
    payload.clear();
    // Going back to the first entry lets entries be read in any order and more than once.
    if (platform::file_seek(file_, entriesStart_, platform::SeekOrigin::Begin) < 0) return kNoEntry;
    if (int32_t found = find_entry(name); found != kOk) return found;
    uint8_t flag, rest[28];
    if (!read_bytes(&flag, 1) || !read_bytes(rest, sizeof rest)) return kChecksumMismatch;
    uint32_t stored = get32(rest) ^ size_mask;
    uint32_t expanded = get32(rest + 4) ^ size_mask;
    uint32_t checksum = get32(rest + 8) ^ checksum_mask;
    created = uint64_t(get32(rest + 12)) << 32 | get32(rest + 16);
    modified = uint64_t(get32(rest + 20)) << 32 | get32(rest + 24);
    // A stored size beyond the end of the file is a broken entry, found before any allocation.
    int64_t here = platform::file_seek(file_, 0, platform::SeekOrigin::Current);
    if (here < 0 || int64_t(stored) > platform::file_size(file_) - here) return kChecksumMismatch;
    std::vector<uint8_t> data(stored);
    if (!read_bytes(data.data(), int64_t(stored))) return kChecksumMismatch;
    ScrambleGenerator(payload_seed).apply(data.data(), data.size());
    // The checksum covers the stored bytes, unscrambled but not yet expanded, just as
    // build_container computes it.
    if (adler32(data.data(), data.size()) != checksum) return kChecksumMismatch;
    if (flag != 1) {
        payload = std::move(data);
        return kOk;
    }
    return expand(data.data(), data.size(), expanded, payload) ? kOk : kExpandFailed;
}

bool container_probe(const WString& path) {
    Container container;
    std::vector<uint8_t> payload;
    // Reading the whole entry, not just finding it, means that its checksum and expansion must
    // succeed too. The destructor closes the file.
    return container.open(path) == kOk && container.read_entry(WString(probe_entry_name), payload) == kOk;
}

std::vector<uint8_t> build_container(const std::vector<Entry>& entries) {
    const auto marker = full_marker();
    std::vector<uint8_t> out(marker.begin(), marker.end());
    out.insert(out.end(), version_tag, version_tag + 4);
    put_scrambled(out, std::vector<uint8_t>(kHeaderSize, 0), header_seed);
    for (const Entry& entry : entries) {
        put_scrambled(out, std::vector<uint8_t>(entry_tag, entry_tag + 4), entry_tag_seed);
        put_text(out, entry.name, name_length_mask, name_seed);
        put_text(out, entry.sourcePath, path_length_mask, path_seed);
        std::vector<uint8_t> stored = entry.data;
        bool compressed = false;
        if (entry.compressed && !entry.data.empty()) {
            std::vector<uint8_t> packed = compress(entry.data.data(), entry.data.size());
            // Packed data is kept only when it is smaller. Five bytes stay plain, for example,
            // since the compressed header alone takes eight.
            if (packed.size() < entry.data.size()) {
                stored = std::move(packed);
                compressed = true;
            }
        }
        out.push_back(compressed ? 1 : 0);
        // The size and checksum must be taken before put_scrambled below, which moves the stored
        // bytes away.
        put32(out, uint32_t(stored.size()) ^ size_mask);
        put32(out, uint32_t(entry.data.size()) ^ size_mask);
        put32(out, adler32(stored.data(), stored.size()) ^ checksum_mask);
        put_time(out, entry.created);
        put_time(out, entry.modified);
        put_scrambled(out, std::move(stored), payload_seed);
    }
    return out;
}

}  // namespace wisp::container
