// Fuzz target for the front end: load (with an include file), tokenize, block-check, build the function table.
//
// Input layout: byte 0 selects the mode. Below 0x40 the rest is split into an include file
// (its first (byte0 * 16) bytes) and the main file, written as they are. From 0x40 to 0x7F the
// rest is read as a compiled script's token stream. From 0x80 on each
// further byte picks one line from a table of directive, block and header lines, so deep
// nesting, unclosed blocks of every kind and directive mixes are reached quickly.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frontend/block_check.h"
#include "frontend/function_table_builder.h"
#include "frontend/source_loader.h"
#include "frontend/token_stream.h"
#include "frontend/tokenizer.h"

namespace {

using namespace wisp;

const char* const kLines[] = {
    "#include 'inc.wsp'", "#include \"inc.wsp\"", "#include <inc.wsp>", "#include 'main.wsp'", "#include <x",
    "#include-once", "#bc", "#ec", "#begin-comments", "#end-comments", "#no-systray", "#run-as-admin",
    "#extra-flag-c", "#run-function-at-start \"f\"", "#unknown ; x", "if 1 then", "if 1 then break",
    "if 1 then static $x = 1", "if 1", "else", "elseif 2 then", "endif", "while 1", "endwhile", "do", "until 1",
    "for $i = 1 to 2", "next", "select", "case 1", "endselect", "switch 1", "endswitch", "break", "continue",
    "then", "function f($a, byref $b, $c = -1)", "function g()", "function f($a = 1, $b)", "endfunction",
    "$a = \"open", "$a = 1 _", "$s = 'x;y' ; note", "", "; comment",
};
constexpr size_t kLineCount = sizeof(kLines) / sizeof(kLines[0]);

std::string g_folder;

void write_file(const std::string& name, const uint8_t* data, size_t n) {
    std::ofstream(g_folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                std::streamsize(n));
}

struct QuietSink : ErrorSink {
    void report_error(int32_t, int32_t, int32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/wisp-fuzz-frontend-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_folder = pattern;
    // Load errors are printed; keep them out of the fuzzer's output.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] >= 0x40 && data[0] < 0x80) {
        ScriptImage image;
        image.consoleErrors = true;
        QuietSink sink;
        if (read_token_stream(image, data + 1, size - 1, WString(u"stream")) && !check_block_structure(image, sink))
            build_function_table(image, sink);
        return 0;
    }
    if (data[0] < 0x40) {
        size_t split = size - 1 < size_t(data[0]) * 16 ? size - 1 : size_t(data[0]) * 16;
        write_file("inc.wsp", data + 1, split);
        write_file("main.wsp", data + 1 + split, size - 1 - split);
    } else {
        std::string main, inc;
        for (size_t i = 1; i < size; ++i) {
            std::string& target = (data[i] & 0x80) ? inc : main;
            target += kLines[(data[i] & 0x7F) % kLineCount];
            target += (data[i] & 1) ? "\r\n" : "\n";
        }
        write_file("main.wsp", reinterpret_cast<const uint8_t*>(main.data()), main.size());
        write_file("inc.wsp", reinterpret_cast<const uint8_t*>(inc.data()), inc.size());
    }

    ScriptImage image;
    image.consoleErrors = true;
    image.includeSearchDirs.push_back(from_utf8(g_folder + "/"));
    WString path = from_utf8(g_folder + "/main.wsp");
    if (!load_script(image, path) || !tokenize_all_lines(image, path)) return 0;
    QuietSink sink;
    if (check_block_structure(image, sink)) return 0;
    build_function_table(image, sink);
    return 0;
}
