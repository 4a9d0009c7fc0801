// The line trace: each logical line on standard error before it runs, indented by the call depth.
#include <string>

#include "engine/script_runner.h"
#include "frontend/error_sink.h"
#include "platform/platform.h"

namespace wisp {

void start_line_trace(ScriptRunner& runner) {
    if (runner.traceLines) return;
    runner.traceLines = true;
    runner.tracedBudget = runner.statementBudget;
    runner.statementBudget = 1;
}

void trace_line(const ScriptRunner& runner, int32_t line) {
    ErrorSite site = line_site(*runner.image, runner.host->scriptPath, line, -1);
    int32_t start = 0;
    while (start < site.lineText.length() && is_ascii_blank(site.lineText[start])) ++start;
    WString out;
    for (int32_t level = 1; level < runner.callDepth; ++level) out.append(u"  ", 2);
    out = out + site.path + u"(" + from_ascii(std::to_string(site.line)) + u"): " + site.lineText.substr(start) + u"\n";
    platform::write_stderr(out);
}

}  // namespace wisp
