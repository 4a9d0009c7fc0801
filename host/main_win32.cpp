// Process entry of wisp.exe: the wide GUI entry point hands the command-line tail to start-up.
#include <windows.h>

#include "base/block_pool.h"
#include "host/host_platform.h"
#include "host/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLineTail, int) {
    wisp::startup_state().instanceHandle = reinterpret_cast<uintptr_t>(instance);
    wisp::pool_adopt();  // the one thread that runs scripts keeps the text pool
    return wisp::process_entry(wisp::WString(reinterpret_cast<const char16_t*>(commandLineTail)));
}
