// The GUI toolkit's state: the window and control tables, the event queue, the brush cache,
// and the operations the gui built-ins share (window and control lookup, layout, events).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/script_runner.h"
#include "gui/event_queue.h"
#include "platform/win32/win32_raii.h"

namespace wisp::gui {

enum class Kind : uint8_t {
    combo_box = 0, list_box, text_area, text_field, group_box, date_picker, picture, icon, progress_bar,
    animation, tab_strip, tab_page, context_menu, menu = 14, menu_item, tree_view, tree_item, slider,
    list_view, list_item, event_only, spin_buttons, label, button, checkbox, radio_button, drawing,
    month_calendar, embedded_object,
};

// Window event codes.
enum WindowEvent : int32_t {
    EV_CLOSE = -3, EV_MINIMIZE = -4, EV_RESTORE = -5, EV_MAXIMIZE = -6, EV_PRIMARY_DOWN = -7, EV_PRIMARY_UP = -8,
    EV_SECONDARY_DOWN = -9, EV_SECONDARY_UP = -10, EV_MOUSE_MOVED = -11, EV_RESIZED = -12, EV_DROPPED = -13,
};
constexpr int32_t kWindowEventCount = 13;

// Control state bits.
enum StateBit : int32_t {
    ST_TICK = 0x1, ST_INDETERMINATE = 0x2, ST_UNTICK = 0x4, ST_ACCEPT_DROP = 0x8, ST_SHOW = 0x10, ST_HIDE = 0x20,
    ST_ENABLE = 0x40, ST_DISABLE = 0x80, ST_FOCUS = 0x100, ST_DEFAULT = 0x200, ST_EXPAND = 0x400, ST_ON_TOP = 0x800,
    ST_REFUSE_DROP = 0x1000, ST_UNSELECT = 0x2000,
};

// Window child flags: placed inside its parent's client area; has such children (they move with it).
constexpr uint32_t kPlacedInParent = 0x40, kHasPlacedChildren = 0x80000000;

constexpr int32_t kFirstControlId = 3;
constexpr int32_t kMaxControlId = 65535;
constexpr int32_t kNoPage = 255;

// A font description: size in tenths of a point; attributes 2 italic, 4 underline, 8 strike-out.
struct FontSpec {
    WString face;  // empty: the system GUI font
    int32_t size = 85;
    int32_t weight = 400;
    int32_t attributes = 0;
    int32_t quality = 2;
    bool is_default() const { return face.empty() && size == 85 && weight == 400 && attributes == 0 && quality == 2; }
};

struct WindowRecord {
    HWND hwnd = nullptr;
    int32_t index = 0;
    HWND parent = nullptr;
    uint32_t childFlags = 0;  // kPlacedInParent, kHasPlacedChildren
    bool shown = false;
    bool locked = false;
    bool firstShowPending = true;
    bool resizing = false;
    int32_t left = 0, top = 0;
    int32_t designWidth = 0, designHeight = 0;
    int32_t backColour = -1;
    HBRUSH backBrush = nullptr;  // from the brush cache
    int32_t controlTextColour = -1;
    int32_t controlBackColour = -1;
    int32_t cursorX = -1, cursorY = -1, cursorW = -1, cursorH = -1;
    bool groupStarted = false;
    FontSpec defaultFont;  // of new controls
    WString eventFunctions[kWindowEventCount];  // codes -13 .. -1 at code + 13
    int32_t mouseX = 0, mouseY = 0;
    bool primaryDown = false, secondaryDown = false;
    int32_t cursorId = 2;      // the cursor shown over the window
    bool cursorForced = false; // the cursor is not handed on to the default processing
    bool controlCursorsUsed = false;
    WString helpCommand;       // started on F1
    HMENU menuBar = nullptr;
    HMENU contextMenu = nullptr;  // the window's own context menu (owned)
    HMENU currentMenu = nullptr;  // the menu new menu items join by default
    HWND treeView = nullptr;  // the tree view that takes new tree items
    HWND tabStrip = nullptr;
    int32_t lastTabPage = -1;
    int32_t openTabPage = -1;
    int32_t selectedTabPage = 0;
    bool tabOpen = false;
    int32_t pendingEdit = 0;
    HACCEL accelerators = nullptr;  // owned
    bool mouseEventsOn = true;      // cleared while a menu is open
    bool pickerDropped = false;     // a date picker's calendar is dropped down
    bool pickerChanged = false;     // and its date changed meanwhile
    int32_t focusControl = -1;      // the control that had the focus when the window was minimized
    int32_t editSelStart = -1, editSelEnd = -1;  // a text area's selection then
    win32::Icon smallIcon, bigIcon;  // set by the script
    int32_t treeImage = -1;          // image of new tree items, -1 none
};

// What a kind keeps beyond the common record (drawing commands, an embedded object's site);
// released with the record.
struct ControlPart {
    virtual ~ControlPart() = default;
};

struct ImageListTraits {
    using Value = HIMAGELIST;
    static Value invalid() { return nullptr; }
    static void close(Value v) { ImageList_Destroy(v); }
};
using ImageList = win32::Owned<ImageListTraits>;

struct ControlRecord {
    HWND hwnd = nullptr;
    int32_t window = -1;
    HWND container = nullptr;  // list item, tree item: its view; spin buttons: the buddy
    HTREEITEM treeItem = nullptr;
    HMENU menu = nullptr;         // menu, menu item: the menu the entry is in
    HMENU popup = nullptr;        // context menu, menu: the popup it owns
    HMENU contextPopup = nullptr; // a control's own context menu
    HWND tooltip = nullptr;       // owned
    int32_t cursorId = -1;        // -1: the window's
    int32_t parentItem = 0;    // tree item: the tree item it is a child of, 0 at the root
    WString eventFunction;
    HFONT font = nullptr;       // owned
    int32_t backColour = -1;    // 0xBBGGRR, -1 none
    int32_t textColour = -1;
    HBRUSH brush = nullptr;     // from the brush cache, for backColour
    Variant data;               // event-only control: the value of the last trigger
    int32_t resizeFlags = 0;
    int32_t designX = -1, designY = -1, designW = -1, designH = -1;
    Kind kind = Kind::label;
    uint8_t options = 0;        // bit 0 no font handling, bit 1 no placement, bit 2 no sizing
    int32_t state = ST_SHOW | ST_ENABLE;
    int32_t tabPage = kNoPage;
    int32_t columnCount = 0;    // list view: last column index; list item: its pieces
    int32_t sortColumn = -1;
    WString sortFunction;       // list view: upper-case name of the script comparison
    int32_t sortParamCount = 0;
    win32::GdiObject bitmap;    // picture or button image
    win32::Icon icon;           // icon control or button image
    ImageList images;           // tab strip, tree view; list view: its small images
    ImageList largeImages;      // list view
    int32_t imageIndex = -1;    // tab page, tree item, list item: its image; list view: of new items
    std::unique_ptr<ControlPart> part;
};

// Creation options.
constexpr uint8_t OPT_NO_FONT = 1, OPT_NO_PLACEMENT = 2, OPT_NO_SIZING = 4;

// The one GUI state of the process (a runner slot of the runner that made the first window).
struct GuiState : RunnerSlot {
    explicit GuiState();
    ~GuiState() override;
    void teardown(ScriptRunner& runner) override;
    bool event_step(ScriptRunner& runner) override;

