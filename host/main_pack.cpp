// Process entry of wisp-pack, the packer (a console program in both builds).
#include <vector>

#include "host/pack/packer.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<wisp::WString> arguments;
    for (int k = 1; k < argc; ++k) arguments.push_back(wisp::WString(reinterpret_cast<const char16_t*>(argv[k])));
    return wisp::pack_entry(arguments);
}
#else
int main(int argc, char** argv) {
    std::vector<wisp::WString> arguments;
    for (int k = 1; k < argc; ++k) arguments.push_back(wisp::from_utf8(argv[k]));
    return wisp::pack_entry(arguments);
}
#endif
