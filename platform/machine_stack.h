// The calling thread's machine stack, for the guard against running out of it.
#pragma once

#include <cstdint>

namespace wisp::platform {

// The lowest address of the calling thread's stack (the whole reserved size, not only what is
// committed so far; guard pages included); the stack grows down towards it. 0 when unknown.
uintptr_t stack_low_end();

}  // namespace wisp::platform
