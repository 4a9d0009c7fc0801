// Pictures, icons and button images: decoding picture files through OLE, loading icons from
// icon files and modules, and the icons of script windows.
#include "gui/gui_state.h"

#include <olectl.h>
#include <shellapi.h>

namespace wisp::gui {

namespace {

// The file's extension in lower case, without the dot.
std::wstring extension_of(const WString& file) {
    const wchar_t* name = win32::wide(file);
    const wchar_t* dot = wcsrchr(name, L'.');
    if (!dot || wcspbrk(dot, L"\\/")) return {};
    std::wstring ext(dot + 1);
    for (wchar_t& ch : ext) ch = wchar_t(towlower(ch));
    return ext;
}

bool is_module_file(const std::wstring& ext) {
    return ext == L"exe" || ext == L"dll" || ext == L"ocx" || ext == L"cpl" || ext == L"scr";
}

// The whole file in a movable global block, as a stream that frees the block.
win32::ComPtr<IStream> file_stream(const WString& file) {
    win32::ComPtr<IStream> stream;
    win32::ScopedFile f(CreateFileW(win32::wide(file), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size = {};
    if (!f || !GetFileSizeEx(f.get(), &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF) return stream;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(size.QuadPart));
    if (!block) return stream;
    void* bytes = GlobalLock(block);
    DWORD read = 0;
    bool whole = ReadFile(f.get(), bytes, DWORD(size.QuadPart), &read, nullptr) && read == DWORD(size.QuadPart);
    GlobalUnlock(block);
    if (!whole || FAILED(CreateStreamOnHGlobal(block, TRUE, stream.out()))) {
        stream.reset();
        GlobalFree(block);
    }
    return stream;
}

// A 32-bit DIB section of the given size (the caller owns it).
HBITMAP dib_section(HDC dc, int32_t width, int32_t height) {
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

SIZE bitmap_size(HBITMAP bitmap) {
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

// A picture file decoded and drawn at the wanted size (0 x 0: its own size) into a new DIB
// section; icons and metafiles on the button face colour.
HBITMAP load_picture(const WString& file, int32_t width, int32_t height) {
    static const HRESULT com = CoInitialize(nullptr);  // without it every decoding sets COM up anew
    (void)com;
    win32::ComPtr<IStream> stream = file_stream(file);
    win32::ComPtr<IPicture> picture;
    if (!stream || FAILED(OleLoadPicture(stream.get(), 0, FALSE, IID_IPicture, picture.out_void()))) return nullptr;
    SHORT type = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    picture->get_Type(&type);
    picture->get_Handle(&handle);
    picture->get_Width(&w);
    picture->get_Height(&h);
    HBITMAP source = type == PICTYPE_BITMAP ? HBITMAP(uintptr_t(handle)) : nullptr;
    win32::WindowDc screen(nullptr);
    if (width == 0 && height == 0) {
        SIZE own = source ? bitmap_size(source)
                          : SIZE{MulDiv(w, GetDeviceCaps(screen.get(), LOGPIXELSX), 2540),
                                 MulDiv(h, GetDeviceCaps(screen.get(), LOGPIXELSY), 2540)};
        width = own.cx;
        height = own.cy;
    }
    if (width <= 0 || height <= 0) return nullptr;
    win32::MemoryDc dc(CreateCompatibleDC(screen.get()));
    HBITMAP bitmap = dib_section(dc.get(), width, height);
    if (!bitmap) return nullptr;
    HGDIOBJ old = SelectObject(dc.get(), bitmap);
    bool drawn;
    if (source) {
        win32::MemoryDc from(CreateCompatibleDC(screen.get()));
        HGDIOBJ was = SelectObject(from.get(), source);
        SIZE own = bitmap_size(source);
        SetStretchBltMode(dc.get(), COLORONCOLOR);
        drawn = StretchBlt(dc.get(), 0, 0, width, height, from.get(), 0, 0, own.cx, own.cy, SRCCOPY);
        SelectObject(from.get(), was);
    } else {
        RECT r = {0, 0, width, height};
        FillRect(dc.get(), &r, GetSysColorBrush(COLOR_BTNFACE));
        drawn = SUCCEEDED(picture->Render(dc.get(), 0, 0, width, height, 0, h, w, -h, nullptr));
    }
    SelectObject(dc.get(), old);
    if (!drawn) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

// An icon by index from a file's icon resources: the large one, or the small one.
HICON extract_icon(const WString& file, int32_t index, bool large) {
    HICON icon = nullptr;
    ExtractIconExW(win32::wide(file), index, large ? &icon : nullptr, large ? nullptr : &icon, 1);
    return icon;
}

// An icon from a module loaded as data, by name or number (a failing lookup retries the other way).
HICON module_icon(const WString& file, const Variant& which, int32_t width, int32_t height) {
    win32::Library module(LoadLibraryExW(win32::wide(file), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_IGNORE_CODE_AUTHZ_LEVEL));
    if (!module) return nullptr;
    auto by_name = [&] {
        WString name = which.text();
        return HICON(LoadImageW(module.get(), win32::wide(name), IMAGE_ICON, width, height, 0));
    };
    auto by_number = [&]() -> HICON {
        int32_t n = which.to_int32();
        return n >= 0 ? HICON(LoadImageW(module.get(), MAKEINTRESOURCEW(n), IMAGE_ICON, width, height, 0)) : nullptr;
    };
    HICON icon = which.is_string() ? by_name() : by_number();
    if (!icon) icon = which.is_string() ? by_number() : by_name();
    return icon;
}

// An icon file, a module's icon or an icon extracted by number, at the wanted size.
HICON load_icon(const WString& file, const Variant& which, int32_t width, int32_t height) {
    std::wstring ext = extension_of(file);
    bool iconFile = file.length() < 5 || ext == L"ico";
    HICON icon = nullptr;
    if (!iconFile && is_module_file(ext)) icon = module_icon(file, which, width, height);
    else icon = HICON(LoadImageW(nullptr, win32::wide(file), IMAGE_ICON, width, height, LR_LOADFROMFILE));
    if (!icon && (!which.is_string() || iconFile)) {
        int32_t n = which.is_string() ? 0 : which.to_int32();
        icon = extract_icon(file, n >= 0 ? n : -n - 1, width >= 17);
    }
    return icon;
}

// Gives a static control a bitmap it then owns; the previous one (and any copy the control
// made of it) is deleted.
void set_static_bitmap(ControlRecord& c, HBITMAP bitmap) {
    HGDIOBJ previous = HGDIOBJ(SendMessageW(c.hwnd, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap)));
    if (previous && previous != c.bitmap.get() && previous != bitmap) DeleteObject(previous);
    c.bitmap.reset(bitmap);
}

void set_static_icon(ControlRecord& c, HICON icon) {
    SendMessageW(c.hwnd, STM_SETICON, WPARAM(icon), 0);
    c.icon.reset(icon);
}

// The colour of a bitmap's top-left pixel.
COLORREF corner_colour(HBITMAP bitmap) {
    win32::MemoryDc dc(CreateCompatibleDC(nullptr));
    HGDIOBJ old = SelectObject(dc.get(), bitmap);
    COLORREF colour = GetPixel(dc.get(), 0, 0);
    SelectObject(dc.get(), old);
    return colour;
}

void move_to_design(const ControlRecord& c) {
    MoveWindow(c.hwnd, c.designX, c.designY, c.designW, c.designH, TRUE);
}

bool set_button_image(ControlRecord& c, const WString& file, const Variant& which, bool large) {
    LONG style = GetWindowLongW(c.hwnd, GWL_STYLE) & ~LONG(BS_BITMAP | BS_ICON);
    if (HBITMAP bitmap = HBITMAP(LoadImageW(nullptr, win32::wide(file), IMAGE_BITMAP, 0, 0,
                                            LR_LOADFROMFILE | LR_CREATEDIBSECTION))) {
        SetWindowLongW(c.hwnd, GWL_STYLE, style | BS_BITMAP);
        SendMessageW(c.hwnd, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap));
        c.bitmap.reset(bitmap);
        c.icon.reset();
    } else {
        int32_t size = large ? 32 : 16;
        HICON icon = load_icon(file, which, size, size);
        if (!icon) return false;
        SetWindowLongW(c.hwnd, GWL_STYLE, style | BS_ICON);
        SendMessageW(c.hwnd, BM_SETIMAGE, IMAGE_ICON, LPARAM(icon));
        c.icon.reset(icon);
        c.bitmap.reset();
    }
    InvalidateRect(c.hwnd, nullptr, TRUE);
    return true;
}

// The icon number of window, tab, tree and list images as an extraction index: negative n is
// index -n-1, 1 the first icon, any other n the resource identifier n.
int32_t extraction_index(int32_t number) { return number < 0 ? -number - 1 : number == 1 ? 0 : -number; }

// Puts an icon at `index` of an image list made on first use (-1: appended); its index or -1.
int32_t put_icon(ImageList& list, int32_t size, HICON icon, int32_t index) {
    if (!list) list.reset(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 4));
    return list ? ImageList_ReplaceIcon(list.get(), index, icon) : -1;
}

// Puts the file's small icon (and, for list views, its large one) into a view's image lists,
// replacing `index` when it is set; gives the index, or -1.
int32_t put_view_image(ControlRecord& view, const WString& file, int32_t number, int32_t index) {
    int32_t at = extraction_index(number);
    win32::Icon small(extract_icon(file, at, false));
    if (!small) return -1;
    int32_t put = put_icon(view.images, 16, small.get(), index);
    if (view.kind == Kind::list_view && put >= 0) {
        win32::Icon large(extract_icon(file, at, true));
        put_icon(view.largeImages, 32, large ? large.get() : small.get(), index);
        SetWindowLongW(view.hwnd, GWL_STYLE, GetWindowLongW(view.hwnd, GWL_STYLE) | LVS_SHAREIMAGELISTS);  // the record owns them
        SendMessageW(view.hwnd, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(view.images.get()));
        SendMessageW(view.hwnd, LVM_SETIMAGELIST, LVSIL_NORMAL, LPARAM(view.largeImages.get()));
    } else if (view.kind == Kind::tree_view) {
        SendMessageW(view.hwnd, TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(view.images.get()));
    } else if (view.kind == Kind::tab_strip) {
        SendMessageW(view.hwnd, TCM_SETIMAGELIST, 0, LPARAM(view.images.get()));
    }
    return put;
}

// Tab pages, tree views and items, list views and items: the image of the item or the default
// of new items.
bool set_item_image(GuiState& gui, ControlRecord& c, const WString& file, int32_t number) {
    WindowRecord& w = *gui.windows[size_t(c.window)];
    HWND viewWindow = c.kind == Kind::tab_page ? w.tabStrip : c.container ? c.container : c.hwnd;
    ControlRecord* view = gui.control_by_window(viewWindow);
    if (!view) return false;
    int32_t index = put_view_image(*view, file, number, c.imageIndex);
    if (index < 0) return false;
    c.imageIndex = index;
    int32_t id = gui.control_id(c);
    switch (c.kind) {
    case Kind::tab_page: {
        TCITEMW item = {};
        item.mask = TCIF_IMAGE;
        item.iImage = index;
        return SendMessageW(w.tabStrip, TCM_SETITEMW, WPARAM(tab_index_of(w.tabStrip, id)), LPARAM(&item)) != 0;
    }
    case Kind::tree_view:
        w.treeImage = index;
        return true;
    case Kind::tree_item: {
        TVITEMW item = {};
        item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.hItem = c.treeItem;
        item.iImage = item.iSelectedImage = index;
        return SendMessageW(c.container, TVM_SETITEMW, 0, LPARAM(&item)) != 0;
    }
    case Kind::list_item: {
        LVFINDINFOW find = {};
        find.flags = LVFI_PARAM;
        find.lParam = id;
        LVITEMW item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = int32_t(SendMessageW(c.container, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)));
        item.iImage = index;
        bool set = item.iItem >= 0 && SendMessageW(c.container, LVM_SETITEMW, 0, LPARAM(&item));
        InvalidateRect(c.container, nullptr, TRUE);
        return set;
    }
    default:  // a list view: the image of new items
        return true;
    }
}

}  // namespace

bool create_picture(WindowRecord& w, ControlRecord& c, const WString& file, int32_t width, int32_t height) {
    HBITMAP bitmap = load_picture(file, width, height);
    if (!bitmap) return false;
    set_static_bitmap(c, bitmap);
    SIZE size = bitmap_size(bitmap);
    RECT r = {};
    GetWindowRect(c.hwnd, &r);
    MapWindowPoints(nullptr, w.hwnd, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(c.hwnd, r.left, r.top, width == 0 && height == 0 ? size.cx : width, width == 0 && height == 0 ? size.cy : height,
               TRUE);
    if (GetWindowLongW(w.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED)
        SetLayeredWindowAttributes(w.hwnd, corner_colour(bitmap), 0, LWA_COLORKEY);
    return true;
}

bool create_icon(ControlRecord& c, const WString& file, const Variant& which) {
    if (!file.empty()) {
        HICON icon = load_icon(file, which, c.designW, c.designH);
        if (!icon) return false;
        set_static_icon(c, icon);
    }
    move_to_design(c);
    return true;
}

bool set_image(GuiState& gui, ControlRecord& c, const WString& file, const Variant& which, bool large) {
    switch (c.kind) {
    case Kind::tab_page:
    case Kind::tree_view:
    case Kind::tree_item:
    case Kind::list_view:
    case Kind::list_item:
        return set_item_image(gui, c, file, which.to_int32());
    case Kind::picture: {  // at the control's size and place
        RECT r = {};
        GetWindowRect(c.hwnd, &r);
        MapWindowPoints(nullptr, GetParent(c.hwnd), reinterpret_cast<POINT*>(&r), 2);
        HBITMAP bitmap = load_picture(file, r.right - r.left, r.bottom - r.top);
        if (!bitmap) return false;
        set_static_bitmap(c, bitmap);
        MoveWindow(c.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        return true;
    }
    case Kind::icon: {
        HICON icon = load_icon(file, which, c.designW, c.designH);
        if (!icon) return false;
        set_static_icon(c, icon);
        move_to_design(c);
        return true;
    }
    case Kind::button:
    case Kind::checkbox:
    case Kind::radio_button:
        return set_button_image(c, file, which, large);
    default:
        return false;
    }
}

bool set_window_icon(WindowRecord& w, const WString& file, int32_t number) {
    int32_t index = extraction_index(number);
    auto load = [&](int32_t size, bool large) {
        HICON icon = HICON(LoadImageW(nullptr, win32::wide(file), IMAGE_ICON, size, size, LR_LOADFROMFILE | (size ? 0 : LR_DEFAULTSIZE)));
        return icon ? icon : extract_icon(file, index, large);
    };
    HICON small = load(16, false), big = load(0, true);
    if (small) {
        SendMessageW(w.hwnd, WM_SETICON, ICON_SMALL, LPARAM(small));
        w.smallIcon.reset(small);
    }
    if (big) {
        SendMessageW(w.hwnd, WM_SETICON, ICON_BIG, LPARAM(big));
        w.bigIcon.reset(big);
    }
    return small || big;
}

}  // namespace wisp::gui
