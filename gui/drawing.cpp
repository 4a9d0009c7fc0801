// Drawing controls: their command lists and the double-buffered painting of shapes, lines,
// curves and construction marks.
#include "gui/gui_state.h"

#include <commctrl.h>

#include <vector>

namespace wisp::gui {

namespace {

// The path commands 2 to 7 equal the PolyDraw point types: 2 is PT_LINETO, 4 PT_BEZIERTO, 6
// PT_MOVETO, and adding 1 is PT_CLOSEFIGURE. draw_lines passes them on as they are, so they cannot
// be renumbered.
enum Command : uint8_t {
    LINE = 2, LINE_CLOSE = 3, BEZIER = 4, BEZIER_CLOSE = 5, MOVE = 6, MOVE_CLOSE = 7, COLOURS = 8, RECTANGLE = 10,
    ELLIPSE = 12, PIE = 14, DOT = 16, PIXEL = 18, MARKS = 20, REPAINT = 22, PEN_WIDTH = 24,
};

// Entries each command takes, 0 for those not stored; -1 for numbers that are no command.
int32_t entries_of(int32_t command) {
    switch (command) {
    case LINE: case LINE_CLOSE: case MOVE: case MOVE_CLOSE: case COLOURS: case DOT: case PIXEL: case MARKS: case PEN_WIDTH:
        return 1;
    case RECTANGLE: case ELLIPSE:
        return 2;
    case BEZIER: case BEZIER_CLOSE: case PIE:
        return 3;
    case REPAINT:
        return 0;
    default:
        return -1;
    }
}

bool is_path_command(uint8_t command) { return command >= LINE && command <= MOVE_CLOSE; }

// What a and b hold depends on the command and on the entry's place in it. Each entry of a longer
// command repeats the command number, so a walk must step by entries_of to land on first entries.
struct Entry {
    uint8_t command;
    int32_t a, b;
};

struct DrawingCommands : ControlPart {
    std::vector<Entry> entries;
};

// The pen and fill in force while the list is walked.
struct Pens {
    HDC dc;
    COLORREF colour = 0;
    int32_t width = 1;
    int32_t fill = -1;  // -1: outlines only
    win32::GdiObject pen, brush;
    HGDIOBJ oldPen = nullptr, oldBrush = nullptr;

