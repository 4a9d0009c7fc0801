// Short and long names, version resources, shortcuts and the recycle bin (Windows services;
// in wisp-host they report failure).
#include "builtins/file_system/file_system_handlers.h"
#include "builtins/file_system/paths.h"
#include "platform/shell_files.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// Answers script calls about name forms, version resources, .lnk shortcuts and the recycle bin.
// The handlers convert the arguments, make the platform call and turn its outcome into a result,
// in some cases with error 1. Creating and reading a shortcut both pass the link name through
// with_link_extension, so the same text names the same file, and both exchange their fields in a
// ShortcutData. path_form takes the platform conversion as a template argument, which lets the
// short and long name calls share one body.
template <bool (*Convert)(const WString&, WString&)>
int32_t path_form(ScriptRunner& runner, Args args, Variant& result) {
    WString path = args.size() > 1 && args[1].to_int32() == 1 ? normalise_path(args[0].text()) : args[0].text();
    WString out;
    if (Convert(path, out)) {
        result.set_text(std::move(out));
    } else {
        set_call_error(runner, 1);
        // The fallback is the argument as the script gave it, not the normalised path.
        result.set_text(args[0].text());
    }
    return kBuiltinDone;
}

WString with_link_extension(const WString& link) {
    static const WString kExtension(u".lnk");
    // The length test must come first, since the comparison starts four characters before the end.
    // "a.lnk" stays as it is and "a" becomes "a.lnk".
    if (link.length() >= 4 && same_path(WString(link.c_str() + link.length() - 4, 4), kExtension)) return link;
    return link + kExtension;
}

constexpr uint16_t kHotkeyShift = 0x100, kHotkeyControl = 0x200, kHotkeyAlt = 0x400;  // HOTKEYF_ << 8

// "^!+#" modifiers, then one character or {F1}..{F24}; Control and Alt are added when neither
// was given. 0 when the text is not a hotkey.
uint16_t shortcut_hotkey(const WString& text) {
    uint16_t modifiers = 0;
    int32_t i = 0;
    // Modifier signs may come in any order and repeat. A '#' is passed over without setting a
    // flag. A sign cannot itself be the key: "^+" leaves rest empty and yields 0.
    for (; i < text.length(); ++i) {
        char16_t c = text[i];
        if (c == u'^') modifiers |= kHotkeyControl;
        else if (c == u'!') modifiers |= kHotkeyAlt;
        else if (c == u'+') modifiers |= kHotkeyShift;
        else if (c != u'#') break;
    }
    int32_t key = 0;
    WString rest(text.c_str() + i, text.length() - i);
    if (rest.length() == 1) {
        int32_t scan = platform::key_for_character(rest[0]);
        // The low byte is kept as the key code; a negative result or a low byte of 0xFF means that
        // no key gives this character.
        if (scan < 0 || (scan & 0xFF) == 0xFF) return 0;
        key = scan & 0xFF;
    } else if (rest.length() >= 4 && rest[0] == u'{' && rest.back() == u'}' && (rest[1] == u'F' || rest[1] == u'f')) {
        // The length of at least 4 guarantees one character between "{F" and "}". "{F12}" gives n
        // = 12 and the key 0x70 + 11 = 0x7B.
        int32_t n = 0;
        for (int32_t k = 2; k < rest.length() - 1; ++k) {
            if (rest[k] < u'0' || rest[k] > u'9') return 0;
            n = n * 10 + (rest[k] - u'0');
        }
        if (n < 1 || n > 24) return 0;
        key = 0x70 + n - 1;  // VK_F1
    } else {
        return 0;
    }
    // Shift alone does not count as a modifier here, so "+{F5}" gets Control and Alt as well.
    if (!(modifiers & (kHotkeyControl | kHotkeyAlt))) modifiers |= kHotkeyControl | kHotkeyAlt;
    // "{F5}" alone gives 0x74 | 0x200 | 0x400 = 0x674.
    return uint16_t(key | modifiers);  // the shell wants the HOTKEYF_ flags in the high byte
}

}  // namespace

int32_t file_short_name(ScriptRunner& r, Args a, Variant& v) { return path_form<platform::short_path_name>(r, a, v); }
int32_t file_long_name(ScriptRunner& r, Args a, Variant& v) { return path_form<platform::shell_long_path_name>(r, a, v); }

