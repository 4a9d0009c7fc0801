// The tokenizer: turns logical lines into token lines, once per line at load time.
#pragma once

#include <cstdint>

#include "frontend/script_image.h"
#include "frontend/token.h"
#include "base/wstring.h"

namespace wisp {

// Outcome of scanning one line: code 0, or the error number with its column.
struct TokenizeStatus {
    int32_t code = 0;     // 0, ERR_ILLEGAL_TEXT, ERR_UNTERMINATED_STRING, ERR_MISSING_NAME, ERR_MISPLACED_NAME
    int32_t column = -1;  // index in the line where the error is shown
};

// Scans `text` into `out` (emptied first) and reports nothing. Built-in names are found
// through `lookup` (null: no name is a built-in). `lastLine` admits the lone end-of-file
// character. After an error `out` holds the tokens read so far (ending with TK_END for
// 5000 and 5002 only) and must not be run.
TokenizeStatus scan_line(const WString& text, const BuiltinLookup* lookup, bool lastLine, TokenLine& out);

// Gives each "(" of the line the distance to its matching ")" in its i32 (-1: none before the
// end of the line), so a call finds its closing parenthesis at once. A "(" with 0 there has
// not been linked. The distances stay right in a copy of a stretch of the line that ends with
// the line's end.
void link_parentheses(TokenLine& line);

// Tokenizes logical line `lineNumber` of `image` (its text given as `text`): 0 on success,
// 1 on error. For lineNumber >= 1 an error is shown once (console or message box, by the
// image's consoleErrors; `scriptPath` names the command-line script); below 1 (texts
// tokenized at run time) it is only returned, through `status` when given.
int32_t tokenize_line(const ScriptImage& image, const WString& scriptPath, const WString& text,
                      int32_t lineNumber, TokenLine& out, TokenizeStatus* status = nullptr);

// Tokenizes lines 1..line_count() into image.tokenLines (entry 0 stays empty). True at once
// when the image already has token lines (a compiled script). The first failing line stops
// the pass; the result is then false and tokenLines is left empty.
bool tokenize_all_lines(ScriptImage& image, const WString& scriptPath);

}  // namespace wisp
