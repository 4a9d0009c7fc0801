// Loading script files into logical lines: physical-line rules, continuation, storage and load errors.
#pragma once

#include <cstdint>

#include "frontend/script_image.h"
#include "base/wstring.h"

namespace wisp {

constexpr int32_t kIncludeDepthLimit = kMaxIncludeDepth + 1;  // the depth at which loading fails
constexpr int32_t kMaxIncludeSearchDirs = 256;
constexpr const char16_t* kIncludeFolderName = u"Include";
constexpr const char16_t* kRegistryKey = u"Software\\Wisp";
constexpr const char16_t* kIncludePathValue = u"IncludePath";

// Loads the main script: enters `path` into the include list (index 0 in a fresh image) and reads
// it with its includes. Fills the include search directories first when the image has none.
// On failure the one load error has been shown; the caller ends with exit code 1.
bool load_script(ScriptImage& image, const WString& path);

// Reads one file into the image (recursively through include directives). The includer's path,
// line and text are what a failure to open the file reports; the main file names itself, line 0.
// `path` is taken by value: callers pass entries of the include list, which nested includes grow.
bool load_source_file(ScriptImage& image, WString path, int32_t fileIndex, const WString& includerPath,
                      const WString& includerText, int32_t includerLine);

// Appends a logical line, reusing the last one when its text is empty.
void store_line(ScriptImage& image, int32_t lineInFile, const WString& text, int32_t fileIndex);
// Appends `text` to the last stored line.
void append_continuation(ScriptImage& image, const WString& text);

// Shows a load error once (console line or message box, by the image's consoleErrors).
// `detail` follows the message (the name of a file that cannot be opened).
void report_load_error(const ScriptImage& image, int32_t code, const WString& filePath, int32_t lineInFile,
                       const WString& lineText, const WString& detail = WString());

// Entry 0: the executable's folder plus the include folder; then the per-user include path, split at ';'.
void init_include_search_dirs(ScriptImage& image);

// Releases lines, token lines, include lists and functions.
void free_script_image(ScriptImage& image);

// Physical-line rules, in the order the loader applies them.
// Before its first U+0000 (lines are zero-terminated texts), at most kMaxLineLength characters.
WString cut_line(const WString& line);
WString strip_leading_blanks(const WString& line);   // 7-bit white space
WString strip_trailing_blanks(const WString& line);
// Cuts a comment outside quotes (on non-include '#' lines at the first ';'); false when a quoted
// stretch is left open.
bool cut_comment(WString& line);
// Removes a trailing " _" continuation mark's underscore; true when the next line continues this one.
bool take_continuation(WString& line);

}  // namespace wisp
