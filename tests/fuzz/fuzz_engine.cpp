// Fuzz target for the engine: random scripts are loaded, tokenized, checked and run to their end.
//
// Input layout: byte 0 selects the form. Below 0x20 the rest is the script file as it stands.
// From 0x20 on the rest drives a generator that writes a script from tables of statements,
// literals, operators, variables, macros and the built-ins of this build; from 0x80 on its
// blocks, functions and cases are balanced (so most scripts pass the block check and run deep),
// below that each block line stands alone. A few generator choices copy raw input bytes into
// text literals.
//
// From 0xC0 on the script is also compared: it runs as usual (compiled function bodies, line code
// and expression programs), with function bodies through the line code alone, with every line
// through the statement executor (the expression programs still on), and with every expression
// and statement through the plain evaluator; any difference in what the runs
// print (output, error number, line and column, exit code) aborts. Those scripts leave out what depends on the
// clock or chance (timers, performance counters, random numbers, time macros); a run that reached
// the allocation cap or the guard of the machine stack (error 154) is not compared.
//
// Each input gets a fresh runner, freed at the end, on a thread with the interpreter's large
// stack (calls nest 3,900 levels). The runner has a statement budget and instant waits, and the
// bytes a run may allocate are capped (past the cap its next statement ends it), so endless
// loops, long pauses and runaway texts end quickly. Built-ins that touch files, settings, the
// environment, standard input or standard error are hidden from the scripts.
#include <pthread.h>
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/block_pool.h"
#include "builtins/table/builtin_table.h"
#include "engine/script_runner.h"
#include "frontend/block_check.h"
#include "frontend/function_table_builder.h"
#include "frontend/keywords.h"
#include "frontend/source_loader.h"
#include "frontend/tokenizer.h"
#include "errors/error_report.h"
#include "host/startup.h"

