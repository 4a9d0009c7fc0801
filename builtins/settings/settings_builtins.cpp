// Settings-file built-ins: values, keys and whole sections of INI files, section names and
// renaming; the installer of the settings group (the environment handlers are beside it).
#include <vector>

#include "builtins/api.h"
#include "builtins/file_system/paths.h"
#include "builtins/settings/environment_builtins.h"
#include "platform/files.h"
#include "platform/settings_file.h"
#include "values/array_block.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Every settings built-in works on the full path, so a bare name never means the system folder.
WString settings_path(const Variant& v) { return normalise_path(v.text()); }

// A section's NUL-ended entries as (key, value) pairs: comments, entries without `=` skipped.
std::vector<std::pair<WString, WString>> parse_section(const WString& data) {
    // Walks the data entry by entry; file order and repeated keys are kept because the pairs go
    // into a plain vector.
    std::vector<std::pair<WString, WString>> entries;
    const char16_t* p = data.c_str();
    const char16_t* end = p + data.length();
    // An empty entry ends the data, so a second NUL in a row stops the walk even before the end of
    // the text.
    while (p < end && *p) {
        const char16_t* stop = p;
        while (stop < end && *stop) ++stop;
        // The first equals sign divides the entry: "a=b=c" gives key "a" and value "b=c".
        const char16_t* eq = p;
        while (eq < stop && *eq != u'=') ++eq;
        if (*p != u';' && eq < stop) entries.emplace_back(WString(p, int32_t(eq - p)), WString(eq + 1, int32_t(stop - eq - 1)));
        // Steps over the NUL; if the last entry has none, this moves past the end and the loop
        // condition stops.
        p = stop + 1;
    }
    return entries;
}

// The names of NUL-ended data, in order.
std::vector<WString> split_names(const WString& data) {
    std::vector<WString> names;
    int32_t start = 0;
    for (int32_t i = 0; i < data.length(); ++i) {
        // Only a NUL closes a name. Unlike parse_section, an empty name does not end the walk but
        // is kept as an entry.
        if (data[i]) continue;
        names.emplace_back(data.c_str() + start, i - start);
        start = i + 1;
    }
    // Picks up a last name that has no NUL after it.
    if (start < data.length()) names.emplace_back(data.c_str() + start, data.length() - start);
    return names;
}

// A success flushes the system's copy of the file; the result is 1 or 0.
int32_t changed(const WString& file, bool ok, Variant& result) {
    if (ok) platform::profile_flush(file);
    result.set_int32(ok ? 1 : 0);
    return kBuiltinDone;
}

int32_t settings_read(ScriptRunner&, Args args, Variant& result) {
    result.set_text(platform::profile_read(settings_path(args[0]), args[1].text(), args[2].text(), args[3].text()));
    return kBuiltinDone;
}

int32_t settings_write(ScriptRunner&, Args args, Variant& result) {
    // The path is resolved once, so the write and the flush that follows it name the same file.
    WString file = settings_path(args[0]);
    return changed(file, platform::profile_write(file, args[1].text(), args[2].text(), args[3].text()), result);
}

int32_t settings_delete(ScriptRunner&, Args args, Variant& result) {
    WString file = settings_path(args[0]);
    platform::FindEntry found;
    // The file counts as missing only when both the attribute query and the directory search fail;
    // the result is then 0 and no delete is attempted.
    if (platform::file_attributes(file) == platform::kInvalidAttributes && !platform::find_entry(file, found)) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    // Leaving out the key argument removes the whole section, not just one entry.
    bool wholeSection = !argument_given(args, 2);
    bool ok = wholeSection ? platform::profile_delete_section(file, args[1].text())
                           : platform::profile_delete_key(file, args[1].text(), args[2].text());
    return changed(file, ok, result);
}

int32_t settings_read_section(ScriptRunner& runner, Args args, Variant& result) {
    WString data;
    std::vector<std::pair<WString, WString>> entries;
    if (platform::profile_read_section(settings_path(args[0]), args[1].text(), data)) entries = parse_section(data);
    // A failed read and a section without a single usable entry end alike: error 1, with the
    // result left as it was.
    if (entries.empty()) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // Row 0 is reserved for the count, so two entries make an array of 3 rows by 2 columns.
    const int32_t sizes[2] = {int32_t(entries.size()) + 1, 2};
    array_create(result, sizes);
    ArrayBlock& a = *result.array();
    a.element(0).set_int32(int32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        // Elements are stored row by row, so row r starts at index 2r: the first entry fills
        // elements 2 and 3, the second 4 and 5.
        a.element(int32_t(i + 1) * 2).set_text(entries[i].first);
        a.element(int32_t(i + 1) * 2 + 1).set_text(entries[i].second);
    }
    return kBuiltinDone;
}

