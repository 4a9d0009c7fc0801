// Error reports: "path(line[,column]): error N: message", then the line and the cut line with a marker.
#include "errors/error_report.h"

#include <string>

#include "platform/platform.h"

namespace wisp {

namespace {
// Builds the text of a numbered error and sends it to standard output or a message box. show_error
// gets the text from format_error and picks the outlet by the same console flag, so the layout
// fits the place where it appears. The message itself comes from error_message, whose cases are
// generated from the error table.
const char16_t kMarker[] = u" <-- here";
WString number_text(int64_t n) { return from_ascii(std::to_string(n)); }
}  // namespace

// Each table row becomes one case, so two rows with the same number stop the build as duplicate
// labels.
const char* error_message(int32_t code) {
    switch (code) {
#define WISP_ERROR_CASE(number, name, message) \
    case number: return message;
        WISP_ERRORS(WISP_ERROR_CASE)
#undef WISP_ERROR_CASE
    }
    return "Unknown error.";
}

WString format_error(int32_t code, const ErrorSite& site, const WString& detail, bool console) {
    WString message = from_ascii(error_message(code));
    if (!detail.empty()) message = message + u" " + detail;
    WString numbered = WString(u"error ") + number_text(code) + u": " + message;
    WString cut;
    // The column counts from 0: with column 4 the cut line holds the first four characters and the
    // marker, while the console head below shows 5.
    if (site.column >= 0) cut = site.lineText.substr(0, site.column) + kMarker;
    if (console) {
        WString out = site.path + u"(" + number_text(site.line);
        if (site.column >= 0) out = out + u"," + number_text(site.column + 1);
        out = out + u"): " + numbered + u"\n";
        if (!site.lineText.empty() || site.column >= 0) out = out + u"    " + site.lineText + u"\n";
        if (site.column >= 0) out = out + u"    " + cut + u"\n";
        return out;
    }
    WString out = WString(u"Line ") + number_text(site.line) + u"  (file \"" + site.path + u"\"):\n\n";
    out = out + site.lineText + u"\n";
    if (site.column >= 0) out = out + cut + u"\n";
    out = out + u"\nError " + number_text(code) + u": " + message;
    return out;
}

void show_error(int32_t code, const ErrorSite& site, const WString& detail, bool console, uintptr_t owner) {
    WString text = format_error(code, site, detail, console);
    if (console) platform::write_stdout(text);
    else platform::message_box(owner, from_ascii(kErrorCaption), text, platform::kErrorBoxFlags);
}

}  // namespace wisp
