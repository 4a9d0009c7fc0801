// The clock: the tick count, the high-resolution counter and sleeping.
#pragma once

#include <cstdint>

namespace wisp::platform {

uint32_t tick_count();                 // milliseconds, wraps
// The high-resolution counter and its ticks per second; false when the query fails.
bool query_performance_counter(int64_t& count);
bool query_performance_frequency(int64_t& ticksPerSecond);
void sleep_ms(uint32_t ms);

}  // namespace wisp::platform
