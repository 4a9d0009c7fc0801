// The gui group's installer.
#include "builtins/win32/gui/gui_family.h"

namespace wisp {

// Connects the script-visible GUI roles to the C++ handlers that carry them out, by handing one
// table to install_builtins under the gui group. Each row pairs a BuiltinRole with a handler of
// the common signature taking runner, arguments and result. Control creation is spread over many
// roles but goes through a single template, with the kind fixed in the row. No GUI state is
// touched here, since the handlers look that up from the runner when they are called.
void install_gui_builtins() {
    using namespace gui;
    // The table is built at compile time and has static storage, so its rows stay valid after this
    // function returns. Every control_create<Kind::...> is a separate function, which is how a row
    // can carry the kind without an extra argument at run time. Some rows depend on each other in
    // use: event_control_trigger accepts only controls of Kind::event_only, and window_switch
    // accepts only a Kind::tab_page as its page. A handler declared in gui_family.h is not bound
    // by that alone; to be reached through this table it needs a row.
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::gui_window_create, window_create},
        {BuiltinRole::gui_window_delete, window_delete},
        {BuiltinRole::gui_window_set_state, window_set_state},
        {BuiltinRole::gui_window_set_style, window_set_style},
        {BuiltinRole::gui_window_style_read, window_style_read},
        {BuiltinRole::gui_window_switch, window_switch},
        {BuiltinRole::gui_window_start_group, window_start_group},
        {BuiltinRole::gui_window_set_layout_cursor, window_set_layout_cursor},
        {BuiltinRole::gui_window_set_background_colour, window_set_background_colour},
        {BuiltinRole::gui_window_set_control_background, window_set_control_background},
        {BuiltinRole::gui_window_set_control_text_colour, window_set_control_text_colour},
        {BuiltinRole::gui_window_set_font, window_set_font},
        {BuiltinRole::gui_create_button, control_create<Kind::button>},
        {BuiltinRole::gui_create_checkbox, control_create<Kind::checkbox>},
        {BuiltinRole::gui_create_combo_box, control_create<Kind::combo_box>},
        {BuiltinRole::gui_create_date_picker, control_create<Kind::date_picker>},
        {BuiltinRole::gui_create_event_only_control, control_create<Kind::event_only>},
        {BuiltinRole::gui_create_text_area, control_create<Kind::text_area>},
        {BuiltinRole::gui_create_group_box, control_create<Kind::group_box>},
        {BuiltinRole::gui_create_text_field, control_create<Kind::text_field>},
        {BuiltinRole::gui_create_label, control_create<Kind::label>},
        {BuiltinRole::gui_create_list_box, control_create<Kind::list_box>},
        {BuiltinRole::gui_create_list_view, control_create<Kind::list_view>},
        {BuiltinRole::gui_create_list_item, control_create<Kind::list_item>},
        {BuiltinRole::gui_create_month_calendar, control_create<Kind::month_calendar>},
        {BuiltinRole::gui_create_progress_bar, control_create<Kind::progress_bar>},
        {BuiltinRole::gui_create_radio_button, control_create<Kind::radio_button>},
        {BuiltinRole::gui_create_slider, control_create<Kind::slider>},
        {BuiltinRole::gui_create_tab_strip, control_create<Kind::tab_strip>},
        {BuiltinRole::gui_create_tab_page, control_create<Kind::tab_page>},
        {BuiltinRole::gui_create_tree_view, control_create<Kind::tree_view>},
        {BuiltinRole::gui_create_context_menu, control_create<Kind::context_menu>},
        {BuiltinRole::gui_create_menu, control_create<Kind::menu>},
        {BuiltinRole::gui_create_menu_item, control_create<Kind::menu_item>},
        {BuiltinRole::gui_create_tree_item, control_create<Kind::tree_item>},
        {BuiltinRole::gui_create_spin_buttons, control_create<Kind::spin_buttons>},
        {BuiltinRole::gui_control_delete, control_delete},
        {BuiltinRole::gui_control_handle, control_handle},
        {BuiltinRole::gui_control_state_read, control_state_read},
        {BuiltinRole::gui_control_read, control_read},
        {BuiltinRole::gui_control_set_data, control_set_data},
        {BuiltinRole::gui_control_set_state, control_set_state},
        {BuiltinRole::gui_control_set_background_colour, control_set_background_colour},
        {BuiltinRole::gui_control_set_text_colour, control_set_text_colour},
        {BuiltinRole::gui_control_set_limit, control_set_limit},
        {BuiltinRole::gui_control_move, control_move},
        {BuiltinRole::gui_control_set_resize_flags, control_set_resize_flags},
        {BuiltinRole::gui_control_send_message, control_send_message},
        {BuiltinRole::gui_control_set_font, control_set_font},
        {BuiltinRole::gui_control_set_style, control_set_style},
        {BuiltinRole::gui_control_query_message, control_query_message},
        {BuiltinRole::gui_window_cursor_info, window_cursor_info},
        {BuiltinRole::gui_event_next, event_next},
        {BuiltinRole::gui_window_set_event_function, window_set_event_function},
        {BuiltinRole::gui_control_set_event_function, control_set_event_function},
        {BuiltinRole::gui_event_control_trigger, event_control_trigger},
    };
    // The array is passed without a separate count, so adding or removing a row needs no second
    // edit. The group must match the table, because it is the only thing here that says which
    // family these roles belong to.
    install_builtins(BuiltinGroup::gui, kBindings);
}

}  // namespace wisp
