// ErrorSink: where the front-end checks report a run-time error of the script (code, line, column),
// and the error site of a line of the image.
#pragma once

#include <cstdint>

#include "errors/error_report.h"
#include "frontend/script_image.h"
#include "base/wstring.h"

namespace wisp {

// The site of logical line `line` of the image; the command-line script names `scriptPath`
// and the logical line number.
ErrorSite line_site(const ScriptImage& image, const WString& scriptPath, int32_t line, int32_t column);

struct ErrorSink {
    virtual ~ErrorSink() = default;
    // A fatal error at logical line `line`; `column` is -1 when no column is shown.
    virtual void report_error(int32_t code, int32_t line, int32_t column) = 0;
};

// Shows the error once with the report of the image's line (console or message box).
class ShowErrorSink : public ErrorSink {
public:
    ShowErrorSink(const ScriptImage& image, const WString& scriptPath) : image_(image), scriptPath_(scriptPath) {}
    void report_error(int32_t code, int32_t line, int32_t column) override;

private:
    const ScriptImage& image_;
    WString scriptPath_;
};

}  // namespace wisp
