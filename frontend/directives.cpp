// Directive handling during loading: the spelling table, include search, include-once and comment blocks.
#include "frontend/directives.h"

#include "frontend/source_loader.h"
#include "errors/error_codes.h"
#include "platform/platform.h"

namespace wisp {

// Recognises lines that begin with a directive and acts on them while their file is still being
// read. The loader passes each logical line to handle_directive, whose result tells it to store
// the line, drop it, stop the file or fail. An include enters its path in the image's list and
// then calls load_source_file again, so the included lines land where the directive stood. The
// load counts kept beside that list are what include-once reads, so a load must be counted before
// its file is read.
#define WISP_DIRECTIVE_ROW(role, spelling, length)                                   \
    {role, #role, spelling, length},
// Rows and DirectiveId values expand from the same list, so a role is also the index of its row.
const DirectiveRow kDirectives[kDirectiveCount] = {WISP_DIRECTIVES(WISP_DIRECTIVE_ROW)};
#undef WISP_DIRECTIVE_ROW

// sizeof counts the terminating zero, hence the minus one: "#bc" has size 4 and length 3.
#define WISP_DIRECTIVE_LENGTH_CHECK(role, spelling, length) \
    static_assert(sizeof(spelling) - 1 == length, "directive spelling length: " #role);
WISP_DIRECTIVES(WISP_DIRECTIVE_LENGTH_CHECK)
#undef WISP_DIRECTIVE_LENGTH_CHECK

namespace {

char16_t ascii_upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

WString strip_blanks(const WString& text) { return strip_trailing_blanks(strip_leading_blanks(text)); }

// The name of an include directive, or false when the argument is malformed.
bool parse_include(const WString& line, WString& name, bool& libraryForm) {
    int32_t i = kDirectives[DIR_INCLUDE].length;
    while (is_ascii_blank(line[i])) ++i;
    char16_t open = line[i];
    char16_t close = open == u'<' ? u'>' : open;
    // No blank is required before the delimiter, but anything else there is malformed, so
    // "#includes" fails the load instead of being ignored.
    if (open != u'"' && open != u'\'' && open != u'<') return false;
    int32_t end = i + 1;
    while (end < line.length() && line[end] != close) ++end;
    if (end >= line.length()) return false;
    // A semicolon can still be here when cut_comment took it as quoted, as in #include <a'b> ;
    // it's, where the two apostrophes pair up.
    for (int32_t k = end + 1; k < line.length() && line[k] != u';'; ++k)
        if (!is_ascii_blank(line[k])) return false;
    name = strip_blanks(line.substr(i + 1, end - i - 1));
    libraryForm = open == u'<';
    return true;
}

// Library form: the search folders in order; local form: the name itself, then the folders last to first.
WString find_include(const ScriptImage& image, const WString& name, bool libraryForm) {
    const auto& dirs = image.includeSearchDirs;
    if (libraryForm) {
        for (const WString& dir : dirs)
            if (platform::file_exists(dir + name)) return dir + name;
        return name;
    }
    // A relative name is tried against the current directory, which the loader has set to the
    // folder of the file being loaded.
    if (platform::file_exists(name)) return name;
    for (size_t i = dirs.size(); i-- > 0;)
        if (platform::file_exists(dirs[i] + name)) return dirs[i] + name;
    // An unfound name is returned unchanged, so the failure shows up as an open error in
    // load_source_file.
    return name;
}

bool is_comment_start(const WString& line) {
    return starts_with_directive(line, DIR_COMMENT_START) || starts_with_directive(line, DIR_COMMENT_START_SHORT);
}

bool is_comment_end(const WString& line) {
    return starts_with_directive(line, DIR_COMMENT_END) || starts_with_directive(line, DIR_COMMENT_END_SHORT);
}

// Skips the lines of a comment block, nested blocks included.
DirectiveResult skip_comment_block(ScriptImage& image, const WString& startLine, const WString& path,
                                   int32_t& lineInFile, TextFile& reader) {
    // Kept because lineInFile moves on, while an unclosed block is reported at its opening line.
    int32_t startNumber = lineInFile;
    int32_t depth = 1;
    WString raw;
    while (textfile_read_line(reader, raw)) {
        ++lineInFile;
        // cut_comment is not applied here, so unbalanced quotes inside a block are no error.
        WString line = strip_blanks(cut_line(raw));
        if (is_comment_start(line)) ++depth;
        else if (is_comment_end(line) && --depth == 0) return DIRECTIVE_SKIP;
    }
    report_load_error(image, ERR_LOAD_COMMENT_BLOCK, path, startNumber, startLine);
    return DIRECTIVE_FAIL;
}

// The function name of a start-up directive, upper-cased for the function-table lookup.
WString start_function_name(const WString& line) {
    WString name = strip_blanks(line.substr(kDirectives[DIR_ON_START].length));
    // The length test covers a lone quote, which would otherwise ask for a substring of length -1.
    if (name.back() == u'"') name = strip_blanks(name.length() >= 2 ? name.substr(1, name.length() - 2) : WString());
    return platform::upper_cased(name);
}

int32_t find_include_file(const ScriptImage& image, const WString& path) {
    WString upper = platform::upper_cased(path);
    for (size_t i = 0; i < image.includeFiles.size(); ++i)
        if (platform::upper_cased(image.includeFiles[i]) == upper) return int32_t(i);
    return -1;
}

}  // namespace

// This is a prefix test only: "#include-once" also matches DIR_INCLUDE, so callers must test the
// longer spelling first or exclude it.
bool starts_with_directive(const WString& line, DirectiveId id) {
    const DirectiveRow& row = kDirectives[id];
    if (line.length() < row.length) return false;
    for (int32_t i = 0; i < row.length; ++i)
        if (ascii_upper(line[i]) != ascii_upper(char16_t(row.spelling[i]))) return false;
    return true;
}

int32_t include_index(ScriptImage& image, const WString& path) {
    WString full = platform::full_path(path);
    int32_t index = find_include_file(image, full);
    if (index >= 0) {
        // The second load of a file makes its count 2, which is the value that stops it at its
        // include-once line.
        ++image.includeCounts[size_t(index)];
        return index;
    }
    image.includeFiles.push_back(full);
    // Both lists grow together, so one index serves the path and its count.
    image.includeCounts.push_back(1);
    return int32_t(image.includeFiles.size()) - 1;
}

DirectiveResult handle_directive(ScriptImage& image, const WString& line, const WString& currentFilePath,
                                 int32_t& lineInFile, TextFile& reader) {
    if (line[0] != u'#') return DIRECTIVE_STORE;
    if (starts_with_directive(line, DIR_NO_TRAY)) {
        image.noTray = true;
    } else if (starts_with_directive(line, DIR_REQUIRE_ADMIN)) {
        image.requireAdmin = true;
    } else if (starts_with_directive(line, DIR_FLAG_C)) {
        image.directiveFlagC = true;
    } else if (starts_with_directive(line, DIR_ON_START)) {
        // Without a lookup the name is not registered, yet the line is still dropped.
        if (image.builtinLookup) image.builtinLookup->register_start_function(start_function_name(line));
    } else if (starts_with_directive(line, DIR_INCLUDE_ONCE)) {
        int32_t index = find_include_file(image, currentFilePath);
        // Only the rest of the file is skipped; lines above the directive have already been stored
        // again.
        if (index >= 0 && image.includeCounts[size_t(index)] >= 2) return DIRECTIVE_STOP_FILE;
    } else if (starts_with_directive(line, DIR_INCLUDE)) {
        WString name;
        bool libraryForm = false;
        if (!parse_include(line, name, libraryForm)) {
            report_load_error(image, ERR_LOAD_BAD_INCLUDE, currentFilePath, lineInFile, line);
            return DIRECTIVE_FAIL;
        }
        int32_t index = include_index(image, find_include(image, name, libraryForm));
        // The path is looked up by index and passed by value, because nested includes may grow
        // includeFiles and move its elements.
        bool loaded = load_source_file(image, image.includeFiles[size_t(index)], index, currentFilePath, line,
                                       lineInFile);
        return loaded ? DIRECTIVE_SKIP : DIRECTIVE_FAIL;
    } else if (is_comment_start(line)) {
        return skip_comment_block(image, line, currentFilePath, lineInFile, reader);
    }
    // Unknown lines starting with # end here too, as does a stray comment end, and are dropped
    // without an error.
    return DIRECTIVE_SKIP;
}

}  // namespace wisp
