// Automation events and the error handler: what the member calls need from them.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "builtins/api.h"

namespace wisp {

// The events built-in: connects an object's events to script functions, or installs the error
// handler.
int32_t com_events(ScriptRunner& runner, Args args, Variant& result);

// Reports a failed automation operation: with an error handler installed, fills its properties,
// queues its call, sets the error value and gives true (the operation goes on as a success);
// otherwise sets the error value and gives false.
bool com_report_failure(ScriptRunner& runner, HRESULT code, const EXCEPINFO* exception);

}  // namespace wisp
