// The check switch: every tokenizer error of the loaded script, then its first structure error.
#include "host/script_check.h"

#include "frontend/block_check.h"
#include "frontend/error_sink.h"
#include "frontend/function_table_builder.h"
#include "frontend/tokenizer.h"

namespace wisp {

int32_t check_script(ScriptImage& image, const WString& scriptPath) {
    image.consoleErrors = true;
    int32_t errors = 0;
    bool compiled = !image.tokenLines.empty();  // a compiled script comes tokenized
    if (!compiled) image.tokenLines.assign(size_t(image.line_count()) + 1, TokenLine());
    for (int32_t n = 1; !compiled && n <= image.line_count(); ++n)
        errors += tokenize_line(image, scriptPath, image.lines[size_t(n - 1)].text, n, image.tokenLines[size_t(n)]);
    if (errors > 0) return 1;
    ShowErrorSink sink(image, scriptPath);
    return check_block_structure(image, sink) || build_function_table(image, sink) ? 1 : 0;
}

}  // namespace wisp
