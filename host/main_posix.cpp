// Process entry of wisp-host: the command-line tail is rebuilt from argv and handed to start-up,
// which runs on a thread with a large stack (nested runs of the run loop go 3,900 levels deep).
#include <pthread.h>

#include <string>

#include "base/block_pool.h"
#include "host/startup.h"

namespace {

#ifdef WISP_SANITIZED
// AddressSanitizer clears the stack's shadow on a throw only when at most 64 MiB of it are in
// use, and after a deeper throw reports overflows that are none: sanitizer builds stay below.
constexpr size_t kInterpreterStack = size_t(64) << 20;
#else
constexpr size_t kInterpreterStack = size_t(256) << 20;  // reserved, committed as used
#endif

struct Entry {
    std::string tail;
    int exitCode = 0;
};

void* run_entry(void* data) {
    Entry* entry = static_cast<Entry*>(data);
    wisp::pool_adopt();  // the main thread waits: the text pool serves this one
    entry->exitCode = wisp::process_entry(wisp::from_utf8(entry->tail));
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    Entry entry;
    std::string& tail = entry.tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        std::string arg = argv[i];
        bool quote = arg.empty() || arg.find_first_of(" \t\"") != std::string::npos;
        if (!quote) { tail += arg; continue; }
        tail += '"';
        for (char c : arg) {
            if (c == '"') tail += "\"\"";
            else tail += c;
        }
        tail += '"';
    }
    pthread_attr_t attributes;
    pthread_t thread;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kInterpreterStack);
    bool started = pthread_create(&thread, &attributes, run_entry, &entry) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) return wisp::process_entry(wisp::from_utf8(tail));
    pthread_join(thread, nullptr);
    return entry.exitCode;
}
