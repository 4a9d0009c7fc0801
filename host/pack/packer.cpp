// The packer: loads and checks a script, gathers the files it installs, and writes a copy of
// the interpreter with the compiled-script container appended.
#include "host/pack/packer.h"

#include "builtins/table/builtin_table.h"
#include "frontend/block_check.h"
#include "frontend/container.h"
#include "frontend/error_sink.h"
#include "frontend/function_table_builder.h"
#include "frontend/source_loader.h"
#include "frontend/tokenizer.h"
#include "host/compiled_script.h"
#include "host/host_platform.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Builds a packed program from a script. pack_entry sorts the arguments, and pack loads and checks
// the script, turns it into container entries, reads the interpreter, settles the output name and
// then writes. The inputs are read and the output name is compared with them before the first
// write, so a failure up to there leaves no output behind. Script errors are shown by the loading
// and checking steps, the others through say; both give exit code 1, wrong usage gives 2.
void say(const WString& text) { platform::write_stdout(text + u"\r\n"); }

bool read_whole_file(const WString& path, std::vector<uint8_t>& bytes) {
    platform::FileHandle file = platform::file_open(path, platform::FileAccess::Read);
    if (file == platform::kInvalidFile) return false;
    int64_t size = platform::file_size(file);
    // Sizes from 2 GiB up are refused, and a read that returns fewer bytes than the size counts as
    // a failure.
    bool ok = size >= 0 && size < (int64_t(1) << 31);
    if (ok) {
        bytes.resize(size_t(size));
        ok = platform::file_read(file, bytes.data(), size) == size;
    }
    platform::file_close(file);
    return ok;
}

bool write_whole_file(const WString& path, const std::vector<uint8_t>& head, const std::vector<uint8_t>& tail) {
    platform::FileHandle file = platform::file_open(path, platform::FileAccess::ReadWriteCreate);
    if (file == platform::kInvalidFile) return false;
    bool ok = platform::file_write(file, head.data(), int64_t(head.size())) == int64_t(head.size()) &&
              platform::file_write(file, tail.data(), int64_t(tail.size())) == int64_t(tail.size());
    platform::file_close(file);
    return ok;
}

// The names of the files the script installs: the literal first argument of every install call.
std::vector<WString> installed_names(const ScriptImage& image) {
    const int32_t install = builtin_index(BuiltinRole::file_install);
    std::vector<WString> names;
    for (const TokenLine& line : image.tokenLines) {
        // A match needs four tokens: the built-in, the parenthesis, the string and at least one
        // after it, hence the bound k + 3.
        for (int32_t k = 0; k + 3 < line.size(); ++k) {
            if (line[k].kind != TK_BUILTIN || line[k].i32 != install || line[k + 1].kind != TK_OPEN_PAREN ||
                line[k + 2].kind != TK_STRING)
                continue;
            bool known = false;
            // A name used by several calls gets one entry, at its first place.
            for (const WString& name : names) known = known || name == line[k + 2].text;
            if (!known) names.push_back(line[k + 2].text);
        }
    }
    return names;
}

// Where the install call finds a name when the script runs from source: without a backslash
// in the script's folder.
WString installed_source(const WString& name, const WString& scriptFolder) {
    for (int32_t k = 0; k < name.length(); ++k)
        if (platform::is_path_separator(name[k])) return platform::full_path(name);
    // The parts are joined as they stand, so scriptFolder has to end in its separator: /s/ and
    // a.txt give /s/a.txt.
    return scriptFolder + name;
}