namespace {

using namespace wisp;

constexpr uint64_t kStatementBudget = 8000;  // room for the 3,900-level recursion
constexpr size_t kAllocationCap = size_t(96) << 20;
constexpr size_t kRunStack = size_t(16) << 20;  // as wisp.exe's main thread (its --stack link option)
constexpr int kMaxBlockDepth = 5;
constexpr int kMaxExpressionDepth = 4;

// ---- what a script may call ----

bool hidden_builtin(const BuiltinRow& row) {
    switch (row.group) {
        case BuiltinGroup::files:
        case BuiltinGroup::file_system:
        case BuiltinGroup::settings:  // also the environment
        case BuiltinGroup::console:   // standard input and error
            return row.role != BuiltinRole::console_write_out;
        default:
            return row.role == BuiltinRole::unspecified_builtin || builtin_group_win32_only(row.group);
    }
}

// The runner with the hidden built-ins taken out of its name lookup.
class FuzzRunner : public ScriptRunner {
public:
    int32_t find_builtin(const WString& upperName) const override {
        int32_t index = ScriptRunner::find_builtin(upperName);
        return index >= 0 && hidden_builtin(builtin_row(index)) ? -1 : index;
    }
};

std::vector<const BuiltinRow*> g_builtins;  // the callable ones, for the generator

// ---- the allocation cap ----

thread_local bool t_counting = false;
size_t g_allocated = 0;
bool g_reachedCap = false;  // the cap ended the last run
ScriptRunner* g_runner = nullptr;

void count_allocation(const volatile void*, size_t size) {
    if (!t_counting) return;
    g_allocated += size;
    if (g_allocated > kAllocationCap && g_runner) {
        g_runner->statementBudget = 1;
        g_reachedCap = true;
    }
}

void ignore_free(const volatile void*) {}

// ---- the generator ----

// The first kArrayCount variables hold arrays after the prelude.
const char* const kVariables[] = {"$arr", "$m", "$Args", "$a", "$b", "$c", "$i", "$s", "$x", "$ArgsText", "$new"};
constexpr int kArrayCount = 3;
const char kPrelude[] = "$a = 1\n$b = -2\n$c = \"c\"\n$i = 0\n$s = \"s\"\n$x = 1.5\n"
                        "Var $arr[4] = [1, \"two\", 3.5]\nVar $m[2][3] = [[1], [2, 3]]\n";
// A compared script shows the prelude's variables when it ends, however it ends.
const char kShowAtExit[] = "OnExitAdd(\"show\")\nFunction show()\n"
                           "Print($a & \"|\" & $b & \"|\" & $c & \"|\" & $i & \"|\" & $s & \"|\" & $x & @CRLF)\n"
                           "EndFunction\n";
const char* const kLiterals[] = {
    "0", "1", "-1", "2", "3", "7", "255", "65536", "2147483647", "2147483648", "-2147483648",
    "9223372036854775807", "0x7FFFFFFF", "0xFFFFFFFF", "0x80000000", "1.5", "-0.0", "0.1", "1e308", "1e-320",
    "2.9999999999999996", "\"\"", "\"abc\"", "'ABC'", "\"a\"\"b\"", "\"0x0102\"", "\" 42abc\"", "\"1e1\"",
    "\"-1.5e3\"", "\"%PATH%\"", "\"%%x%\"", "\"$a$ @CRLF@ $$\"", "True", "False", "Default", "\"f\"", "\"g\"",
    "\"\xC3\xA9\xE2\x82\xAC\"", "\"x\xF0\x9F\x98\x80y\"",
};
const char* const kBinaryOperators[] = {"+", "-", "*", "/", "^", "&", "=", "==", "<>", "<", ">", "<=", ">=",
                                        "And", "Or"};
const char* const kCompoundOperators[] = {"=", "+=", "-=", "*=", "/=", "&="};
const char* const kMacros[] = {"@Error", "@Extended", "@CRLF", "@TAB", "@LF", "@ArgCount", "@Line", "@ScriptFile",
                               "@One", "@Zero", "@Year", "@Millisecond", "@ExitCode", "@ExitReason", "@NoSuchMacro"};
const char* const kFunctions[] = {"f", "g", "h", "r"};
const char* const kParameters[] = {"$a", "ByRef $b", "$c = 1", "Const $d = -2", "$e = \"x\"", "ByRef $arr",
                                   "$n", "Const ByRef $s", "$a"};
const char* const kDeclarations[] = {"Var", "Local", "Global", "Const", "Static", "Local Const", "Global Const",
                                     "Static Local", "Static Global"};
const char* const kEnumHeads[] = {"Enum", "Global Enum", "Enum Step *2", "Enum Step -3", "Enum Step +5",
                                  "Local Enum Step 0"};
// Lines a block statement can stand next to when blocks are not balanced, and stray tokens.
const char* const kLoneLines[] = {"EndIf", "Else", "ElseIf 1 Then", "EndWhile", "Until 1", "Next", "Case 1",
                                  "Case Else", "EndSelect", "EndSwitch", "EndFunction", "EndWith", "FallThrough",
                                  "Function f()", "Break", "Continue 2", "#run-function-at-start f",
                                  "#include-once", "Then", "If 1", "For $i", "For $i = 1", "Switch", "Do 1"};
const char* const kActions[] = {"Break", "Continue", "Return", "Return $a", "Exit", "$i += 1", "Exit $i"};
const char* const kStrayTokens[] = {",", ")", "(", "[", "]", "=", "_", "$", "@", ".x", "Then", "To", "Step",
                                    "In", "ByRef", "Next", "\"", "0x", "1.e", ";"};
// Runner statements; each % is filled with an expression.
const char* const kRunnerLines[] = {"Sleep(%)", "TimerAdd(\"f\", %)", "TimerAdd(\"r\", %)", "TimerRemove(%)",
                                    "TimerRemove()", "$x = OnExitAdd(\"g\") + %", "OnExitRemove(\"g\")",
                                    "ErrorSet(%, %)", "ExtendedSet(%)", "$x = Call(\"f\", %) & @Error & @Extended"};

// What a compared script leaves out: what depends on the clock or chance.
bool varies_between_runs(const char* text) {
    for (const char* prefix : {"Timer", "Random", "Perf", "@Year", "@Millisecond"})
        if (std::strncmp(text, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

class Generator {
public:
    Generator(const uint8_t* data, size_t size, bool balanced, bool repeatable)
        : data_(data), size_(size), balanced_(balanced), repeatable_(repeatable) {}

    std::string script() {
        if (balanced_) out_ = kPrelude;
        if (repeatable_) out_ += kShowAtExit;
        while (more()) {
            if (next() % 6 == 0 && functionsDefined_ < std::size(kFunctions)) function();
            else statement(0);
        }
        return out_;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool balanced_;
    bool repeatable_;
    size_t functionsDefined_ = 0;
    std::string out_;

    bool more() const { return pos_ < size_; }
    uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    template <size_t N>
    void pick(const char* const (&table)[N]) {
        const char* text = table[next() % N];
        out_ += repeatable_ && varies_between_runs(text) ? table[0] : text;
    }
    void end_line() { out_ += next() & 1 ? "\r\n" : "\n"; }
    void line(const char* text) {
        out_ += text;
        end_line();
    }

    // A text literal holding the next few raw input bytes (quotes and line ends replaced).
    void raw_text() {
        out_ += '"';
        for (int n = next() % 16; n > 0; --n) {
            char c = char(next());
            out_ += c == '"' || c == '\n' || c == '\r' ? '?' : c;
        }
        out_ += '"';
    }

    // A variable, arrays mostly with subscripts.
    void variable(int depth) {
        int which = next() % std::size(kVariables);
        out_ += kVariables[which];
        if (next() % 8 >= (which < kArrayCount ? 6 : 1)) return;
        for (int n = which == 1 ? 2 : next() % 2 + 1; n > 0; --n) {
            out_ += '[';
            expression(depth + 1);
            out_ += ']';
        }
    }

    void arguments(int count, int depth) {
        out_ += '(';
        for (int i = 0; i < count; ++i) {
            if (i) out_ += ", ";
            expression(depth + 1);
        }
        out_ += ')';
    }

    void builtin_call(int depth) {
        const BuiltinRow* chosen = g_builtins[next() % g_builtins.size()];
        if (repeatable_ && varies_between_runs(chosen->spelling)) chosen = g_builtins[0];
        const BuiltinRow& row = *chosen;
        uint8_t b = next();
        int count = row.minArgs + b % 3;
        if (count > row.maxArgs) count = row.maxArgs;
        if (b >= 0xF0) count = b & 1 ? row.minArgs - 1 : row.maxArgs + 1;  // a wrong count now and then
        out_ += row.spelling;
        arguments(count < 0 ? 0 : count, depth);
    }

    void expression(int depth) {
        uint8_t b = next();
        if (b >= 0xFC) {  // the rare operand that is an error
            if (b & 1) pick(kStrayTokens);
            else out_ += "[1, [2, 3], \"x\"]";
            return;
        }
        switch (depth >= kMaxExpressionDepth ? b % 4 : b % 14) {
            case 0: case 1: pick(kLiterals); break;
            case 2: variable(depth); break;
            case 3: pick(kMacros); break;
            case 4: case 5: case 6:
                expression(depth + 1);
                out_ += ' ';
                pick(kBinaryOperators);
                out_ += ' ';
                expression(depth + 1);
                break;
            case 7:
                out_ += '(';
                expression(depth + 1);
                out_ += ')';
                break;
            case 8:
                out_ += b & 0x10 ? "Not " : b & 0x20 ? "-" : "+";
                expression(depth + 1);
                break;
            case 9: case 10: builtin_call(depth); break;
            case 11:
                pick(kFunctions);
                arguments(next() % 4, depth);
                break;
            case 12: raw_text(); break;
            default: out_ += "Call(\""; pick(kFunctions); out_ += "\", "; expression(depth + 1); out_ += ')'; break;
        }
    }

    // Statements until the byte says stop (at most three), each on its own line.
    void body(int depth) {
        for (int n = next() % 4; n > 0 && more(); --n) statement(depth + 1);
    }

    // Header line, body, and (balanced) the closing line of a block.
    void block(const char* close, int depth) {
        end_line();
        if (!balanced_) return;
        body(depth);
        line(close);
    }

    void function() {
        const char* name = kFunctions[functionsDefined_++];
        out_ += "Function ";
        out_ += name;
        out_ += '(';
        for (int n = next() % 4, i = 0; i < n; ++i) {
            if (i) out_ += ", ";
            pick(kParameters);
        }
        out_ += ')';
        block("EndFunction", 0);
    }

    void statement(int depth) {
        uint8_t b = next();
        int kind = b % 26;
        if (balanced_ && (kind == 20 || kind == 21) && b < 0xC0) kind = 0;  // rarer where blocks balance
        if (depth >= kMaxBlockDepth && kind >= 10 && kind <= 16) kind = 0;  // no more nesting
        switch (kind) {
            case 0: case 1:
                variable(0);
                out_ += ' ';
                pick(kCompoundOperators);
                out_ += ' ';
                expression(0);
                break;
            case 2:
                pick(kDeclarations);
                out_ += ' ';
                for (int n = next() % 3 + 1, i = 0; i < n; ++i) {
                    if (i) out_ += ", ";
                    pick(kVariables);
                    if (next() & 1) { out_ += '['; pick(kLiterals); out_ += ']'; }
                    if (next() & 1) { out_ += " = "; expression(1); }
                }
                break;
            case 3:
                out_ += b & 0x80 ? "Resize " : "Var ";
                pick(kVariables);
                for (int n = next() % 3 + 1; n > 0; --n) { out_ += '['; expression(2); out_ += ']'; }
                if (next() % 4 == 0) { out_ += " = "; expression(1); }
                break;
            case 4:
                pick(kEnumHeads);
                out_ += ' ';
                pick(kVariables);
                out_ += ", ";
                pick(kVariables);
                out_ += " = ";
                pick(kLiterals);
                break;
            case 5: case 6: builtin_call(0); break;
            case 7:
                pick(kFunctions);
                arguments(next() % 4, 0);
                break;
            case 8:
                out_ += "If ";
                expression(0);
                out_ += " Then ";
                simple_statement();
                break;
            case 9:
                out_ += b & 0x80 ? "Return " : "Exit ";
                if (next() & 1) expression(0);
                break;
            case 10: {
                out_ += "If ";
                expression(0);
                out_ += " Then";
                end_line();
                if (!balanced_) return;
                body(depth);
                for (int n = next() % 3; n > 0; --n) {
                    out_ += "ElseIf ";
                    expression(0);
                    out_ += " Then";
                    end_line();
                    body(depth);
                }
                if (next() & 1) { line("Else"); body(depth); }
                out_ += "EndIf";
                break;
            }
            case 11:
                out_ += "While ";
                expression(0);
                block("EndWhile", depth);
                return;
            case 12:
                line("Do");
                if (!balanced_) return;
                body(depth);
                out_ += "Until ";
                expression(0);
                break;
            case 13:
                out_ += "For ";
                pick(kVariables);
                if (b & 0x80) {
                    out_ += " In ";
                    pick(kVariables);
                } else {
                    out_ += " = ";
                    expression(1);
                    out_ += " To ";
                    expression(1);
                    if (next() & 1) { out_ += " Step "; expression(1); }
                }
                block("Next", depth);
                return;
            case 14: case 15: {
                bool select = kind == 14;
                if (select) {
                    out_ += "Select";
                } else {
                    out_ += "Switch ";
                    expression(0);
                }
                end_line();
                if (!balanced_) return;
                for (int n = next() % 3 + 1; n > 0; --n) {
                    out_ += "Case ";
                    if (next() % 4 == 0) out_ += "Else";
                    else if (select) expression(0);
                    else { expression(1); out_ += ", "; expression(1); out_ += " To "; expression(1); }
                    end_line();
                    body(depth);
                    if (next() % 4 == 0) line("FallThrough");
                }
                out_ += select ? "EndSelect" : "EndSwitch";
                break;
            }
            case 16:
                out_ += "With ";
                pick(kVariables);
                block("EndWith", depth);
                return;
            case 17:
                out_ += b & 0x80 ? "Continue" : "Break";
                if (next() & 1) { out_ += ' '; pick(kLiterals); }
                break;
            case 18:
                if (repeatable_) {
                    out_ += "Sleep(";
                    expression(1);
                    out_ += ')';
                    break;
                }
                for (const char* c = kRunnerLines[next() % std::size(kRunnerLines)]; *c; ++c) {
                    if (*c == '%') expression(1);
                    else out_ += *c;
                }
                break;
            case 19:
                out_ += "Print(";
                expression(0);
                out_ += " & @CRLF)";
                break;
            case 20: pick(kLoneLines); break;
            case 21:  // a line of loose tokens: keywords, names and punctuation
                for (int n = next() % 6 + 1; n > 0; --n) {
                    uint8_t t = next();
                    if (t & 1) out_ += keyword_spelling(t / 2 % kKeywordCount);
                    else expression(kMaxExpressionDepth);
                    out_ += ' ';
                }
                break;
            case 22:  // recursion without an end
                out_ += "r(";
                expression(1);
                out_ += ")";
                break;
            case 23:  // an appending loop
                out_ += b & 0x80 ? "$s = $s & " : "$s &= $s & ";
                expression(1);
                break;
            default:
                simple_statement();
                return;
        }
        end_line();
    }

    // A statement that opens no block (the action of a one-line conditional).
    void simple_statement() {
        switch (next() % 4) {
            case 0: variable(0); out_ += " = "; expression(0); break;
            case 1: builtin_call(0); break;
            case 2: pick(kFunctions); arguments(next() % 3, 0); break;
            default:
                if (balanced_) pick(kActions);
                else pick(kLoneLines);
                break;
        }
        end_line();
    }
};

// ---- running one script ----

std::string g_folder;
std::string g_scriptPath;

void remove_scratch() {
    unlink(g_scriptPath.c_str());
    unlink((g_folder + "/out.txt").c_str());
    rmdir(g_folder.c_str());
}

// How a run executes its lines (see the file comment).
enum class RunPath { FunctionCode, LineCode, Statements, Plain };
RunPath g_path = RunPath::FunctionCode;
int g_exitCode = 0;

// Loads, prepares and runs the script file on a fresh runner, as start-up does.
void* run_script_file(void*) {
    pool_adopt();
    WString path = from_utf8(g_scriptPath);
    FuzzRunner runner;
    RunHost& start = *runner.host;
    start.scriptPath = path;
    start.scriptFolder = from_utf8(g_folder);
    start.scriptFileName = WString(u"main.wsp");
    start.launchMode = LAUNCH_SOURCE_FILE;
    start.consoleErrors = true;
    start.exitCode = 0;
    start.exitReason = EXIT_END_OF_SCRIPT;
    start.exitRequested = false;
    g_exitCode = 0;

    runner.statementBudget = kStatementBudget;
    runner.instantWaits = true;
    runner.functionCodeOff = g_path != RunPath::FunctionCode;
    runner.lineCodeOff = g_path != RunPath::FunctionCode && g_path != RunPath::LineCode;
    runner.plainEvaluation = g_path == RunPath::Plain;
    ScriptImage image;
    image.consoleErrors = true;
    image.builtinLookup = &runner;
    g_allocated = 0;
    g_runner = &runner;
    t_counting = true;
    ShowErrorSink checkErrors(image, path);
    if (load_script(image, path) && tokenize_all_lines(image, path) && !check_block_structure(image, checkErrors) &&
        !build_function_table(image, checkErrors))
        run_script(image, runner);
    g_exitCode = start.exitCode;
    t_counting = false;
    g_runner = nullptr;
    free_script_image(image);
    return nullptr;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
}

void run_on_large_stack(RunPath path) {
    g_path = path;
    g_reachedCap = false;
    pthread_attr_t attributes;
    pthread_t thread;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kRunStack);
    if (pthread_create(&thread, &attributes, run_script_file, nullptr) != 0) std::abort();
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}

// One run with standard output and error going to a file; what they received, and the exit code.
std::string run_captured(RunPath runPath) {
    std::string path = g_folder + "/out.txt";
    int file = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (file < 0) std::abort();
    std::fflush(stdout);
    std::fflush(stderr);
    int savedOut = dup(1), savedErr = dup(2);
    dup2(file, 1);
    dup2(file, 2);
    run_on_large_stack(runPath);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(file);
    std::ifstream in(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path.c_str());
    return got + "\nexit " + std::to_string(g_exitCode);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/wisp-fuzz-engine-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_folder = pattern;
    g_scriptPath = g_folder + "/main.wsp";
    std::atexit(remove_scratch);
    // What the scripts print goes nowhere.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    int32_t count = 0;
    builtin_row(0, &count);
    for (int32_t i = 0; i < count; ++i)
        if (!hidden_builtin(builtin_row(i))) g_builtins.push_back(&builtin_row(i));
    __sanitizer_install_malloc_and_free_hooks(count_allocation, ignore_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text = data[0] < 0x20 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                      : Generator(data + 1, size - 1, data[0] >= 0x80, data[0] >= 0xC0).script();
    write_file(g_scriptPath, text);
    if (data[0] < 0xC0) {
        run_on_large_stack(RunPath::FunctionCode);
        return 0;
    }
    const char* const names[] = {"function code", "line code", "statements", "plain"};
    constexpr int kPaths = 4;
    std::string outputs[kPaths];
    bool capped = false, stackBound = false;
    for (int k = 0; k < kPaths; ++k) {
        outputs[k] = run_captured(RunPath(k));
        capped = capped || g_reachedCap;
        // Error 154 guards the machine stack, which the paths use at different rates.
        stackBound = stackBound || outputs[k].find("error 154:") != std::string::npos;
    }
    if (capped || stackBound) return 0;
    for (int k = 1; k < kPaths; ++k) {
        if (outputs[k] == outputs[0]) continue;
        std::fprintf(stderr, "fuzz_engine: the runs differ\n--- script\n%s\n--- %s\n%s\n--- %s\n%s\n", text.c_str(),
                     names[0], outputs[0].c_str(), names[k], outputs[k].c_str());
        std::abort();
    }
    return 0;
}
