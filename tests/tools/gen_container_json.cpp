// Prints docs/container.json (see container_listing.h); tools/gen-container-json builds and runs it.
#include <cstdio>

#include "tests/tools/container_listing.h"

int main() {
    std::string text = wisp::container::container_json();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