    explicit Pens(HDC d) : dc(d) { select(); }
    // This body runs before the members are destroyed, so the pen and brush are out of the DC when
    // they are released.
    ~Pens() {
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
    }
    void select() {
        LOGBRUSH solid = {BS_SOLID, colour, 0};
        // Only a geometric pen can have the round ends and joins wanted for wide lines; width 1
        // gets a plain pen.
        win32::GdiObject newPen(width > 1 ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                                         DWORD(width), &solid, 0, nullptr)
                                          : CreatePen(PS_SOLID, 1, colour));
        win32::GdiObject newBrush(fill >= 0 ? CreateSolidBrush(COLORREF(fill)) : nullptr);
        HGDIOBJ was = SelectObject(dc, newPen.get());
        HGDIOBJ wasBrush = SelectObject(dc, newBrush ? newBrush.get() : GetStockObject(NULL_BRUSH));
        // Only the first call, from the constructor, saves the DC's original objects; later calls
        // would otherwise save our own pen and brush.
        if (!oldPen) oldPen = was, oldBrush = wasBrush;
        pen = std::move(newPen);
        brush = std::move(newBrush);
    }
    // Applies a colour or pen-width command; false for other commands.
    bool apply(const Entry& e) {
        if (e.command == COLOURS) {
            // A pen colour of -1 keeps the current one, but the fill is replaced each time. For
            // example, a = -1 and b = 255 keeps the pen and fills red, while a negative b turns
            // filling off.
            if (e.a != -1) colour = COLORREF(e.a);
            fill = e.b < 0 ? -1 : e.b;
        } else if (e.command == PEN_WIDTH) {
            width = e.a;
        } else {
            return false;
        }
        select();
        return true;
    }
    void finish_path() {
        EndPath(dc);
        if (fill >= 0) StrokeAndFillPath(dc);
        else StrokePath(dc);
    }
};

void draw_shapes(HDC dc, const std::vector<Entry>& list) {
    Pens pens(dc);
    // The step must be at least 1 or the loop would never end. That holds because
    // add_drawing_command stores neither REPAINT nor unknown numbers. Path commands and marks fall
    // to the default case and are skipped.
    for (size_t i = 0; i < list.size(); i += size_t(entries_of(list[i].command))) {
        const Entry& e = list[i];
        if (pens.apply(e)) continue;
        switch (e.command) {
        case RECTANGLE:
        case ELLIPSE: {
            // The second entry holds width and height: a corner of 10, 20 with a size of 30, 40
            // gives the box 10, 20 to 40, 60.
            const Entry& size = list[i + 1];
            BeginPath(dc);
            if (e.command == RECTANGLE) Rectangle(dc, e.a, e.b, e.a + size.a, e.b + size.b);
            else Ellipse(dc, e.a, e.b, e.a + size.a, e.b + size.b);
            pens.finish_path();
            break;
        }
        case PIE: {
            // The entries are centre, then radius and start angle, then sweep angle, in degrees.
            // AngleArc first draws a line from the current point, the centre, to the start of the
            // arc, and CloseFigure adds the second straight side.
            const Entry& arc = list[i + 1];
            BeginPath(dc);
            MoveToEx(dc, e.a, e.b, nullptr);
            AngleArc(dc, e.a, e.b, DWORD(arc.a), FLOAT(arc.b), FLOAT(list[i + 2].a));
            CloseFigure(dc);
            pens.finish_path();
            break;
        }
        case DOT:
            // With a wide pen, a line of no length shows its round ends as a disc. A thin pen
            // would draw nothing, as LineTo leaves out the end point, so one pixel is set instead.
            if (pens.width > 1) {
                MoveToEx(dc, e.a, e.b, nullptr);
                LineTo(dc, e.a, e.b);
            } else {
                SetPixel(dc, e.a, e.b, pens.colour);
            }
            break;
        case PIXEL:
            SetPixel(dc, e.a, e.b, pens.colour);
            break;
        default:
            break;
        }
    }
}

// Runs of path commands become one PolyDraw each; the command numbers are the point types.
void draw_lines(HDC dc, const std::vector<Entry>& list) {
    // This pass starts again from the default pen and replays the colours and widths in list
    // order, so each line gets the settings in force at its place in the list.
    Pens pens(dc);
    std::vector<POINT> points;
    std::vector<BYTE> types;
    auto flush = [&] {
        if (!points.empty()) PolyDraw(dc, points.data(), types.data(), int(points.size()));
        points.clear();
        types.clear();
    };
    for (size_t i = 0; i < list.size(); i += size_t(entries_of(list[i].command))) {
        const Entry& e = list[i];
        if (!is_path_command(e.command)) {
            if (e.command == COLOURS || e.command == PEN_WIDTH) {
                // The points gathered so far belong to the old pen, so they are drawn before it
                // changes. Shapes, dots and marks do not break a run.
                flush();
                pens.apply(e);
            }
            continue;
        }
        int32_t n = entries_of(e.command);
        for (int32_t k = 0; k < n; ++k) {
            const Entry& p = list[i + size_t(k)];
            points.push_back({p.a, p.b});
            // Only a curve's last point carries its command number, so the close flag sits there
            // alone: BEZIER_CLOSE gives the types 4, 4, 5.
            BYTE type = BYTE(k + 1 < n ? PT_BEZIERTO : p.command);
            if (e.command == MOVE_CLOSE) {  // closes the figure before it
                // The flag goes on the previous point, and this one becomes a plain move: LINE
                // then MOVE_CLOSE gives 3, 6. With no earlier point in the run, or only a move
                // before it, there is nothing to close.
                if (!types.empty() && types.back() != PT_MOVETO) types.back() |= PT_CLOSEFIGURE;
                type = PT_MOVETO;
            }
            types.push_back(type);
        }
    }
    flush();
}

// Small crosses at line and curve points; dotted lines to the control points of curves.
void draw_marks(HDC dc, const std::vector<Entry>& list, int32_t flags) {
    win32::GdiObject solid(CreatePen(PS_SOLID, 1, 0)), dotted(CreatePen(PS_DOT, 1, 0));
    HGDIOBJ old = SelectObject(dc, solid.get());
    POINT last = {0, 0};
    auto line = [&](POINT from, POINT to, HGDIOBJ pen) {
        SelectObject(dc, pen);
        MoveToEx(dc, from.x, from.y, nullptr);
        LineTo(dc, to.x, to.y);
    };
    for (size_t i = 0; i < list.size(); i += size_t(entries_of(list[i].command))) {
        const Entry& e = list[i];
        if (!is_path_command(e.command)) continue;
        bool curve = e.command == BEZIER || e.command == BEZIER_CLOSE;
        const Entry& end = curve ? list[i + 2] : e;
        POINT point = {end.a, end.b};
        if (curve && (flags & 2)) {
            // The first control point is joined to the end of the previous path command, the
            // second to the curve's own end point.
            line(last, {e.a, e.b}, dotted.get());
            line(point, {list[i + 1].a, list[i + 1].b}, dotted.get());
        }
        if (flags & 1) {
            // LineTo leaves out its last pixel, so -3 to +4 gives an arm of seven pixels centred
            // on the point: x = 10 covers 7 to 13.
            line({point.x - 3, point.y}, {point.x + 4, point.y}, solid.get());
            line({point.x, point.y - 3}, {point.x, point.y + 4}, solid.get());
        }
        last = point;
    }
    // The original pen goes back before the two local pens are destroyed, so neither is still
    // selected then.
    SelectObject(dc, old);
}

// Everything is drawn into a bitmap in memory and copied to the window in one step, so no
// half-drawn state shows. Shapes come first, then lines, then marks, whatever their order in the
// list.
void paint(HWND hwnd, const ControlRecord& c, const WindowRecord& w) {
    const auto& list = static_cast<const DrawingCommands&>(*c.part).entries;
    PAINTSTRUCT ps;
    HDC target = BeginPaint(hwnd, &ps);
    RECT r = {};
    GetClientRect(hwnd, &r);
    win32::MemoryDc dc(CreateCompatibleDC(target));
    // The bitmap is made from the window's DC because a new memory DC holds only a monochrome one,
    // and a bitmap compatible with that would lose the colours.
    win32::GdiObject buffer(CreateCompatibleBitmap(target, r.right, r.bottom));
    HGDIOBJ old = SelectObject(dc.get(), buffer.get());
    FillRect(dc.get(), &r, c.brush ? c.brush : w.backBrush ? w.backBrush : GetSysColorBrush(COLOR_BTNFACE));
    // The frame takes the text colour, or the back colour if that is -1; with both at -1 there is
    // none.
    if (c.backColour != -1 || c.textColour != -1) {
        win32::GdiObject frame(CreateSolidBrush(COLORREF(c.textColour != -1 ? c.textColour : c.backColour)));
        FrameRect(dc.get(), &r, HBRUSH(frame.get()));
    }
    draw_shapes(dc.get(), list);
    draw_lines(dc.get(), list);
    int32_t marks = 0;
    // The flags of all MARKS commands are combined, so 1 and 2 in separate commands act as 3, and
    // their place in the list does not matter.
    for (const Entry& e : list)
        if (e.command == MARKS) marks |= e.a;
    if (marks) draw_marks(dc.get(), list, marks);
    BitBlt(target, 0, 0, r.right, r.bottom, dc.get(), 0, 0, SRCCOPY);
    SelectObject(dc.get(), old);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK drawing_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    GuiState* gui = active_state();
    ControlRecord* c = gui && message == WM_PAINT ? gui->control_by_window(hwnd) : nullptr;
    switch (message) {
    case WM_PAINT:
        if (!c || !c->part) break;
        paint(hwnd, *c, *gui->windows[size_t(c->window)]);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // painted whole in WM_PAINT
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, drawing_procedure, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

void create_drawing(ControlRecord& c) {
    // paint casts c.part to DrawingCommands without a check, so the part is set before the
    // subclass that can call paint.
    c.part = std::make_unique<DrawingCommands>();
    c.textColour = -1;
    SetWindowSubclass(c.hwnd, drawing_procedure, 0, 0);
}

// Returns 1 if the command is accepted, 0 if refused. The caller's n must hold 2 numbers for
// one-entry commands, 4 for RECTANGLE and ELLIPSE, 5 for PIE and 6 for curves; REPAINT reads none.
// Storing a command does not repaint by itself.
int32_t add_drawing_command(ControlRecord& c, int32_t command, const int32_t* n) {
    int32_t count = entries_of(command);
    // The kind is tested before the cast below relies on it. Only listed command numbers get past
    // here, so narrowing to uint8_t loses nothing.
    if (c.kind != Kind::drawing || command < 1 || count < 0) return 0;
    auto& list = static_cast<DrawingCommands&>(*c.part).entries;
    uint8_t cmd = uint8_t(command);
    switch (count) {
    case 0:  // repaint now
        InvalidateRect(c.hwnd, nullptr, FALSE);
        // UpdateWindow sends WM_PAINT at once instead of leaving it to the message loop.
        UpdateWindow(c.hwnd);
        return 1;
    case 1:
        if (command == COLOURS) list.push_back({cmd, n[0] == -1 ? -1 : system_colour(n[0]), n[1] < 0 ? n[1] : system_colour(n[1])});
        else list.push_back({cmd, n[0], n[1]});
        return 1;
    case 2:
        list.push_back({cmd, n[0], n[1]});
        list.push_back({cmd, n[2], n[3]});
        return 1;
    default:
        if (command == PIE) {
            list.push_back({cmd, n[0], n[1]});
            list.push_back({cmd, n[2], n[3]});
            list.push_back({cmd, n[4], 0});
            return 1;
        }
        if (list.empty()) return 0;  // a curve needs a point to start from
        // The caller gives the end point first: 50, 60, 10, 20, 30, 40 is stored as (10, 20), (30,
        // 40), (50, 60), the order PolyDraw needs and draw_marks expects.
        list.push_back({cmd, n[2], n[3]});  // control points first, then the end point
        list.push_back({cmd, n[4], n[5]});
        list.push_back({cmd, n[0], n[1]});
        return 1;
    }
}

}  // namespace wisp::gui
