// The services the portable core asks of the operating system, all at once: each has a header
// of its own (below) with win32/ and posix/ halves.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_handles.h"
#include "platform/machine_stack.h"
#include "platform/text.h"
