// docs/container.json: the fixed values of the compiled-script container, for other tools that
// write containers; made from frontend/container_format.h.
#pragma once

#include <cstdio>
#include <string>

#include "frontend/container_format.h"

namespace wisp::container {

// Builds the JSON text line by line from the container constants and returns it whole. Marker and
// suffix lie back to back in one inverted array, so hex flips each byte and narrows it to 8 bits
// before printing; a stored 0xF0 comes out as "0F". The number macro uses its key twice, as the
// printed name and as the constant to read, and ignores the value argument. "%.17g" keeps doubles
// exact when read back. Only the last entry lacks a comma, so new ones belong above it.
inline std::string container_json() {
    auto hex = [](int from, int count) {
        std::string s;
        char digits[3];
        for (int k = from; k < from + count; ++k) {
            std::snprintf(digits, sizeof digits, "%02X", unsigned(uint8_t(~kInvertedMarker[size_t(k)])));
            s += digits;
        }
        return s;
    };
    auto ascii = [](const char16_t* text) {
        std::string s;
        for (; *text; ++text) s += char(*text);
        return s;
    };
    std::string json = "{\n";
    json += "  \"marker\": \"" + hex(0, kMarkerSize) + "\",\n";
    json += "  \"marker_suffix\": \"" + hex(kMarkerSize, kMarkerSuffixSize) + "\",\n";
    json += std::string("  \"version_tag\": \"") + version_tag + "\",\n";
    json += std::string("  \"entry_tag\": \"") + entry_tag + "\",\n";
#define WISP_CONTAINER_JSON_NUMBER(key, value) json += "  \"" #key "\": " + std::to_string(key) + ",\n";
    WISP_CONTAINER_NUMBERS(WISP_CONTAINER_JSON_NUMBER)
#undef WISP_CONTAINER_JSON_NUMBER
    char number[64];
    std::snprintf(number, sizeof number, "%.17g", draw_offset);
    json += std::string("  \"draw_offset\": ") + number + ",\n";
    std::snprintf(number, sizeof number, "%.17g", draw_scale);
    json += std::string("  \"draw_scale\": ") + number + ",\n";
    json += "  \"script_entry_name\": \"" + ascii(script_entry_name) + "\",\n";
    json += "  \"probe_entry_name\": \"" + ascii(probe_entry_name) + "\"\n";
    json += "}\n";
    return json;
}

}  // namespace wisp::container
