// Settings files on POSIX: the whole file is read, changed as lines and written back (UTF-8).
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/settings_file.h"

namespace wisp::platform {

namespace {

// Keeps settings in a text file of bracketed sections and key=value lines. Each operation loads
// the file into a fresh Profile, finds its section and key as line positions, edits the list of
// lines and, if something changed, writes the whole file back. Nothing is cached between calls, so
// each call sees what is on disk at that moment. Section and key names match without regard to
// ASCII case, and the first match wins when a name occurs twice.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Folds only A to Z; the bytes of other UTF-8 characters must match exactly.
bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The file as trimmed lines.
struct Profile {
    std::vector<std::string> lines;
    bool existed = false;

    // Returns false when the file cannot be opened, leaving no lines, which the writing functions
    // treat as an empty file to start from.
    bool load(const WString& file) {
        FileHandle h = file_open(file, FileAccess::Read);
        if (h == kInvalidFile) return false;
        existed = true;
        std::string text;
        char chunk[65536];
        for (int64_t got; (got = file_read(h, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(got));
        file_close(h);
        // A UTF-8 byte order mark is removed, or a header on the first line would not start with
        // '[' and its section would not be found.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            // Lines are split at '\n' and trimming removes the '\r' of Windows line ends. Blank
            // lines are kept as empty strings, so saving preserves them.
            lines.push_back(trim(text.substr(start, end - start)));
            start = end + 1;
        }
        return true;
    }

    bool save(const WString& file) const {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        // Opening empties the file before the new text is written, so the text is built completely
        // beforehand.
        FileHandle h = file_open(file, FileAccess::ReadWriteCreate);
        if (h == kInvalidFile) return false;
        bool ok = file_write(h, text.data(), int64_t(text.size())) == int64_t(text.size());
        file_close(h);
        return ok;
    }

    static bool is_header(const std::string& line) { return !line.empty() && line[0] == '['; }
    static std::string header_name(const std::string& line) {
        size_t close = line.find(']');
        // "[ Main ] x" gives "Main": the text between the brackets is trimmed and what follows is
        // ignored. Without a closing bracket the rest of the line is the name.
        return trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    }
    static std::string key_of(const std::string& line) {
        size_t eq = line.find('=');
        return eq == std::string::npos ? std::string() : trim(line.substr(0, eq));
    }

    // The header line of a section, or -1; `end` becomes the line after its last entry.
    long find(const std::string& section, size_t& end) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!is_header(lines[i]) || !same_name(header_name(lines[i]), section)) continue;
            end = i + 1;
            // Blank lines at the tail do not move end, so a new entry lands directly after the
            // last one. For "[A]", "x=1", "", "[B]" the result is header 0 and end 2, and the
            // blank line still separates the sections.
            for (size_t j = i + 1; j < lines.size() && !is_header(lines[j]); ++j)
                if (!lines[j].empty()) end = j + 1;
            return long(i);
        }
        return -1;
    }

    // Expects header and end from find() or ensure(). Lines starting with ';' are skipped, and the
    // test for '=' keeps an empty key from matching blank lines, for which key_of() also gives an
    // empty name.
    long find_key(long header, size_t end, const std::string& key) const {
        for (size_t j = size_t(header) + 1; j < end; ++j)
            if (lines[j][0] != ';' && same_name(key_of(lines[j]), key) && lines[j].find('=') != std::string::npos)
                return long(j);
        return -1;
    }

    // The section's header line, appended when missing; `end` as for find().
    long ensure(const std::string& section, size_t& end) {
        long header = find(section, end);
        if (header >= 0) return header;
        // Separates the new section from earlier text by one blank line, unless the file is empty
        // or already ends with one.
        if (!lines.empty() && !lines.back().empty()) lines.push_back(std::string());
        lines.push_back("[" + section + "]");
        end = lines.size();
        return long(lines.size() - 1);
    }
};

std::string narrow(const WString& s) { return to_utf8(s); }

// Entries of NUL-separated data up to the first empty one.
std::vector<std::string> entries_of(const WString& data) {
    std::vector<std::string> out;
    int32_t start = 0;
    for (int32_t i = 0; i <= data.length(); ++i) {
        if (i < data.length() && data[i] != 0) continue;
        // Two NULs in a row, or a NUL at the very start, end the list: "a=1", NUL, "b=2", NUL,
        // NUL, "c=3" gives two entries. The loop runs one step past the last unit so that a final
        // entry without a NUL is still taken.
        if (i == start) break;
        out.push_back(trim(to_utf8(data.c_str() + start, size_t(i - start))));
        start = i + 1;
    }
    return out;
}

}  // namespace