    ScriptRunner* runner = nullptr;
    std::vector<std::unique_ptr<WindowRecord>> windows;
    std::vector<std::unique_ptr<ControlRecord>> controls;  // slots 0..2 stay empty
    int32_t currentWindow = -1;
    int32_t lastControlId = -1;
    int32_t windowCount = 0;
    UINT_PTR pollTimer = 0;
    EventQueue queue;
    bool inEventFunction = false;
    int32_t lastFoundControl = 0;  // one-entry cache of control_by_window
    bool tearingDown = false;
    int32_t acceleratorWindow = -1;  // the window whose accelerators the pump translates
    int32_t dragSource = 0;          // list view being dragged, 0 when none

    // Script functions answering window messages (gui/script_callbacks.cpp).
    struct MessageCallback {
        UINT message;
        WString function;  // upper case
    };
    std::vector<MessageCallback> messageCallbacks;
    int32_t messageInCallback = -1;  // the message whose callback runs
    int32_t sortControl = 0;         // the list view being sorted by its script function

    // ---- windows ----
    // The GUI window of a handle (the identification test), or null.
    WindowRecord* window_of(HWND hwnd) const;
    WindowRecord* current() const;
    // Clean-up of a window being destroyed (WM_DESTROY).
    void destroy_window_record(WindowRecord& window);

