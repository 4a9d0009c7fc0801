// Control commands: visibility and enabling, tabs, list and combo boxes, buttons, edit fields, command ids.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "builtins/win32/controls/control_bindings.h"
#include "builtins/win32/controls/control_search.h"
#include "builtins/win32/windows/window_search.h"
#include "builtins/win32/windows/window_words.h"
#include "engine/script_runner.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

// Carries out one control command per script call and turns its outcome into a result or an error
// value. control_command finds the control, maps the command word to a Command and passes both to
// run_command. That function answers the visibility, tab, button and command-id words itself,
// sends list and combo box words to item_command and leaves the rest to edit_command. They all
// report through Outcome, so only control_command writes the script's result. The work itself is
// done by window messages to the control or its parent, or by a simulated click.
WISP_WORD_ENUM(Command, WISP_CONTROL_COMMANDS)

// The messages of the list-box and combo-box commands, chosen by the control's class.
struct ItemMessages {
    bool combo;
    UINT add, remove, find, setCurrent, getCurrent, textLength, text, select;
    // Sent to the parent in this order after a selection: first the change, then its confirmation.
    WORD selectedNotice, confirmNotice;
};
// This table and kListMessages are filled by position, so a new field must go to the same place in
// both.
constexpr ItemMessages kComboMessages{true, CB_ADDSTRING, CB_DELETESTRING, CB_FINDSTRING, CB_SETCURSEL, CB_GETCURSEL,
                                      CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_SELECTSTRING, CBN_SELCHANGE, CBN_SELENDOK};
constexpr ItemMessages kListMessages{false, LB_ADDSTRING, LB_DELETESTRING, LB_FINDSTRING, LB_SETCURSEL, LB_GETCURSEL,
                                     LB_GETTEXTLEN, LB_GETTEXT, LB_SELECTSTRING, LBN_SELCHANGE, LBN_DBLCLK};
constexpr const char16_t* kComboMarker = u"Combo";
constexpr const char16_t* kListMarker = u"List";

// Looks for the marker anywhere in the class name, so a derived name such as TComboBox still gets
// the combo messages. The search is case-sensitive, and a class holding both markers counts as a
// combo box. Null means neither marker was found, which item_command reports as a failure.
const ItemMessages* item_messages(HWND c) {
    const WString cls = class_of(c);
    if (cls.view().find(kComboMarker) != std::u16string_view::npos) return &kComboMessages;
    if (cls.view().find(kListMarker) != std::u16string_view::npos) return &kListMessages;
    return nullptr;
}

// A selection made by message does not notify the parent by itself, so its handlers would miss the
// change. The word packs the control id low and the notice high: id 1001 (0x3E9) with notice 1
// gives 0x000103E9.
void notify_parent(HWND c, WORD notice) {
    SendMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), notice), LPARAM(c));
}

// Left or right arrow posted to the control, inside its input queue.
void post_arrow(HWND c, UINT key) {
    const DWORD self = GetCurrentThreadId(), target = GetWindowThreadProcessId(c, nullptr);
    // Attaching a thread to itself fails, so a control of our own thread is skipped; only a
    // successful attach is undone at the end.
    const bool attached = self != target && AttachThreadInput(self, target, TRUE);
    // The scan code belongs in bits 16 to 23 and the repeat count 1 in the low word. For scan code
    // 0x4B the press carries 0x004B0001 and the release 0xC04B0001, whose two top bits mark a key
    // that was down and is going up.
    const LPARAM scan = LPARAM(MapVirtualKeyW(key, 0)) << 16;
    PostMessageW(c, WM_KEYDOWN, key, 1 | scan);
    Sleep(0);
    PostMessageW(c, WM_KEYUP, key, 1 | scan | LPARAM(0xC0000000));
    Sleep(0);
    if (attached) AttachThreadInput(self, target, FALSE);
}

// One command's outcome: the result, or a failure (error value 1).
struct Outcome {
    // Commands with nothing to report keep this 0, so success without a value and a plain 0 look
    // alike to the script.
    Variant value = Variant::from_int32(0);
    bool failed = false;
    static Outcome fail() {
        Outcome o;
        o.failed = true;
        return o;
    }
    static Outcome of(int32_t v) {
        Outcome o;
        o.value.set_int32(v);
        return o;
    }
    static Outcome text(const WString& s) {
        Outcome o;
        o.value.set_text(s);
        return o;
    }
};

