// Cycle test of the notification windows: opening and closing them 10,000 times leaves no
// window, font or memory behind.
#ifdef _WIN32
#include <gtest/gtest.h>

#include "tests/unit/builtin_call.h"
#include "tests/unit/win32_counts.h"

namespace wisp {
namespace {

using testing_support::call;

TEST(DialogCycles, NotificationWindowsLeaveNothingBehind) {
    using testing_support::thread_window_count;
    using testing_support::working_set_bytes;
    ScriptRunner runner;
    auto cycle = [&] {
        call(runner, BuiltinRole::progress_window_open, {Variant::from_text(u"t"), Variant::from_text(u"main")});
        call(runner, BuiltinRole::progress_window_update, {Variant::from_int32(40), Variant::from_text(u"sub")});
        call(runner, BuiltinRole::splash_text_show, {Variant::from_text(u"s"), Variant::from_text(u"text")});
        call(runner, BuiltinRole::tooltip_show, {Variant::from_text(u"tip"), Variant::from_int32(5), Variant::from_int32(5)});
        call(runner, BuiltinRole::splash_close, {});
        call(runner, BuiltinRole::progress_window_close, {});
    };
    for (int k = 0; k < 200; ++k) cycle();  // warm-up: first-use allocations, the tooltip window
    int windows = thread_window_count();
    int64_t memory = working_set_bytes();
    for (int k = 0; k < 10000; ++k) cycle();
    EXPECT_EQ(thread_window_count(), windows);
    EXPECT_LT(working_set_bytes() - memory, int64_t(4) << 20);
    runner.teardown();
    EXPECT_LT(thread_window_count(), windows);  // the tooltip went with the runner
}

}  // namespace
}  // namespace wisp
#endif
