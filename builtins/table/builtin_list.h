// The built-in functions: one row each, in row-number order, with spelling and argument limits.
//
// X(row, role, spelling, minArgs, maxArgs, group)
//   row       the row number by which the rest of the code refers to a built-in; the list
//             stays in this order (checked at compile time)
//   role      the function's identifier, BuiltinRole::role
//   spelling  what scripts write, as documented; names are matched upper-cased, so the
//             table holds the upper-case form and sorts itself by it at compile time
//   maxArgs   255 for open-ended argument lists
//   group     the BuiltinGroup whose source file installs the handler
//
// Changing a spelling: edit its row, then run tools/gen-names to refresh docs/names.tsv.
#pragma once

// X(group, win32Only): the source file that installs a row's handler. Groups marked
// win32Only are compiled into wisp.exe only; in wisp-host their rows stay "not available
// in this build".
#define WISP_BUILTIN_GROUPS(X) \
    X(runtime,     false) \
    X(options,     false) \
    X(dynamic,     false) \
    X(arrays,      false) \
    X(strings,     false) \
    X(regex,       false) \
    X(numeric,     false) \
    X(files,       false) \
    X(file_system, false) \
    X(settings,    false) \
    X(console,     false) \
    X(hotkeys,     true) \
    X(windows,     true) \
    X(controls,    true) \
    X(keys,        true) \
    X(mouse,       true) \
    X(processes,   true) \
    X(registry,    true) \
    X(foreign,     true) \
    X(com,         true) \
    X(system,      true) \
    X(plugins,     true) \
    X(gui,         true) \
    X(tray,        true) \
    X(dialogs,     true) \
    X(sockets,     true) \
    X(transfers,   true)

