// Attributes, time stamps and sizes: reading one path, changing every match of a pattern
// (optionally in every subfolder too).
#include "builtins/file_system/file_system_handlers.h"
#include "builtins/file_system/paths.h"
#include "values/array_block.h"

namespace wisp {

namespace {

using platform::FindEntry;

// Reads and changes the attributes and times of files and folders, and reads their sizes. The two
// assigning handlers first parse their text into a small change record, then hand it with a
// callback to walk_pattern, which applies it to a folder itself or to each match of a wildcard,
// and through walk_folder to subfolders. The record travels as an untyped pointer, so callback and
// record type must be paired correctly. Nothing is touched when the text does not parse, and a
// walk stops at its first failure, leaving earlier changes in place. The reading handlers look at
// one path and set error 1 on failure.
struct AttributeLetter {
    uint32_t bit;
    char16_t letter;
    bool settable;
};
// In the order reading lists them.
constexpr AttributeLetter kAttributeLetters[] = {
    {platform::FA_READONLY, u'R', true},   {platform::FA_ARCHIVE, u'A', true},
    {platform::FA_SYSTEM, u'S', true},     {platform::FA_HIDDEN, u'H', true},
    {platform::FA_NORMAL, u'N', true},     {platform::FA_DIRECTORY, u'D', false},
    {platform::FA_OFFLINE, u'O', true},    {platform::FA_COMPRESSED, u'C', false},
    {platform::FA_TEMPORARY, u'T', true},
};

// The attributes of a path, through a find of the exact path when the direct query fails.
uint32_t attributes_of(const WString& path) {
    uint32_t a = platform::file_attributes(path);
    FindEntry entry;
    if (a == platform::kInvalidAttributes && platform::find_entry(path, entry)) a = entry.attributes;
    return a;
}

// "+RH-A": the bits to add and to remove; false for a letter that cannot be set.
bool parse_change(const WString& text, uint32_t& add, uint32_t& remove) {
    // Letters before any sign are added, and a sign holds until the next one: "rh-a" adds R and H
    // and removes A. Empty text parses as no change at all.
    bool adding = true;
    add = remove = 0;
    for (char16_t c : text) {
        if (c == u'+' || c == u'-') {
            adding = c == u'+';
            continue;
        }
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        const AttributeLetter* found = nullptr;
        for (const AttributeLetter& l : kAttributeLetters)
            if (l.settable && l.letter == c) found = &l;
        // The outputs may already hold bits from earlier letters here, so the caller must not use
        // them after false.
        if (!found) return false;
        (adding ? add : remove) |= found->bit;
    }
    return true;
}

using Change = bool (*)(const WString& path, const void* context);

// Changes each match of `name` in `folder`, then with `recurse` does the same in every
// subfolder (links are not followed). 1 when something was changed or the recursion completed,
// 0 at the first failure.
int32_t walk_folder(const WString& folder, const WString& name, bool recurse, Change change, const void* context) {
    std::vector<FindEntry> matches;
    collect_matches(join_path(folder, name), matches);
    for (const FindEntry& m : matches)
        if (!change(join_path(folder, m.name), context)) return 0;
    // Without recursion, no match counts as failure; with it, a folder without matches is normal,
    // since matches may lie deeper.
    if (!recurse) return matches.empty() ? 0 : 1;
    std::vector<FindEntry> all;
    // A second search over all names is needed because subfolders seldom fit the caller's pattern:
    // "*.txt" would not find a folder named "logs".
    collect_matches(join_path(folder, kAllFiles), all);
    for (const FindEntry& sub : all) {
        if (!sub.is_folder() || (sub.attributes & platform::FA_REPARSE_POINT)) continue;
        if (!walk_folder(join_path(folder, sub.name), name, true, change, context)) return 0;
    }
    return 1;
}

// A path that is a folder is changed itself; with `recurse` its whole contents follow, under the
// all-files pattern. Any other path is split into a folder and a name pattern, and then only
// matches of that pattern are changed, at each level when recursing.
int32_t walk_pattern(const WString& pattern, bool recurse, Change change, const void* context) {
    WString path = normalise_path(pattern);
    if (platform::is_directory(path)) {
        if (!change(path, context)) return 0;
        return recurse ? walk_folder(path, kAllFiles, true, change, context) : 1;
    }
    return walk_folder(folder_part(path), name_part(path), recurse, change, context);
}

struct AttributeChange {
    uint32_t add, remove;
};

// Removal is applied after adding, so a letter given both ways ends up cleared. For example, a
// file with R and A under "+H-R" ends with A and H. The folder bit is masked out because it
// describes the entry and cannot be set.
bool change_attributes(const WString& path, const void* context) {
    auto* c = static_cast<const AttributeChange*>(context);
    uint32_t current = attributes_of(path);
    if (current == platform::kInvalidAttributes) return false;
    return platform::set_file_attributes(path, ((current | c->add) & ~c->remove) & ~platform::FA_DIRECTORY);
}

struct TimeChange {
    platform::FileTimeKind kind;
    uint64_t time;
};

// The context must be a TimeChange; every match gets the same time, converted once before the
// walk.
bool change_time(const WString& path, const void* context) {
    auto* c = static_cast<const TimeChange*>(context);
    return platform::set_file_time(path, c->kind, c->time);
}

// "YYYY[MM[DD[hh[mm[ss]]]]]": parts not given come from the local time now; "" is now.
bool parse_time_text(const WString& text, platform::CalendarTime& t) {
    t = platform::local_now();
    if (text.empty()) return true;
    // These limits leave a four-digit year and at most five whole pairs, which keeps the index
    // into `parts` below within its five entries.
    if (text.length() < 4 || text.length() > 14 || text.length() % 2) return false;
    for (char16_t c : text)
        if (c < u'0' || c > u'9') return false;
    auto number = [&](int32_t at, int32_t n) {
        int32_t v = 0;
        for (int32_t i = 0; i < n; ++i) v = v * 10 + (text[at + i] - u'0');
        return v;
    };
    t.year = number(0, 4);
    int32_t* parts[] = {&t.month, &t.day, &t.hour, &t.minute, &t.second};
    // "202403" runs this once and sets month 3; day, hour, minute and second keep the values of
    // the current time.
    for (int32_t k = 0; 4 + 2 * k < text.length(); ++k) *parts[k] = number(4 + 2 * k, 2);
    // With seconds given, the milliseconds of the current time would otherwise remain in the
    // stamp.
    if (text.length() == 14) t.millisecond = 0;
    return true;
}

// A missing argument or a value outside 0 to 2 falls back to kind 0. file_time_read uses the
// result as an index into the entry's times, so the range matters.
platform::FileTimeKind time_kind(Args args, size_t at) {
    int32_t k = args.size() > at ? args[at].to_int32() : 0;
    return platform::FileTimeKind(k >= 0 && k <= 2 ? k : 0);
}

// Pads on the left with zeros: 7 at width 2 gives "07". A longer number is not cut.
WString padded(int32_t v, int32_t width) {
    WString s = int64_text(v);
    while (s.length() < width) s = WString(u"0") + s;
    return s;
}

}  // namespace

int32_t file_attributes_read(ScriptRunner& runner, Args args, Variant& result) {
    uint32_t a = attributes_of(args[0].text());
    WString letters;
    // The empty text alone does not mean failure: a path with none of the listed bits gives it
    // too, without the error.
    if (a == platform::kInvalidAttributes) set_call_error(runner, 1);
    else
        for (const AttributeLetter& l : kAttributeLetters)
            if (a & l.bit) letters.push_back(l.letter);
    result.set_text(std::move(letters));
    return kBuiltinDone;
}

int32_t file_attributes_assign(ScriptRunner&, Args args, Variant& result) {
    AttributeChange change;
    bool recurse = args.size() > 2 && args[2].to_int32() == 1;
    bool ok = parse_change(args[1].text(), change.add, change.remove);
    result.set_int32(ok ? walk_pattern(args[0].text(), recurse, change_attributes, &change) : 0);
    return kBuiltinDone;
}

int32_t file_time_assign(ScriptRunner&, Args args, Variant& result) {
    platform::CalendarTime local;
    TimeChange change{time_kind(args, 2), 0};
    bool recurse = args.size() > 3 && args[3].to_int32() == 1;
    // The conversion fills change.time, so it has to run before the walk; the && also skips it
    // when the text is invalid.
    bool ok = parse_time_text(args[1].text(), local) && platform::local_to_file_time(local, change.time);
    result.set_int32(ok ? walk_pattern(args[0].text(), recurse, change_time, &change) : 0);
    return kBuiltinDone;
}

// Format 1: one text "YYYYMMDDhhmmss"; otherwise an array of the six texts.
int32_t file_time_read(ScriptRunner& runner, Args args, Variant& result) {
    FindEntry entry;
    platform::CalendarTime t;
    if (!platform::find_entry(args[0].text(), entry) ||
        !platform::file_time_to_local(entry.times[int32_t(time_kind(args, 1))], t)) {
        set_call_error(runner, 1);
        result.set_text(WString());
        return kBuiltinDone;
    }
    WString parts[6] = {padded(t.year, 4), padded(t.month, 2),  padded(t.day, 2),
                        padded(t.hour, 2), padded(t.minute, 2), padded(t.second, 2)};
    if (args.size() > 2 && args[2].to_int32() == 1) {
        WString joined;
        for (const WString& p : parts) joined.append(p);
        result.set_text(std::move(joined));
        return kBuiltinDone;
    }
    const int32_t size = 6;
    array_create(result, std::span<const int32_t>(&size, 1));
    for (int32_t i = 0; i < 6; ++i) result.array()->element(i).set_text(parts[i]);
    return kBuiltinDone;
}

int32_t file_byte_size(ScriptRunner& runner, Args args, Variant& result) {
    FindEntry entry;
    if (!platform::find_entry(args[0].text(), entry)) {
        // The error is what separates a failed lookup from an empty file, as both give 0.
        set_call_error(runner, 1);
        result.set_int32(0);
        return kBuiltinDone;
    }
    result.set_int64(int64_t(entry.size));
    return kBuiltinDone;
}

}  // namespace wisp
