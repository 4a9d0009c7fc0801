// Formatting and showing numbered errors: one report per error, on standard output or in a box.
#pragma once

#include <cstdint>

#include "errors/error_codes.h"
#include "base/wstring.h"

namespace wisp {

// Where an error happened: the file and physical line, the line's text and the column (-1: none).
struct ErrorSite {
    WString path;
    int32_t line = 0;
    WString lineText;
    int32_t column = -1;
};

// The report as text: console form (`console`) or message-box form.
WString format_error(int32_t code, const ErrorSite& site, const WString& detail, bool console);

// Shows the report once: on standard output with console errors, else a message box.
void show_error(int32_t code, const ErrorSite& site, const WString& detail, bool console, uintptr_t owner);

}  // namespace wisp
