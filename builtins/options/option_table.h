// The option table and its descriptor language: reading and setting run-time options by name.
#pragma once

#include <cstdint>
#include <span>

#include "engine/run_options.h"
#include "values/variant.h"
#include "base/wstring.h"

namespace wisp {

struct OptionEntry {
    const char* spelling;             // sorted by its upper-case form
    const char* role;
    void* (*field)(RunOptions&);      // the value's address; null for a `v` entry
    const char* descriptor;           // see builtins/table/option_list.h
};

// The 31 options of builtins/table/option_list.h.
std::span<const OptionEntry> option_table();

// Index of a name in a sorted table, without regard to case; -1 when absent.
int32_t find_option(std::span<const OptionEntry> table, const WString& name);

// Puts the option's value into `result` and, when `value` is given, sets the option (the
// default keyword selects the descriptor's default), following the alias chain; the result is
// the last entry's value before the change. False on failure (not a name, unknown name, value
// refused): the option is left as it was and the caller sets the error value 1.
bool option_access(std::span<const OptionEntry> table, RunOptions& options, const Variant& name,
                   const Variant* value, Variant& result);

}  // namespace wisp
