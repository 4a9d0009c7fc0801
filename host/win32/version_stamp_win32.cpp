// The packer's Windows pieces: the interpreter beside it, and the version resource naming the
// script that a packed program carries.
#include <windows.h>

#include <vector>

#include "host/host_platform.h"
#include "platform/platform.h"
#include "platform/win32/win32_raii.h"

namespace wisp::host_platform {

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a version resource in memory and writes it into a program file. The resource is a tree of
// nodes with one common layout, assembled from the leaves up: each finished child is a byte block
// that its parent copies in. Padding is counted from the start of a node's own block, which holds
// in the final resource because children are placed at multiples of four.
void align(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

void put_text(Bytes& b, const WString& text) {
    // The loop runs one step past the text to write the terminating zero. Units go low byte first,
    // so "AB" becomes 41 00 42 00 00 00.
    for (int32_t k = 0; k <= text.length(); ++k) {
        char16_t unit = k < text.length() ? text[k] : 0;
        b.push_back(uint8_t(unit));
        b.push_back(uint8_t(unit >> 8));
    }
}

// One node of a version resource: length, value length, type, key, value, children.
Bytes node(const WString& key, const Bytes& value, uint16_t valueLength, uint16_t type, const std::vector<Bytes>& children) {
    // Room for the three header fields, filled in last because the total length is known only
    // then.
    Bytes b(6, 0);
    put_text(b, key);
    // The value must start on a four-byte boundary. For the key "Translation" the header and text
    // take 6 + 24 = 30 bytes, padded to 32; its 4-byte value makes the node 36 long.
    align(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding goes before a child, so it counts in the parent's length but not in that of the
        // child before it.
        align(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    uint16_t fields[3] = {uint16_t(b.size()), valueLength, type};
    for (int k = 0; k < 3; ++k) {
        b[size_t(2 * k)] = uint8_t(fields[k]);
        b[size_t(2 * k + 1)] = uint8_t(fields[k] >> 8);
    }
    return b;
}

Bytes string_node(const WString& key, const WString& value) {
    Bytes text;
    put_text(text, value);
    return node(key, text, uint16_t(value.length() + 1), 1, {});
}

WString name_of(const WString& path) { return path.substr(platform::file_name_start(path)); }

Bytes version_resource(const WString& program, const WString& scriptPath) {
    VS_FIXEDFILEINFO fixed = {};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    // The high word is the major number and the low word the minor, so this is 1.0, in step with
    // the FileVersion string below.
    fixed.dwFileVersionMS = fixed.dwProductVersionMS = 0x00010000;
    fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_APP;
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&fixed);
    WString script = name_of(scriptPath);
    Bytes strings = node(u"040904B0", {}, 0, 1,
                         {string_node(u"FileDescription", script), string_node(u"ProductName", script),
                          string_node(u"InternalName", script), string_node(u"OriginalFilename", name_of(program)),
                          string_node(u"FileVersion", u"1.0.0.0"), string_node(u"Comments", u"A compiled Wisp script")});
    // The words 0x0409 and 0x04B0, low byte first. They must agree with the string table's key
    // 040904B0, by which readers find the strings.
    Bytes translation = {0x09, 0x04, 0xB0, 0x04};
    return node(u"VS_VERSION_INFO", Bytes(raw, raw + sizeof fixed), uint16_t(sizeof fixed), 0,
                {node(u"StringFileInfo", {}, 0, 1, {strings}),
                 node(u"VarFileInfo", {}, 0, 1, {node(u"Translation", translation, 4, 0, {})})});
}

}  // namespace

WString default_interpreter() {
    WString self = platform::executable_path();
    // Keeps the folder with its separator: C:\t\pack.exe gives C:\t\wisp.exe.
    return self.substr(0, platform::file_name_start(self)) + u"wisp.exe";
}

bool stamp_version(const WString& program, const WString& scriptPath) {
    Bytes resource = version_resource(program, scriptPath);
    // FALSE keeps the resources the program already has.
    HANDLE update = BeginUpdateResourceW(win32::wide(program), FALSE);
    if (!update) return false;
    bool ok = UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), resource.data(), DWORD(resource.size()));
    // The second argument discards the changes when the update failed. The call stands first so
    // that it runs in both cases and ends the update handle.
    return EndUpdateResourceW(update, !ok) && ok;
}

}  // namespace wisp::host_platform
