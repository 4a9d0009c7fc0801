// Directive lines met while loading: includes, include-once, comment blocks, flags, start-up functions.
#pragma once

#include <cstdint>

#include "frontend/script_image.h"
#include "frontend/text_file.h"
#include "base/wstring.h"

namespace wisp {

// X(role, spelling, length). The rows are in the order lines are tested against them; the
// length is fixed by the language and checked against the spelling.
#define WISP_DIRECTIVES(X)                                 \
    X(DIR_NO_TRAY, "#no-systray", 11)                      \
    X(DIR_REQUIRE_ADMIN, "#run-as-admin", 13)              \
    X(DIR_FLAG_C, "#extra-flag-c", 13)                     \
    X(DIR_ON_START, "#run-function-at-start", 22)          \
    X(DIR_INCLUDE_ONCE, "#include-once", 13)               \
    X(DIR_INCLUDE, "#include", 8)                          \
    X(DIR_COMMENT_START, "#begin-comments", 15)            \
    X(DIR_COMMENT_START_SHORT, "#bc", 3)                   \
    X(DIR_COMMENT_END, "#end-comments", 13)                \
    X(DIR_COMMENT_END_SHORT, "#ec", 3)

enum DirectiveId : int32_t {
#define WISP_DIRECTIVE_ENUM(role, spelling, length) role,
    WISP_DIRECTIVES(WISP_DIRECTIVE_ENUM)
#undef WISP_DIRECTIVE_ENUM
    kDirectiveCount
};

struct DirectiveRow {
    DirectiveId id;
    const char* role;
    const char* spelling;  // ASCII, compared case-insensitively over its length
    int32_t length;
};

extern const DirectiveRow kDirectives[kDirectiveCount];

enum DirectiveResult : int32_t {
    DIRECTIVE_FAIL,       // a load error was reported
    DIRECTIVE_SKIP,       // handled; the line is not stored
    DIRECTIVE_STORE,      // not a directive: store the line
    DIRECTIVE_STOP_FILE,  // stop reading this file successfully
};

// Whether `line` starts with the directive's spelling.
bool starts_with_directive(const WString& line, DirectiveId id);

// Acts on one stripped, comment-cut line of `currentFilePath`. A comment block reads the
// following lines from `reader`, advancing `lineInFile`.
DirectiveResult handle_directive(ScriptImage& image, const WString& line, const WString& currentFilePath,
                                 int32_t& lineInFile, TextFile& reader);

// Enters a path into the include list (resolved to a full path, compared ignoring case) and
// counts the load; the file index.
int32_t include_index(ScriptImage& image, const WString& path);

}  // namespace wisp
