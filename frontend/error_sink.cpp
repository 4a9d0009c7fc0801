// The error sink that shows a check's error with the standard report.
#include "frontend/error_sink.h"

#include "host/error_report.h"

namespace wisp {

void ShowErrorSink::report_error(int32_t code, int32_t line, int32_t column) {
    show_error(code, line_site(image_, scriptPath_, line, column), WString(), image_.consoleErrors, 0);
}

}  // namespace wisp
