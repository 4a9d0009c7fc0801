// Type texts, slot conversions and the foreign call itself.
#include "builtins/win32/foreign/foreign_call.h"

#include <cstring>

#include "builtins/win32/com/com_value.h"
#include "builtins/win32/foreign/foreign_words.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

// `code` selects the case in store_slot and load_slot. `size` is the stack space of a value:
// invoke_foreign pushes two words for 8 and one word otherwise.
struct ForeignType {
    const char* name;
    int32_t code;
    int32_t size;
};
#define WISP_FOREIGN_TYPE_ROW(role, spelling, code, size) {spelling, code, size},
constexpr ForeignType kForeignTypes[] = {WISP_FOREIGN_TYPES(WISP_FOREIGN_TYPE_ROW)};
#undef WISP_FOREIGN_TYPE_ROW

struct Convention {
    const char* word;
    bool callerCleans;
};
#define WISP_CONVENTION_ROW(role, spelling, callerCleans) {spelling, callerCleans != 0},
constexpr Convention kConventions[] = {WISP_FOREIGN_CONVENTIONS(WISP_CONVENTION_ROW)};
#undef WISP_CONVENTION_ROW

constexpr char16_t kSeparator = WISP_FOREIGN_CONV_SEPARATOR[0];
constexpr int32_t kTextRoom = 65536;  // characters a callee may write, terminator aside

// Folds ASCII letters only. same_word applies it to the text but not to the table word, so table
// words have to be in lower case.
char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Whether units [from, to) of `text` equal the ASCII word, case-insensitively.
bool same_word(const WString& text, int32_t from, int32_t to, const char* word) {
    int32_t n = int32_t(std::strlen(word));
    if (to - from != n) return false;
    for (int32_t i = 0; i < n; ++i)
        if (folded(text[from + i]) != char16_t(word[i])) return false;
    return true;
}

// The type of units [from, to): a name with an optional asterisk.
bool parse_type(const WString& text, int32_t from, int32_t to, CallSlot& slot) {
    // For "name*" the flag is set and `to` drops by one, so the table is searched for "name". The
    // pointer then takes 4 bytes whatever it points to.
    slot.byReference = to > from && text[to - 1] == u'*';
    if (slot.byReference) --to;
    for (const ForeignType& type : kForeignTypes) {
        if (!same_word(text, from, to, type.name)) continue;
        slot.code = type.code;
        slot.size = slot.byReference ? 4 : type.size;
        return true;
    }
    return false;
}

}  // namespace

// `position` moves past the separator even if the type is bad, and an empty entry fails. For "a;b"
// it goes from 0 to 2 and then to 3, the end.
bool parse_param_type(const WString& list, int32_t& position, CallSlot& slot) {
    int32_t end = position;
    while (end < list.length() && list[end] != u';') ++end;
    int32_t from = position;
    position = end < list.length() ? end + 1 : end;
    return end > from && parse_type(list, from, end, slot);
}

bool parse_single_type(const WString& text, CallSlot& slot) { return parse_type(text, 0, text.length(), slot); }

bool parse_return_type(const WString& text, CallDescriptor& descriptor) {
    int32_t end = text.length();
    // Without a convention word, the callee is taken to remove the arguments.
    descriptor.callerCleans = false;
    // The bounds demand at least one character on each side of the separator. The first separator
    // found decides, and an unknown word after it rejects the whole text.
    for (int32_t i = 1; i + 1 < text.length(); ++i) {
        if (text[i] != kSeparator) continue;
        bool known = false;
        for (const Convention& convention : kConventions) {
            if (!same_word(text, i + 1, text.length(), convention.word)) continue;
            descriptor.callerCleans = convention.callerCleans;
            known = true;
        }
        if (!known) return false;
        end = i;
        break;
    }
    descriptor.hasResult = true;
    if (parse_type(text, 0, end, descriptor.result)) return true;
    if (!same_word(text, 0, end, WISP_FOREIGN_NONE_WORD)) return false;
    descriptor.hasResult = false;
    // invoke_foreign stores a register into the result slot even here, so the slot gets the shape
    // of a plain integer; hasResult tells the caller to ignore it.
    descriptor.result.code = 4;
    descriptor.result.size = 4;
    descriptor.result.byReference = false;
    return true;
}

