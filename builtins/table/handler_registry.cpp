// The handler slots of the built-in table: defaults for rows not built, and the per-group install.
#include <array>
#include <utility>
#include <vector>

#include "builtins/api.h"
#include "host/error_codes.h"

namespace wisp {

// Every group's folder defines its installer; win32Only groups exist in wisp.exe only.
#define WISP_DECLARE_INSTALLER(group, win32Only) void install_##group##_builtins();
WISP_BUILTIN_GROUPS(WISP_DECLARE_INSTALLER)
#undef WISP_DECLARE_INSTALLER

namespace {

#ifdef _WIN32
constexpr bool kWin32Build = true;
#else
constexpr bool kWin32Build = false;
#endif

int32_t report_unavailable(ScriptRunner& runner, int32_t index, int32_t code) {
    return builtin_fatal(runner, code, from_ascii(builtin_row(index).spelling));
}

// One default per row, so that the report can name the function.
template <int32_t Index>
int32_t not_yet_available(ScriptRunner& runner, std::span<Variant>, Variant&) {
    return report_unavailable(runner, Index, ERR_NOT_AVAILABLE);
}
template <int32_t Index>
int32_t not_in_this_build(ScriptRunner& runner, std::span<Variant>, Variant&) {
    return report_unavailable(runner, Index, ERR_NOT_IN_THIS_BUILD);
}

template <int32_t... I>
constexpr std::array<BuiltinHandler, kBuiltinCount> not_yet_table(std::integer_sequence<int32_t, I...>) {
    return {&not_yet_available<I>...};
}
template <int32_t... I>
constexpr std::array<BuiltinHandler, kBuiltinCount> not_in_build_table(std::integer_sequence<int32_t, I...>) {
    return {&not_in_this_build<I>...};
}
constexpr auto kNotYet = not_yet_table(std::make_integer_sequence<int32_t, kBuiltinCount>());
constexpr auto kNotInBuild = not_in_build_table(std::make_integer_sequence<int32_t, kBuiltinCount>());

std::array<BuiltinHandler, kBuiltinCount> gHandlers;
std::vector<BuiltinRole> gMisplaced;

void install_all() {
    for (int32_t i = 0; i < kBuiltinCount; ++i) {
        bool absent = !kWin32Build && builtin_group_win32_only(builtin_row(i).group);
        gHandlers[size_t(i)] = absent ? kNotInBuild[size_t(i)] : kNotYet[size_t(i)];
    }
#define WISP_CALL_INSTALLER(group, win32Only) \
    if constexpr (kWin32Build || !(win32Only)) install_##group##_builtins();
    WISP_BUILTIN_GROUPS(WISP_CALL_INSTALLER)
#undef WISP_CALL_INSTALLER
}

}  // namespace

void install_builtins(BuiltinGroup group, std::span<const BuiltinBinding> bindings) {
    for (const BuiltinBinding& b : bindings) {
        size_t index = size_t(builtin_index(b.role));
        if (builtin_row(int32_t(index)).group != group) {
            gMisplaced.push_back(b.role);
            continue;
        }
        gHandlers[index] = b.handler ? b.handler : kNotInBuild[index];
    }
}

BuiltinHandler builtin_handler(int32_t index) {
    static const bool installed = (install_all(), true);
    (void)installed;
    return gHandlers[size_t(index)];
}

const std::vector<BuiltinRole>& misplaced_bindings() {
    builtin_handler(0);
    return gMisplaced;
}

}  // namespace wisp
