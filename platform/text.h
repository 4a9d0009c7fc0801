// Text services of the system: case mapping, locale comparison, code pages.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp::platform {

// In-place case mapping with the system's rules (CharUpperBuffW / CharLowerBuffW).
void upper_case(char16_t* s, int32_t n);
void lower_case(char16_t* s, int32_t n);
inline WString upper_cased(WString s) { upper_case(s.mutable_data(), s.length()); return s; }
inline WString lower_cased(WString s) { lower_case(s.mutable_data(), s.length()); return s; }

constexpr uint32_t kLocaleUserDefault = 0x0400;
constexpr uint32_t kLocaleEnglishUS = 1033;
// CompareStringW: 1 less, 2 equal, 3 greater, 0 on failure.
int compare_text(uint32_t locale, bool ignore_case, const char16_t* a, int32_t na, const char16_t* b, int32_t nb);

constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageUtf8 = 65001;
WString decode_code_page(uint32_t code_page, const char* bytes, int32_t n);
ByteString encode_code_page(uint32_t code_page, const char16_t* s, int32_t n);

}  // namespace wisp::platform
