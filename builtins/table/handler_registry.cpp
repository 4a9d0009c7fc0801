// The handler slots of the built-in table and the per-group install.
#include <array>
#include <vector>

#include "builtins/table/handler_registry.h"
#include "errors/error_codes.h"

namespace wisp {

// Every group's folder defines its installer; win32Only groups exist in wisp.exe only.
#define WISP_DECLARE_INSTALLER(group, win32Only) void install_##group##_builtins();
// Keeps one handler slot per table row and fills the slots on demand. The first read of a null
// slot through builtin_handler reaches installed_handler, which runs install_all once; that calls
// the installers of the groups in this build, and install_builtins stores their bindings. Two side
// records are filled along the way: which rows this build lacks, and which bindings named a row of
// another group. Slots and flags are indexed by table position, not by role.
WISP_BUILTIN_GROUPS(WISP_DECLARE_INSTALLER)
#undef WISP_DECLARE_INSTALLER

namespace {

#ifdef _WIN32
constexpr bool kWin32Build = true;
#else
constexpr bool kWin32Build = false;
#endif

// Tells the two reasons for a null slot apart: true means this build lacks the function, false
// means that nothing was bound to the row.
std::array<bool, kBuiltinCount> gNotInBuild;
std::vector<BuiltinRole> gMisplaced;

void install_all() {
    // The flags must be set before the installers run, because install_builtins overwrites them
    // row by row; done afterwards, this loop would wipe the mark left by a null binding. Outside
    // Windows, the rows of Windows-only groups start as true and stay so, as their installers are
    // not called.
    for (int32_t i = 0; i < kBuiltinCount; ++i)
        gNotInBuild[size_t(i)] = !kWin32Build && builtin_group_win32_only(builtin_row(i).group);
// The condition is a constant, so the call to a Windows-only installer is a discarded statement in
// other builds and the program links without a definition of it.
#define WISP_CALL_INSTALLER(group, win32Only) \
    if constexpr (kWin32Build || !(win32Only)) install_##group##_builtins();
    WISP_BUILTIN_GROUPS(WISP_CALL_INSTALLER)
#undef WISP_CALL_INSTALLER
}

}  // namespace

void install_builtins(BuiltinGroup group, std::span<const BuiltinBinding> bindings) {
    for (const BuiltinBinding& b : bindings) {
        size_t index = size_t(builtin_index(b.role));
        // A binding under the wrong group is recorded and skipped; its slot and flag stay as they
        // were, and the remaining bindings are still processed.
        if (builtin_row(int32_t(index)).group != group) {
            gMisplaced.push_back(b.role);
            continue;
        }
        detail::gHandlers[index] = b.handler;
        // A real handler clears the mark and a null one sets it. If a row is bound twice, the
        // later binding decides both slot and flag.
        gNotInBuild[index] = !b.handler;
    }
}

// Static storage starts as null, which is what sends the first read of each row to
// installed_handler.
BuiltinHandler detail::gHandlers[kBuiltinCount];

BuiltinHandler detail::installed_handler(int32_t index) {
    // A local static is initialised once, even when several threads arrive together, so later
    // reads of rows that remain null skip the install. An installer must not look up an empty slot
    // itself, as that would re-enter this initialisation while it is still running.
    static const bool installed = (install_all(), true);
    (void)installed;
    return gHandlers[index];
}

// Reads the flag without starting an install, so ask builtin_handler for the row first. Before the
// install all flags are false, and even a row this build lacks would give ERR_NOT_AVAILABLE.
int32_t builtin_unavailable_error(int32_t index) {
    return gNotInBuild[size_t(index)] ? ERR_NOT_IN_THIS_BUILD : ERR_NOT_AVAILABLE;
}

const std::vector<BuiltinRole>& misplaced_bindings() {
    // Forces the install so that the list is filled before it is returned. Row 0 is an arbitrary
    // choice and its handler is ignored.
    detail::installed_handler(0);
    return gMisplaced;
}

}  // namespace wisp