// Section data from a two-column array (rows from `firstRow`) or a text of lines.
bool section_data(Args args, WString& data) {
    const Variant& source = args[2];
    if (array_dimension(source, 0) == 2 && array_dimension(source, 2) == 2) {
        // Starting at row 1 by default skips the count row, so an array from settings_read_section
        // can be written back as it is. An explicit 0 includes row 0, and a negative value falls
        // back to 1.
        int32_t first = args.size() > 3 ? args[3].to_int32() : 1;
        if (first < 0) first = 1;
        ArrayBlock& a = *source.array();
        for (int32_t row = first; row < a.size(0); ++row) {
            // Each row becomes "key=value" and a NUL, the same form that parse_section takes
            // apart.
            data.append(a.element(row * 2).text()).push_back(u'=');
            data.append(a.element(row * 2 + 1).text()).push_back(0);
        }
        // The extra NUL after the last entry's own marks the end of the block.
        data.push_back(0);
        return true;
    }
    if (!source.is_string()) return false;
    const WString& text = source.text();
    // Leading line feeds are skipped because each would become a NUL, and a NUL at the very start
    // reads as the end of the data.
    int32_t i = 0;
    while (i < text.length() && text[i] == u'\n') ++i;
    // Every line feed turns into an entry end: "a=1", line feed, "b=2" becomes two NUL-ended
    // entries once the two NULs below close the last entry and the block.
    for (; i < text.length(); ++i) data.push_back(text[i] == u'\n' ? char16_t(0) : text[i]);
    data.push_back(0);
    data.push_back(0);
    return true;
}

int32_t settings_write_section(ScriptRunner& runner, Args args, Variant& result) {
    WString data;
    // A source that is neither a two-column array nor a string stops here, before the file is
    // touched.
    if (!section_data(args, data)) {
        set_call_error(runner, 1);
        result.set_int32(0);
        return kBuiltinDone;
    }
    WString file = settings_path(args[0]);
    return changed(file, platform::profile_write_section(file, args[1].text(), data), result);
}

int32_t settings_section_names(ScriptRunner& runner, Args args, Variant& result) {
    WString data;
    std::vector<WString> names;
    if (platform::profile_section_names(settings_path(args[0]), data)) names = split_names(data);
    // An unreadable file and one without sections both give error 1 and leave the result alone.
    if (names.empty()) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // Element 0 holds the number of names, so three names need four elements and the first name
    // sits at index 1.
    const int32_t size = int32_t(names.size()) + 1;
    array_create(result, std::span<const int32_t>(&size, 1));
    ArrayBlock& a = *result.array();
    a.element(0).set_int32(int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) a.element(int32_t(i + 1)).set_text(names[i]);
    return kBuiltinDone;
}

// Copies the old section's whole data under the new name, then deletes the old one; a rename
// onto the same name (in any letter case) keeps the section as it is.
int32_t settings_rename_section(ScriptRunner& runner, Args args, Variant& result) {
    // The result starts at 0 so that the early exits below report failure without setting it
    // again.
    result.set_int32(0);
    WString file = settings_path(args[0]);
    const WString& from = args[1].text();
    const WString& to = args[2].text();
    WString data, existing;
    // A missing old section gives 0 without an error value, which sets it apart from the name
    // clash below.
    if (!platform::profile_read_section(file, from, data)) return kBuiltinDone;
    // Overwriting needs a numeric argument above 0; a string such as "1" does not count.
    bool overwrite = args.size() > 3 && args[3].is_number() && args[3].to_double() > 0;
    if (platform::profile_read_section(file, to, existing) && !overwrite) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // This exit has to come before the copy: with equal names the delete at the end would remove
    // the section that had just been written.
    if (platform::upper_cased(from) == platform::upper_cased(to)) {
        result.set_int32(1);
        return kBuiltinDone;
    }
    // Adds the NUL that closes the block after the last entry, as section_data does.
    data.push_back(0);
    // The old section is deleted only after the copy was written, so a failed write leaves it in
    // place. If just the delete fails, both sections exist and the result is 0.
    bool ok = platform::profile_write_section(file, to, data) && platform::profile_delete_section(file, from);
    return changed(file, ok, result);
}

}  // namespace

void install_settings_builtins() {
    // The environment handlers share this table, so their roles are installed together with those
    // of the settings file.
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::settings_read, settings_read},
        {BuiltinRole::settings_write, settings_write},
        {BuiltinRole::settings_delete, settings_delete},
        {BuiltinRole::settings_read_section, settings_read_section},
        {BuiltinRole::settings_write_section, settings_write_section},
        {BuiltinRole::settings_section_names, settings_section_names},
        {BuiltinRole::settings_rename_section, settings_rename_section},
        {BuiltinRole::env_variable_read, env_variable_read},
        {BuiltinRole::env_variable_write, env_variable_write},
        {BuiltinRole::env_change_broadcast, env_change_broadcast},
    };
    install_builtins(BuiltinGroup::settings, kBindings);
}

}  // namespace wisp
