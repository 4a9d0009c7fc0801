// The layout cursor, the design geometry of controls and their resizing with the window.
#include "gui/gui_state.h"

namespace wisp::gui {

// Moves the cursor to the next control's place. A coordinate of -1 leaves that axis alone, so -1
// can't serve as an offset. Mode 1 sets the position, mode 2 counts from the far edge of the
// previous control, other modes from its origin. In mode 2, cursorX 10, cursorW 80 and x 5 give
// 95.
void layout_place(const ScriptRunner& runner, WindowRecord& w, int32_t x, int32_t y, int32_t width, int32_t height) {
    int32_t mode = runner.options.guiLayoutMode;
    if (mode == 1) {
        if (x != -1) w.cursorX = x;
        if (y != -1) w.cursorY = y;
    } else if (mode == 2) {
        if (x != -1) w.cursorX += x + w.cursorW;
        if (y != -1) w.cursorY += y + w.cursorH;
    } else {
        if (x != -1) w.cursorX += x;
        if (y != -1) w.cursorY += y;
    }
    // The size changes only after the position, because mode 2 needs the previous control's size
    // above. Zero or negative sizes keep the old one.
    if (width > 0) w.cursorW = width;
    if (height > 0) w.cursorH = height;
}

namespace {

RECT client_rect_of(const ControlRecord& c, HWND parent) {
    RECT r = {};
    GetWindowRect(c.hwnd, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

// Before the first show the design geometry comes from the layout cursor; afterwards it is worked
// back from the control's live rectangle, so that resize_controls can scale it again.
void record_design_geometry(WindowRecord& w, ControlRecord& c, bool fromMove) {
    if (!c.hwnd) return;
    RECT r = client_rect_of(c, w.hwnd);
    int32_t x = r.left, y = r.top, width = r.right - r.left, height = r.bottom - r.top;
    if (w.firstShowPending) {
        c.designX = w.cursorX == -1 ? 0 : w.cursorX;
        c.designY = w.cursorY == -1 ? 0 : w.cursorY;
        bool takeSize = c.kind != Kind::icon || fromMove;
        // Combo boxes, and icons unless fromMove is set, keep the size their window really has
        // instead of the cursor's.
        c.designW = w.cursorW == -1 || c.kind == Kind::combo_box || !takeSize ? width : w.cursorW;
        c.designH = w.cursorH == -1 || c.kind == Kind::combo_box || !takeSize ? height : w.cursorH;
        return;
    }
    RECT client = {};
    GetClientRect(w.hwnd, &client);
    int32_t D = w.designWidth, E = w.designHeight;
    // An empty client area, as in a minimised window, counts as 1 to avoid dividing by zero.
    int32_t W = client.right > 0 ? client.right : 1, H = client.bottom > 0 ? client.bottom : 1;
    c.designX = D * x / W;
    c.designY = E * y / H;
    c.designW = D * width / W;
    c.designH = E * height / H;
    int32_t f = c.resizeFlags;
    if (f & 0x100) {
        c.designW = width;
        if (!(f & 0x6)) {
            if (f & 0x8) c.designX = x - (D - W) / 2;
            else if (x > W / 2) c.designX = (x + width - W) * D / W + D - width;
        }
    }
    if (f & 0x200) {
        c.designH = height;
        if (!(f & 0x60)) {
            if (f & 0x80) c.designY = y - (E - H) / 2;
            else if (y > H / 2) c.designY = (y + height - H) * E / H + E - height;
        }
    }
    if (f & 0x2) c.designX = x;
    // Flag 0x4 keeps the distance to the right edge: with 0x2 the width absorbs the change,
    // otherwise the position does. This must follow the steps above, whose designX and designW it
    // uses.
    if (f & 0x4) {
        if (f & 0x2) c.designW = x + D + width - c.designX - W;
        else c.designX = x + D + width - W - c.designW;
    }
    if (f & 0x20) c.designY = y;
    if (f & 0x40) {
        if (f & 0x20) c.designH = y + E + height - c.designY - H;
        else c.designY = y + E + height - H - c.designH;
    }
}

// Places the window's controls for a client area of W x H. Positions are computed from the design
// values, not the current ones, so rounding errors don't build up over repeated resizing.
void resize_controls(GuiState& gui, WindowRecord& w, int32_t W, int32_t H) {
    int32_t D = w.designWidth, E = w.designHeight;
    if (D < 1 || E < 1 || W < 1 || H < 1 || IsIconic(w.hwnd)) return;
    for (int32_t id = kFirstControlId; id < int32_t(gui.controls.size()); ++id) {
        ControlRecord* c = gui.controls[size_t(id)].get();
        if (!c || c->window != w.index || !c->hwnd || c->designW < 0) continue;
        int32_t f = c->resizeFlags;
        int32_t x = W * c->designX / D, y = H * c->designY / E;
        int32_t width = W * c->designW / D, height = H * c->designH / E;
        if (f & 0x100) {
            width = c->designW;
            if (!(f & 0x6)) {
                if (f & 0x8) x = c->designX + (W - D) / 2;
                else if (x > W / 2) x = W - W * (D - c->designX - c->designW) / D - c->designW;
            }
        }
        if (f & 0x200) {
            height = c->designH;
            if (!(f & 0x60)) {
                if (f & 0x80) y = c->designY + (H - E) / 2;
                else if (y > H / 2) y = H - H * (E - c->designY - c->designH) / E - c->designH;
            }
        }
        if (f & 0x2) x = c->designX;
        // With both 0x2 and 0x4 the width stretches, even if 0x100 had fixed it.
        if (f & 0x4) {
            if (f & 0x2) width = c->designW + c->designX + W - x - D;
            else x = c->designW + c->designX + W - width - D;
        }
        if (f & 0x20) y = c->designY;
        if (f & 0x40) {
            if (f & 0x20) height = c->designH + c->designY + H - y - E;
            else y = c->designH + c->designY + H - height - E;
        }
        MoveWindow(c->hwnd, x, y, width, height, FALSE);
        // A start of -1 removes any selection from the combo box's edit field.
        if (c->kind == Kind::combo_box) SendMessageW(c->hwnd, CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
    }
    // Runs after the loop, when the buddies have their final places.
    reattach_spins(gui, w, nullptr);
    InvalidateRect(w.hwnd, nullptr, TRUE);
    w.resizing = true;
}

void reattach_spins(GuiState& gui, const WindowRecord& w, HWND buddy) {
    for (auto& c : gui.controls) {
        if (!c || c->kind != Kind::spin_buttons || c->window != w.index || (c->state & ST_HIDE)) continue;
        if (buddy && c->container != buddy) continue;
        // Setting the buddy again lets an aligned up-down control place itself against the buddy's
        // new edge.
        SendMessageW(c->hwnd, UDM_SETBUDDY, WPARAM(c->container), 0);
        if (c->tabPage != kNoPage && c->tabPage != w.selectedTabPage) ShowWindow(c->hwnd, SW_HIDE);
    }
}

}  // namespace wisp::gui
