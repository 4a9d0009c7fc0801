// The error sink that shows a check's error with the standard report.
#include "frontend/error_sink.h"

namespace wisp {

// Translates a logical line number of the loaded image into the file, line and text a reader of
// the script can find, and hands that site to the standard report.
ErrorSite line_site(const ScriptImage& image, const WString& scriptPath, int32_t line, int32_t column) {
    ErrorSite site;
    site.column = column;
    const SourceLine* source = image.line(line);
    // Numbers outside the image, such as 0, give no source line, so the site carries no text.
    if (!source) {
        site.path = scriptPath;
        site.line = line;
        return site;
    }
    site.lineText = source->text;
    if (source->fileIndex >= 0 && size_t(source->fileIndex) < image.includeFiles.size()) {
        site.path = image.includeFiles[size_t(source->fileIndex)];
        site.line = source->lineInFile;
    } else {
        site.path = scriptPath;
        site.line = line;
    }
    return site;
}

void ShowErrorSink::report_error(int32_t code, int32_t line, int32_t column) {
    show_error(code, line_site(image_, scriptPath_, line, column), WString(), image_.consoleErrors, 0);
}

}  // namespace wisp
