// One send of the keystroke sender: its attachments and saved state, and the events it makes.
#pragma once

#include "builtins/win32/keys/key_sender.h"

namespace wisp {

// Begins the send on construction (attach, Caps Lock off, held modifiers recorded) and ends
// it on destruction (modifiers pressed again, Caps Lock restored, detach).
class SendContext {
public:
    SendContext(ScriptRunner& runner, HWND target);
    ~SendContext();
    SendContext(const SendContext&) = delete;
    SendContext& operator=(const SendContext&) = delete;

    // A character `count` times: its key with the shift state it needs, or a Unicode injection.
    void character(char16_t ch, int32_t count);
    // A key `count` times with the requested and `needed` modifiers.
    void key_times(uint8_t vk, const bool (&needed)[MOD_SLOT_COUNT], int32_t count, bool extended);
    void press(uint8_t vk, bool extended = false);
    void release(uint8_t vk, bool extended = false);
    // Sets a lock key's toggle state; gives the previous one.
    bool set_lock(uint8_t vk, bool on);
    bool lock_state(uint8_t vk) const;
    void toggle(uint8_t vk);
    void unicode_character(char16_t ch);

    ScriptRunner& runner;
    KeySender& sender;

private:
    void begin();
    void end();
    void pause(int32_t ms) const;
    void release_interfering();
    void modifiers(const bool (&mods)[MOD_SLOT_COUNT], bool down);
    bool alt_for_message(uint8_t vk) const;

    int32_t pressPause = 0;
    int32_t releasePause = 0;
    bool requestedNow[MOD_SLOT_COUNT] = {};  // the modifiers of the key being sent
    DWORD self = 0, foregroundThread = 0, targetThread = 0;
    bool attachedForeground = false, attachedForegroundToTarget = false, attachedTarget = false;
    bool storeState = false;
    bool capsWasOn = false;
    bool restoreDown[5] = {};  // left Shift, right Shift, Ctrl, Alt, Windows key
};

}  // namespace wisp
