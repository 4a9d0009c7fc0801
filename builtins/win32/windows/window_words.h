// The words scripts write to name windows and controls and to pick control commands.
//
// Plain tables without Win32 types, so the names listing (docs/names.tsv) reads them in every
// build. Words are compared case-insensitively. X(role, spelling)
#pragma once

// Window descriptor properties: [name:value;name:value].
#define WISP_WINDOW_PROPERTIES(X) \
    X(last_found, "last")         \
    X(foreground, "front")        \
    X(handle, "handle")           \
    X(title_regex, "title-re")    \
    X(class_name, "class")        \
    X(class_regex, "class-re")    \
    X(pos_x, "left")              \
    X(pos_y, "top")               \
    X(size_w, "width")            \
    X(size_h, "height")           \
    X(occurrence, "nth")          \
    X(any_window, "any")          \
    X(title_text, "title")

// Title forms of match mode 4: keywords (whole titles) and prefixes (tested in this order).
#define WISP_WINDOW_LEGACY_WORDS(X)              \
    X(legacy_last_found, "last")                  \
    X(legacy_foreground, "front")                 \
    X(legacy_any_window, "any")                   \
    X(legacy_prefix_handle, "handle=")            \
    X(legacy_prefix_title_regex, "regexp=")       \
    X(legacy_prefix_class_name, "classname=")

// Control descriptor properties; class, class-re, nth, left, top, width and height are spelt as
// for windows.
#define WISP_CONTROL_PROPERTIES(X)       \
    X(class_name, "class")               \
    X(class_and_number, "class-nr")      \
    X(class_regex, "class-re")           \
    X(control_id, "id")                  \
    X(framework_name, "framework")       \
    X(pos_x, "left")                     \
    X(pos_y, "top")                      \
    X(size_w, "width")                   \
    X(size_h, "height")                  \
    X(occurrence, "nth")                 \
    X(exact_text, "text")

// Command words of the control command built-in.
#define WISP_CONTROL_COMMANDS(X)             \
    X(query_visible, "is-visible")           \
    X(query_enabled, "is-enabled")           \
    X(tab_left, "tab-left")                  \
    X(tab_right, "tab-right")                \
    X(current_tab, "tab-current")            \
    X(drop_open, "drop-open")                \
    X(drop_close, "drop-close")              \
    X(item_add, "item-add")                  \
    X(item_delete, "item-delete")            \
    X(item_find, "item-find")                \
    X(item_set_current, "item-set")          \
    X(item_current_text, "item-text")        \
    X(item_select_text, "item-select")       \
    X(query_checked, "is-checked")           \
    X(check_on, "check")                     \
    X(check_off, "uncheck")                  \
    X(selection, "selection")                \
    X(line_count, "line-count")              \
    X(line_current, "line-current")          \
    X(column_current, "column-current")      \
    X(paste_text, "paste")                   \
    X(line_text, "line-text")                \
    X(command_id, "command")

// Command words of the list-view built-in; the four view words in the order of their commands.
#define WISP_LIST_VIEW_COMMANDS(X)                  \
    X(list_view_count, "count")                     \
    X(list_view_column_count, "column-count")       \
    X(list_view_item_text, "text")                  \
    X(list_view_selected_count, "selected-count")   \
    X(list_view_query_selected, "is-selected")      \
    X(list_view_select_all, "select-all")           \
    X(list_view_select_none, "select-none")         \
    X(list_view_select_range, "select")             \
    X(list_view_invert_selection, "invert")         \
    X(list_view_deselect_range, "deselect")         \
    X(list_view_selection, "selection")             \
    X(list_view_find_item, "find")                  \
    X(list_view_view_icons, "view-icons")           \
    X(list_view_view_details, "view-details")       \
    X(list_view_view_small_icons, "view-small")     \
    X(list_view_view_list, "view-list")

// Command words of the tree-view built-in.
#define WISP_TREE_VIEW_COMMANDS(X)              \
    X(tree_item_count, "total")                 \
    X(tree_view_check_on, "check")              \
    X(tree_view_check_off, "uncheck")           \
    X(tree_view_collapse, "collapse")           \
    X(tree_view_expand, "expand")               \
    X(tree_view_item_exists, "exists")          \
    X(tree_view_count, "count")                 \
    X(tree_view_selection, "selection")         \
    X(tree_view_item_text, "text")              \
    X(tree_view_query_checked, "is-checked")    \
    X(tree_view_select_range, "select")

// The spellings by role, e.g. window_words::last_found.
#define WISP_WORD_CONSTANT(role, spelling) inline constexpr const char* role = spelling;
namespace wisp::window_words {
WISP_WINDOW_PROPERTIES(WISP_WORD_CONSTANT)
WISP_WINDOW_LEGACY_WORDS(WISP_WORD_CONSTANT)
}  // namespace wisp::window_words
#undef WISP_WORD_CONSTANT
