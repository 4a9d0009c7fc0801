// Keyword spellings, indexed by keyword identifier.
#include "frontend/keywords.h"

namespace wisp {

const char* keyword_spelling(int32_t id) {
    static const char* const spellings[kKeywordCount] = {
#define WISP_KEYWORD_SPELLING(id, role, spelling) spelling,
        WISP_KEYWORDS(WISP_KEYWORD_SPELLING)
#undef WISP_KEYWORD_SPELLING
    };
    return id >= 0 && id < kKeywordCount ? spellings[id] : "";
}

}  // namespace wisp
