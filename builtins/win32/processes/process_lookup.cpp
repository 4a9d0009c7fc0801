// Process lookup through tool-help snapshots.
#include "builtins/win32/processes/process_lookup.h"

#include <tlhelp32.h>

namespace wisp {

// Resolves a script's process reference to an identifier by scanning a fresh snapshot of the
// process list. find_process collects the entries through snapshot_processes, then tests each one
// by number and by name; the first hit in snapshot order wins. Names are compared ordinally
// without case, so the user's locale plays no part.
bool same_name(const WString& a, const wchar_t* b) {
    return CompareStringOrdinal(win32::wide(a), a.length(), b, -1, TRUE) == CSTR_EQUAL;
}

bool snapshot_processes(std::vector<ProcessEntry>& out) {
    win32::ScopedFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry)) return false;
    do {
        const wchar_t* name = entry.szExeFile;
        for (const wchar_t* p = entry.szExeFile; *p; ++p)
            if (*p == L'\\' || *p == L'/') name = p + 1;
        out.push_back({entry.th32ProcessID, win32::from_wide(name)});
    } while (Process32NextW(snapshot.get(), &entry));
    return true;
}

namespace {

// The identifier spelled by an all-digit reference, or -1.
int64_t reference_id(const WString& reference) {
    // Ten digits hold the largest DWORD, 4294967295; a bigger ten-digit number still fits int64_t
    // and simply matches no process.
    if (reference.empty() || reference.length() > 10) return -1;
    int64_t id = 0;
    for (char16_t c : reference) {
        if (c < u'0' || c > u'9') return -1;
        id = id * 10 + (c - u'0');
    }
    return id;
}

}  // namespace

LookupResult find_process(const WString& reference, DWORD& id) {
    std::vector<ProcessEntry> list;
    if (!snapshot_processes(list)) return LookupResult::Failed;
    // The -1 of a non-numeric reference cannot equal a DWORD widened to int64_t.
    const int64_t wanted = reference_id(reference);
    for (const ProcessEntry& p : list) {
        if (int64_t(p.id) == wanted || same_name(reference, win32::wide(p.exeName))) {
            id = p.id;
            return LookupResult::Found;
        }
    }
    return LookupResult::NotFound;
}

}  // namespace wisp
