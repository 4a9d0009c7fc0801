// Controls: the table of kinds with their classes and defaults, creation through the layout
// cursor with sizing from the text, tab pages, list items, and deletion.
#include "gui/gui_state.h"

#include <commctrl.h>

#include "platform/win32/win32_raii.h"

namespace wisp::gui {

namespace {

// What create_control needs to know about a kind. A row without a window class takes a separate
// path there, which adds an item to an existing control or makes a plain record.
struct KindRow {
    Kind kind;
    const wchar_t* windowClass;  // null: no window of its own
    DWORD style;                 // default when the style argument is -1
    // Added to the default style and to a style given by the script alike, so the script cannot
    // leave these bits out.
    DWORD alwaysStyle;
    DWORD exStyle;               // default when the ex-style argument is -1
    // A -1 becomes 0 at creation; for labels, buttons, checkboxes and radio buttons the measured
    // text then gives the size.
    int32_t width, height;       // used where the layout cursor gives no size
    // OPT_NO_FONT skips both font settings, OPT_NO_PLACEMENT leaves the layout cursor alone, and
    // OPT_NO_SIZING skips the sizing from the text.
    uint8_t options;
    int32_t resize;              // resize default (while the run-time default is 0)
    bool takesText;              // the text is the window text
};

constexpr DWORD kEdgeStyle = WS_EX_CLIENTEDGE;

// Rows are found by their kind, so their order is free. A kind without a row cannot be created.
constexpr KindRow kKinds[] = {
    {Kind::combo_box, WC_COMBOBOXW, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, WS_TABSTOP, kEdgeStyle, 200, 150,
     OPT_NO_SIZING, 0x200, false},
    {Kind::list_box, WC_LISTBOXW, 0xA10003, WS_TABSTOP | LBS_NOTIFY, kEdgeStyle, 200, 150, OPT_NO_SIZING, 0x1, false},
    {Kind::text_area, WC_EDITW, 0x3010C0, ES_MULTILINE, kEdgeStyle, 200, 150, OPT_NO_SIZING, 0x1, true},
    {Kind::text_field, WC_EDITW, ES_AUTOHSCROLL, 0, kEdgeStyle, 200, 20, OPT_NO_SIZING, 0x200, true},
    {Kind::group_box, WC_BUTTONW, 0, WS_GROUP | BS_GROUPBOX, 0, 200, 150, OPT_NO_SIZING, 0x1, true},
    {Kind::date_picker, DATETIMEPICK_CLASSW, DTS_LONGDATEFORMAT | WS_TABSTOP, WS_TABSTOP, kEdgeStyle, 200, 20,
     OPT_NO_SIZING, 0x200, false},
    {Kind::progress_bar, PROGRESS_CLASSW, 0, 0, 0, -1, -1, OPT_NO_FONT | OPT_NO_SIZING, 0x1, false},
    {Kind::tab_strip, WC_TABCONTROLW, 0, WS_CLIPSIBLINGS | WS_TABSTOP, 0, 150, 150, OPT_NO_SIZING, 0x300, false},
    {Kind::tab_page, nullptr, 0, 0, 0, 0, 0, OPT_NO_FONT | OPT_NO_PLACEMENT | OPT_NO_SIZING, 0, false},
    {Kind::slider, TRACKBAR_CLASSW, TBS_AUTOTICKS, WS_TABSTOP, 0, 100, 20, OPT_NO_FONT | OPT_NO_SIZING, 0x200, false},
    {Kind::list_view, WC_LISTVIEWW, LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_REPORT, WS_TABSTOP, kEdgeStyle, 150, 150,
     OPT_NO_SIZING, 0x1, false},
    {Kind::list_item, nullptr, 0, 0, 0, 0, 0, OPT_NO_FONT | OPT_NO_PLACEMENT | OPT_NO_SIZING, 0, false},
    {Kind::event_only, nullptr, 0, 0, 0, 0, 0, OPT_NO_FONT | OPT_NO_PLACEMENT | OPT_NO_SIZING, 0, false},
    {Kind::context_menu, nullptr, 0, 0, 0, 0, 0, OPT_NO_FONT | OPT_NO_PLACEMENT | OPT_NO_SIZING, 0, false},
    {Kind::menu, nullptr, 0, 0, 0, 0, 0, OPT_NO_FONT | OPT_NO_PLACEMENT | OPT_NO_SIZING, 0, false},
    {Kind::menu_item, nullptr, 0, 0, 0, 0, 0, OPT_NO_FONT | OPT_NO_PLACEMENT | OPT_NO_SIZING, 0, false},
    {Kind::tree_view, WC_TREEVIEWW, 0x10037, WS_TABSTOP, 0, 150, 150, OPT_NO_SIZING, 0x1, false},
    {Kind::tree_item, nullptr, 0, 0, 0, 0, 0, OPT_NO_FONT | OPT_NO_PLACEMENT | OPT_NO_SIZING, 0, false},
    {Kind::spin_buttons, UPDOWN_CLASSW, UDS_ALIGNRIGHT, UDS_SETBUDDYINT, 0, 0, 0,
     OPT_NO_FONT | OPT_NO_PLACEMENT | OPT_NO_SIZING, 0, false},
    {Kind::label, WC_STATICW, 0, SS_NOTIFY, 0, -1, -1, 0, 0x1, true},
    {Kind::button, WC_BUTTONW, 0, WS_TABSTOP, 0, -1, -1, 0, 0x1, true},
    {Kind::checkbox, WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, -1, -1, 0, 0x1, true},
    {Kind::radio_button, WC_BUTTONW, BS_AUTORADIOBUTTON, 0, 0, -1, -1, 0, 0x1, true},
    {Kind::month_calendar, MONTHCAL_CLASSW, WS_TABSTOP, WS_TABSTOP, 0, -1, -1, OPT_NO_SIZING, 0x300, false},
    {Kind::picture, WC_STATICW, SS_NOTIFY | SS_BITMAP, SS_BITMAP, 0, 150, 150, OPT_NO_FONT | OPT_NO_SIZING, 0x300, false},
    {Kind::icon, WC_STATICW, WS_TABSTOP | SS_NOTIFY | SS_ICON, WS_TABSTOP | SS_ICON, 0, 32, 32, OPT_NO_FONT | OPT_NO_SIZING,
     0x300, false},
    {Kind::animation, ANIMATE_CLASSW, ACS_TRANSPARENT, 0, 0, 150, 150, OPT_NO_FONT | OPT_NO_SIZING, 0x300, false},
    {Kind::drawing, WC_STATICW, SS_NOTIFY, 0, 0, 150, 150, OPT_NO_FONT | OPT_NO_SIZING, 0x300, false},
    {Kind::embedded_object, WC_STATICW, 0, WS_TABSTOP | WS_CLIPCHILDREN, 0, 150, 150, OPT_NO_FONT | OPT_NO_SIZING, 0x300,
     false},
};

// Kinds that keep out of radio and tab groups.
bool outside_groups(Kind k) { return k == Kind::animation || k == Kind::drawing || k == Kind::embedded_object; }

// Kinds created with size 0 that size themselves from what they show.
bool sized_by_content(Kind k) { return k == Kind::picture || k == Kind::icon; }

const KindRow* kind_row(Kind kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

// The text's size in the control's font: widest line by line count.
SIZE text_size(HWND hwnd, const WString& text) {
    win32::WindowDc dc(hwnd);
    // A fresh device context has the system font, so the control's own font is selected for the
    // measuring and the old one put back before the context is released.
    HGDIOBJ old = SelectObject(dc.get(), HGDIOBJ(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SIZE result = {0, 0};
    int32_t lines = 1, start = 0;
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc.get(), &metrics);
    for (int32_t i = 0; i <= text.length(); ++i) {
        if (i < text.length() && text[i] != u'\n') continue;
        // The return before a line feed is not measured. In "ab\r\nc" the line feed is at 3 and
        // `end` is 2, so "ab" and "c" are measured and the height is two lines. A text ending in a
        // line feed counts one more, empty line.
        int32_t end = i > start && text[i - 1] == u'\r' ? i - 1 : i;
        SIZE line = {};
        GetTextExtentPoint32W(dc.get(), win32::wide(text) + start, end - start, &line);
        if (line.cx > result.cx) result.cx = line.cx;
        if (i < text.length()) ++lines;
        start = i + 1;
    }
    result.cy = lines * metrics.tmHeight;
    SelectObject(dc.get(), old);
    return result;
}

}  // namespace

// The caller owns the font; delete_control frees the one kept in a control's record.
HFONT make_font(const FontSpec& f) {
    win32::WindowDc screen(nullptr);
    // The size is in tenths of a point, 720 to the inch: 85 at 96 dpi gives 8160 / 720, cut to 11.
    // The minus sign asks for character height and not cell height.
    int height = -(f.size * GetDeviceCaps(screen.get(), LOGPIXELSY)) / 720;
    return CreateFontW(height, 0, 0, 0, f.weight, f.attributes & 2, f.attributes & 4, f.attributes & 8, DEFAULT_CHARSET,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DWORD(f.quality), DEFAULT_PITCH,
                       f.face.empty() ? nullptr : win32::wide(f.face));
}

namespace {

// Appends a page and makes it the open one, so controls created next belong to it. The lParam
// carries the control id for tab_index_of. If the insert fails, the window's page numbers stay as
// they were.
bool add_tab_page(WindowRecord& w, int32_t id, const WString& text) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<wchar_t*>(win32::wide(text));
    item.lParam = id;
    int32_t index = w.lastTabPage + 1;
    if (SendMessageW(w.tabStrip, TCM_INSERTITEMW, WPARAM(index), LPARAM(&item)) < 0) return false;
    w.lastTabPage = index;
    w.openTabPage = index;
    w.tabOpen = true;
    return true;
}

int32_t column_count(HWND listView) {
    return int32_t(SendMessageW(HWND(SendMessageW(listView, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
}

// Splits at the separator.
std::vector<WString> pieces_of(const WString& text, char16_t separator) {
    // There is at least one piece, even for an empty text, so callers may use pieces[0]. Empty
    // pieces are kept: "a||b" gives three, "a|" gives two.
    std::vector<WString> pieces;
    int32_t start = 0;
    for (int32_t i = 0; i <= text.length(); ++i) {
        if (i < text.length() && text[i] != separator) continue;
        pieces.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return pieces;
}

bool add_list_item(ControlRecord& view, int32_t id, const WString& text, char16_t separator) {
    std::vector<WString> pieces = pieces_of(text, separator);
    // More pieces than columns is refused before a row is added; with fewer, the remaining columns
    // stay empty.
    if (int32_t(pieces.size()) > column_count(view.hwnd)) return false;
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM | (view.imageIndex >= 0 ? LVIF_IMAGE : 0);
    item.iImage = view.imageIndex;
    item.iItem = int32_t(SendMessageW(view.hwnd, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<wchar_t*>(win32::wide(pieces[0]));
    item.lParam = id;
    // The index that comes back is used below, not the one asked for, because a sorting view may
    // put the row elsewhere.
    int32_t index = int32_t(SendMessageW(view.hwnd, LVM_INSERTITEMW, 0, LPARAM(&item)));
    if (index < 0) return false;
    // Starts at 1: column 0 is the item itself and got its text with the insert.
    for (size_t k = 1; k < pieces.size(); ++k) {
        LVITEMW sub = {};
        sub.iSubItem = int32_t(k);
        sub.pszText = const_cast<wchar_t*>(win32::wide(pieces[k]));
        SendMessageW(view.hwnd, LVM_SETITEMTEXTW, WPARAM(index), LPARAM(&sub));
    }
    return true;
}

void add_columns(HWND hwnd, const WString& titles, char16_t separator) {
    std::vector<WString> pieces = pieces_of(titles, separator);
    win32::WindowDc dc(hwnd);
    for (size_t k = 0; k < pieces.size(); ++k) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(win32::wide(pieces[k]));
        column.cx = int(SendMessageW(hwnd, LVM_GETSTRINGWIDTHW, 0, LPARAM(column.pszText))) + 20;
        SendMessageW(hwnd, LVM_INSERTCOLUMNW, WPARAM(k), LPARAM(&column));
    }
}

// `parent` is the tree view or one of its items. An item hands on its own container, so at any
// depth `container` is the view's window. parentItem is 0 at the top level and otherwise the
// parent's id, which release_tree_children follows.
bool add_tree_item(GuiState& gui, ControlRecord& c, const ControlRecord& parent, int32_t id, const WString& text,
                   int32_t image) {
    bool root = parent.kind == Kind::tree_view;
    c.container = root ? parent.hwnd : parent.container;
    c.parentItem = root ? 0 : gui.control_id(parent);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = root ? TVI_ROOT : parent.treeItem;
    insert.hInsertAfter = TVI_LAST;
    // Both images are set to the same index, so the picture does not change when the item is
    // selected. Below 0 neither is sent.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | (image >= 0 ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
    insert.item.iImage = insert.item.iSelectedImage = image;
    insert.item.pszText = const_cast<wchar_t*>(win32::wide(text));
    insert.item.lParam = id;
    c.treeItem = reinterpret_cast<HTREEITEM>(SendMessageW(c.container, TVM_INSERTITEMW, 0, LPARAM(&insert)));
    return c.treeItem != nullptr;
}

}  // namespace

// Rows move when others are inserted, deleted or sorted, so no index is stored: the row is looked
// up by the id in its lParam each time. -1 when it is gone.
int32_t list_item_index(const ControlRecord& item, int32_t id) {
    LVFINDINFOW find = {};
    find.flags = LVFI_PARAM;
    find.lParam = id;
    return int32_t(SendMessageW(item.container, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)));
}

// An empty text would add one empty item, so callers test for that first.
void add_list_items(HWND hwnd, Kind kind, const WString& text, char16_t separator) {
    UINT add = kind == Kind::combo_box ? CB_ADDSTRING : LB_ADDSTRING;
    for (const WString& piece : pieces_of(text, separator)) SendMessageW(hwnd, add, 0, LPARAM(win32::wide(piece)));
}

WString window_text(HWND hwnd) {
    int32_t n = GetWindowTextLengthW(hwnd);
    WString text;
    text.resize(n + 1);
    n = GetWindowTextW(hwnd, win32::wide(text.mutable_data()), n + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

WString list_item_text(const ControlRecord& item, int32_t id, char16_t separator) {
    int32_t index = list_item_index(item, id);
    WString joined;
    if (index < 0) return joined;
    int32_t columns = column_count(item.container);
    for (int32_t k = 0; k < columns; ++k) {
        wchar_t buffer[4096] = {};
        LVITEMW sub = {};
        sub.iSubItem = k;
        sub.pszText = buffer;
        sub.cchTextMax = 4096;
        int32_t n = int32_t(SendMessageW(item.container, LVM_GETITEMTEXTW, WPARAM(index), LPARAM(&sub)));
        // The separator goes in for empty columns too, so positions survive: "a", "" and "c" are
        // returned as "a||c". With fewer columns filled, the text ends in separators.
        if (k > 0) joined += WString(&separator, 1);
        joined += win32::from_wide(buffer, n);
    }
    return joined;
}

// Checks the request, allocates the record and its id, creates the window or item, fills it and
// last sizes it. Returns the id, 0 on failure, or -1 when an empty tab page closes the tab
// definition. `numbers` holds position, size, style and ex-style, but for items and menu entries
// the first is the parent's id.
int32_t create_control(ScriptRunner& runner, GuiState& gui, const CreateRequest& request) {
    const KindRow* row = kind_row(request.kind);
    if (!row) return 0;
    const int32_t* n = request.numbers;
    char16_t separator = runner.options.guiSeparator;
    // The window: a list item's list view names it; the rest use the current window.
    bool menuKind = request.kind == Kind::context_menu || request.kind == Kind::menu || request.kind == Kind::menu_item;
    bool takesParent = request.kind == Kind::list_item || request.kind == Kind::tree_item || menuKind;
    ControlRecord* parent = takesParent ? gui.control(n[0]) : nullptr;
    if (request.kind == Kind::list_item && (!parent || parent->kind != Kind::list_view)) return 0;
    if (request.kind == Kind::tree_item && (!parent || (parent->kind != Kind::tree_view && parent->kind != Kind::tree_item)))
        return 0;
    // A menu entry with a negative parent number needs no parent record; from 0 up the number must
    // name an existing control.
    if (menuKind && n[0] >= 0 && !parent) return 0;
    // The parent's window counts, not the current one, so an item can be added to a list or tree
    // in another window.
    WindowRecord* w = parent ? gui.windows[size_t(parent->window)].get() : gui.current();
    if (!w) return 0;
    // A page needs a strip to go into, and a window holds one strip at a time, because the page
    // numbers are kept per window.
    if (request.kind == Kind::tab_page && !w->tabStrip) return 0;
    if (request.kind == Kind::tab_strip && w->tabStrip) return 0;
    if (request.kind == Kind::tab_page && request.text.empty()) {  // closes the tab definition
        show_tab_page(gui, *w, w->selectedTabPage);
        SendMessageW(w->tabStrip, TCM_SETCURSEL, WPARAM(w->selectedTabPage), 0);
        w->tabOpen = false;
        return -1;
    }
    auto record = std::make_unique<ControlRecord>();
    // The reference stays good after the pointer is moved into the table, since the record itself
    // does not move.
    ControlRecord& c = *record;
    c.window = w->index;
    c.kind = request.kind;
    c.options = row->options;
    c.resizeFlags = runner.options.guiResizeDefault != 0 ? runner.options.guiResizeDefault : row->resize;
    if (menuKind) c.state = 0;
    // The id is needed before the window or item exists, because it is stored in it. From here on
    // each failure must release it again.
    int32_t id = gui.allocate_control(std::move(record));
    if (id == 0) return 0;
    int32_t x = n[0], y = n[1], width = n[2], height = n[3];
    if (!row->windowClass) {
        c.resizeFlags = 0;
        bool made = request.kind == Kind::event_only || (request.kind == Kind::tab_page && add_tab_page(*w, id, request.text));
        if (request.kind == Kind::list_item) {
            c.container = parent->hwnd;
            c.columnCount = int32_t(pieces_of(request.text, separator).size());
            made = add_list_item(*parent, id, request.text, separator);
        } else if (request.kind == Kind::tree_item) {
            made = add_tree_item(gui, c, *parent, id, request.text, w->treeImage);
        } else if (menuKind) {
            made = create_menu_entry(gui, *w, c, id, request.text, n);
        }
        if (!made) {
            gui.release_control(id);
            return 0;
        }
        gui.lastControlId = id;
        return id;
    }
    ControlRecord* buddy = nullptr;
    // The text is the id of the field the buttons belong to. It must be a text field in the same
    // window.
    if (request.kind == Kind::spin_buttons) {
        buddy = gui.control(Variant::from_text(request.text).to_int32());
        if (!buddy || buddy->kind != Kind::text_field || buddy->window != w->index) {
            gui.release_control(id);
            return 0;
        }
    }
    if (!(row->options & OPT_NO_PLACEMENT)) layout_place(runner, *w, x, y, width, height);
    // layout_place has moved the cursor by now, and position and size are read from it. A cursor
    // value of -1 is unset: the position becomes 0 and the size comes from the kind's row.
    int32_t cx = w->cursorX == -1 ? 0 : w->cursorX, cy = w->cursorY == -1 ? 0 : w->cursorY;
    int32_t cw = w->cursorW != -1 ? w->cursorW : row->width, ch = w->cursorH != -1 ? w->cursorH : row->height;
    if (cw < 0) cw = 0;
    if (ch < 0) ch = 0;
    // Spin buttons take no position, so their style is the first number.
    int32_t styleArgument = request.kind == Kind::spin_buttons ? n[0] : n[4];
    DWORD style = styleArgument == -1 ? row->style : DWORD(styleArgument);
    if (request.kind == Kind::spin_buttons && !(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT))) style |= UDS_ALIGNRIGHT;
    if (request.kind == Kind::spin_buttons) cx = cy = cw = ch = 0;
    // Checkboxes work reliably when the style is added to a finished tree view before it has
    // items, so it is taken out here and set after creation.
    if (request.kind == Kind::tree_view) style &= ~DWORD(TVS_CHECKBOXES);
    style |= row->alwaysStyle;
    if (request.kind == Kind::text_field) style = style & ES_READONLY ? style & ~DWORD(ES_MULTILINE) : style | WS_TABSTOP;
    if (request.kind == Kind::text_area && !(style & ES_READONLY)) style |= WS_TABSTOP;
    if (request.kind == Kind::animation && style < 16) style |= ACS_TRANSPARENT;
    // Makes sure a window's first control opens a group, and that one with WS_GROUP starts a new
    // one. Ticking a radio button depends on this style to find where its group ends.
    if (!outside_groups(request.kind)) {
        if (style & WS_GROUP) w->groupStarted = false;
        if (!w->groupStarted) {
            w->groupStarted = true;
            style |= WS_GROUP;
        }
    }
    DWORD exStyle = (n[5] == -1 || request.kind == Kind::animation ? row->exStyle : DWORD(n[5])) & ~DWORD(WS_EX_LAYERED);
    // Lets the Tab key move on into the child windows of the embedded object.
    if (request.kind == Kind::embedded_object) exStyle |= WS_EX_CONTROLPARENT;
    const wchar_t* text = row->takesText ? win32::wide(request.text) : L"";
    bool zeroSize = sized_by_content(request.kind);
    // For a child window the menu argument is its id, so notifications to the parent carry the
    // control id.
    c.hwnd = CreateWindowExW(exStyle, row->windowClass, text, style | WS_CHILD | WS_VISIBLE, cx, cy, zeroSize ? 0 : cw,
                             zeroSize ? 0 : ch, w->hwnd, reinterpret_cast<HMENU>(uintptr_t(id)), GetModuleHandleW(nullptr),
                             nullptr);
    if (!c.hwnd) {
        gui.release_control(id);
        return 0;
    }
    if (!(row->options & OPT_NO_FONT)) SendMessageW(c.hwnd, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    // While a tab page is being defined its controls start hidden; show_tab_page is called when
    // the definition is closed. The strip itself stays visible.
    if (w->tabOpen && request.kind != Kind::tab_strip) ShowWindow(c.hwnd, SW_HIDE);
    bool made = true;
    switch (request.kind) {
    case Kind::picture:
        made = create_picture(*w, c, request.text, n[2] == 0 && n[3] == 0 ? 0 : cw, n[2] == 0 && n[3] == 0 ? 0 : ch);
        break;
    case Kind::icon:  // the wanted size is the design size
        c.designX = cx;
        c.designY = cy;
        c.designW = cw;
        c.designH = ch;
        made = create_icon(c, request.text, request.which);
        break;
    case Kind::animation:
        made = open_animation(c, request.text, request.which);
        break;
    case Kind::drawing:
        create_drawing(c);
        break;
    case Kind::embedded_object:
        made = embed_object(c, request.object);
        break;
    case Kind::combo_box:
    case Kind::list_box:
        if (!request.text.empty()) {
            add_list_items(c.hwnd, request.kind, request.text, separator);
            SendMessageW(c.hwnd, request.kind == Kind::combo_box ? CB_SETCURSEL : LB_SETCURSEL, 0, 0);
        }
        break;
    case Kind::text_area:
        SendMessageW(c.hwnd, EM_SETSEL, WPARAM(request.text.length()), LPARAM(request.text.length()));
        break;
    case Kind::progress_bar:
        SendMessageW(c.hwnd, PBM_SETRANGE32, 0, 100);
        break;
    case Kind::slider:
        SendMessageW(c.hwnd, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        break;
    case Kind::tab_strip:
        SetWindowPos(c.hwnd, HWND(-1), cx, cy, cw, ch, SWP_FRAMECHANGED);
        w->tabStrip = c.hwnd;
        // -1 makes the first page added get index 0, which is also the page selected at the start.
        w->lastTabPage = w->openTabPage = -1;
        w->selectedTabPage = 0;
        w->tabOpen = true;
        break;
    case Kind::tree_view:
        if (styleArgument != -1 && (DWORD(styleArgument) & TVS_CHECKBOXES))
            SetWindowLongW(c.hwnd, GWL_STYLE, GetWindowLongW(c.hwnd, GWL_STYLE) | TVS_CHECKBOXES);
        w->treeView = c.hwnd;
        // Items of a new tree start without an image, whatever the previous tree used.
        w->treeImage = -1;
        break;
    case Kind::spin_buttons:
        SendMessageW(c.hwnd, UDM_SETBUDDY, WPARAM(buddy->hwnd), 0);
        SendMessageW(c.hwnd, UDM_SETRANGE32, WPARAM(-32767), 32767);
        c.container = buddy->hwnd;
        break;
    case Kind::list_view:
        SendMessageW(c.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
        add_columns(c.hwnd, request.text, separator);
        c.columnCount = column_count(c.hwnd) - 1;
        break;
    default:
        break;
    }
    // The part goes before the window, because its destructor may still send messages to it, as
    // the one for animation clips does.
    if (!made) {
        c.part.reset();
        DestroyWindow(c.hwnd);
        gui.release_control(id);
        return 0;
    }
    if (request.kind == Kind::drawing) c.resizeFlags |= 0x300;
    gui.lastControlId = id;
    if (!(row->options & OPT_NO_FONT) && !w->defaultFont.is_default()) {
        c.font = make_font(w->defaultFont);
        SendMessageW(c.hwnd, WM_SETFONT, WPARAM(c.font), TRUE);
    }
    // Comes after the fonts are set, because the text is measured in the control's font.
    if (!(row->options & OPT_NO_SIZING) && (width == -1 || height == -1)) {
        SIZE size = text_size(c.hwnd, request.text);
        static constexpr struct { Kind kind; int32_t dw, dh; } kExtra[] = {
            {Kind::label, 0, 0}, {Kind::button, 0, 4}, {Kind::checkbox, 12, 0}, {Kind::radio_button, 8, 0}};
        for (const auto& e : kExtra)
            if (e.kind == request.kind) size.cx += e.dw, size.cy += e.dh;
        // In layout mode 2 a cursor size already set is kept; otherwise the measured one replaces
        // it. A button with text 40 by 13 adds 4 to the height and 8 to both, so the cursor
        // becomes 48 by 25, and the control is resized to it.
        bool free = w->cursorH == -1 || runner.options.guiLayoutMode != 2;
        if (height == -1 && free) w->cursorH = size.cy + 8;
        if (width == -1 && (w->cursorW == -1 || runner.options.guiLayoutMode != 2)) w->cursorW = size.cx + 8;
        MoveWindow(c.hwnd, cx, cy, w->cursorW, w->cursorH, TRUE);
    }
    // Recorded after the resizing, so the design geometry is the final size.
    record_design_geometry(*w, c, false);
    if (w->tabOpen && request.kind != Kind::tab_strip) c.tabPage = w->openTabPage != -1 ? w->openTabPage : w->lastTabPage;
    if (w->controlBackColour != -1) gui.set_background(c, w->controlBackColour);
    if (w->controlTextColour != -1) c.textColour = w->controlTextColour;
    return id;
}

namespace {

// Releases the records of the tree items below `id` (the view deleted the items themselves).
void release_tree_children(GuiState& gui, int32_t id) {
    // The link is the parent's id. Each child's own children are released before the child, so no
    // record is left pointing to an id that is free again.
    for (int32_t other = kFirstControlId; other < int32_t(gui.controls.size()); ++other) {
        ControlRecord* item = gui.controls[size_t(other)].get();
        if (!item || item->kind != Kind::tree_item || item->parentItem != id) continue;
        release_tree_children(gui, other);
        gui.release_control(other);
    }
}

}  // namespace

bool GuiState::delete_control(int32_t id) {
    ControlRecord* c = control(id);
    if (!c) return false;
    // A negative id means the last control created. The real id is needed below, where it is
    // compared with list rows, tree parents and the pending edit.
    if (id < 0) id = lastControlId;
    WindowRecord& w = *windows[size_t(c->window)];
    switch (c->kind) {
    case Kind::list_item: {
        // When the row is not found or the view refuses, nothing is released and the control stays
        // usable.
        int32_t index = list_item_index(*c, id);
        if (index < 0 || !SendMessageW(c->container, LVM_DELETEITEM, WPARAM(index), 0)) return false;
        break;
    }
    case Kind::context_menu:
    case Kind::menu:
    case Kind::menu_item:
        delete_menu_entry(*this, *c, id);
        break;
    case Kind::tree_item:
        SendMessageW(c->container, TVM_DELETEITEM, 0, LPARAM(c->treeItem));
        release_tree_children(*this, id);
        break;
    case Kind::tree_view:
    case Kind::list_view:
    case Kind::tab_strip:
        // Destroying the window takes its rows, items or tabs along, but their records remain and
        // are released here. Controls placed on the pages of a deleted strip are not touched.
        for (int32_t other = kFirstControlId; other < int32_t(controls.size()); ++other) {
            ControlRecord* item = controls[size_t(other)].get();
            bool owned = item && item->window == c->window &&
                         ((c->kind != Kind::tab_strip && (item->kind == Kind::list_item || item->kind == Kind::tree_item) &&
                           item->container == c->hwnd) ||
                          (c->kind == Kind::tab_strip && item->kind == Kind::tab_page));
            if (owned) release_control(other);
        }
        if (c->kind == Kind::tree_view && w.treeView == c->hwnd) w.treeView = nullptr;
        // With the strip forgotten, the window can be given a new one, and controls created next
        // belong to no page.
        if (c->kind == Kind::tab_strip) {
            w.tabStrip = nullptr;
            w.tabOpen = false;
            w.lastTabPage = w.openTabPage = -1;
        }
        break;
    default:
        break;
    }
    c->part.reset();  // before its window goes
    if (c->hwnd) DestroyWindow(c->hwnd);
    if (c->contextPopup) DestroyMenu(c->contextPopup);
    if (c->tooltip) DestroyWindow(c->tooltip);
    if (c->font) DeleteObject(c->font);
    if (c->brush) brush_release(c->brush);
    if (w.pendingEdit == id) w.pendingEdit = 0;
    // Last, because `c` points into the record that this call gives up.
    release_control(id);
    return true;
}

}  // namespace wisp::gui
