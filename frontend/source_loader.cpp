// The loader: reads files through TextFile, applies the physical-line rules and stores logical lines.
#include "frontend/source_loader.h"

#include "frontend/directives.h"
#include "frontend/text_file.h"
#include "errors/error_report.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace wisp {

namespace {

// Reads a script and its includes into one list of logical lines, each with its origin. For each
// physical line, load_source_file cuts, strips and joins continuations, then lets handle_directive
// decide its fate; an include comes back into load_source_file before the next line is read. The
// image is shared by all these nested calls and carries the depth and the running totals that
// bound the whole load. The search folders must be set before the first include is resolved, which
// load_script sees to.
bool is_7bit_space(char16_t c) { return c < 0x80 && is_ascii_space(c); }

// The folder part of a path, with its separator; empty when the path has none.
WString folder_of(const WString& path) {
    for (int32_t i = path.length() - 1; i >= 0; --i)
        if (platform::is_path_separator(path[i])) return path.substr(0, i + 1);
    return WString();
}

WString with_separator(WString dir) {
    if (!dir.empty() && !platform::is_path_separator(dir.back())) dir.push_back(platform::kPathSeparator);
    return dir;
}

// Keeps the include depth and the current directory for the time one file is loaded.
class FileScope {
public:
    FileScope(ScriptImage& image, const WString& path) : image_(image) {
        // Raised before the depth check in load_source_file, so the destructor's decrement
        // balances it on the failing path too.
        ++image_.includeDepth;
        WString folder = folder_of(path);
        if (!folder.empty()) {
            saved_ = platform::current_directory();
            // The old directory is restored only if this change succeeded; a path without a folder
            // leaves the directory alone.
            changed_ = platform::set_current_directory(folder);
        }
    }
    ~FileScope() {
        // The including file needs its own folder back before its next local include is resolved.
        if (changed_) platform::set_current_directory(saved_);
        --image_.includeDepth;
    }
    // A copy would lower the depth twice.
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;

private:
    ScriptImage& image_;
    WString saved_;
    bool changed_ = false;
};

}  // namespace

WString cut_line(const WString& line) {
    int32_t n = int32_t(line.view().find(u'\0'));
    // A failed find becomes -1 in the cast, which means the whole line is kept.
    if (n < 0 || n > line.length()) n = line.length();
    return n > kMaxLineLength ? line.substr(0, kMaxLineLength) : n < line.length() ? line.substr(0, n) : line;
}

WString strip_leading_blanks(const WString& line) {
    int32_t i = 0;
    while (i < line.length() && is_7bit_space(line[i])) ++i;
    return line.substr(i);
}

WString strip_trailing_blanks(const WString& line) {
    int32_t n = line.length();
    while (n > 0 && is_7bit_space(line[n - 1])) --n;
    return line.substr(0, n);
}

bool cut_comment(WString& line) {
    bool include = starts_with_directive(line, DIR_INCLUDE) && !starts_with_directive(line, DIR_INCLUDE_ONCE);
    // Other directives are cut at the first semicolon, quoted or not, and their quotes need not
    // balance.
    if (line[0] == u'#' && !include) {
        for (int32_t i = 0; i < line.length(); ++i)
            if (line[i] == u';') {
                line = line.substr(0, i);
                break;
            }
        return true;
    }
    bool inDouble = false, inSingle = false;
    for (int32_t i = 0; i < line.length(); ++i) {
        char16_t c = line[i];
        // Each quote kind is ignored inside the other, so "it's" ; note is cut at the semicolon
        // and counts as balanced.
        if (c == u'"' && !inSingle) inDouble = !inDouble;
        else if (c == u'\'' && !inDouble) inSingle = !inSingle;
        else if (c == u';' && !inDouble && !inSingle) {
            line = line.substr(0, i);
            return true;
        }
    }
    return !inDouble && !inSingle;
}

bool take_continuation(WString& line) {
    int32_t n = line.length();
    // The mask also accepts characters whose low seven bits are a space, such as U+00A0, which
    // gives 0x20. A line needs some character before the blank, so " _" alone is no continuation.
    if (n < 3 || line[n - 1] != u'_' || !is_ascii_space(char16_t(line[n - 2] & 0x7F))) return false;
    // Only the underscore goes; the blank stays to separate the joined text.
    line = line.substr(0, n - 1);
    return true;
}

void store_line(ScriptImage& image, int32_t lineInFile, const WString& text, int32_t fileIndex) {
    // An empty last entry is overwritten, so a run of blank lines takes up one entry at most.
    if (image.lines.empty() || !image.lines.back().text.empty()) image.lines.emplace_back();
    SourceLine& line = image.lines.back();
    line.text = text;
    line.lineInFile = lineInFile;
    line.fileIndex = fileIndex;
}

void append_continuation(ScriptImage& image, const WString& text) {
    if (!image.lines.empty()) image.lines.back().text.append(text);
}