Outcome item_command(Command cmd, HWND c, const Variant& arg) {
    const ItemMessages* m = item_messages(c);
    if (!m) return Outcome::fail();
    // This named copy must live until the function returns, because textParam refers to its
    // characters during the sends below.
    const WString text = arg.text();
    const LPARAM textParam = LPARAM(win32::wide(text));
    switch (cmd) {
        case Command::drop_open:
        case Command::drop_close:
            if (!m->combo) return Outcome::fail();
            return SendMessageW(c, CB_SHOWDROPDOWN, cmd == Command::drop_open, 0) ? Outcome() : Outcome::fail();
        case Command::item_add:
            return SendMessageW(c, m->add, 0, textParam) < 0 ? Outcome::fail() : Outcome();
        case Command::item_delete:
            return SendMessageW(c, m->remove, WPARAM(arg.to_int32()), 0) < 0 ? Outcome::fail() : Outcome();
        case Command::item_find: {
            // Starting at -1 searches from the first item. The match is by prefix and ignores
            // case, so "app" finds "Apple"; the index returned is zero-based.
            LRESULT i = SendMessageW(c, m->find, WPARAM(-1), textParam);
            return i < 0 ? Outcome::fail() : Outcome::of(int32_t(i));
        }
        case Command::item_set_current:
        case Command::item_select_text: {
            LRESULT i = cmd == Command::item_set_current ? SendMessageW(c, m->setCurrent, WPARAM(arg.to_int32()), 0)
                                                         : SendMessageW(c, m->select, WPARAM(-1), textParam);
            // A refused selection leaves before the notices, so the parent never hears of a change
            // that did not happen.
            if (i < 0) return Outcome::fail();
            notify_parent(c, m->selectedNotice);
            notify_parent(c, m->confirmNotice);
            return Outcome();
        }
        case Command::item_current_text: {
            LRESULT i = SendMessageW(c, m->getCurrent, 0, 0);
            if (i < 0) return Outcome::fail();
            LRESULT n = SendMessageW(c, m->textLength, WPARAM(i), 0);
            if (n < 0) return Outcome::fail();
            // The length message may differ from what the text message then copies, hence the
            // spare room: a length of 5 gives 262 characters. The zero fill lets wcsnlen find the
            // end.
            std::vector<wchar_t> buffer(size_t(n) + 257, 0);
            SendMessageW(c, m->text, WPARAM(i), LPARAM(buffer.data()));
            return Outcome::text(win32::from_wide(buffer.data(), int32_t(wcsnlen(buffer.data(), buffer.size()))));
        }
        default:
            return Outcome::fail();
    }
}

