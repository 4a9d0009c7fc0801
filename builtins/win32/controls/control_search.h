// Control search: the control argument (handle, id, descriptor, class-and-number, text, focus)
// inside a window found by the window search, and buffers in the control's process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

#include "base/wstring.h"
#include "builtins/regex/pattern.h"
#include "engine/script_runner.h"
#include "values/variant.h"

namespace wisp {

enum ControlCriterion : uint32_t {
    CC_CLASS = 0x1,
    CC_OCCURRENCE = 0x2,
    CC_TEXT = 0x4,
    CC_CLASS_AND_NUMBER = 0x8,
    CC_CLASS_REGEX = 0x10,
    CC_ID = 0x20,
    CC_LEFT = 0x40,
    CC_TOP = 0x80,
    CC_WIDTH = 0x100,
    CC_HEIGHT = 0x200,
    CC_FRAMEWORK = 0x400,
};

// One control search's criteria, rebuilt by every search.
struct ControlCriteria {
    uint32_t flags = 0;
    WString className;
    WString classAndNumber;
    int32_t classAndNumberLength = 0, trailingDigits = 0;
    WString frameworkName;
    WString text;
    RegexMatcher classPattern;
    int32_t id = 0;
    int32_t occurrence = 1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t counter = 0;
    UINT nameQueryMessage = 0;  // registered on first use
    HWND found = nullptr;
};

struct ControlSearch : RunnerSlot {
    ControlCriteria criteria;
    HWND lastFound = nullptr;
};

// The window of arguments 1 and 2 and the control of argument 3; null when either is not
// found (with `errorOnMiss` the error value is then 1). `window` receives the window.
HWND find_target_control(ScriptRunner& runner, std::span<Variant> args, bool errorOnMiss = false,
                         HWND* window = nullptr);
// The focused control inside `window`, or null when the focus is elsewhere.
HWND focused_control(HWND window);
// The class name and 1-based number of `control` among the descendants of `window` with its class.
WString class_and_number(HWND window, HWND control);

// Committed memory in another process, released when dropped; at most 16 at a time.
class RemoteBuffer {
public:
    RemoteBuffer(HWND window, size_t size);
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    ~RemoteBuffer();
    explicit operator bool() const { return address_ != nullptr; }
    void* address() const { return address_; }
    LPARAM param() const { return LPARAM(address_); }
    bool write(const void* bytes, size_t n, size_t offset = 0) const;
    bool read(void* bytes, size_t n, size_t offset = 0) const;

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

// SendMessageTimeoutW with abort-if-hung and 5 s; false when hung or timed out.
bool send_answered(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR& answer);
// The plain answer of SendMessageW (for messages that need no time-out guard).
inline LRESULT send(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(w, msg, wp, lp); }

}  // namespace wisp