// The fixed version as "a.b.c.d" without a field (or with the root query "\"); else the field.
int32_t file_version_read(ScriptRunner& runner, Args args, Variant& result) {
    const WString& path = args[0].text();
    if (args.size() < 2 || args[1].text() == WString(u"\\")) {
        uint16_t parts[4] = {0, 0, 0, 0};
        // A failure does not end the call: the script still gets a text of four numbers, with
        // error 1 beside it.
        if (!platform::file_version_fixed(path, parts)) set_call_error(runner, 1);
        WString text;
        for (int32_t i = 0; i < 4; ++i) {
            if (i) text.push_back(u'.');
            text.append(int64_text(parts[i]));
        }
        result.set_text(std::move(text));
        return kBuiltinDone;
    }
    WString out;
    if (!platform::file_version_text(path, args[1].text(), out)) set_call_error(runner, 1);
    result.set_text(std::move(out));
    return kBuiltinDone;
}

// Target, link, then optionally folder, arguments, description, icon file, hotkey, icon index
// and show state.
int32_t file_shortcut_create(ScriptRunner&, Args args, Variant& result) {
    platform::ShortcutData d;
    d.target = args[0].text();
    // One bit for each optional field, so the platform call can tell an argument that was passed,
    // even an empty text, from one left out. Five arguments give 1 | 2 | 4 = 7.
    uint32_t given = 0;
    auto text_at = [&](size_t i, WString& out, uint32_t bit) {
        if (args.size() > i) { out = args[i].text(); given |= bit; }
    };
    text_at(2, d.folder, 1);
    text_at(3, d.arguments, 2);
    text_at(4, d.description, 4);
    text_at(5, d.iconFile, 8);
    if (args.size() > 6 && !args[6].text().empty()) {
        d.hotkey = shortcut_hotkey(args[6].text());
        // A hotkey text that cannot be read gives 0 and leaves its bit clear, so the shortcut is
        // still created, without a hotkey.
        if (d.hotkey) given |= 16;
    }
    if (args.size() > 7) { d.iconIndex = args[7].to_int32(); given |= 32; }
    if (args.size() > 8) { d.showState = args[8].to_int32(); given |= 64; }
    result.set_int32(platform::shortcut_create(with_link_extension(args[1].text()), d, given) ? 1 : 0);
    return kBuiltinDone;
}

// An array of target, working folder, arguments, description, icon file, icon index, show state.
int32_t file_shortcut_read(ScriptRunner& runner, Args args, Variant& result) {
    platform::ShortcutData d;
    WString link = with_link_extension(args[0].text());
    // The attribute test runs first, so a link that does not exist fails without a call to
    // shortcut_read.
    if (platform::file_attributes(link) == platform::kInvalidAttributes || !platform::shortcut_read(link, d)) {
        set_call_error(runner, 1);
        result.set_text(WString());
        return kBuiltinDone;
    }
    const int32_t size = 7;
    array_create(result, std::span<const int32_t>(&size, 1));
    ArrayBlock& a = *result.array();
    const WString* texts[] = {&d.target, &d.folder, &d.arguments, &d.description, &d.iconFile};
    // Scripts address these elements by position, so the order of texts and the two indexes below
    // must stay as they are.
    for (int32_t i = 0; i < 5; ++i) a.element(i).set_text(*texts[i]);
    a.element(5).set_int32(d.iconIndex);
    a.element(6).set_int32(d.showState);
    return kBuiltinDone;
}

int32_t file_to_recycle_bin(ScriptRunner&, Args args, Variant& result) {
    // The path is made full first, so the platform call does not depend on the current folder.
    result.set_int32(platform::recycle(normalise_path(args[0].text())) ? 1 : 0);
    return kBuiltinDone;
}

int32_t recycle_bin_op(ScriptRunner&, Args args, Variant& result) {
    WString root = args.empty() ? WString() : args[0].text();
    // A null pointer stands for a missing argument and keeps it apart from a root given as an
    // empty text.
    result.set_int32(platform::recycle_bin_empty(args.empty() ? nullptr : &root) ? 1 : 0);
    return kBuiltinDone;
}

}  // namespace wisp