Outcome edit_command(Command cmd, HWND c, const Variant& arg) {
    switch (cmd) {
        case Command::selection: {
            DWORD start = 0, end = 0;
            // The pointer form returns full 32-bit positions; the packed return value holds only
            // 16 bits for each.
            SendMessageW(c, EM_GETSEL, WPARAM(&start), LPARAM(&end));
            if (end <= start) return Outcome::fail();
            WString all = message_text(c);
            // The text is fetched after the selection and may be shorter by then. With a selection
            // of 3 to 10 and 8 characters of text, end becomes 8 and five characters are returned;
            // if nothing is left, the command fails.
            if (int32_t(end) > all.length()) end = DWORD(all.length());
            if (end <= start) return Outcome::fail();
            return Outcome::text(WString(all.c_str() + start, int32_t(end - start)));
        }
        case Command::line_count:
            return Outcome::of(int32_t(SendMessageW(c, EM_GETLINECOUNT, 0, 0)));
        case Command::line_current:
            // Passing -1 asks for the line of the caret, or of the selection's start; the
            // zero-based answer becomes 1-based.
            return Outcome::of(int32_t(SendMessageW(c, EM_LINEFROMCHAR, WPARAM(-1), 0)) + 1);
        case Command::column_current: {
            DWORD start = 0, end = 0;
            SendMessageW(c, EM_GETSEL, WPARAM(&start), LPARAM(&end));
            // The column is the distance from the line's first character, plus one: start 25 on a
            // line beginning at 20 gives column 6. The first line begins at 0 and needs no second
            // query.
            LRESULT line = SendMessageW(c, EM_LINEFROMCHAR, start, 0);
            LRESULT lineStart = line <= 0 ? 0 : SendMessageW(c, EM_LINEINDEX, WPARAM(line), 0);
            return Outcome::of(int32_t(start - DWORD(lineStart)) + 1);
        }
        case Command::paste_text: {
            const WString text = arg.text();
            // Replaces the selection, or inserts at the caret when there is none; TRUE keeps the
            // change undoable.
            SendMessageW(c, EM_REPLACESEL, TRUE, LPARAM(win32::wide(text)));
            return Outcome();
        }
        case Command::line_text: {
            std::vector<wchar_t> buffer(32768, 0);
            // EM_GETLINE reads its capacity from the first word of the buffer, so this must be set
            // before the send. The copied text has no terminator, which is why the returned count
            // sets the length.
            buffer[0] = 32767;
            LRESULT n = SendMessageW(c, EM_GETLINE, WPARAM(arg.to_int32() - 1), LPARAM(buffer.data()));
            if (n <= 0) return Outcome::fail();
            return Outcome::text(win32::from_wide(buffer.data(), int32_t(std::min<LRESULT>(n, 32767))));
        }
        default:
            return Outcome::fail();
    }
}

Outcome run_command(ScriptRunner& runner, Command cmd, HWND c, const Variant& arg) {
    switch (cmd) {
        case Command::query_visible: return Outcome::of(IsWindowVisible(c) ? 1 : 0);
        case Command::query_enabled: return Outcome::of(IsWindowEnabled(c) ? 1 : 0);
        case Command::tab_left:
        case Command::tab_right:
            post_arrow(c, cmd == Command::tab_left ? VK_LEFT : VK_RIGHT);
            return Outcome();
        case Command::current_tab: {
            LRESULT i = SendMessageW(c, TCM_GETCURSEL, 0, 0);
            return i < 0 ? Outcome::fail() : Outcome::of(int32_t(i) + 1);
        }
        case Command::drop_open:
        case Command::drop_close:
        case Command::item_add:
        case Command::item_delete:
        case Command::item_find:
        case Command::item_set_current:
        case Command::item_current_text:
        case Command::item_select_text:
            return item_command(cmd, c, arg);
        case Command::query_checked:
            return Outcome::of(SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        case Command::check_on:
        case Command::check_off: {
            // Only a difference from the wanted state causes a click, and the click lets the
            // button toggle and notify as it would for a user. The indeterminate state counts as
            // not checked.
            const bool checked = SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
            if (checked != (cmd == Command::check_on)) click_control(runner, c, WString(), 1, -1, -1);
            return Outcome();
        }
        case Command::command_id: {
            DWORD_PTR answer = 0;
            // Goes to the parent with a time limit, so a hung program cannot block the script for
            // good. The answer is dropped and the command succeeds either way.
            send_answered(GetParent(c), WM_COMMAND, WPARAM(arg.to_int32()), LPARAM(c), answer);
            return Outcome();
        }
        case Command::unknown:
            return Outcome::fail();
        default:
            // A Command without a case above ends up here and fails in edit_command unless that
            // function handles it.
            return edit_command(cmd, c, arg);
    }
}

int32_t control_command(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // Set first, so each failure path leaves 0 behind. A missing control has already set the error
    // value inside find_target_control.
    result.set_int32(0);
    HWND c = find_target_control(runner, args, true);
    if (!c) return kBuiltinDone;
    Outcome o = run_command(runner, Command_of(args[3].text()), c, args.size() > 4 ? args[4] : Variant());
    if (o.failed) set_call_error(runner, 1);
    else result = o.value;
    return kBuiltinDone;
}

const BuiltinBinding kBindings[] = {
    {BuiltinRole::control_command, &control_command},
};

}  // namespace

std::span<const BuiltinBinding> control_command_bindings() { return kBindings; }

}  // namespace wisp
