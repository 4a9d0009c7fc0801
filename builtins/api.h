// The handler contract of built-in functions, and the runner services handlers report through.
//
// A handler runs on the one script runner after the call path has evaluated the
// arguments, checked their count against the row's limits and reset the per-call state
// (result Int32 1, error value 0, extended value Int32 0). It reads its arguments by
// position with the Variant conversions, writes `result`, and returns:
//   kBuiltinDone     normal completion, the result is used;
//   kBuiltinAbandon  the rest of the statement is skipped: the handler has reported a
//                    fatal error (builtin_fatal) or set the error value and wants no
//                    assignment or further evaluation.
// Non-fatal failures set the error value (and often the extended value) through
// set_call_error / set_call_extended, write the documented failure result and return
// kBuiltinDone. A family of built-ins shares one handler by instantiating a template
// over a small selector, e.g. &bits_operation<BitOp::And>.
//
// Handlers are installed per group (builtin_list.h): the group's folder, builtins/<group>/
// or builtins/win32/<group>/, defines `void install_<group>_builtins()`, which calls
// install_builtins() with the group and its bindings. Rows nobody installed end the
// script with ERR_NOT_AVAILABLE naming the function; rows of win32Only groups in wisp-host,
// and rows bound to a null handler, with ERR_NOT_IN_THIS_BUILD.
#pragma once

#include <cstdint>
#include <span>

#include "base/wstring.h"
#include "builtins/table/handler_registry.h"
#include "engine/script_runner.h"
#include "values/variant.h"

namespace wisp {

using Args = std::span<Variant>;

// Whether a value is the default keyword, which scripts pass to skip an argument.
inline bool is_default_keyword(const Variant& v) {
    const KeywordValue* k = v.keyword();
    return k && k->keyword == kDefaultKeywordId;
}
// Whether argument `i` was given and is not the default keyword.
inline bool argument_given(Args args, size_t i) { return i < args.size() && !is_default_keyword(args[i]); }

// Whether a text is `word` (ASCII), ignoring the letter case of A-Z: the words inside string
// arguments ("primary", "FIXED", "REG_SZ", ...).
inline bool is_word(const WString& text, const char* word) {
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    int32_t i = 0;
    for (; word[i]; ++i)
        if (i >= text.length() || fold(text[i]) != fold(char16_t(static_cast<unsigned char>(word[i])))) return false;
    return i == text.length();
}

// An argument's to_int32(), with Int32 values read in place.
inline int32_t int32_of(const Variant& v) { return v.is(VariantKind::Int32) ? v.int32_payload() : v.to_int32(); }

// On the current call frame of `runner`.
inline void set_call_error(ScriptRunner& runner, int32_t value) { runner.frame().errorValue = value; }
void set_call_extended(ScriptRunner& runner, const Variant& value);
inline void set_call_extended(ScriptRunner& runner, int32_t value) { runner.frame().extendedValue.set_int32(value); }

// Reports fatal error `code` at the current built-in call (its column), with `detail`
// after the message; returns kBuiltinAbandon for the handler to hand back.
int32_t builtin_fatal(ScriptRunner& runner, int32_t code, const WString& detail = WString());

}  // namespace wisp