    // ---- controls ----
    // A control reference: negative = the last created control. Null when invalid.
    ControlRecord* control(int32_t id) const;
    int32_t control_id(const ControlRecord& c) const;
    ControlRecord* control_by_window(HWND hwnd);
    int32_t allocate_control(std::unique_ptr<ControlRecord> record);
    void release_control(int32_t id);
    // Deletes a control's windows, items and owned objects, then its slot.
    bool delete_control(int32_t id);
    void set_background(ControlRecord& c, int32_t colour);

    // ---- events ----
    // Queues an event for the script (the run loop serves it before the next line).
    void queue_event(GuiEvent event) {
        queue.push(std::move(event));
        runner->wake_events();
    }
    void queue_window_event(WindowRecord& window, int32_t code);
    bool queue_control_event(int32_t id, int32_t notification);
    void flush_pending_edit(WindowRecord& window);
    void sample_mouse(WindowRecord& window, int32_t mode);

    // ---- brushes shared by colour ----
    HBRUSH brush_acquire(int32_t colour);
    void brush_release(HBRUSH brush);

private:
    struct BrushEntry {
        HBRUSH brush;
        int32_t count;
    };
    std::map<int32_t, BrushEntry> brushes_;
};

// The GUI state of the process, or null before the first window.
GuiState* active_state();
// The state of `runner`, made (with the window class) on first use.
GuiState& state_of(ScriptRunner& runner);

// 0xRRGGBB to the system's order: positive values swap red and blue, others stay.
int32_t system_colour(int32_t rgb);

// Layout (gui/layout.cpp).
void layout_place(const ScriptRunner& runner, WindowRecord& window, int32_t x, int32_t y, int32_t w, int32_t h);
void record_design_geometry(WindowRecord& window, ControlRecord& c, bool fromMove);
void resize_controls(GuiState& gui, WindowRecord& window, int32_t width, int32_t height);
// Attaches the window's shown spin buttons (those of `buddy` only, unless null) to their text fields again.
void reattach_spins(GuiState& gui, const WindowRecord& window, HWND buddy);

// The window procedure and the pump's filter (gui/window_procedure.cpp).
LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool pre_translate(void* message);
void CALLBACK poll_timer(HWND, UINT, UINT_PTR, DWORD);
extern const wchar_t kWindowClass[];

// Script code called from the window procedure (gui/script_callbacks.cpp). True when the
// message's callback answered it with `answer`.
bool answer_by_callback(GuiState& gui, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
// Sorts a list view with its script comparison function.
void sort_by_function(GuiState& gui, ControlRecord& view, int32_t viewId);
// Whether deleting this control or window now would pull it from under a running sort.
bool in_running_sort(const GuiState& gui, const ControlRecord* c, int32_t window);

// Notifications and owner drawing (gui/view_notifications.cpp): true when handled.
bool other_notification(GuiState& gui, WindowRecord& w, ControlRecord& c, int32_t id, LPARAM lParam, LRESULT& answer);
bool draw_button(GuiState& gui, const DRAWITEMSTRUCT& d);

// Drag and drop (gui/drops.cpp).
void drop_files(GuiState& gui, WindowRecord& w, HDROP drop);
void begin_list_drag(GuiState& gui, WindowRecord& w, int32_t viewId, POINT at);
void move_list_drag(GuiState& gui);
void end_list_drag(GuiState& gui);

// Accelerators: the pump's translation for the active window (gui/window_procedure.cpp).
bool translate_accelerator(GuiState& gui, MSG& msg);

// Shows or hides the controls of one tab page of a window.
void show_tab_page(GuiState& gui, WindowRecord& window, int32_t page);

// Controls (gui/controls.cpp): creation of every kind; 0 with error value 1 on failure.
struct CreateRequest {
    Kind kind = Kind::label;
    WString text;
    int32_t numbers[6] = {-1, -1, -1, -1, -1, -1};  // left, top, width, height, style, ex-style
    Variant which;              // icon: the icon number or name; animation: the resource
    IUnknown* object = nullptr; // embedded object: the object to host (not owned)
};
int32_t create_control(ScriptRunner& runner, GuiState& gui, const CreateRequest& request);

// Menus (gui/menus.cpp): `n` holds parent, position and radio flag.
bool create_menu_entry(GuiState& gui, WindowRecord& w, ControlRecord& c, int32_t id, const WString& text, const int32_t* n);
void read_menu_entry(const ControlRecord& c, int32_t id, bool detail, Variant& out);
int32_t set_menu_text(GuiState& gui, const ControlRecord& c, int32_t id, const WString& text);
int32_t set_menu_state(GuiState& gui, const ControlRecord& c, int32_t id, int32_t bits);
void mark_radio_item(const ControlRecord& c, int32_t id);
void delete_menu_entry(GuiState& gui, ControlRecord& c, int32_t id);
bool show_context_menu(GuiState& gui, WindowRecord& w, HWND target, LPARAM where);

// Pictures, icons and button images (gui/images.cpp). Loading failures leave the control as it was.
bool create_picture(WindowRecord& w, ControlRecord& c, const WString& file, int32_t width, int32_t height);
bool create_icon(ControlRecord& c, const WString& file, const Variant& which);
bool set_image(GuiState& gui, ControlRecord& c, const WString& file, const Variant& which, bool large);
bool set_window_icon(WindowRecord& w, const WString& file, int32_t number);

// Drawing controls (gui/drawing.cpp): the command list is painted by the control itself.
void create_drawing(ControlRecord& c);
int32_t add_drawing_command(ControlRecord& c, int32_t command, const int32_t* numbers);

// Animations and embedded objects (gui/animation.cpp, gui/embedded_object.cpp).
bool open_animation(ControlRecord& c, const WString& file, const Variant& resource);
void set_animation_state(ControlRecord& c, int32_t bits);
bool embed_object(ControlRecord& c, IUnknown* object);

// Cursors, tooltips and help (gui/cursors_and_tips.cpp).
bool set_cursor(GuiState& gui, WindowRecord& w, HWND under, WORD hit);  // true: handled
bool set_tooltip(ControlRecord& c, const WString& text, const WString& title, int32_t icon, int32_t flags);
bool run_help_command(const WindowRecord& w);

// Reading and changing controls (gui/control_values.cpp).
void read_control(GuiState& gui, ControlRecord& c, bool detail, Variant& out);
int32_t set_control_data(GuiState& gui, ControlRecord& c, const WString& data, const WString& extra);
int32_t set_control_state(GuiState& gui, ControlRecord& c, int32_t bits);
WString window_text(HWND hwnd);
// The index of the tab of page `id` in a tab strip, or -1.
int32_t tab_index_of(HWND strip, int32_t id);
// A font made from a description (owned by the caller).
HFONT make_font(const FontSpec& spec);
// Adds the pieces of `text` (split at the separator) as items of a combo or list box.
void add_list_items(HWND hwnd, Kind kind, const WString& text, char16_t separator);
WString list_item_text(const ControlRecord& item, int32_t id, char16_t separator);
// The row of list-view item `id` in its view, -1 when it has none.
int32_t list_item_index(const ControlRecord& item, int32_t id);

}  // namespace wisp::gui