void report_load_error(const ScriptImage& image, int32_t code, const WString& filePath, int32_t lineInFile,
                       const WString& lineText, const WString& detail) {
    ErrorSite site;
    site.path = filePath;
    site.line = lineInFile;
    site.lineText = lineText;
    show_error(code, site, detail, image.consoleErrors, 0);
}

bool load_source_file(ScriptImage& image, WString path, int32_t fileIndex, const WString& includerPath,
                      const WString& includerText, int32_t includerLine) {
    FileScope scope(image, path);
    if (image.includeDepth >= kIncludeDepthLimit) {
        report_load_error(image, ERR_LOAD_INCLUDE_DEPTH, includerPath, includerLine, includerText);
        return false;
    }
    // Errors about the file itself name it, at the include that loaded it.
    auto file_error = [&](int32_t code) {
        report_load_error(image, code, includerPath, includerLine, includerText, WString(u"\"") + path + u"\"");
        return false;
    };
    // Counted before opening, and again for each repeated inclusion.
    if (++image.loadedFiles > kMaxScriptLoads) return file_error(ERR_LOAD_TOO_LARGE);
    TextFile file;
    if (!textfile_open(file, TF_READ, path)) return file_error(ERR_LOAD_CANNOT_OPEN);
    int32_t lineInFile = 0;
    bool continued = false;
    WString raw;
    uint64_t counted = 0;  // bytes of this file added to image.loadedBytes
    auto too_large = [&] {
        // Adds only what was read since the previous call: positions 100 and then 250 add 100 and
        // then 150.
        image.loadedBytes += file.filePos - counted;
        counted = file.filePos;
        return image.loadedBytes > kMaxScriptBytes || image.loadedLines > kMaxScriptLines;
    };
    for (;;) {
        // One byte beyond the remaining budget may be read, so that going over it can be detected.
        // It is set anew for each line because nested files spend from the same budget.
        file.readLimit = file.filePos + (kMaxScriptBytes - image.loadedBytes) + 1;
        if (!textfile_read_line(file, raw)) break;
        ++lineInFile;
        ++image.loadedLines;
        if (too_large()) return file_error(ERR_LOAD_TOO_LARGE);
        WString line = strip_leading_blanks(cut_line(raw));
        if (!cut_comment(line)) {
            report_load_error(image, ERR_LOAD_UNBALANCED_QUOTES, path, lineInFile, line);
            return false;
        }
        // Stripping after the comment is cut lets "a _ ; note" still end in the continuation mark.
        line = strip_trailing_blanks(line);
        bool continues = take_continuation(line);
        // Joined text bypasses handle_directive, so a continuation line starting with # is plain
        // text.
        if (continued && !image.lines.empty()) {
            append_continuation(image, line);
            continued = continues;
            continue;
        }
        continued = continues;
        switch (handle_directive(image, line, path, lineInFile, file)) {
            case DIRECTIVE_FAIL: return false;
            case DIRECTIVE_SKIP: break;
            case DIRECTIVE_STORE: store_line(image, lineInFile, line, fileIndex); break;
            case DIRECTIVE_STOP_FILE: return true;
        }
    }
    // Counts bytes consumed since the last check, such as a comment block that ended the file.
    if (too_large()) return file_error(ERR_LOAD_TOO_LARGE);
    // The loop ends alike on end of file and on a read error; this flag tells them apart.
    if (file.readFailed) return file_error(ERR_LOAD_CANNOT_OPEN);
    return true;
}

bool load_script(ScriptImage& image, const WString& path) {
    if (image.includeSearchDirs.empty()) init_include_search_dirs(image);
    int32_t index = include_index(image, path);
    return load_source_file(image, image.includeFiles[size_t(index)], index, path, WString(), 0);
}

void init_include_search_dirs(ScriptImage& image) {
    image.includeSearchDirs.clear();
    image.includeSearchDirs.push_back(folder_of(platform::executable_path()) + kIncludeFolderName + u"\\");
    WString value;
    if (!platform::read_user_registry_string(kRegistryKey, kIncludePathValue, value)) return;
    int32_t start = 0;
    // Running to the length inclusive makes the end act as a last separator: "a;b" yields "a" at 1
    // and "b" at 3.
    for (int32_t i = 0; i <= value.length(); ++i) {
        if (i < value.length() && value[i] != u';') continue;
        WString dir = with_separator(value.substr(start, i - start));
        start = i + 1;
        if (dir.empty() || dir.length() > kMaxPath) continue;
        // The built-in folder added first counts towards this limit.
        if (int32_t(image.includeSearchDirs.size()) == kMaxIncludeSearchDirs) return;
        image.includeSearchDirs.push_back(dir);
    }
}

// The search folders are kept, so a later load_script does not read the registry again.
void free_script_image(ScriptImage& image) {
    image.lines.clear();
    image.tokenLines.clear();
    image.includeFiles.clear();
    image.includeCounts.clear();
    image.functions = FunctionTable();
}

}  // namespace wisp
