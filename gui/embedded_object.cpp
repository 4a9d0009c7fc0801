// Embedded objects: the container side of in-place activation (client site, in-place site
// and frame) that hosts an automation object inside a control's window.
#include "gui/gui_state.h"

#include <commctrl.h>
#include <oleidl.h>

namespace wisp::gui {

namespace {

// One object's site; the frame is the script window, the object fills the host window.
class ObjectSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    // The host window is only borrowed. The count starts at 1, and that first reference belongs to
    // HostedObject.
    explicit ObjectSite(HWND host) : host_(host) {}

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // Each base has its own table of methods, so every interface id needs the cast to its own
        // base. IUnknown is answered with the same pointer each time, as COM identity requires.
        // IOleWindow is a base of both the site and the frame; the site's is handed out.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) *out = static_cast<IOleInPlaceFrame*>(this);
        else return *out = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied first because the member is gone after the delete.
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return S_OK; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override { return *out = nullptr, E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (of both the site and the frame)
    STDMETHODIMP GetWindow(HWND* out) override { return *out = host_, S_OK; }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position, LPRECT clip,
                                  LPOLEINPLACEFRAMEINFO info) override {
        // The frame pointer handed out is a counted reference that the caller releases. A null
        // document window tells the object that document and frame are the same window.
        AddRef();
        *frame = this;
        *document = nullptr;
        GetClientRect(host_, position);
        *clip = *position;
        info->fMDIApp = FALSE;
        // The top-level window is named here, although GetWindow of the frame answers with the
        // host.
        info->hwndFrame = GetAncestor(host_, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    // The rectangle the object asks for is granted unchanged; fit still clips it to the host's
    // client area.
    STDMETHODIMP OnPosRectChange(LPCRECT r) override {
        fit(r);
        return S_OK;
    }

    // IOleInPlaceUIWindow, IOleInPlaceFrame: no tool space, menus or status line.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE tells the object that the frame did not use the keystroke.
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // The object keeps a reference to its site and the site keeps one here, a cycle that neither
    // side ends by itself; ~HostedObject breaks it.
    win32::ComPtr<IOleObject> object;

    // Gives the object the host's whole client area (or `r`).
    void fit(LPCRECT r = nullptr) {
        RECT client = {};
        GetClientRect(host_, &client);
        win32::ComPtr<IOleInPlaceObject> inPlace;
        // Does nothing before the object is set, or when it has no in-place interface.
        if (object && SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, inPlace.out_void())))
            inPlace->SetObjectRects(r ? r : &client, &client);
    }

private:
    // Private, so the site can be deleted only through Release, not on the stack or by an owner.
    ~ObjectSite() = default;
    HWND host_;
    ULONG references_ = 1;
};

// The site travels as the subclass's reference data without being counted. It stays valid because
// HostedObject removes the subclass before it gives up its reference.
LRESULT CALLBACK host_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR site) {
    if (message == WM_SIZE) reinterpret_cast<ObjectSite*>(site)->fit();
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// The hosted object, deactivated and released with the control.
struct HostedObject : ControlPart {
    HWND host;
    ObjectSite* site;
    HostedObject(HWND h, ObjectSite* s) : host(h), site(s) { SetWindowSubclass(host, host_procedure, 0, DWORD_PTR(site)); }
    ~HostedObject() override {
        // The subclass goes first, so that size messages sent during the shutdown no longer reach
        // the site. The local pointer then keeps the object alive through deactivation, closing
        // and the cutting of both links. The site's own reference is dropped last, since the steps
        // before still use it.
        RemoveWindowSubclass(host, host_procedure, 0);
        if (win32::ComPtr<IOleObject> object = site->object) {
            win32::ComPtr<IOleInPlaceObject> inPlace;
            if (SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, inPlace.out_void()))) inPlace->InPlaceDeactivate();
            object->Close(OLECLOSE_NOSAVE);
            object->SetClientSite(nullptr);
            site->object.reset();
        }
        site->Release();
    }
};

}  // namespace

bool embed_object(ControlRecord& c, IUnknown* from) {
    if (!from) return false;
    win32::ComPtr<IOleObject> object;
    // Objects without IOleObject are turned down before anything is attached to the control.
    if (FAILED(from->QueryInterface(IID_IOleObject, object.out_void()))) return false;
    ObjectSite* site = new ObjectSite(c.hwnd);
    // From here the part owns the site's first reference and the subclass, so each return below
    // undoes both through its destructor.
    auto hosted = std::make_unique<HostedObject>(c.hwnd, site);
    // Set before the activation, because the object may call back during DoVerb and fit needs it.
    site->object = object;
    RECT client = {};
    GetClientRect(c.hwnd, &client);
    // The site has to be known before the verb runs, since the object asks it for the in-place
    // window and frame while activating.
    if (FAILED(object->SetClientSite(site)) ||
        FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, c.hwnd, &client)))
        return false;  // the hosted part releases it
    c.part = std::move(hosted);
    return true;
}

}  // namespace wisp::gui
