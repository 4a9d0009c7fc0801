// Owners of Win32 resources (handles, keys, libraries, DCs, GDI objects, COM pointers) and the
// one conversion between WString and the wide texts of the Win32 API.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

#include "base/wstring.h"

namespace wisp::win32 {

// WString holds the same UTF-16 units as wchar_t on Windows.
inline const wchar_t* wide(const WString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline const wchar_t* wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline wchar_t* wide(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }
inline WString from_wide(const wchar_t* s) { return WString(reinterpret_cast<const char16_t*>(s)); }
inline WString from_wide(const wchar_t* s, int32_t n) { return WString(reinterpret_cast<const char16_t*>(s), n); }

// One owner, closed by `Traits::close` unless it holds `Traits::invalid()`.
template <class Traits>
class Owned {
public:
    using Value = typename Traits::Value;
    Owned() = default;
    explicit Owned(Value v) : value_(v) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : value_(other.release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Owned() { reset(); }

    Value get() const { return value_; }
    explicit operator bool() const { return value_ != Traits::invalid(); }
    // For out-parameters: closes what is held and hands the slot to fill.
    Value* out() {
        reset();
        return &value_;
    }
    Value release() { return std::exchange(value_, Traits::invalid()); }
    void reset(Value v = Traits::invalid()) {
        if (value_ != Traits::invalid()) Traits::close(value_);
        value_ = v;
    }

private:
    Value value_ = Traits::invalid();
};

struct HandleTraits {  // CloseHandle, invalid as null
    using Value = HANDLE;
    static Value invalid() { return nullptr; }
    static void close(Value v) { CloseHandle(v); }
};
struct FileHandleTraits {  // CloseHandle, invalid as INVALID_HANDLE_VALUE (CreateFileW and kin)
    using Value = HANDLE;
    static Value invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Value v) { CloseHandle(v); }
};
struct FindTraits {
    using Value = HANDLE;
    static Value invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Value v) { FindClose(v); }
};
struct RegistryKeyTraits {
    using Value = HKEY;
    static Value invalid() { return nullptr; }
    static void close(Value v) { RegCloseKey(v); }
};
struct LibraryTraits {
    using Value = HMODULE;
    static Value invalid() { return nullptr; }
    static void close(Value v) { FreeLibrary(v); }
};
struct GdiObjectTraits {
    using Value = HGDIOBJ;
    static Value invalid() { return nullptr; }
    static void close(Value v) { DeleteObject(v); }
};
struct IconTraits {  // icons and cursors made by LoadImage, CopyImage, ExtractIconEx
    using Value = HICON;
    static Value invalid() { return nullptr; }
    static void close(Value v) { DestroyIcon(v); }
};
struct MemoryDcTraits {  // CreateCompatibleDC
    using Value = HDC;
    static Value invalid() { return nullptr; }
    static void close(Value v) { DeleteDC(v); }
};

using ScopedHandle = Owned<HandleTraits>;
using ScopedFile = Owned<FileHandleTraits>;
using ScopedFind = Owned<FindTraits>;
using RegistryKey = Owned<RegistryKeyTraits>;
using Library = Owned<LibraryTraits>;
using GdiObject = Owned<GdiObjectTraits>;
using MemoryDc = Owned<MemoryDcTraits>;
using Icon = Owned<IconTraits>;

// A window's DC from GetDC, released to its window.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// A COM interface pointer, released when dropped.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* p) : p_(p) {}  // takes over a reference
    ComPtr(const ComPtr& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr& operator=(ComPtr other) {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters (QueryInterface, CoCreateInstance): releases what is held.
    T** out() {
        reset();
        return &p_;
    }
    void** out_void() { return reinterpret_cast<void**>(out()); }
    T* release() { return std::exchange(p_, nullptr); }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    T* p_ = nullptr;
};

}  // namespace wisp::win32
