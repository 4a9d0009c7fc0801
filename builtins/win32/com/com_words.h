// The words of the automation built-ins: the error-handler word and the properties of the
// error-handler object, the sink's disconnect member. Kept free of Win32 headers so tools
// outside wisp.exe (names.tsv) can list them.
#pragma once

#define WISP_COM_ERROR_HANDLER_WORD "ErrorHandler"
#define WISP_COM_SINK_STOP "Stop"

// The values of a class name's registration that the object-information kinds 3 to 5 read
// (kind 4 falls back to its second name when the first is empty).
#define WISP_COM_INFO_VALUE_3 "FriendlyName"
#define WISP_COM_INFO_VALUE_4 "InfoUrl"
#define WISP_COM_INFO_VALUE_4_ELSE "HelpFile"
#define WISP_COM_INFO_VALUE_5 "Vendor"

// X(role, spelling, dispatch id): the error-handler object's members, matched case-insensitively.
// 1 raises the handler, 2 clears the properties, 3 to 11 are the nine property fields.
#define WISP_COM_HANDLER_MEMBERS(X)                    \
    X(com_err_raise, "Raise", 1)                      \
    X(com_err_clear, "Clear", 2)                      \
    X(com_err_number, "Number", 3)                    \
    X(com_err_number_code, "Code", 3)                 \
    X(com_err_description, "Description", 4)         \
    X(com_err_source, "Source", 5)                    \
    X(com_err_help_file, "HelpFile", 6)               \
    X(com_err_help_context, "HelpContext", 7)         \
    X(com_err_last_system_error, "LastSystemError", 8) \
    X(com_err_script_line, "ScriptLine", 9)           \
    X(com_err_script_line_short, "Line", 9)           \
    X(com_err_code_description, "CodeDescription", 10) \
    X(com_err_return_code, "ReturnCode", 11)
