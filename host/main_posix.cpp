// Process entry of wisp-host: the command-line tail is rebuilt from argv and handed to start-up.
#include <string>

#include "host/startup.h"

int main(int argc, char** argv) {
    std::string tail;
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
    return wisp::process_entry(wisp::from_utf8(tail));
}
