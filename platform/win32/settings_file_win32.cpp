// Settings files on Windows: the private-profile functions.
#include <windows.h>

#include "platform/settings_file.h"
#include "platform/win32/win32_raii.h"

namespace wisp::platform {

namespace {
using win32::wide;

// Calls `get(buffer, size)` with a buffer that grows until the data fits with room to spare
// (the profile functions return size - 2 when they cut the data).
template <typename Get>
WString read_grown(Get get) {
    // A cut read at size 32767 returns 32765, which fails n + 2 < size, so the next round asks for
    // 65534. Data that just fits looks the same and costs one more round. The upper bound ends the
    // loop even if the data never fits.
    for (DWORD size = 32767;; size *= 2) {
        WString buffer;
        buffer.resize(int32_t(size));
        DWORD n = get(reinterpret_cast<wchar_t*>(buffer.mutable_data()), size);
        if (n + 2 < size || size >= 0x4000000) {
            // For the list functions n counts the null after each entry but not the final one, so
            // "a=1" and "b=2" come back as 8 units with nulls inside.
            buffer.resize(int32_t(n < size ? n : size - 1));
            return buffer;
        }
    }
}
}  // namespace

// A missing file, section or key gives the fallback, so a caller can't tell that from a stored
// value equal to it.
WString profile_read(const WString& file, const WString& section, const WString& key, const WString& fallback) {
    WString buffer;
    buffer.resize(kProfileValueUnits);
    DWORD n = GetPrivateProfileStringW(wide(section), wide(key), wide(fallback),
                                       reinterpret_cast<wchar_t*>(buffer.mutable_data()), kProfileValueUnits, wide(file));
    buffer.resize(int32_t(n));
    return buffer;
}

bool profile_write(const WString& file, const WString& section, const WString& key, const WString& value) {
    return WritePrivateProfileStringW(wide(section), wide(key), wide(value), wide(file)) != 0;
}

// The null value is what makes the call a deletion; an empty text would keep the key with an empty
// value.
bool profile_delete_key(const WString& file, const WString& section, const WString& key) {
    return WritePrivateProfileStringW(wide(section), wide(key), nullptr, wide(file)) != 0;
}

// With a null key the whole section goes, entries included.
bool profile_delete_section(const WString& file, const WString& section) {
    return WritePrivateProfileStringW(wide(section), nullptr, nullptr, wide(file)) != 0;
}

void profile_flush(const WString& file) { WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide(file)); }

// False covers a missing section and an empty one alike, and data is replaced in either case.
bool profile_read_section(const WString& file, const WString& section, WString& data) {
    data = read_grown([&](wchar_t* b, DWORD size) { return GetPrivateProfileSectionW(wide(section), b, size, wide(file)); });
    return !data.empty();
}

// Replaces the section's whole content: keys that are not in data are gone afterwards.
bool profile_write_section(const WString& file, const WString& section, const WString& data) {
    return WritePrivateProfileSectionW(wide(section), wide(data), wide(file)) != 0;
}

bool profile_section_names(const WString& file, WString& names) {
    names = read_grown([&](wchar_t* b, DWORD size) { return GetPrivateProfileSectionNamesW(b, size, wide(file)); });
    return !names.empty();
}

}  // namespace wisp::platform