WString ansi_text(const char* text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    WString wide;
    // The count includes the terminator: "abc" gives 4, so the text is sized to 3 and the last
    // unit written is the terminator. 1 means an empty text and 0 a failed conversion; both return
    // an empty string.
    if (n > 1) {
        wide.resize(n - 1);
        MultiByteToWideChar(CP_ACP, 0, text, -1, win32::wide(wide.mutable_data()), n);
    }
    return wide;
}

void store_slot(CallSlot& slot, const Variant& value) {
    // Slots are reused between calls, so all 8 bytes are cleared before a narrower value goes in.
    slot.value.i64 = 0;
    switch (slot.code) {
    // Only the low bits go through: 300 becomes 44 and -1 becomes 255.
    case 1: slot.value.u32 = uint32_t(value.to_int32()) & 0xFF; break;
    case 2:
    // Codes 2 and 3 store the same 16 bits and differ on the way back: after -1, load_slot yields
    // -1 for code 2 and 65535 for code 3.
    case 3: slot.value.u32 = uint32_t(value.to_int32()) & 0xFFFF; break;
    case 4: slot.value.u32 = uint32_t(value.to_int32()); break;
    case 8: slot.value.u32 = value.to_handle(); break;
    case 9: slot.value.f32 = float(value.to_double()); break;
    case 10: slot.value.f64 = value.to_double(); break;
    case 13:
    case 14: slot.value.i64 = value.to_int64(); break;
    case 6: {
        const WString& text = value.text();
        // The room is fixed, whatever the text's length, because the callee may write here and
        // load_slot reads the buffer back. If the converted text doesn't fit, the conversion
        // returns 0 and the callee gets an empty string.
        slot.buffer.reset(new uint8_t[kTextRoom + 1 + 8]);
        int n = WideCharToMultiByte(CP_ACP, 0, win32::wide(text), text.length(), reinterpret_cast<char*>(slot.buffer.get()),
                                    kTextRoom, nullptr, nullptr);
        slot.buffer[n > 0 ? n : 0] = 0;
        slot.value.u32 = uint32_t(reinterpret_cast<uintptr_t>(slot.buffer.get()));
        break;
    }
    case 7: {
        const WString& text = value.text();
        // Unlike the ANSI case, a longer text is cut to the first 65536 units.
        int32_t n = text.length() < kTextRoom ? text.length() : kTextRoom;
        slot.buffer.reset(new uint8_t[(kTextRoom + 1) * 2 + 8]);
        std::memcpy(slot.buffer.get(), text.c_str(), size_t(n) * 2);
        slot.buffer[size_t(n) * 2] = slot.buffer[size_t(n) * 2 + 1] = 0;
        slot.value.u32 = uint32_t(reinterpret_cast<uintptr_t>(slot.buffer.get()));
        break;
    }
    case 15:
        // `passed` lets load_slot tell this pointer from one that the callee put in its place.
        slot.value.u32 = slot.passed = uint32_t(reinterpret_cast<uintptr_t>(dispatch_of(value)));
        break;
    default: slot.value.u32 = uint32_t(value.to_int64()); break;  // 5, 11, 12
    }
}

// Also frees the text buffer, so a text slot can be loaded only once per store. For a by-reference
// parameter the value read here is what the callee wrote.
void load_slot(CallSlot& slot, Variant& value) {
    switch (slot.code) {
    case 1: value.set_int32(int32_t(slot.value.u32 & 0xFF)); break;
    case 2: value.set_int32(int32_t(int16_t(slot.value.u32 & 0xFFFF))); break;
    case 3: value.set_int32(int32_t(slot.value.u32 & 0xFFFF)); break;
    case 5: value.set_int64(int64_t(slot.value.u32)); break;
    case 8: value.set_handle(slot.value.u32); break;
    case 15: {
        // A pointer other than the one handed over is the callee's reference, taken over.
        auto* object = reinterpret_cast<IDispatch*>(uintptr_t(slot.value.u32));
        if (!object) {
            value.set_int32(0);
            break;
        }
        set_dispatch(value, object);
        if (slot.value.u32 != slot.passed) object->Release();
        break;
    }
    case 9: value.set_double(double(slot.value.f32)); break;
    case 10: value.set_double(slot.value.f64); break;
    case 13:
    case 14: value.set_int64(slot.value.i64); break;
    case 6: value.set_text(ansi_text(reinterpret_cast<const char*>(slot.buffer.get()))); break;
    case 7: value.set_text(reinterpret_cast<const char16_t*>(slot.buffer.get())); break;
    default: value.set_int32(int32_t(slot.value.u32)); break;  // 4, 11, 12
    }
    slot.buffer.reset();
}

