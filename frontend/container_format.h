// The fixed values of the compiled-script container, shared by its reader and writer and
// published as docs/container.json (tools/gen-container-json writes it from this table).
#pragma once

#include <array>
#include <cstdint>

namespace wisp::container {

// X(key, value): integers of the format.
#define WISP_CONTAINER_NUMBERS(X)               \
    X(header_seed, 0xDB057B75u)                 \
    X(entry_tag_seed, 0x493E4327u)              \
    X(payload_seed, 0xAC7F1D93u)                \
    X(name_seed_addend, 2705u)                  \
    X(path_seed_subtrahend, 1481u)              \
    X(name_length_mask, 0x8F84AE38u)            \
    X(path_length_mask, 0x822746ADu)            \
    X(size_mask, 0xAAC28C2Cu)                   \
    X(checksum_mask, 0xFBDD89DAu)               \
    X(generator_multiplier, 0x53712791u)

#define WISP_CONTAINER_NUMBER(key, value) constexpr uint32_t key = value;
WISP_CONTAINER_NUMBERS(WISP_CONTAINER_NUMBER)
#undef WISP_CONTAINER_NUMBER

constexpr double draw_offset = 1.0;
constexpr double draw_scale = 256.0;
constexpr char version_tag[5] = "WSP1";
constexpr char entry_tag[5] = "WSPE";
constexpr char16_t script_entry_name[] = u">WISP SCRIPT<";
constexpr char16_t probe_entry_name[] = u">WISP SCRIPT<";
// The entry with the origins of the script's lines (file, line, text, token columns), which
// lets a compiled script report errors as its sources would; readers may ignore it.
constexpr char16_t source_map_entry_name[] = u">WISP SOURCE MAP<";

constexpr int kMarkerSize = 16;
constexpr int kMarkerSuffixSize = 4;
constexpr int kFullMarkerSize = kMarkerSize + kMarkerSuffixSize;

// The marker and its suffix are kept inverted, so that the executable that reads containers
// does not hold the marker itself and is never taken for a container.
constexpr std::array<uint8_t, kFullMarkerSize> kInvertedMarker = {
    0xBA, 0x96, 0xB3, 0x9A, 0xA1, 0xEE, 0xE2, 0x39, 0xE7, 0xF1,
    0x25, 0xE5, 0x61, 0x70, 0xC8, 0x4C,   // marker 45694C655E111DC6180EDA1A9E8F37B3
    0xFE, 0xCE, 0x78, 0xB9,               // suffix 01318746
};

// The marker and its suffix as they stand in a container; made at run time (through a
// volatile mask) so that no compiler folds them into the executable's data.
std::array<uint8_t, kFullMarkerSize> full_marker();

// Result codes of the container functions.
enum Result : int32_t {
    kOk = 0,
    kCannotOpen = 1,
    kNoMarker = 3,
    kWrongVersion = 4,
    kNoEntry = 6,
    kCopyFailed = 7,
    kNoTemporaryFile = 9,
    kChecksumMismatch = 10,
    kExpandFailed = 11,
};

}  // namespace wisp::container
