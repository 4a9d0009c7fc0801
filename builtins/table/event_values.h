// The event values: read-only "@" values that the run loop sets before an event function runs.
//
// X(role, spelling): the spelling is what scripts write after the '@' marker; the value lives
// in a global named '@' + the upper-case spelling (engine/macros.cpp reads it from there).
// Changing a spelling: edit its row, then run tools/gen-names to refresh docs/names.tsv.
#pragma once

#define WISP_EVENT_VALUES(X) \
    X(MACRO_TRAY_EVENT_ITEM,   "TrayItem") \
    X(MACRO_GUI_EVENT_CODE,    "UiEvent") \
    X(MACRO_GUI_EVENT_WINDOW,  "UiEventWindow") \
    X(MACRO_GUI_EVENT_CONTROL, "UiEventControl") \
    X(MACRO_GUI_DRAG_SOURCE,   "UiDragSource") \
    X(MACRO_GUI_DROP_TARGET,   "UiDropTarget") \
    X(MACRO_GUI_DROPPED_FILES, "UiDroppedFiles") \
    X(MACRO_COM_EVENT_SOURCE,  "ObjectEventSource")
