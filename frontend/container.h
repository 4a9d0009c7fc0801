// The compiled-script container: a reader of the named entries stored in a file (usually
// appended to the interpreter's executable) and the writer that builds one.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wstring.h"
#include "frontend/container_format.h"
#include "platform/platform.h"

namespace wisp::container {

class Container {
public:
    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    ~Container();

    // 0, 1 (the file cannot be opened), 3 (no marker) or 4 (wrong version tag); on success the
    // file stays open and the start of the entries is remembered.
    int32_t open(const WString& path);
    // Searches from the current position; 0 or 6. Leaves the position at the entry's flag.
    int32_t find_entry(const WString& name, WString* sourcePath = nullptr);
    // The payload of an entry, decompressed when flagged: 0, 6, 10 (checksum) or 11 (expansion).
    int32_t read_entry(const WString& name, std::vector<uint8_t>& payload);
    // The payload and times of an entry, for extraction: as read_entry.
    int32_t read_entry(const WString& name, std::vector<uint8_t>& payload, uint64_t& created, uint64_t& modified);

private:
    platform::FileHandle file_ = platform::kInvalidFile;
    int64_t entriesStart_ = 0;
    bool read_bytes(void* dst, int64_t n);
    bool read_masked(uint32_t mask, uint32_t& value);
    bool read_text(uint32_t lengthMask, uint32_t seedFrom(uint32_t), WString& text);
};

// Whether the file opens as a container and its probe entry can be read.
bool container_probe(const WString& path);

// One entry to write.
struct Entry {
    WString name;
    WString sourcePath;
    std::vector<uint8_t> data;
    bool compressed = true;
    uint64_t created = 0;   // FILETIME values
    uint64_t modified = 0;
};

// The whole container: marker, version tag, header and the entries in order.
std::vector<uint8_t> build_container(const std::vector<Entry>& entries);

}  // namespace wisp::container
