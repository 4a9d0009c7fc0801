// Prints docs/names.tsv (see names_listing.h); tools/gen-names builds and runs it.
#include <cstdio>

#include "tests/tools/names_listing.h"

int main() {
    std::string text = wisp::names::names_tsv();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