// Expands X once per row, so the caller's X decides what a row becomes and must take all six
// arguments. Role and group are bare identifiers, which lets X paste or stringise them. Row
// numbers are written by hand and run without gaps from 0 to 395, so a row put in the middle means
// renumbering those after it, while one added at the end is 396 and needs a backslash after row
// 395. A // comment on a row would swallow the rows below, because lines are joined before
// comments are removed. Spellings must differ by more than case, since matching is upper-cased.
#define WISP_BUILTINS(X) \
    X(  0, math_absolute,                      "Abs",                    1,   1, numeric) \
    X(  1, math_arc_cosine,                    "ACos",                   1,   1, numeric) \
    X(  2, timer_register,                     "TimerAdd",               1,   2, runtime) \
    X(  3, timer_unregister,                   "TimerRemove",            0,   1, runtime) \
    X(  4, string_first_ansi_code,             "Asc",                    1,   1, strings) \
    X(  5, string_first_code_unit,             "AscW",                   1,   1, strings) \
    X(  6, math_arc_sine,                      "ASin",                   1,   1, numeric) \
    X(  7, variable_assign_by_name,            "VarSet",                 2,   3, dynamic) \
    X(  8, math_arc_tangent,                   "ATan",                   1,   1, numeric) \
    X(  9, option_set,                         "Option",                 1,   2, options) \
    X( 10, main_window_title_read,             "MainGetTitle",           0,   0, runtime) \
    X( 11, main_window_title_write,            "MainSetTitle",           1,   1, runtime) \
    X( 12, beep,                               "Beep",                   0,   2, system) \
    X( 13, value_to_binary,                    "Binary",                 1,   1, numeric) \
    X( 14, binary_byte_length,                 "BinarySize",             1,   1, strings) \
    X( 15, binary_middle_bytes,                "BinaryPart",             2,   3, strings) \
    X( 16, binary_decode_text,                 "BinaryToText",           1,   2, strings) \
    X( 17, bits_and,                           "BitAnd",                 2, 255, numeric) \
    X( 18, bits_complement,                    "BitNot",                 1,   1, numeric) \
    X( 19, bits_or,                            "BitOr",                  2, 255, numeric) \
    X( 20, bits_rotate,                        "BitRotate",              2,   3, numeric) \
    X( 21, bits_shift,                         "BitShift",               2,   2, numeric) \
    X( 22, bits_xor,                           "BitXor",                 2, 255, numeric) \
    X( 23, input_switch,                       "InputBlock",             1,   1, system) \
    X( 24, tray_menu_enable,                   "TrayMenuEnable",         1,   1, tray) \
    X( 25, call_function_by_name,              "Call",                   1, 255, dynamic) \
    X( 26, cd_tray,                            "DiscTray",               2,   2, system) \
    X( 27, math_ceiling,                       "Ceiling",                1,   1, numeric) \
    X( 28, string_from_ansi_code,              "Chr",                    1,   1, strings) \
    X( 29, string_from_code_unit,              "ChrW",                   1,   1, strings) \
    X( 30, clipboard_get,                      "ClipboardGet",           0,   0, system) \
    X( 31, clipboard_set,                      "ClipboardSet",           1,   1, system) \
    X( 32, console_read_input,                 "ReadInput",              0,   2, console) \
    X( 33, console_write_out,                  "Print",                  1,   1, console) \
    X( 34, console_write_err,                  "PrintError",             1,   1, console) \
    X( 35, control_click,                      "CtrlClick",              3,   7, controls) \
    X( 36, control_command,                    "CtrlCommand",            4,   5, controls) \
    X( 37, control_disable,                    "CtrlDisable",            3,   3, controls) \
    X( 38, control_enable,                     "CtrlEnable",             3,   3, controls) \
    X( 39, control_focus,                      "CtrlFocus",              3,   3, controls) \
    X( 40, control_focused_name,               "CtrlFocused",            1,   2, controls) \
    X( 41, control_handle,                     "CtrlHandle",             3,   3, controls) \
    X( 42, control_position,                   "CtrlPosition",           3,   3, controls) \
    X( 43, control_text,                       "CtrlText",               3,   3, controls) \
    X( 44, control_hide,                       "CtrlHide",               3,   3, controls) \
    X( 45, control_list_view,                  "CtrlListView",           4,   6, controls) \
    X( 46, control_move,                       "CtrlMove",               5,   7, controls) \
    X( 47, control_send_keys,                  "CtrlSendKeys",           4,   5, controls) \
    X( 48, control_set_text,                   "CtrlSetText",            4,   5, controls) \
    X( 49, control_show,                       "CtrlShow",               3,   3, controls) \
    X( 50, control_tree_view,                  "CtrlTreeView",           4,   6, controls) \
    X( 51, math_cosine,                        "Cos",                    1,   1, numeric) \
    X( 52, number_parse_hex_text,              "Dec",                    1,   1, numeric) \
    X( 53, folder_copy,                        "FolderCopy",             2,   3, file_system) \
    X( 54, folder_create,                      "FolderCreate",           1,   1, file_system) \
    X( 55, folder_total_size,                  "FolderSize",             1,   2, file_system) \
    X( 56, folder_move,                        "FolderMove",             2,   3, file_system) \
    X( 57, folder_remove,                      "FolderRemove",           1,   2, file_system) \
    X( 58, dll_call,                           "NativeCall",             3,  67, foreign) \
    X( 59, dll_callback_free,                  "CallbackFree",           1,   1, foreign) \
    X( 60, dll_callback_address,               "CallbackAddress",        1,   1, foreign) \
    X( 61, dll_callback_create,                "CallbackCreate",         3,   3, foreign) \
    X( 62, dll_close,                          "LibraryClose",           1,   1, foreign) \
    X( 63, dll_open,                           "LibraryOpen",            1,   1, foreign) \
    X( 64, struct_create,                      "StructCreate",           1,   2, foreign) \
    X( 65, struct_get,                         "StructGet",              2,   3, foreign) \
    X( 66, struct_address,                     "StructGetPtr",           1,   2, foreign) \
    X( 67, struct_size,                        "StructGetSize",          1,   1, foreign) \
    X( 68, struct_set,                         "StructSet",              3,   4, foreign) \
    X( 69, drive_list,                         "Drives",                 1,   1, system) \
    X( 70, drive_file_system,                  "DriveFileSystem",        1,   1, system) \
    X( 71, drive_label,                        "DriveLabel",             1,   1, system) \
    X( 72, drive_serial,                       "DriveSerial",            1,   1, system) \
    X( 73, drive_type,                         "DriveType",              1,   1, system) \
    X( 74, drive_map,                          "DriveConnect",           2,   5, system) \
    X( 75, drive_unmap,                        "DriveDisconnect",        1,   1, system) \
    X( 76, drive_mapping,                      "DriveMapping",           1,   1, system) \
    X( 77, drive_set_label,                    "DriveSetLabel",          2,   2, system) \
    X( 78, drive_space_free,                   "DriveFreeSpace",         1,   1, system) \
    X( 79, drive_space_total,                  "DriveTotalSpace",        1,   1, system) \
    X( 80, drive_status,                       "DriveStatus",            1,   1, system) \
    X( 81, no_operation,                       "Nop",                    0,   8, dynamic) \
    X( 82, env_variable_read,                  "GetEnv",                 1,   1, settings) \
    X( 83, env_variable_write,                 "SetEnv",                 1,   2, settings) \
    X( 84, env_change_broadcast,               "EnvBroadcast",           0,   0, settings) \
    X( 85, variable_read_by_name,              "VarGet",                 1,   1, dynamic) \
    X( 86, unspecified_builtin,                "DebugPrint",             1,   1, runtime) \
    X( 87, math_exponential,                   "Exp",                    1,   1, numeric) \
    X( 88, working_folder_assign,              "SetWorkingDir",          1,   1, file_system) \
    X( 89, file_handle_close,                  "FileClose",              1,   1, files) \
    X( 90, file_copy,                          "FileCopy",               2,   3, file_system) \
    X( 91, file_create_link,                   "HardLinkCreate",         2,   3, file_system) \
    X( 92, file_shortcut_create,               "ShortcutCreate",         2,   9, file_system) \
    X( 93, file_delete_matching,               "FileDelete",             1,   1, file_system) \
    X( 94, path_exists,                        "FileExists",             1,   1, file_system) \
    X( 95, file_search_first,                  "FindFirst",              1,   1, file_system) \
    X( 96, file_search_next,                   "FindNext",               1,   1, file_system) \
    X( 97, file_handle_flush,                  "FileFlush",              1,   1, files) \
    X( 98, file_attributes_read,               "FileAttributes",         1,   1, file_system) \
    X( 99, file_encoding_query,                "FileEncoding",           1,   2, files) \
    X(100, file_long_name,                     "FileLongName",           1,   2, file_system) \
    X(101, file_handle_position_read,          "FileTell",               1,   1, files) \
    X(102, file_shortcut_read,                 "ShortcutRead",           1,   1, file_system) \
    X(103, file_short_name,                    "FileShortName",          1,   2, file_system) \
    X(104, file_byte_size,                     "FileSize",               1,   1, file_system) \
    X(105, file_time_read,                     "FileTime",               1,   3, file_system) \
    X(106, file_version_read,                  "FileVersion",            1,   2, file_system) \
    X(107, file_install,                       "FileUnpack",             2,   3, file_system) \
    X(108, file_move,                          "FileMove",               2,   3, file_system) \
    X(109, file_handle_open,                   "FileOpen",               1,   2, files) \
    X(110, dialog_file_open,                   "OpenFileDialog",         3,   6, dialogs) \
    X(111, file_handle_read_chars,             "FileRead",               1,   2, files) \
    X(112, file_handle_read_line,              "FileReadLine",           1,   2, files) \
    X(113, file_to_recycle_bin,                "FileToRecycleBin",       1,   1, file_system) \
    X(114, recycle_bin_op,                     "RecycleBinEmpty",        0,   1, file_system) \
    X(115, dialog_file_save,                   "SaveFileDialog",         3,   6, dialogs) \
    X(116, dialog_folder_choose,               "FolderDialog",           2,   5, dialogs) \
    X(117, file_attributes_assign,             "FileSetAttributes",      2,   3, file_system) \
    X(118, file_handle_position_assign,        "FileSeek",               3,   3, files) \
    X(119, file_time_assign,                   "FileSetTime",            2,   4, file_system) \
    X(120, file_handle_write_text,             "FileWrite",              2,   2, files) \
    X(121, file_handle_write_line,             "FileWriteLine",          2,   2, files) \
    X(122, math_floor,                         "Floor",                  1,   1, numeric) \
    X(123, inet_set_ftp_proxy,                 "InetSetFtpProxy",        1,   4, transfers) \
    X(124, gui_window_create,                  "UiCreate",               1,   8, gui) \
    X(125, gui_create_animation,               "UiAddAnimation",         4,   8, gui) \
    X(126, gui_create_button,                  "UiAddButton",            3,   7, gui) \
    X(127, gui_create_checkbox,                "UiAddCheckbox",          3,   7, gui) \
    X(128, gui_create_combo_box,               "UiAddCombo",             3,   7, gui) \
    X(129, gui_create_context_menu,            "UiAddContextMenu",       0,   1, gui) \
    X(130, gui_create_date_picker,             "UiAddDatePicker",        3,   7, gui) \
    X(131, gui_create_event_only_control,      "UiAddEventControl",      0,   0, gui) \
    X(132, gui_create_text_area,               "UiAddTextArea",          3,   7, gui) \
    X(133, gui_create_drawing,                 "UiAddDrawing",           2,   5, gui) \
    X(134, gui_create_group_box,               "UiAddGroup",             3,   7, gui) \
    X(135, gui_create_icon,                    "UiAddIcon",              4,   8, gui) \
    X(136, gui_create_text_field,              "UiAddTextField",         3,   7, gui) \
    X(137, gui_create_label,                   "UiAddLabel",             3,   7, gui) \
    X(138, gui_create_list_box,                "UiAddList",              3,   7, gui) \
    X(139, gui_create_list_view,               "UiAddListView",          3,   7, gui) \
    X(140, gui_create_list_item,               "UiAddListItem",          2,   2, gui) \
    X(141, gui_create_menu,                    "UiAddMenu",              1,   3, gui) \
    X(142, gui_create_menu_item,               "UiAddMenuItem",          2,   4, gui) \
    X(143, gui_create_month_calendar,          "UiAddCalendar",          3,   7, gui) \
    X(144, gui_create_embedded_object,         "UiAddObject",            3,   7, gui) \
    X(145, gui_create_picture,                 "UiAddPicture",           3,   7, gui) \
    X(146, gui_create_progress_bar,            "UiAddProgress",          2,   6, gui) \
    X(147, gui_create_radio_button,            "UiAddRadio",             3,   7, gui) \
    X(148, gui_create_slider,                  "UiAddSlider",            2,   6, gui) \
    X(149, gui_create_tab_strip,               "UiAddTabs",              2,   6, gui) \
    X(150, gui_create_tab_page,                "UiAddTabPage",           1,   1, gui) \
    X(151, gui_create_tree_view,               "UiAddTreeView",          2,   6, gui) \
    X(152, gui_create_tree_item,               "UiAddTreeItem",          2,   2, gui) \
    X(153, gui_create_spin_buttons,            "UiAddSpin",              1,   2, gui) \
    X(154, gui_control_delete,                 "UiDelete",               1,   1, gui) \
    X(155, gui_control_handle,                 "UiGetHandle",            1,   1, gui) \
    X(156, gui_control_state_read,             "UiGetState",             0,   1, gui) \
    X(157, gui_control_read,                   "UiRead",                 1,   2, gui) \
    X(158, gui_control_query_message,          "UiQueryMsg",             2,   4, gui) \
    X(159, gui_list_view_set_sort_function,    "UiSetSort",              2,   2, gui) \
    X(160, gui_control_send_message,           "UiSendMsg",              4,   4, gui) \
    X(161, gui_event_control_trigger,          "UiTrigger",              1,   2, gui) \
    X(162, gui_control_set_background_colour,  "UiSetBkColor",           2,   2, gui) \
    X(163, gui_control_set_text_colour,        "UiSetColor",             2,   2, gui) \
    X(164, gui_control_set_cursor,             "UiSetCursor",            2,   2, gui) \
    X(165, gui_control_set_data,               "UiSetData",              2,   3, gui) \
    X(166, gui_window_set_control_background,  "UiWinSetDefBkColor",     1,   2, gui) \
    X(167, gui_window_set_control_text_colour, "UiWinSetDefColor",       1,   2, gui) \
    X(168, gui_control_set_font,               "UiSetFont",              2,   6, gui) \
    X(169, gui_drawing_add_command,            "UiDraw",                 2,   8, gui) \
    X(170, gui_control_set_image,              "UiSetImage",             2,   4, gui) \
    X(171, gui_control_set_limit,              "UiSetLimit",             2,   3, gui) \
    X(172, gui_control_set_event_function,     "UiSetOnEvent",           2,   2, gui) \
    X(173, gui_control_move,                   "UiMove",                 3,   5, gui) \
    X(174, gui_control_set_resize_flags,       "UiSetResizing",          2,   2, gui) \
    X(175, gui_control_set_state,              "UiSetState",             2,   2, gui) \
    X(176, gui_control_set_style,              "UiSetStyle",             2,   3, gui) \
    X(177, gui_control_set_tooltip,            "UiSetTip",               2,   5, gui) \
    X(178, gui_window_delete,                  "UiDestroy",              0,   1, gui) \
    X(179, gui_window_cursor_info,             "UiGetCursorInfo",        0,   1, gui) \
    X(180, gui_event_next,                     "UiGetEvent",             0,   1, gui) \
    X(181, gui_window_style_read,              "UiWinGetStyle",          0,   1, gui) \
    X(182, gui_window_message_register,        "UiRegisterMsg",          2,   2, gui) \
    X(183, gui_window_set_accelerators,        "UiWinSetAccelerators",   1,   2, gui) \
    X(184, gui_window_set_background_colour,   "UiWinSetBkColor",        1,   2, gui) \
    X(185, gui_window_set_layout_cursor,       "UiWinSetCoord",          2,   5, gui) \
    X(186, gui_window_set_cursor,              "UiWinSetCursor",         0,   3, gui) \
    X(187, gui_window_set_font,                "UiWinSetFont",           1,   6, gui) \
    X(188, gui_window_set_help_command,        "UiWinSetHelp",           1,   2, gui) \
    X(189, gui_window_set_icon,                "UiWinSetIcon",           1,   3, gui) \
    X(190, gui_window_set_event_function,      "UiWinSetOnEvent",        2,   3, gui) \
    X(191, gui_window_set_state,               "UiWinSetState",          0,   2, gui) \
    X(192, gui_window_set_style,               "UiWinSetStyle",          1,   3, gui) \
    X(193, gui_window_start_group,             "UiStartGroup",           0,   1, gui) \
    X(194, gui_window_switch,                  "UiSwitch",               1,   2, gui) \
    X(195, number_to_hex_text,                 "Hex",                    1,   2, numeric) \
    X(196, hotkey_bind,                        "HotkeyBind",             1,   2, hotkeys) \
    X(197, inet_set_http_proxy,                "InetSetHttpProxy",       1,   4, transfers) \
    X(198, inet_set_user_agent,                "InetSetAgent",           1,   1, transfers) \
    X(199, value_to_window_handle,             "AsWindow",               1,   1, numeric) \
    X(200, inet_download_forget,               "InetClose",              1,   1, transfers) \
    X(201, inet_download_to_file,              "InetDownload",           1,   4, transfers) \
    X(202, inet_download_info,                 "InetInfo",               0,   2, transfers) \
    X(203, inet_remote_size,                   "InetSize",               1,   2, transfers) \
    X(204, inet_download_to_memory,            "InetRead",               1,   2, transfers) \
    X(205, settings_delete,                    "IniRemove",              2,   3, settings) \
    X(206, settings_read,                      "IniGet",                 4,   4, settings) \
    X(207, settings_read_section,              "IniGetSection",          2,   2, settings) \
    X(208, settings_section_names,             "IniSectionNames",        1,   1, settings) \
    X(209, settings_rename_section,            "IniSectionRename",       3,   4, settings) \
    X(210, settings_write,                     "IniSet",                 4,   4, settings) \
    X(211, settings_write_section,             "IniSetSection",          3,   4, settings) \
    X(212, dialog_text_input,                  "AskText",                2,  10, dialogs) \
    X(213, number_to_integer,                  "Int",                    1,   1, numeric) \
    X(214, user_is_admin,                      "IsAdministrator",        0,   0, system) \
    X(215, value_is_array,                     "IsArray",                1,   1, numeric) \
    X(216, value_is_binary,                    "IsBinary",               1,   1, numeric) \
    X(217, value_is_bool,                      "IsBool",                 1,   1, numeric) \
    X(218, variable_is_declared,               "IsDeclared",             1,   1, dynamic) \
    X(219, value_is_structure,                 "IsStruct",               1,   1, numeric) \
    X(220, value_is_fractional,                "IsFloat",                1,   1, numeric) \
    X(221, value_is_live_window,               "IsWindowHandle",         1,   1, numeric) \
    X(222, value_is_integral,                  "IsInt",                  1,   1, numeric) \
    X(223, value_is_keyword,                   "IsKeyword",              1,   1, numeric) \
    X(224, value_is_numeric,                   "IsNumber",               1,   1, numeric) \
    X(225, value_is_object,                    "IsObject",               1,   1, numeric) \
    X(226, value_is_handle,                    "IsHandle",               1,   1, numeric) \
    X(227, value_is_string,                    "IsString",               1,   1, numeric) \
    X(228, math_natural_log,                   "Log",                    1,   1, numeric) \
    X(229, memory_status,                      "MemoryStats",            0,   0, system) \
    X(230, math_remainder,                     "Mod",                    2,   2, numeric) \
    X(231, mouse_click,                        "Click",                  1,   5, mouse) \
    X(232, mouse_drag,                         "Drag",                   5,   6, mouse) \
    X(233, mouse_press,                        "MouseButtonDown",        1,   1, mouse) \
    X(234, mouse_cursor_shape,                 "MouseCursor",            0,   0, mouse) \
    X(235, mouse_position,                     "MousePosition",          0,   1, mouse) \
    X(236, mouse_move,                         "MouseMoveTo",            2,   3, mouse) \
    X(237, mouse_release,                      "MouseButtonUp",          1,   1, mouse) \
    X(238, mouse_wheel,                        "MouseScroll",            1,   2, mouse) \
    X(239, dialog_message,                     "MessageBox",             3,   5, dialogs) \
    X(240, number_from_text,                   "Number",                 1,   1, numeric) \
    X(241, com_create,                         "ObjectCreate",           1,   4, com) \
    X(242, com_events,                         "ObjectEvents",           1,   3, com) \
    X(243, com_get,                            "ObjectGet",              1,   2, com) \
    X(244, com_object_info,                    "ObjectInfo",             1,   2, com) \
    X(245, exit_handler_add,                   "OnExitAdd",              1,   1, runtime) \
    X(246, exit_handler_remove,                "OnExitRemove",           1,   1, runtime) \
    X(247, option_set_alias,                   "SetOption",              1,   2, options) \
    X(248, network_ping,                       "Ping",                   1,   2, sockets) \
    X(249, pixel_checksum,                     "PixelHash",              4,   7, mouse) \
    X(250, pixel_color,                        "PixelColor",             2,   3, mouse) \
    X(251, pixel_search,                       "PixelFind",              5,   8, mouse) \
    X(252, plugin_close,                       "PluginClose",            1,   1, plugins) \
    X(253, plugin_open,                        "PluginOpen",             1,   1, plugins) \
    X(254, process_close,                      "ProcessEnd",             1,   1, processes) \
    X(255, process_exists,                     "ProcessFind",            1,   1, processes) \
    X(256, process_statistics,                 "ProcessStats",           0,   2, processes) \
    X(257, process_list,                       "Processes",              0,   1, processes) \
    X(258, process_set_priority,               "ProcessPriority",        2,   2, processes) \
    X(259, process_wait_exists,                "ProcessWaitStart",       1,   2, processes) \
    X(260, process_wait_closed,                "ProcessWaitEnd",         1,   2, processes) \
    X(261, progress_window_close,              "ProgressClose",          0,   0, dialogs) \
    X(262, progress_window_open,               "ProgressOpen",           2,   6, dialogs) \
    X(263, progress_window_update,             "ProgressUpdate",         1,   3, dialogs) \
    X(264, value_to_handle,                    "Handle",                 1,   1, numeric) \
    X(265, math_random,                        "Random",                 0,   3, numeric) \
    X(266, registry_delete,                    "RegistryDelete",         1,   2, registry) \
    X(267, registry_subkey_name,               "RegistryKey",            2,   2, registry) \
    X(268, registry_value_name,                "RegistryValueName",      2,   2, registry) \
    X(269, registry_read,                      "RegistryRead",           2,   2, registry) \
    X(270, registry_write,                     "RegistryWrite",          1,   4, registry) \
    X(271, math_round,                         "Round",                  1,   2, numeric) \
    X(272, process_run,                        "Launch",                 1,   4, processes) \
    X(273, process_run_as,                     "LaunchAs",               5,   8, processes) \
    X(274, process_run_as_wait,                "LaunchAsWait",           5,   8, processes) \
    X(275, process_run_wait,                   "LaunchWait",             1,   4, processes) \
    X(276, keys_send,                          "SendKeys",               1,   2, keys) \
    X(277, keys_focus_window_set,              "SendSetWindow",          1,   2, windows) \
    X(278, error_value_assign,                 "ErrorSet",               1,   3, runtime) \
    X(279, extended_value_assign,              "ExtendedSet",            1,   2, runtime) \
    X(280, shell_open,                         "ShellOpen",              1,   5, processes) \
    X(281, shell_open_wait,                    "ShellOpenWait",          1,   5, processes) \
    X(282, system_shutdown,                    "SystemShutdown",         1,   2, system) \
    X(283, math_sine,                          "Sin",                    1,   1, numeric) \
    X(284, pause_milliseconds,                 "Sleep",                  1,   1, runtime) \
    X(285, sound_play,                         "PlaySound",              1,   2, system) \
    X(286, sound_volume,                       "SetVolume",              1,   1, system) \
    X(287, splash_image_show,                  "SplashPicture",          2,   7, dialogs) \
    X(288, splash_close,                       "SplashClose",            0,   0, dialogs) \
    X(289, splash_text_show,                   "SplashMessage",          2,  10, dialogs) \
    X(290, math_square_root,                   "Sqrt",                   1,   1, numeric) \
    X(291, math_random_seed,                   "RandomSeed",             1,   1, numeric) \
    X(292, status_bar_text,                    "StatusBarText",          1,   3, controls) \
    X(293, process_read_error,                 "ProcessReadError",       1,   3, processes) \
    X(294, process_write_input,                "ProcessWriteInput",      1,   2, processes) \
    X(295, process_close_streams,              "ProcessCloseStreams",    1,   1, processes) \
    X(296, process_read_output,                "ProcessReadOutput",      1,   3, processes) \
    X(297, value_as_text,                      "String",                 1,   1, strings) \
    X(298, string_lf_to_crlf,                  "AddCR",                  1,   1, strings) \
    X(299, string_compare_mode,                "Compare",                2,   3, strings) \
    X(300, string_format_values,               "Format",                 1,  33, strings) \
    X(301, string_from_code_array,             "FromCodes",              1,   4, strings) \
    X(302, string_find_position,               "InStr",                  2,   6, strings) \
    X(303, string_all_letters,                 "IsAlpha",                1,   1, strings) \
    X(304, string_all_letters_digits,          "IsAlnum",                1,   1, strings) \
    X(305, string_all_ascii,                   "IsAscii",                1,   1, strings) \
    X(306, string_all_digits,                  "IsDigit",                1,   1, strings) \
    X(307, string_looks_float,                 "IsFloatText",            1,   1, strings) \
    X(308, string_looks_integer,               "IsIntText",              1,   1, strings) \
    X(309, string_all_lower,                   "IsLower",                1,   1, strings) \
    X(310, string_all_whitespace,              "IsSpace",                1,   1, strings) \
    X(311, string_all_upper,                   "IsUpper",                1,   1, strings) \
    X(312, string_all_hex_digits,              "IsHexText",              1,   1, strings) \
    X(313, string_left_part,                   "Left",                   2,   2, strings) \
    X(314, string_char_count,                  "Len",                    1,   1, strings) \
    X(315, string_to_lower,                    "Lower",                  1,   1, strings) \
    X(316, string_middle_part,                 "Mid",                    2,   3, strings) \
    X(317, regex_match,                        "RegexMatch",             2,   4, regex) \
    X(318, regex_substitute,                   "RegexReplace",           3,   4, regex) \
    X(319, string_substitute,                  "Replace",                3,   5, strings) \
    X(320, string_right_part,                  "Right",                  2,   2, strings) \
    X(321, string_split_delimited,             "Split",                  2,   3, strings) \
    X(322, string_remove_cr,                   "StripCR",                1,   1, strings) \
    X(323, string_strip_whitespace,            "Trim",                   2,   2, strings) \
    X(324, string_to_code_array,               "ToCodes",                1,   4, strings) \
    X(325, string_to_binary,                   "TextToBinary",           1,   2, strings) \
    X(326, string_drop_left,                   "DropLeft",               2,   2, strings) \
    X(327, string_drop_right,                  "DropRight",              2,   2, strings) \
    X(328, string_to_upper,                    "Upper",                  1,   1, strings) \
    X(329, math_tangent,                       "Tan",                    1,   1, numeric) \
    X(330, tcp_accept,                         "TcpAccept",              1,   1, sockets) \
    X(331, tcp_close,                          "TcpClose",               1,   1, sockets) \
    X(332, tcp_connect,                        "TcpConnect",             2,   2, sockets) \
    X(333, tcp_listen,                         "TcpListen",              2,   3, sockets) \
    X(334, net_name_to_address,                "ResolveName",            1,   1, sockets) \
    X(335, tcp_receive,                        "TcpReceive",             2,   3, sockets) \
    X(336, tcp_send,                           "TcpSend",                2,   2, sockets) \
    X(337, tcp_shutdown,                       "TcpDone",                0,   0, sockets) \
    X(338, tcp_startup,                        "TcpInit",                0,   0, sockets) \
    X(339, perf_counter_elapsed,               "PerfDiff",               1,   1, numeric) \
    X(340, perf_counter_stamp,                 "PerfStamp",              0,   0, numeric) \
    X(341, tooltip_show,                       "ShowTip",                1,   6, dialogs) \
    X(342, tray_create_item,                   "TrayAddEntry",           1,   4, tray) \
    X(343, tray_create_menu,                   "TrayAddMenu",            1,   4, tray) \
    X(344, tray_event_next,                    "TrayGetEvent",           0,   1, tray) \
    X(345, tray_delete_item,                   "TrayEntryDelete",        1,   1, tray) \
    X(346, tray_item_handle,                   "TrayEntryHandle",        1,   1, tray) \
    X(347, tray_item_state_read,               "TrayEntryState",         1,   1, tray) \
    X(348, tray_item_text_read,                "TrayEntryText",          1,   1, tray) \
    X(349, tray_set_item_function,             "TrayEntrySetOnEvent",    2,   2, tray) \
    X(350, tray_set_item_state,                "TrayEntrySetState",      2,   2, tray) \
    X(351, tray_set_item_text,                 "TrayEntrySetText",       2,   2, tray) \
    X(352, tray_set_menu_mask,                 "TrayMenuMode",           0,   1, tray) \
    X(353, tray_set_icon,                      "TrayIcon",               0,   2, tray) \
    X(354, tray_set_event_function,            "TrayOnEvent",            2,   2, tray) \
    X(355, tray_set_pause_icon,                "TrayPauseIcon",          0,   2, tray) \
    X(356, tray_icon_control,                  "TrayState",              0,   1, tray) \
    X(357, tray_set_tooltip,                   "TrayTooltip",            0,   1, tray) \
    X(358, tray_show_balloon,                  "TrayBalloon",            3,   4, tray) \
    X(359, array_dimension_size,               "DimSize",                1,   2, arrays) \
    X(360, udp_bind,                           "UdpBind",                2,   2, sockets) \
    X(361, udp_close,                          "UdpClose",               1,   1, sockets) \
    X(362, udp_open,                           "UdpOpen",                2,   3, sockets) \
    X(363, udp_receive,                        "UdpReceive",             2,   3, sockets) \
    X(364, udp_send,                           "UdpSend",                2,   2, sockets) \
    X(365, udp_shutdown,                       "UdpDone",                0,   0, sockets) \
    X(366, udp_startup,                        "UdpInit",                0,   0, sockets) \
    X(367, value_kind_name,                    "TypeName",               1,   1, numeric) \
    X(368, window_activate,                    "WindowActivate",         1,   2, windows) \
    X(369, window_active_handle,               "WindowIsActive",         1,   2, windows) \
    X(370, window_close,                       "WindowClose",            1,   2, windows) \
    X(371, window_exists,                      "WindowExists",           1,   2, windows) \
    X(372, window_flash,                       "WindowFlash",            1,   4, windows) \
    X(373, caret_position,                     "CaretPosition",          0,   0, windows) \
    X(374, window_child_classes,               "WindowClasses",          1,   2, windows) \
    X(375, window_client_size,                 "WindowClientSize",       1,   2, windows) \
    X(376, window_handle,                      "WindowHandle",           1,   2, windows) \
    X(377, window_position,                    "WindowPosition",         1,   2, windows) \
    X(378, window_process_id,                  "WindowProcess",          1,   2, windows) \
    X(379, window_state_flags,                 "WindowState",            1,   2, windows) \
    X(380, window_child_texts,                 "WindowText",             1,   2, windows) \
    X(381, window_title,                       "WindowTitle",            1,   2, windows) \
    X(382, window_kill,                        "WindowKill",             1,   2, windows) \
    X(383, window_list,                        "WindowList",             0,   2, windows) \
    X(384, window_menu_select,                 "WindowMenuPick",         3,   9, windows) \
    X(385, taskbar_command_407,                "WindowMinimizeAll",      0,   0, windows) \
    X(386, taskbar_command_416,                "WindowRestoreAll",       0,   0, windows) \
    X(387, window_move,                        "WindowMove",             4,   7, windows) \
    X(388, window_set_topmost,                 "WindowSetTopmost",       3,   3, windows) \
    X(389, window_set_state,                   "WindowSetState",         3,   3, windows) \
    X(390, window_set_title,                   "WindowSetTitle",         3,   3, windows) \
    X(391, window_set_transparency,            "WindowSetOpacity",       3,   3, windows) \
    X(392, window_wait_exists,                 "WindowWait",             1,   3, windows) \
    X(393, window_wait_closed,                 "WindowWaitGone",         1,   3, windows) \
    X(394, window_wait_active,                 "WindowWaitActive",       1,   3, windows) \
    X(395, window_wait_inactive,               "WindowWaitInactive",     1,   3, windows)