// The fallback covers a missing file, section or key; a key that is present with nothing after '='
// gives an empty value instead.
WString profile_read(const WString& file, const WString& section, const WString& key, const WString& fallback) {
    Profile p;
    size_t end = 0;
    long header = p.load(file) ? p.find(narrow(section), end) : -1;
    long line = header >= 0 ? p.find_key(header, end, narrow(key)) : -1;
    if (line < 0) return fallback;
    const std::string& text = p.lines[size_t(line)];
    // Only the first '=' separates, so "u=a=b" has the value "a=b".
    WString value = from_utf8(trim(text.substr(text.find('=') + 1)));
    // Cuts a long value to one unit below kProfileValueUnits.
    if (value.length() >= kProfileValueUnits) value.resize(kProfileValueUnits - 1);
    return value;
}

bool profile_write(const WString& file, const WString& section, const WString& key, const WString& value) {
    Profile p;
    p.load(file);
    size_t end = 0;
    long header = p.ensure(narrow(section), end);
    std::string entry = narrow(key) + "=" + narrow(value);
    // Searched after ensure(), because that call may append lines and sets the end which bounds
    // the search and marks the place for a new entry.
    long line = p.find_key(header, end, narrow(key));
    if (line >= 0) p.lines[size_t(line)] = entry;
    else p.lines.insert(p.lines.begin() + long(end), entry);
    return p.save(file);
}

bool profile_delete_key(const WString& file, const WString& section, const WString& key) {
    Profile p;
    if (!p.load(file)) return false;
    size_t end = 0;
    long header = p.find(narrow(section), end);
    long line = header >= 0 ? p.find_key(header, end, narrow(key)) : -1;
    // A key that is already absent counts as success, and the file is not rewritten.
    if (line < 0) return true;
    p.lines.erase(p.lines.begin() + line);
    return p.save(file);
}

bool profile_delete_section(const WString& file, const WString& section) {
    Profile p;
    if (!p.load(file)) return false;
    size_t end = 0;
    long header = p.find(narrow(section), end);
    if (header < 0) return true;
    // Runs to the next header and not just to the end from find(), so the blank lines after the
    // section go with it.
    size_t stop = size_t(header) + 1;
    while (stop < p.lines.size() && !Profile::is_header(p.lines[stop])) ++stop;
    p.lines.erase(p.lines.begin() + header, p.lines.begin() + long(stop));
    return p.save(file);
}

// Nothing to do: each change is already written out by the call that made it.
void profile_flush(const WString&) {}

bool profile_read_section(const WString& file, const WString& section, WString& data) {
    data.clear();
    Profile p;
    size_t end = 0;
    long header = p.load(file) ? p.find(narrow(section), end) : -1;
    if (header < 0) return false;
    for (size_t j = size_t(header) + 1; j < end; ++j) {
        const std::string& line = p.lines[j];
        if (line.empty()) continue;
        size_t eq = line.find('=');
        // Spaces around the first '=' are removed, so "a = 1" is returned as "a=1"; comments and
        // lines without '=' are returned whole. Each entry is followed by a NUL.
        std::string entry = eq == std::string::npos || line[0] == ';'
                                ? line
                                : trim(line.substr(0, eq)) + "=" + trim(line.substr(eq + 1));
        data.append(from_utf8(entry));
        data.push_back(0);
    }
    return !data.empty();
}

bool profile_write_section(const WString& file, const WString& section, const WString& data) {
    Profile p;
    p.load(file);
    size_t end = 0;
    long header = p.ensure(narrow(section), end);
    size_t stop = size_t(header) + 1;
    while (stop < p.lines.size() && !Profile::is_header(p.lines[stop])) ++stop;
    // Replaces the whole body, comments and blank lines included, but keeps the header line as it
    // was spelled.
    p.lines.erase(p.lines.begin() + header + 1, p.lines.begin() + long(stop));
    std::vector<std::string> entries = entries_of(data);
    p.lines.insert(p.lines.begin() + header + 1, entries.begin(), entries.end());
    // If another section follows, a blank line is put back in front of it. With the header at 0
    // and two entries, that line goes in at position 3.
    if (size_t(header) + 1 + entries.size() < p.lines.size())
        p.lines.insert(p.lines.begin() + header + 1 + long(entries.size()), std::string());
    return p.save(file);
}

// Names come in file order, each followed by a NUL, and a repeated section is listed each time. An
// empty result is reported as false.
bool profile_section_names(const WString& file, WString& names) {
    names.clear();
    Profile p;
    if (!p.load(file)) return false;
    for (const std::string& line : p.lines) {
        if (!Profile::is_header(line)) continue;
        names.append(from_utf8(Profile::header_name(line)));
        names.push_back(0);
    }
    return !names.empty();
}

}  // namespace wisp::platform
