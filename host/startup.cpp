// The start sequence: command line, script acquisition, preparation, run and clean-up.
#include "host/startup.h"

#include <new>

#include "engine/script_runner.h"
#include "frontend/block_check.h"
#include "frontend/container.h"
#include "frontend/function_table_builder.h"
#include "frontend/source_loader.h"
#include "frontend/tokenizer.h"
#include "errors/error_report.h"
#include "host/compiled_script.h"
#include "host/host_platform.h"
#include "host/script_check.h"
#include "platform/os_version.h"
#include "platform/platform.h"
#include "platform/std_input.h"

namespace wisp {

namespace {

// The folder of a full path: cut before the file part; a bare drive keeps its backslash.
WString folder_of(const WString& path, WString& fileName) {
    int32_t cut = platform::file_name_start(path);
    fileName = path.substr(cut);
    WString folder = path.substr(0, cut > 0 ? cut - 1 : 0);
    if (folder.length() == 2 && folder[1] == u':') folder.push_back(u'\\');
    return folder;
}

// Chooses and loads the script: a compiled script when the file is a container (its token
// lines are then ready), else source text; false after the failure has been shown.
bool acquire_script(StartupState& state, ScriptImage& image, bool& tokenized) {
    image.consoleErrors = state.consoleErrors;
    if (state.scriptPath.empty() && state.consoleErrors) {
        // Errors go to the console: nobody may be there to answer a dialog.
        show_error(ERR_LOAD_NO_SCRIPT, ErrorSite(), WString(), true, 0);
        return false;
    }
    if (state.scriptPath.empty()) {
        if (!host_platform::choose_script_file(state.scriptPath)) return false;
        state.pathChosenByDialog = true;
    }
    state.scriptPath = host_platform::normalise_script_path(state.scriptPath);
    int32_t compiled = load_compiled_script(image, state.scriptPath);
    tokenized = compiled == 0;
    if (tokenized) return true;
    if (compiled > 0 || state.launchMode == LAUNCH_EMBEDDED) {
        // A container without a readable script, or an executable without its own: nothing to run.
        ErrorSite site;
        site.path = state.scriptPath;
        show_error(ERR_LOAD_NO_SCRIPT, site, WString(), state.consoleErrors, 0);
        return false;
    }
    state.launchMode = LAUNCH_SOURCE_FILE;
    return load_script(image, state.scriptPath);
}

}  // namespace

StartupState& startup_state() {
    static StartupState state;
    return state;
}

// Tokens, block structure and function table; each step shows its own error.
bool prepare_script(ScriptImage& image, const WString& scriptPath, bool tokenized) {
    ShowErrorSink checkErrors(image, scriptPath);
    return (tokenized || tokenize_all_lines(image, scriptPath)) && !check_block_structure(image, checkErrors) &&
           !build_function_table(image, checkErrors);
}

// Acquires, prepares and runs the script (or relaunches elevated); returns the exit code.
int32_t load_and_run(StartupState& state, const WString& commandLineTail, const WString& savedDirectory) {
    ScriptImage image;
    image.builtinLookup = &main_runner();  // start-up directives register through it while loading
    bool tokenized = false;
    if (state.launchMode == LAUNCH_INLINE_TEXT) {
        image.consoleErrors = state.consoleErrors;
        SourceLine line;
        line.text = state.inlineScriptText;
        line.lineInFile = 1;
        line.fileIndex = -1;
        image.lines.push_back(line);
    } else {
        if (!acquire_script(state, image, tokenized)) return 1;
        state.noTrayIcon = state.noTrayIcon || image.noTray;
    }
    state.scriptFolder = folder_of(state.scriptPath, state.scriptFileName);
    int32_t exitCode = 1;
    if (state.checkOnly) {
        exitCode = check_script(image, state.scriptPath);
    } else if (prepare_script(image, state.scriptPath, tokenized)) {
        if (image.requireAdmin && state.launchMode != LAUNCH_INLINE_TEXT && !host_platform::is_administrator()) {
            WString parameters =
                state.pathChosenByDialog ? WString(u"\"") + state.scriptPath + u"\"" : commandLineTail;
            host_platform::relaunch_elevated(parameters, savedDirectory);
            exitCode = state.exitCode;
        } else if (host_platform::create_main_window()) {
            ScriptRunner& runner = main_runner();
            runner.host = &state;
            runner.options.consoleUtf8 = state.consoleUtf8;
            if (state.traceLines) start_line_trace(runner);
            state.closeMainWindow = host_platform::destroy_main_window;
            host_platform::start_tray(runner, !state.noTrayIcon);
            exitCode = run_script(image, runner);
        }
    }
    free_script_image(image);
    return exitCode;
}

// The start sequence proper; the current directory is restored at the end.
void startup_run(StartupState& state, const WString& commandLineTail) {
    WString savedDirectory = platform::current_directory();
    platform::std_input_start();  // collects standard input from here on
    parse_command_line(state, commandLineTail, container::container_probe(platform::executable_path()));
    if (state.inspect) {
        state.exitCode = host_platform::run_inspector(state.inspectPointer, state.inspectReports);
        return;
    }
    if (!state.misplacedSwitch.empty()) {
        ErrorSite site;
        site.path = state.misplacedSwitch;
        show_error(ERR_LOAD_MISPLACED_SWITCH, site, WString(), true, 0);
        state.exitCode = 1;
    } else {
        state.exitCode =
            state.launchMode == LAUNCH_REFUSE ? -1 : load_and_run(state, commandLineTail, savedDirectory);
    }
    platform::set_current_directory(savedDirectory);
}

int process_entry(const WString& commandLineTail) {
    StartupState& state = startup_state();
    if (!os_version().is2000OrLater) return 1;
    state.exitCode = 0;
    state.exitReason = EXIT_END_OF_SCRIPT;
    state.themeQueryResult = host_platform::theme_query();
    state.savedForegroundLockTimeout = host_platform::save_and_clear_foreground_lock();
    try {
        startup_run(state, commandLineTail);
    } catch (const std::bad_alloc&) {
        // Allocation failure unwinds the whole run to here: one report, exit code 1.
        ErrorSite site;
        site.path = state.scriptPath;
        site.line = main_runner().currentLine;
        show_error(ERR_OUT_OF_MEMORY, site, WString(), state.consoleErrors, 0);
        state.exitCode = 1;
    }
    host_platform::restore_foreground_lock(state.savedForegroundLockTimeout);
    host_platform::release_theme_query();
    return state.exitCode;
}

}  // namespace wisp
