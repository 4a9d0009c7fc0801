// Fuzz target for the compiled-script container reader: marker search, entries, checksums,
// expansion, the token stream and the source map, then the checks a loaded script goes through.
//
// Input layout: byte 0 below 0x80: the rest is a container file as it stands (the seeds are
// containers made by wisp-pack). From 0x80 on: the rest is put into a sound container as the
// script entry (compressed when bit 0 of byte 0 is set), so the token stream and the checks
// behind the container are reached without the checksum in the way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "builtins/table/builtin_table.h"
#include "frontend/block_check.h"
#include "frontend/container.h"
#include "frontend/function_table_builder.h"
#include "host/compiled_script.h"

namespace {

using namespace wisp;

std::string g_path;

struct QuietSink : ErrorSink {
    void report_error(int32_t, int32_t, int32_t) override {}
};

void write_file(const uint8_t* data, size_t n) {
    std::ofstream(g_path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(n));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/wisp-fuzz-container-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_path = std::string(pattern) + "/program.bin";
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] < 0x80) {
        write_file(data + 1, size - 1);
    } else {
        std::vector<container::Entry> entries(1);
        entries[0].name = WString(container::script_entry_name);
        entries[0].data.assign(data + 1, data + size);
        entries[0].compressed = (data[0] & 1) != 0;
        std::vector<uint8_t> file = container::build_container(entries);
        write_file(file.data(), file.size());
    }
    WString path = from_utf8(g_path);
    container::container_probe(path);
    ScriptImage image;
    BuiltinTableLookup lookup;
    image.builtinLookup = &lookup;
    image.consoleErrors = true;
    if (load_compiled_script(image, path) != 0) return 0;
    QuietSink sink;
    if (!check_block_structure(image, sink)) build_function_table(image, sink);
    return 0;
}