namespace {

// The assembly below writes these fields at fixed offsets 0, 4 and 8, so their order and sizes
// must stay as they are.
struct CallOutput {
    uint32_t eax;
    uint32_t edx;
    double st0;
};

}  // namespace

// int wisp_foreign_invoke(fn, words, count, calleeBytes, out, readsFloat): pushes words from last
// to first, calls, stores the result registers; 1 when the stack position after the call is
// not the expected one. The frame pointer restores the stack either way.
extern "C" int wisp_foreign_invoke(void* fn, const uint32_t* words, uint32_t count, uint32_t calleeBytes,
                                   CallOutput* out, int32_t readsFloat);
// %edi holds the stack position expected after the call, which is the top after the pushes plus
// calleeBytes. For 3 words a callee that cleans up has to return with %esp 12 higher; otherwise
// calleeBytes is 0 and %esp must be unchanged. The output pointer is loaded after the call because
// the callee may overwrite %ecx. st0 is popped only when a float is expected, since the register
// may be empty. The leal finds the saved registers through %ebp, wherever %esp ended up.
__asm__(
    ".text\n"
    ".globl _wisp_foreign_invoke\n"
    "_wisp_foreign_invoke:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 12(%ebp), %esi\n"
    "    movl 16(%ebp), %ecx\n"
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    decl %ecx\n"
    "    pushl (%esi,%ecx,4)\n"
    "    jmp 1b\n"
    "2:  movl %esp, %edi\n"
    "    addl 20(%ebp), %edi\n"
    "    call *8(%ebp)\n"
    "    movl 24(%ebp), %ecx\n"
    "    movl %eax, 0(%ecx)\n"
    "    movl %edx, 4(%ecx)\n"
    "    cmpl $0, 28(%ebp)\n"
    "    je 3f\n"
    "    fstpl 8(%ecx)\n"
    "3:  xorl %eax, %eax\n"
    "    cmpl %esp, %edi\n"
    "    je 4f\n"
    "    movl $1, %eax\n"
    "4:  leal -12(%ebp), %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

// Flattens the slots into 32-bit words. A 4-byte value, an 8-byte value and a by-reference one
// make 1 + 2 + 1 = 4 words, so a callee that cleans up removes 16 bytes.
bool invoke_foreign(CallDescriptor& descriptor) {
    uint32_t words[kMaxForeignParams * 2];
    uint32_t count = 0;
    for (int32_t i = 0; i < descriptor.paramCount; ++i) {
        CallSlot& slot = descriptor.params[i];
        if (slot.byReference) {
            // The callee gets the address of the slot itself, so its writes land where load_slot
            // looks; the descriptor must not move or be refilled during the call.
            words[count++] = uint32_t(reinterpret_cast<uintptr_t>(&slot.value));
        } else {
            words[count++] = slot.value.u32;
            // The low half comes first. Words are pushed from last to first, so it ends up at the
            // lower address, as x86 expects.
            if (slot.size == 8) std::memcpy(&words[count++], slot.value.bytes + 4, 4);
        }
    }
    CallSlot& result = descriptor.result;
    const bool readsFloat = descriptor.hasResult && !result.byReference && (result.code == 9 || result.code == 10);
    CallOutput out{};
    int unbalanced = wisp_foreign_invoke(descriptor.function, words, count,
                                         descriptor.callerCleans ? 0 : count * 4, &out, readsFloat);
    // Floating-point results arrive in st0, 8-byte integers in edx:eax, and pointers and 4-byte
    // values in eax.
    result.value.i64 = 0;
    if (readsFloat && result.code == 9) result.value.f32 = float(out.st0);
    else if (readsFloat) result.value.f64 = out.st0;
    else if (result.byReference || result.size == 4) result.value.u32 = out.eax;
    else result.value.i64 = int64_t(uint64_t(out.eax) | (uint64_t(out.edx) << 32));
    if (result.byReference) result.code = 11;  // the integer register as a pointer
    return unbalanced == 0;
}

}  // namespace wisp
