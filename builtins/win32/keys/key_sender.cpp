// The keystroke sender's events: key presses and releases, modifiers, lock keys, the begin and end of a send.
#include "builtins/win32/keys/key_events.h"

#include "engine/script_runner.h"

namespace wisp {

// Delivers keystrokes in one of two ways: posted as window messages when the sender has a target
// window, injected into the system's input when it has none. A SendContext spans one send:
// construction attaches the threads' input and saves the keyboard state, destruction undoes both.
// A character is translated to a key and shift state, then goes through the key path, which lifts
// interfering modifiers, presses the needed ones, repeats the key and releases them in reverse.
// The held flags in the shared KeySender outlive a send, while its requested modifiers are cleared
// at the end. Scan codes of the modifiers are looked up once, here.
KeySender::KeySender() {
    auto scan = [](UINT vk) { return uint8_t(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)); };
    scanCtrl = scan(VK_CONTROL);
    scanAlt = scan(VK_MENU);
    scanShift = scan(VK_SHIFT);
    scanLShift = scan(VK_LSHIFT);
    scanRShift = scan(VK_RSHIFT);
    scanLWin = scan(VK_LWIN);
}

namespace {

// The extended flag tells keys apart that share a scan code, such as Home and the 7 of the numeric
// keypad. Both Enter keys have the same virtual key, so this test cannot separate them; press and
// release take an extra argument for that.
bool is_extended_key(uint8_t vk) {
    return (vk >= 33 && vk <= 40) || vk == 45 || vk == 46 || (vk >= 91 && vk <= 93) || vk == 95 || vk == 111 ||
           vk == 163 || (vk >= 165 && vk <= 183);
}

// Lock keys are injected even when there is a target window, because a posted message does not
// change the toggle state.
bool is_lock_key(uint8_t vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

// For a Unicode event the virtual key is 0 and the scan field carries the character instead.
void inject(WORD vk, WORD scan, DWORD flags) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = scan;
    input.ki.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// Changes only the down bit, 0x80, and keeps the toggle bit: 0x01 becomes 0x81 and then 0x01
// again. The table belongs to the calling thread's input state, which attached threads share; that
// is how a target window's thread gets to see the key as down.
void set_state_bit(uint8_t vk, bool down) {
    BYTE state[256];
    if (!GetKeyboardState(state)) return;
    state[vk] = down ? BYTE(state[vk] | 0x80) : BYTE(state[vk] & ~0x80);
    SetKeyboardState(state);
}

bool is_down(uint8_t vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

}  // namespace

// The target must be stored before begin runs, since begin reads it and may clear it again.
SendContext::SendContext(ScriptRunner& r, HWND targetWindow) : runner(r), sender(key_sender(r)) {
    sender.target = targetWindow;
    pressPause = r.options.keyDownDelay;
    releasePause = r.options.keyDelay;
    begin();
}

// The target is cleared after end, because the pauses made while restoring Caps Lock still depend
// on it. Requested modifiers are dropped so that they do not carry over into the next send.
SendContext::~SendContext() {
    end();
    sender.target = nullptr;
    for (bool& request : sender.requested) request = false;
}

// Posted messages get at least 2 ms between them: with a target, 0 becomes 2 and 5 stays 5.
// Injection uses the delay as given.
void SendContext::pause(int32_t ms) const { precise_delay(sender.target && ms < 2 ? 2 : ms); }

void SendContext::begin() {
    HWND target = sender.target;
    self = GetCurrentThreadId();
    HWND foreground = GetForegroundWindow();
    foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    targetThread = target ? GetWindowThreadProcessId(target, nullptr) : 0;
    if (target || runner.options.keysAttachForeground) {
        // A thread cannot be attached to itself, hence the comparison with self. Each of the three
        // flags records an attachment that succeeded, so that end detaches exactly those.
        attachedForeground = foregroundThread && foregroundThread != self && AttachThreadInput(self, foregroundThread, TRUE);
        if (target) {
            attachedForegroundToTarget = foregroundThread && targetThread && foregroundThread != targetThread &&
                                         AttachThreadInput(foregroundThread, targetThread, TRUE);
            // When the target belongs to the foreground thread, the first attachment already
            // covers it.
            attachedTarget = targetThread && targetThread != self && targetThread != foregroundThread &&
                             AttachThreadInput(self, targetThread, TRUE);
            bool anyAttached = attachedForeground || attachedForegroundToTarget || attachedTarget;
            // The target window belongs to this very thread, which is also the foreground one.
            // Clearing the target switches the rest of the send to injection.
            if (!anyAttached && self == foregroundThread && self == targetThread) sender.target = nullptr;
        }
    }
    storeState = runner.options.keysStoreState;
    if (!storeState) return;
    // With Caps Lock on, the shift state worked out for a letter would give the opposite case.
    capsWasOn = set_lock(VK_CAPITAL, false);
    const uint8_t keys[] = {VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_MENU, VK_LWIN};
    const bool held[] = {sender.heldLShift, sender.heldRShift, sender.heldCtrl, sender.heldAlt, sender.heldLWin || sender.heldRWin};
    // Records modifiers that are down without the sender holding them, which are the ones
    // release_interfering may lift. Those held by the sender stay down throughout and need no
    // restoring.
    for (size_t i = 0; i < std::size(keys); ++i) restoreDown[i] = !held[i] && is_down(keys[i]);
}

void SendContext::end() {
    if (storeState) {
        const uint8_t keys[] = {VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_MENU, VK_LWIN};
        // A key that is down at this point is skipped, so it does not get a second press.
        for (size_t i = 0; i < std::size(keys); ++i)
            if (restoreDown[i] && !is_down(keys[i])) inject(keys[i], WORD(MapVirtualKeyW(keys[i], MAPVK_VK_TO_VSC)), 0);
        if (capsWasOn) toggle(VK_CAPITAL);  // read again, the state could still show the switch-off pending
    }
    // Detaches in the opposite order of attaching, and only after the keyboard state has been put
    // back.
    if (attachedTarget) AttachThreadInput(self, targetThread, FALSE);
    if (attachedForegroundToTarget) AttachThreadInput(foregroundThread, targetThread, FALSE);
    if (attachedForeground) AttachThreadInput(self, foregroundThread, FALSE);
}

// Windows sends the WM_SYSKEY messages for keys pressed with Alt but not with Ctrl. Alt+F4 is
// therefore a system key, while Ctrl+Alt+Q, and with it AltGr characters, uses the ordinary
// messages.
bool SendContext::alt_for_message(uint8_t vk) const {
    bool alt = requestedNow[MOD_SLOT_ALT] || sender.heldAlt || vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
    bool ctrl = requestedNow[MOD_SLOT_CTRL] || sender.heldCtrl;
    return alt && !ctrl;
}

void SendContext::press(uint8_t vk, bool extended) {
    uint8_t scan = uint8_t(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    extended = extended || is_extended_key(vk);
    if (sender.target && !is_lock_key(vk)) {
        set_state_bit(vk, true);
        bool sys = alt_for_message(vk);
        // Builds the parameter a real key message carries: repeat count 1, scan code from bit 16,
        // extended flag in bit 24, Alt in bit 29. Enter with scan code 0x1C gives 0x1C0001, and
        // 0x11C0001 when extended.
        LPARAM param = 1 | (LPARAM(scan) << 16) | (extended ? LPARAM(1) << 24 : 0) | (sys ? LPARAM(1) << 29 : 0);
        PostMessageW(sender.target, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, param);
    } else {
        inject(vk, scan, extended ? KEYEVENTF_EXTENDEDKEY : 0);
    }
    pause(pressPause);
}

void SendContext::release(uint8_t vk, bool extended) {
    uint8_t scan = uint8_t(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    extended = extended || is_extended_key(vk);
    if (sender.target && !is_lock_key(vk)) {
        set_state_bit(vk, false);
        bool sys = alt_for_message(vk);
        // As for a press, plus bits 30 and 31, which say that the key was down before and is now
        // going up: Enter gives 0xC01C0001.
        LPARAM param = 1 | (LPARAM(scan) << 16) | (extended ? LPARAM(1) << 24 : 0) | (sys ? LPARAM(1) << 29 : 0) |
                       (LPARAM(3) << 30);
        PostMessageW(sender.target, sys ? WM_SYSKEYUP : WM_KEYUP, vk, param);
    } else {
        inject(vk, scan, KEYEVENTF_KEYUP | (extended ? KEYEVENTF_EXTENDEDKEY : 0));
    }
    pause(releasePause);
}

// Bypasses the keyboard layout. A target gets a single WM_CHAR, which has no matching release and
// so only one pause; injection needs a down and an up event.
void SendContext::unicode_character(char16_t ch) {
    if (sender.target) {
        PostMessageW(sender.target, WM_CHAR, WPARAM(ch), 1);
        pause(releasePause);
        return;
    }
    inject(0, WORD(ch), KEYEVENTF_UNICODE);
    pause(pressPause);
    inject(0, WORD(ch), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
    pause(releasePause);
}

// The toggle state from this thread's key state. Windows keeps it in step with the keyboard;
// Wine 8 does not for a thread without the focus, and attaching to the foreground to read it
// there would clear the foreground thread's key state, so under Wine it reads as off.
bool SendContext::lock_state(uint8_t vk) const { return (GetKeyState(vk) & 1) != 0; }

// A full press and release flips the lock once. It is injected whether or not there is a target.
void SendContext::toggle(uint8_t vk) {
    inject(vk, WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)), 0);
    pause(pressPause);
    inject(vk, WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)), KEYEVENTF_KEYUP);
    pause(releasePause);
}

// The key is touched only if the state differs, and the earlier state is returned so that a caller
// can restore it later.
bool SendContext::set_lock(uint8_t vk, bool on) {
    bool was = lock_state(vk);
    if (was != on) toggle(vk);
    return was;
}

// Lifts modifiers that are down but not held by the sender, as a Shift under the user's finger
// would turn a sent "a" into "A". Injection needs real key-up events for this; with a target,
// clearing the down bits in the shared state table is enough.
void SendContext::release_interfering() {
    struct Slot { uint8_t vk; bool held; };
    const Slot slots[] = {{VK_LSHIFT, sender.heldLShift}, {VK_RSHIFT, sender.heldRShift}, {VK_CONTROL, sender.heldCtrl},
                          {VK_MENU, sender.heldAlt}, {VK_LWIN, sender.heldLWin}};
    if (!sender.target) {
        for (const Slot& s : slots)
            if (!s.held && is_down(s.vk)) inject(s.vk, WORD(MapVirtualKeyW(s.vk, MAPVK_VK_TO_VSC)), KEYEVENTF_KEYUP);
        return;
    }
    BYTE state[256];
    if (!GetKeyboardState(state)) return;
    for (const Slot& s : slots)
        if (!s.held) state[s.vk] &= BYTE(~0x80);
    // The side-neutral Shift entry stands for both keys, so it is cleared only when the sender
    // holds neither of them.
    if (!sender.heldLShift && !sender.heldRShift) state[VK_SHIFT] &= BYTE(~0x80);
    SetKeyboardState(state);
}

// Presses or releases the chosen modifiers. Injection uses the left or right Shift code, while
// messages carry the side-neutral VK_SHIFT, as Windows' own key messages do.
void SendContext::modifiers(const bool (&mods)[MOD_SLOT_COUNT], bool down) {
    struct Slot { ModifierSlot slot; uint8_t vk; uint8_t messageVk; uint8_t scan; };
    const Slot slots[] = {{MOD_SLOT_SHIFT, VK_LSHIFT, VK_SHIFT, sender.scanLShift},
                          {MOD_SLOT_RSHIFT, VK_RSHIFT, VK_SHIFT, sender.scanRShift},
                          {MOD_SLOT_CTRL, VK_CONTROL, VK_CONTROL, sender.scanCtrl},
                          {MOD_SLOT_ALT, VK_MENU, VK_MENU, sender.scanAlt},
                          {MOD_SLOT_WIN, VK_LWIN, VK_LWIN, sender.scanLWin}};
    for (size_t n = 0; n < std::size(slots); ++n) {
        // Releases run backwards so that the modifiers nest: Shift, Ctrl, Alt go down and Alt,
        // Ctrl, Shift come up.
        const Slot& s = slots[down ? n : std::size(slots) - 1 - n];
        if (!mods[s.slot]) continue;
        if (!sender.target) {
            inject(s.vk, s.scan, down ? 0 : KEYEVENTF_KEYUP);
            pause(down ? pressPause : releasePause);
            continue;
        }
        set_state_bit(s.vk, down);
        // Code that asks for Shift without a side reads this entry, so it has to follow the left
        // or right one.
        if (s.messageVk == VK_SHIFT) set_state_bit(VK_SHIFT, down);
        LPARAM param = 1 | (LPARAM(s.scan) << 16);
        UINT message = down ? WM_KEYDOWN : WM_KEYUP;
        // The same rule as alt_for_message, applied to the Alt key itself: together with Ctrl it
        // is an ordinary key message.
        if (s.slot == MOD_SLOT_ALT && !mods[MOD_SLOT_CTRL] && !sender.heldCtrl) {
            message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
            param |= LPARAM(1) << 29;
        }
        if (!down) param |= LPARAM(3) << 30;
        PostMessageW(sender.target, message, s.messageVk, param);
        pause(down ? pressPause : releasePause);
    }
}

void SendContext::key_times(uint8_t vk, const bool (&needed)[MOD_SLOT_COUNT], int32_t count, bool extended) {
    bool mods[MOD_SLOT_COUNT];
    for (int i = 0; i < MOD_SLOT_COUNT; ++i) mods[i] = sender.requested[i] || needed[i];
    // A modifier the sender already holds is taken out of the set. Pressing it again would be
    // harmless, but the release after the key would end the hold early.
    if (sender.heldLShift) mods[MOD_SLOT_SHIFT] = false;
    if (sender.heldRShift) mods[MOD_SLOT_RSHIFT] = false;
    if (sender.heldCtrl) mods[MOD_SLOT_CTRL] = false;
    if (sender.heldAlt) mods[MOD_SLOT_ALT] = false;
    if (sender.heldLWin || sender.heldRWin) mods[MOD_SLOT_WIN] = false;
    // Lets alt_for_message see the modifiers of this key while press and release run. Held ones
    // were removed above, which is why that method also checks the held flags.
    for (int i = 0; i < MOD_SLOT_COUNT; ++i) requestedNow[i] = mods[i];
    // Must come before the modifiers are pressed: afterwards it would find them down without a
    // hold and lift them again.
    release_interfering();
    // The modifiers go down once around all repeats, so with Shift and a count of 3 there is one
    // Shift press, three key strokes and one Shift release.
    modifiers(mods, true);
    for (int32_t i = 0; i < count; ++i) {
        press(vk, extended);
        release(vk, extended);
    }
    modifiers(mods, false);
    for (bool& r : requestedNow) r = false;
}

void SendContext::character(char16_t ch, int32_t count) {
    SHORT code = VkKeyScanW(wchar_t(ch));
    // The current layout has no key for this character, so it is sent as Unicode, one at a time.
    if (code == -1) {
        for (int32_t i = 0; i < count; ++i) unicode_character(ch);
        return;
    }
    bool needed[MOD_SLOT_COUNT] = {};
    // The high byte of the code is the shift state. On a US layout 'A' gives 0x141: Shift with key
    // 0x41. On a German layout '@' gives 0x651: Ctrl and Alt together, which is AltGr, with key
    // 0x51.
    needed[MOD_SLOT_SHIFT] = (code & 0x100) != 0;
    needed[MOD_SLOT_CTRL] = (code & 0x200) != 0;
    needed[MOD_SLOT_ALT] = (code & 0x400) != 0;
    key_times(uint8_t(code & 0xFF), needed, count, false);
}

}  // namespace wisp