int pack(const WString& scriptArgument, const WString& outputArgument, const WString& interpreter) {
    WString script = platform::full_path(scriptArgument);
    ScriptImage image;
    BuiltinTableLookup lookup;
    // Set before loading, because start-up directives register through the lookup;
    // start_functions() hands them to the token stream below.
    image.builtinLookup = &lookup;
    image.consoleErrors = true;
    ShowErrorSink checks(image, script);
    // Each step builds on the one before, and the first failure ends the chain; the last two
    // return true when they found an error.
    if (!load_script(image, script) || !tokenize_all_lines(image, script) || check_block_structure(image, checks) ||
        build_function_table(image, checks))
        return 1;
    std::vector<container::Entry> entries(2);
    entries[0].name = WString(container::script_entry_name);
    entries[0].sourcePath = script;
    entries[0].data = write_token_stream(image, lookup.start_functions());
    entries[1].name = WString(container::source_map_entry_name);
    entries[1].data = write_source_map(image);
    // The cut falls after the last separator, which installed_source relies on.
    WString folder = script.substr(0, platform::file_name_start(script));
    for (const WString& name : installed_names(image)) {
        container::Entry file;
        // The entry keeps the name as the script spells it; sourcePath is where the bytes are read
        // while packing.
        file.name = name;
        file.sourcePath = installed_source(name, folder);
        if (!read_whole_file(file.sourcePath, file.data)) {
            say(u"wisp-pack: cannot read the installed file " + file.sourcePath);
            return 1;
        }
        entries.push_back(std::move(file));
    }
    std::vector<uint8_t> program;
    if (!read_whole_file(interpreter, program)) {
        say(u"wisp-pack: cannot read the interpreter " + interpreter);
        return 1;
    }
    WString output = outputArgument;
    if (output.empty()) {
        output = script;
        // Walks back to the last dot of the file name: for job.txt it stops at 4, the name is cut
        // to job and becomes job.exe. A separator ends the walk too, so a dot in a folder name is
        // left alone and a name without extension just gains .exe.
        int32_t dot = output.length();
        while (dot > 0 && output[dot - 1] != u'.' && !platform::is_path_separator(output[dot - 1])) --dot;
        if (dot > 0 && output[dot - 1] == u'.') output.resize(dot - 1);
        output += u".exe";
    }
    // The program never replaces a file it is made from.
    WString target = platform::upper_cased(platform::full_path(output));
    // Full paths in upper case make another spelling of the same path count as a clash.
    bool clash = target == platform::upper_cased(platform::full_path(interpreter));
    // The line map is made in memory and has no sourcePath, hence the test for empty.
    for (const container::Entry& entry : entries) clash = clash || (!entry.sourcePath.empty() && target == platform::upper_cased(entry.sourcePath));
    if (clash) {
        say(u"wisp-pack: the program would replace one of its own sources: " + output);
        return 1;
    }
    // The resources are written first: the container follows the image, after anything the
    // resource update rewrites.
    if (!write_whole_file(output, program, {}) || !host_platform::stamp_version(output, script)) {
        say(u"wisp-pack: cannot write " + output);
        return 1;
    }
    std::vector<uint8_t> stamped;
    // Read back because the stamp may have changed bytes and length; the container has to follow
    // the stamped program, not the bytes still held in program.
    if (!read_whole_file(output, stamped) || !write_whole_file(output, stamped, container::build_container(entries))) {
        say(u"wisp-pack: cannot write " + output);
        return 1;
    }
    return 0;
}

}  // namespace

int pack_entry(const std::vector<WString>& arguments) {
    WString interpreter, script, output;
    bool tooMany = false;
    for (size_t k = 0; k < arguments.size(); ++k) {
        const WString& argument = arguments[k];
        // The option may stand before, between or after the names and takes the next argument with
        // it; the bound keeps ++k inside the vector.
        if (argument == u"/interpreter" && k + 1 < arguments.size()) interpreter = arguments[++k];
        else if (script.empty()) script = argument;
        else if (output.empty()) output = argument;
        else tooMany = true;
    }
    if (script.empty() || tooMany) {
        say(u"usage: wisp-pack [/interpreter PATH] SCRIPT [OUTPUT]");
        return 2;
    }
    if (interpreter.empty()) interpreter = host_platform::default_interpreter();
    return pack(script, output, interpreter);
}

}  // namespace wisp
