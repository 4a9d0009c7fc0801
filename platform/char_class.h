// Character classification with the system's rules, for the text-testing built-ins.
#pragma once

#include <cstdint>

namespace wisp::platform {

enum class CharClass {
    Letter,        // IsCharAlphaW
    LetterOrDigit, // IsCharAlphaNumericW
    Lower,         // IsCharLowerW
    Upper,         // IsCharUpperW
    Digit,         // GetStringTypeW, C1_DIGIT
    HexDigit,      // GetStringTypeW, C1_XDIGIT
};

// True when n > 0 and every code unit of s belongs to the class.
bool all_in_class(CharClass k, const char16_t* s, int32_t n);

}  // namespace wisp::platform
