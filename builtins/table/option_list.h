// The run-time options: one row each, sorted by upper-case spelling (the lookup's order).
//
// X(role, spelling, field, descriptor)
//   role        the option's identifier
//   spelling    what scripts write as the option's name; matched without regard to case
//   field       the RunOptions member (engine/run_options.h) that holds the value
//   descriptor  type, default and range, read left to right:
//                 [dN | D"text"]   the default, numeric or text (the default keyword stores it)
//                 b                boolean (any non-zero value stores 1)
//                 i                32-bit integer, unchecked
//                 mMIN             integer not below MIN
//                 rMIN,MAX         integer within MIN..MAX
//                 c                one character (the default is its code)
//                 S                text
//                 v                accepted and ignored
//                 #1 #2 #3         special: tray icon hidden, tray menu bits, title match mode
//                 [*NAME]          then the same operation on option NAME (an alias chain)
//               A value outside an m or r range stores the numeric default when there is one;
//               without one it is refused.
//
// Changing a spelling: keep the rows sorted (checked at compile time), then run tools/gen-names.
#pragma once

#define WISP_OPTIONS(X) \
    X(opt_caret_coord_mode,       "CaretCoordMode",       caretCoordMode,       "d1r0,2") \
    X(opt_error_exit_code,        "ErrorExitCode",        errorExitCode,        "d0b") \
    X(opt_expand_env_in_strings,  "ExpandEnv",            expandEnvInStrings,   "d0b") \
    X(opt_expand_vars_in_strings, "ExpandVars",           expandVarsInStrings,  "d0b") \
    X(opt_keys_attach_foreground, "KeyAttachInput",       keysAttachForeground, "d0b") \
    X(opt_key_delay,              "KeyDelay",             keyDelay,             "d5i") \
    X(opt_key_down_delay,         "KeyDownDelay",         keyDownDelay,         "d5i") \
    X(opt_keys_store_state,       "KeyStoreState",        keysStoreState,       "d1b") \
    X(opt_mouse_click_delay,      "MouseClickDelay",      mouseClickDelay,      "d10i") \
    X(opt_mouse_click_down_delay, "MouseClickDownDelay",  mouseClickDownDelay,  "d10i") \
    X(opt_mouse_coord_mode,       "MouseCoordMode",       mouseCoordMode,       "d1r0,2") \
    X(opt_mouse_drag_delay,       "MouseDragDelay",       mouseDragDelay,       "d250i") \
    X(opt_must_declare,           "MustDeclare",          mustDeclare,          "d0b") \
    X(opt_pixel_coord_mode,       "PixelCoordMode",       pixelCoordMode,       "d1r0,2") \
    X(opt_tcp_timeout,            "TcpTimeout",           tcpTimeout,           "d100m0") \
    X(opt_tray_on_event,          "TrayEventMode",        trayOnEvent,          "d0b") \
    X(opt_tray_icon_hide,         "TrayIconHide",         trayIconHide,         "#1") \
    X(opt_tray_menu_options,      "TrayMenuFlags",        trayMenuOptions,      "#2") \
    X(opt_tray_pause_on_menu,     "TrayPauseOnMenu",      trayPauseOnMenu,      "d1b") \
    X(opt_tray_tip_shows_line,    "TrayTipShowsLine",     trayTipShowsLine,     "d0b") \
    X(opt_gui_separator,          "UiDataSeparator",      guiSeparator,         "d124c") \
    X(opt_gui_escape_closes,      "UiEscapeCloses",       guiEscapeCloses,      "d1b") \
    X(opt_gui_on_event,           "UiEventMode",          guiOnEvent,           "d0b") \
    X(opt_gui_event_options,      "UiEventOptions",       guiEventOptions,      "d0i") \
    X(opt_gui_layout_mode,        "UiLayoutMode",         guiLayoutMode,        "d1i") \
    X(opt_gui_resize_default,     "UiResizeDefault",      guiResizeDefault,     "d0i") \
    X(opt_win_wait_delay,         "WindowDelay",          winWaitDelay,         "d250i") \
    X(opt_win_search_hidden_text, "WindowHiddenText",     winSearchHiddenText,  "d0b") \
    X(opt_window_reserved,        "WindowReserved",       windowReserved,       "d1i") \
    X(opt_win_search_children,    "WindowSearchChildren", winSearchChildren,    "d0b") \
    X(opt_win_title_match_mode,   "WindowTitleMatch",     winTitleMatchMode,    "d1#3")
