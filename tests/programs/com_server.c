/* The automation tests' in-process server: one class (any CLSID the registry maps to this DLL)
   whose objects have properties, methods with by-reference arguments, a default member, a
   collection, and a connection point that fires the events of an outgoing dispinterface.
   Type information is served by a small table-driven ITypeInfo of its own (no type library). */
#define COBJMACROS
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

/* {5B2D6F0E-8A41-4C77-9E13-3A0D2C6B7E01}: the event dispinterface. */
static const GUID kEventsIid = {0x5b2d6f0e, 0x8a41, 0x4c77, {0x9e, 0x13, 0x3a, 0x0d, 0x2c, 0x6b, 0x7e, 0x01}};
/* {5B2D6F0E-8A41-4C77-9E13-3A0D2C6B7E02}: the object's dispinterface. */
static const GUID kObjectIid = {0x5b2d6f0e, 0x8a41, 0x4c77, {0x9e, 0x13, 0x3a, 0x0d, 0x2c, 0x6b, 0x7e, 0x02}};

/* Raised in cf_CreateInstance and lowered at the end of object_release, so a script reading
   Objects before and after a step can tell whether an object has been let go. */
static LONG g_objects; /* live objects, read by the Objects property */

/* QueryInterface of an interface that answers only for IUnknown and `own`; `refs` is its
   object's count (NULL for the static objects). */
static HRESULT answer_query(void *iface, REFIID riid, REFIID own, LONG *refs, void **out) {
    /* On a match the interface pointer handed in is returned unchanged, so an object that answers
       through here has one pointer for both IUnknown and its own interface. */
    if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, own)) {
        *out = iface;
        if (refs) InterlockedIncrement(refs);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

/* ---- type information: names by DISPID ---- */

typedef struct {
    /* Member tables end at the entry whose name is NULL. The id cannot mark the end, because 0 is
       also the id of the Value member. */
    DISPID id;
    const wchar_t *name;
} Name;

/* Value has id 0, which is DISPID_VALUE, so automation treats it as the default member. The ids
   after ID_NAME count up from there: Add is 2, Twice 3, Publish 15. New members belong at the end
   if existing ids are to stay the same, and need a row in kObjectNames to be found by name. */
enum { ID_VALUE = 0, ID_NAME = 1, ID_ADD, ID_TWICE, ID_PUSH, ID_COUNT, ID_ITEM, ID_FIRE, ID_FIRE_MANY, ID_FIRE_LATER,
       ID_FAIL, ID_CHILD, ID_OTHER, ID_OBJECTS, ID_SINKS, ID_PUBLISH };
enum { EV_CHANGED = 1, EV_PING = 2, EV_COUNTED = 3, EV_NAMELESS = 4 };

static const Name kObjectNames[] = {
    {ID_VALUE, L"Value"}, {ID_NAME, L"Name"}, {ID_ADD, L"Add"}, {ID_TWICE, L"Twice"}, {ID_PUSH, L"Push"},
    {ID_COUNT, L"Count"}, {ID_ITEM, L"Item"}, {ID_FIRE, L"Fire"}, {ID_FIRE_MANY, L"FireMany"},
    {ID_FIRE_LATER, L"FireLater"}, {ID_FAIL, L"Fail"}, {ID_CHILD, L"Child"}, {ID_OTHER, L"Other"},
    {ID_OBJECTS, L"Objects"}, {ID_SINKS, L"Sinks"}, {ID_PUBLISH, L"Publish"}, {DISPID_NEWENUM, L"_NewEnum"}, {0, NULL}};
/* EV_NAMELESS has no name: an event the type information cannot name. */
static const Name kEventNames[] = {{EV_CHANGED, L"Changed"}, {EV_PING, L"Ping"}, {EV_COUNTED, L"Counted"}, {0, NULL}};

/* One description served through ITypeInfo. The interface is a member of the structure, so type_of
   can get from the pointer a caller holds back to the kind, GUID and names. */
typedef struct {
    ITypeInfo ITypeInfo_iface;
    TYPEKIND kind;
    const GUID *guid;
    const Name *names;
} TypeInfo;

/* Declared ahead of their initialisers because ti_GetRefTypeInfo returns two of them, while the
   initialisers need the method table that lists ti_GetRefTypeInfo. */
static TypeInfo g_objectType, g_eventsType, g_classType;

static TypeInfo *type_of(ITypeInfo *iface) { return CONTAINING_RECORD(iface, TypeInfo, ITypeInfo_iface); }

static HRESULT WINAPI ti_QueryInterface(ITypeInfo *iface, REFIID riid, void **out) {
    return answer_query(iface, riid, &IID_ITypeInfo, NULL, out);
}
/* The count is a constant, so handing out a pointer to one of these needs no AddRef, and a
   caller's surplus or missing Release has no effect. */
static ULONG WINAPI ti_AddRef(ITypeInfo *iface) { return 2; } /* static objects */
static ULONG WINAPI ti_Release(ITypeInfo *iface) { return 1; }
/* The attributes are allocated anew for each call and belong to the caller until it passes them to
   ti_ReleaseTypeAttr, which frees them with the matching CoTaskMemFree. */
static HRESULT WINAPI ti_GetTypeAttr(ITypeInfo *iface, TYPEATTR **out) {
    TypeInfo *t = type_of(iface);
    TYPEATTR *a = CoTaskMemAlloc(sizeof *a);
    ZeroMemory(a, sizeof *a);
    a->guid = *t->guid;
    a->typekind = t->kind;
    /* A class lists two interfaces, index 0 for the object's own and index 1 for its events. The
       same limit is checked in the three methods that take an index or a reference, so all of them
       must change together. */
    a->cImplTypes = t->kind == TKIND_COCLASS ? 2 : 0;
    a->wMajorVerNum = 1;
    *out = a;
    return S_OK;
}
static HRESULT WINAPI ti_GetTypeComp(ITypeInfo *iface, ITypeComp **out) { return E_NOTIMPL; }
static HRESULT WINAPI ti_GetFuncDesc(ITypeInfo *iface, UINT i, FUNCDESC **out) { return E_NOTIMPL; }
static HRESULT WINAPI ti_GetVarDesc(ITypeInfo *iface, UINT i, VARDESC **out) { return E_NOTIMPL; }
/* Gives the member's name only, never parameter names, so the count is 1 or 0. The string is the
   caller's to free. Id 4, EV_NAMELESS, is in no table and ends in TYPE_E_ELEMENTNOTFOUND, as does
   a call with room for no names. */
static HRESULT WINAPI ti_GetNames(ITypeInfo *iface, MEMBERID id, BSTR *names, UINT max, UINT *count) {
    const Name *n;
    *count = 0;
    /* The test of n itself covers g_classType, whose table pointer is NULL. */
    for (n = type_of(iface)->names; n && n->name; ++n)
        if (n->id == id && max > 0) {
            names[0] = SysAllocString(n->name);
            *count = 1;
            return S_OK;
        }
    return TYPE_E_ELEMENTNOTFOUND;
}
/* The reference handed out is simply the index, and ti_GetRefTypeInfo turns it back into a type. A
   client looking for the events goes from the class through index 1 to g_eventsType, then takes
   the GUID from its attributes to cp_Advise by way of cpc_FindConnectionPoint. */
static HRESULT WINAPI ti_GetRefTypeOfImplType(ITypeInfo *iface, UINT i, HREFTYPE *out) {
    if (type_of(iface)->kind != TKIND_COCLASS || i > 1) return TYPE_E_ELEMENTNOTFOUND;
    *out = i;
    return S_OK;
}
/* Both interfaces are defaults, one for calls into the object and one for calls out of it. The
   source flag on index 1 is what tells a client that the object calls this interface rather than
   implements it. */
static HRESULT WINAPI ti_GetImplTypeFlags(ITypeInfo *iface, UINT i, INT *flags) {
    if (type_of(iface)->kind != TKIND_COCLASS || i > 1) return TYPE_E_ELEMENTNOTFOUND;
    *flags = i == 0 ? IMPLTYPEFLAG_FDEFAULT : IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
    return S_OK;
}
static HRESULT WINAPI ti_GetIDsOfNames(ITypeInfo *iface, LPOLESTR *names, UINT count, MEMBERID *ids) {
    const Name *n;
    /* The comparison ignores case, as automation names do: "ADD" and "add" both give 2. Only the
       first name, that of the member, is looked up. */
    for (n = type_of(iface)->names; n && n->name; ++n)
        if (lstrcmpiW(n->name, names[0]) == 0) {
            ids[0] = n->id;
            return S_OK;
        }
    /* The id is set even on failure, so the caller does not go on with an uninitialised one. */
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}
static HRESULT WINAPI ti_Invoke(ITypeInfo *iface, void *object, MEMBERID id, WORD flags, DISPPARAMS *params,
                                VARIANT *result, EXCEPINFO *exception, UINT *argError) {
    return E_NOTIMPL;
}
static HRESULT WINAPI ti_GetDocumentation(ITypeInfo *iface, MEMBERID id, BSTR *name, BSTR *doc, DWORD *context,
                                          BSTR *file) {
    return E_NOTIMPL;
}
static HRESULT WINAPI ti_GetDllEntry(ITypeInfo *iface, MEMBERID id, INVOKEKIND kind, BSTR *dll, BSTR *name,
                                     WORD *ordinal) {
    return E_NOTIMPL;
}
/* Accepts the values ti_GetRefTypeOfImplType gives out, 0 and 1. The types are static, so no
   reference is counted for the caller. */
static HRESULT WINAPI ti_GetRefTypeInfo(ITypeInfo *iface, HREFTYPE ref, ITypeInfo **out) {
    if (type_of(iface)->kind != TKIND_COCLASS || ref > 1) return TYPE_E_ELEMENTNOTFOUND;
    *out = ref == 0 ? &g_objectType.ITypeInfo_iface : &g_eventsType.ITypeInfo_iface;
    return S_OK;
}
static HRESULT WINAPI ti_AddressOfMember(ITypeInfo *iface, MEMBERID id, INVOKEKIND kind, void **out) {
    return E_NOTIMPL;
}
static HRESULT WINAPI ti_CreateInstance(ITypeInfo *iface, IUnknown *outer, REFIID riid, void **out) {
    return E_NOTIMPL;
}
static HRESULT WINAPI ti_GetMops(ITypeInfo *iface, MEMBERID id, BSTR *mops) { return E_NOTIMPL; }
static HRESULT WINAPI ti_GetContainingTypeLib(ITypeInfo *iface, ITypeLib **lib, UINT *index) { return E_NOTIMPL; }
static void WINAPI ti_ReleaseTypeAttr(ITypeInfo *iface, TYPEATTR *attr) { CoTaskMemFree(attr); }
static void WINAPI ti_ReleaseFuncDesc(ITypeInfo *iface, FUNCDESC *desc) {}
static void WINAPI ti_ReleaseVarDesc(ITypeInfo *iface, VARDESC *desc) {}

/* The entries must stay in the order in which ITypeInfo declares its methods, since callers reach
   them by position. */
static ITypeInfoVtbl g_typeInfoVtbl = {
    ti_QueryInterface, ti_AddRef, ti_Release, ti_GetTypeAttr, ti_GetTypeComp, ti_GetFuncDesc, ti_GetVarDesc,
    ti_GetNames, ti_GetRefTypeOfImplType, ti_GetImplTypeFlags, ti_GetIDsOfNames, ti_Invoke, ti_GetDocumentation,
    ti_GetDllEntry, ti_GetRefTypeInfo, ti_AddressOfMember, ti_CreateInstance, ti_GetMops, ti_GetContainingTypeLib,
    ti_ReleaseTypeAttr, ti_ReleaseFuncDesc, ti_ReleaseVarDesc};

static TypeInfo g_objectType = {{&g_typeInfoVtbl}, TKIND_DISPATCH, &kObjectIid, kObjectNames};
static TypeInfo g_eventsType = {{&g_typeInfoVtbl}, TKIND_DISPATCH, &kEventsIid, kEventNames};
/* The class has no members of its own, hence no name table; it serves only to lead to the other
   two types. */
static TypeInfo g_classType = {{&g_typeInfoVtbl}, TKIND_COCLASS, &GUID_NULL, NULL};

/* ---- the object ---- */

#define MAX_ITEMS 64
#define MAX_SINKS 8

/* Five interfaces live in one allocation and share the count in refs, so a reference through one
   of them keeps the whole object alive. The field names matter: OBJECT_INTERFACE builds them from
   the interface name plus _iface. */
typedef struct {
    IDispatch IDispatch_iface;
    IConnectionPointContainer IConnectionPointContainer_iface;
    IConnectionPoint IConnectionPoint_iface;
    IProvideClassInfo2 IProvideClassInfo2_iface;
    IOleObject IOleObject_iface;
    LONG refs;
    /* Only the first itemCount entries of items hold values. The object owns these variants and
       clears them in object_release. */
    VARIANT value, other, items[MAX_ITEMS];
    BSTR name;
    IDispatch *child;
    int itemCount;
    /* Each used slot holds one reference to its sink; NULL marks a free one. Slots may be free in
       the middle, so loops over the sinks run through the whole array. */
    IDispatch *sinks[MAX_SINKS]; /* cookie = index + 1 */
    DWORD published;             /* the running-object table's registration, or 0 */
} Object;

static CLSID g_clsid; /* the class the factory was last asked for */

/* A request for IUnknown gives the IDispatch pointer, whichever of the interfaces built on this
   function it comes through, because COM compares IUnknown pointers to decide whether two objects
   are the same. IProvideClassInfo2 extends IProvideClassInfo, so one pointer serves both. */
static HRESULT object_query(Object *o, REFIID riid, void **out) {
    if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IDispatch) || IsEqualIID(riid, &kObjectIid))
        *out = &o->IDispatch_iface;
    else if (IsEqualIID(riid, &IID_IConnectionPointContainer))
        *out = &o->IConnectionPointContainer_iface;
    else if (IsEqualIID(riid, &IID_IProvideClassInfo) || IsEqualIID(riid, &IID_IProvideClassInfo2))
        *out = &o->IProvideClassInfo2_iface;
    else if (IsEqualIID(riid, &IID_IOleObject))
        *out = &o->IOleObject_iface;
    else {
        *out = NULL;
        return E_NOINTERFACE;
    }
    /* Reached only when an interface was found; the refusal above returns without touching the
       count. */
    InterlockedIncrement(&o->refs);
    return S_OK;
}

/* Used by the Release methods and by code in this DLL that holds an object, such as a timer or an
   enumerator. When the last reference goes, it gives up what the object holds before freeing the
   memory; the caller must not use the object afterwards. */
static ULONG object_release(Object *o) {
    int i;
    LONG refs = InterlockedDecrement(&o->refs);
    if (refs) return refs;
    /* Sinks that never called Unadvise are let go here. */
    for (i = 0; i < MAX_SINKS; ++i)
        if (o->sinks[i]) IDispatch_Release(o->sinks[i]);
    for (i = 0; i < o->itemCount; ++i) VariantClear(&o->items[i]);
    VariantClear(&o->value);
    VariantClear(&o->other);
    SysFreeString(o->name);
    if (o->child) IDispatch_Release(o->child);
    HeapFree(GetProcessHeap(), 0, o);
    InterlockedDecrement(&g_objects);
    return 0;
}

/* The IUnknown members of each interface the object itself implements. */
#define OBJECT_INTERFACE(prefix, Interface)                                                              \
    static Object *from_##prefix(Interface *iface) { return CONTAINING_RECORD(iface, Object, Interface##_iface); } \
    static HRESULT WINAPI prefix##_QueryInterface(Interface *iface, REFIID riid, void **out) {             \
        return object_query(from_##prefix(iface), riid, out);                                             \
    }                                                                                                      \
    static ULONG WINAPI prefix##_AddRef(Interface *iface) { return InterlockedIncrement(&from_##prefix(iface)->refs); } \
    static ULONG WINAPI prefix##_Release(Interface *iface) { return object_release(from_##prefix(iface)); }

/* The connection point is not in this list. It shares the object's count, but its QueryInterface
   answers only for IUnknown and IConnectionPoint, so its three methods are written out further
   down. */
OBJECT_INTERFACE(disp, IDispatch)
OBJECT_INTERFACE(cpc, IConnectionPointContainer)
OBJECT_INTERFACE(pci, IProvideClassInfo2)
OBJECT_INTERFACE(ole, IOleObject)

/* Calls every connected sink's event `id` with `count` arguments (in declared order). */
static void fire(Object *o, DISPID id, VARIANT *args, UINT count) {
    /* Room for four arguments, so count must not be larger; the calls here pass at most two. */
    VARIANT reversed[4];
    DISPPARAMS params = {reversed, NULL, count, 0};
    UINT i;
    int s;
    /* Automation passes arguments last first. Fire(name, value) has name in args[0] and value in
       args[1], which become reversed[1] and reversed[0]. The variants are copied as plain
       structures, so their contents stay the caller's and are not cleared here. */
    for (i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];
    InterlockedIncrement(&o->refs); /* a sink may release the object */
    for (s = 0; s < MAX_SINKS; ++s) {
        IDispatch *sink = o->sinks[s];
        if (!sink) continue;
        /* The sink may call Unadvise from inside its handler, which empties the slot and drops the
           slot's reference. This extra one keeps it alive until Invoke has returned. */
        IDispatch_AddRef(sink);
        /* The result is ignored, so a sink that fails does not keep later ones from getting the
           event. */
        IDispatch_Invoke(sink, id, &IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, NULL, NULL, NULL);
        IDispatch_Release(sink);
    }
    object_release(o);
}

/* FireLater's timers: each fires Ping once on its object, which it holds until then. */
#define MAX_TIMERS 16
/* A slot is free when its object is NULL. The id stays behind after the timer has fired, which is
   why timer_fired tests both fields. */
static struct {
    UINT_PTR id;
    Object *object;
} g_timers[MAX_TIMERS];

static void CALLBACK timer_fired(HWND window, UINT message, UINT_PTR id, DWORD time) {
    int i;
    /* A timer set with SetTimer repeats until it is killed, so this is what makes Ping come once. */
    KillTimer(NULL, id);
    for (i = 0; i < MAX_TIMERS; ++i)
        if (g_timers[i].id == id && g_timers[i].object) {
            Object *o = g_timers[i].object;
            /* The slot is emptied before the event goes out, so a handler that calls FireLater
               again can already use it. The reference it held passes to the local variable and is
               given up after the event. */
            g_timers[i].object = NULL;
            fire(o, EV_PING, NULL, 0);
            object_release(o);
        }
}

static HRESULT WINAPI disp_GetTypeInfoCount(IDispatch *iface, UINT *count) {
    *count = 1;
    return S_OK;
}
static HRESULT WINAPI disp_GetTypeInfo(IDispatch *iface, UINT index, LCID lcid, ITypeInfo **out) {
    if (index) return DISP_E_BADINDEX;
    *out = &g_objectType.ITypeInfo_iface;
    return S_OK;
}
static HRESULT WINAPI disp_GetIDsOfNames(IDispatch *iface, REFIID riid, LPOLESTR *names, UINT count, LCID lcid,
                                         DISPID *ids) {
    /* Names are resolved from the same table the type information serves, so both ways of looking
       up a member agree. */
    return ti_GetIDsOfNames(&g_objectType.ITypeInfo_iface, names, count, ids);
}

/* The argument `i` (in declared order) of a call, or NULL. */
static VARIANT *argument(DISPPARAMS *params, UINT i) {
    /* With two positional arguments and no named ones, argument 0 is rgvarg[1] and argument 1 is
       rgvarg[0]. An index past the last one gives NULL, which callers use to detect an argument
       left out. */
    UINT positional = params->cArgs - params->cNamedArgs;
    return i < positional ? &params->rgvarg[positional - 1 - i] : NULL;
}

static HRESULT int_argument(DISPPARAMS *params, UINT i, LONG *out) {
    VARIANT *a = argument(params, i), v;
    HRESULT hr;
    if (!a) return DISP_E_BADPARAMCOUNT;
    VariantInit(&v);
    /* Conversion follows the automation rules, so the string "12" is accepted as 12. A VT_I4
       variant owns nothing, so v needs no clearing. */
    hr = VariantChangeType(&v, a, 0, VT_I4);
    *out = V_I4(&v);
    /* Whatever made the conversion fail, overflow included, is reported as a type mismatch. */
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

static HRESULT put_value(DISPPARAMS *params, VARIANT *target) {
    if (params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
    /* In a property put the new value is the first entry of rgvarg. VariantCopyInd follows a
       by-reference variant, so the object stores the value itself and not a pointer into the
       caller's variable. */
    return VariantCopyInd(target, &params->rgvarg[0]);
}

/* Fills in the error details a script sees and returns the code that tells the caller to read
   them. The strings are copies that the caller frees, so the description may be a borrowed one. A
   caller that passed no structure gets plain E_FAIL. */
static HRESULT raise(EXCEPINFO *exception, const wchar_t *description) {
    if (!exception) return E_FAIL;
    ZeroMemory(exception, sizeof *exception);
    exception->scode = 0x80040201;
    exception->bstrSource = SysAllocString(L"WispTest");
    exception->bstrDescription = SysAllocString(description);
    return DISP_E_EXCEPTION;
}

/* Walks the items of a live object, not a snapshot: values pushed during an enumeration are still
   reached. It holds a reference to the object, so the collection outlives the script's own
   reference to it. */
typedef struct {
    IEnumVARIANT IEnumVARIANT_iface;
    LONG refs;
    Object *object;
    int next;
} Enumerator;

static IEnumVARIANT *new_enumerator(Object *o);

static HRESULT WINAPI disp_Invoke(IDispatch *iface, DISPID id, REFIID riid, LCID lcid, WORD flags,
                                  DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception, UINT *argError) {
    Object *o = from_disp(iface);
    const BOOL put = (flags & DISPATCH_PROPERTYPUT) != 0, putRef = (flags & DISPATCH_PROPERTYPUTREF) != 0;
    VARIANT ignored;
    LONG a, b;
    HRESULT hr;
    /* A caller may pass NULL when it wants no result. Pointing at a local variant lets the cases
       below write their result without testing for that. */
    if (!result) result = &ignored;
    VariantInit(result);
    switch (id) {
    case ID_VALUE:
        if (put) return VariantClear(&o->value), put_value(params, &o->value);
        return VariantCopy(result, &o->value);
    case ID_NAME:
        if (put) {
            VARIANT v;
            VariantInit(&v);
            /* Converted before the old name is freed, so a value that cannot become a string
               leaves the name as it was. */
            if (params->cArgs < 1 || FAILED(VariantChangeType(&v, &params->rgvarg[0], 0, VT_BSTR)))
                return DISP_E_TYPEMISMATCH;
            SysFreeString(o->name);
            /* The string moves from v into the object, which is why v is not cleared. */
            o->name = V_BSTR(&v);
            return S_OK;
        }
        V_VT(result) = VT_BSTR;
        /* The caller gets a copy to free. A name never set is NULL inside the object and reads as
           an empty string. */
        V_BSTR(result) = SysAllocString(o->name ? o->name : L"");
        return S_OK;
    case ID_ADD:
        /* Arguments are checked from left to right, so the first bad one decides the error; a
           missing one gives DISP_E_BADPARAMCOUNT. */
        if (FAILED(hr = int_argument(params, 0, &a)) || FAILED(hr = int_argument(params, 1, &b))) return hr;
        V_VT(result) = VT_I4;
        V_I4(result) = a + b;
        return S_OK;
    case ID_TWICE: { /* Twice(number, text, array): doubles each in place, returns the number of arguments */
        UINT i;
        for (i = 0; i < params->cArgs; ++i) {
            VARIANT *arg = argument(params, i);
            if (V_VT(arg) == VT_I4) V_I4(arg) *= 2;
            else if (V_VT(arg) == (VT_ARRAY | VT_VARIANT)) { /* its numbers, in the array itself */
                VARIANT *items;
                ULONG k, n = 1;
                /* The elements of all dimensions lie in one block, so their number is the product
                   of the sizes: 3 by 4 gives 12. One flat loop then reaches them whatever the
                   number of dimensions. */
                for (k = 0; k < SafeArrayGetDim(V_ARRAY(arg)); ++k) n *= V_ARRAY(arg)->rgsabound[k].cElements;
                if (FAILED(SafeArrayAccessData(V_ARRAY(arg), (void **)&items))) continue;
                for (k = 0; k < n; ++k)
                    if (V_VT(&items[k]) == VT_I4) V_I4(&items[k]) *= 2;
                SafeArrayUnaccessData(V_ARRAY(arg));
            }
            else if (V_VT(arg) == VT_BSTR) {
                /* The length comes from the string's own prefix, so embedded null characters are
                   doubled too. "ab" has n = 2, gets room for 4 characters and becomes "abab";
                   SysAllocStringLen adds the terminator. */
                UINT n = SysStringLen(V_BSTR(arg));
                BSTR twice = SysAllocStringLen(NULL, 2 * n);
                memcpy(twice, V_BSTR(arg), n * sizeof(WCHAR));
                memcpy(twice + n, V_BSTR(arg), n * sizeof(WCHAR));
                /* The variant owned the old string, so it is freed before the new one takes its
                   place and passes to the variant's owner. */
                SysFreeString(V_BSTR(arg));
                V_BSTR(arg) = twice;
            }
        }
        V_VT(result) = VT_I4;
        V_I4(result) = (LONG)params->cArgs;
        return S_OK;
    }
    case ID_PUSH:
        if (params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
        if (o->itemCount == MAX_ITEMS) return raise(exception, L"The collection is full.");
        /* VariantCopyInd clears its target first, so the slot must be a valid empty variant. The
           count rises only after a successful copy; a failed push leaves the collection unchanged. */
        VariantInit(&o->items[o->itemCount]);
        hr = VariantCopyInd(&o->items[o->itemCount], argument(params, 0));
        if (SUCCEEDED(hr)) ++o->itemCount;
        return hr;
    case ID_COUNT:
        V_VT(result) = VT_I4;
        V_I4(result) = o->itemCount;
        return S_OK;
    case ID_ITEM:
        if (FAILED(hr = int_argument(params, 0, &a))) return hr;
        /* Indexes start at 0: with three items, 0 to 2 are valid, while -1 and 3 raise the error. */
        if (a < 0 || a >= o->itemCount) return raise(exception, L"No such item.");
        return VariantCopy(result, &o->items[a]);
    case ID_FIRE: { /* Fire(name, value): the Changed event */
        VARIANT args[2];
        if (params->cArgs < 2) return DISP_E_BADPARAMCOUNT;
        /* Borrowed copies: the caller's variants keep ownership, and fire does not clear them. */
        args[0] = *argument(params, 0);
        args[1] = *argument(params, 1);
        fire(o, EV_CHANGED, args, 2);
        return S_OK;
    }
    case ID_FIRE_MANY: { /* FireMany(n[, nameless]): Counted(1) .. Counted(n), or the nameless event */
        LONG i, nameless = 0;
        if (FAILED(hr = int_argument(params, 0, &a))) return hr;
        if (params->cArgs > 1) int_argument(params, 1, &nameless);
        /* FireMany(3) sends 1, 2 and 3 as separate events; zero or a negative number sends none. */
        for (i = 1; i <= a; ++i) {
            VARIANT arg;
            V_VT(&arg) = VT_I4;
            V_I4(&arg) = i;
            fire(o, nameless ? EV_NAMELESS : EV_COUNTED, &arg, 1);
        }
        return S_OK;
    }
    case ID_FIRE_LATER: { /* FireLater(ms): Ping from a thread timer, later */
        int i;
        if (FAILED(hr = int_argument(params, 0, &a))) return hr;
        /* Finds the first free slot; i reaches MAX_TIMERS only when all 16 are waiting. */
        for (i = 0; i < MAX_TIMERS && g_timers[i].object; ++i) {}
        if (i == MAX_TIMERS) return raise(exception, L"Too many timers.");
        /* Without a window, SetTimer chooses the id itself and the callback runs when the calling
           thread dispatches messages. Ping therefore arrives only if that thread has a message
           loop. */
        g_timers[i].id = SetTimer(NULL, 0, (UINT)a, timer_fired);
        g_timers[i].object = o;
        /* The waiting timer's own reference, given up in timer_fired. The script may drop the
           object in the meantime. */
        InterlockedIncrement(&o->refs);
        return S_OK;
    }
    case ID_FAIL: {
        VARIANT *text = argument(params, 0);
        return raise(exception, text && V_VT(text) == VT_BSTR ? V_BSTR(text) : L"Failed.");
    }
    case ID_CHILD: /* an object property that takes only put-by-reference */
        if (put) return DISP_E_MEMBERNOTFOUND;
        if (putRef) {
            if (params->cArgs < 1 || V_VT(&params->rgvarg[0]) != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
            if (o->child) IDispatch_Release(o->child);
            o->child = V_DISPATCH(&params->rgvarg[0]);
            /* The variant's reference stays with the caller, so the object takes one of its own. A
               VT_DISPATCH holding NULL is allowed and leaves no child. */
            if (o->child) IDispatch_AddRef(o->child);
            return S_OK;
        }
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = o->child;
        /* The result carries a reference that the caller releases. With no child it is a
           VT_DISPATCH holding NULL. */
        if (o->child) IDispatch_AddRef(o->child);
        return S_OK;
    case ID_OTHER: /* a property that takes only put */
        if (putRef) return DISP_E_MEMBERNOTFOUND;
        if (put) return VariantClear(&o->other), put_value(params, &o->other);
        return VariantCopy(result, &o->other);
    case ID_OBJECTS:
        V_VT(result) = VT_I4;
        V_I4(result) = g_objects;
        return S_OK;
    case ID_SINKS: {
        int s;
        V_VT(result) = VT_I4;
        V_I4(result) = 0;
        for (s = 0; s < MAX_SINKS; ++s) V_I4(result) += o->sinks[s] != NULL;
        return S_OK;
    }
    case ID_PUBLISH: /* Publish(on): the object as the active object of its class, or no more */
        if (FAILED(hr = int_argument(params, 0, &a))) return hr;
        /* An earlier registration is withdrawn first, so publishing twice leaves one entry. The
           field is zeroed before a new attempt, and Publish(0) ends here. */
        if (o->published) RevokeActiveObject(o->published, NULL);
        o->published = 0;
        /* A weak registration adds no lasting reference, so being published does not keep the
           object alive. */
        if (a) return RegisterActiveObject((IUnknown *)&o->IDispatch_iface, &g_clsid, ACTIVEOBJECT_WEAK, &o->published);
        return S_OK;
    case DISPID_NEWENUM:
        V_VT(result) = VT_UNKNOWN;
        /* The enumerator starts with a count of 1, and that reference becomes the caller's. */
        V_UNKNOWN(result) = (IUnknown *)new_enumerator(o);
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

static IDispatchVtbl g_dispatchVtbl = {disp_QueryInterface, disp_AddRef,       disp_Release, disp_GetTypeInfoCount,
                                       disp_GetTypeInfo,    disp_GetIDsOfNames, disp_Invoke};

/* ---- the collection's enumerator ---- */

static Enumerator *from_enum(IEnumVARIANT *iface) { return CONTAINING_RECORD(iface, Enumerator, IEnumVARIANT_iface); }

static HRESULT WINAPI en_QueryInterface(IEnumVARIANT *iface, REFIID riid, void **out) {
    return answer_query(iface, riid, &IID_IEnumVARIANT, &from_enum(iface)->refs, out);
}
static ULONG WINAPI en_AddRef(IEnumVARIANT *iface) { return InterlockedIncrement(&from_enum(iface)->refs); }
static ULONG WINAPI en_Release(IEnumVARIANT *iface) {
    Enumerator *e = from_enum(iface);
    LONG refs = InterlockedDecrement(&e->refs);
    if (!refs) {
        /* Gives back the reference taken in new_enumerator; this may be the last one and free the
           object too. */
        object_release(e->object);
        HeapFree(GetProcessHeap(), 0, e);
    }
    return refs;
}
/* Hands out copies and moves on. With three items and count 2, the first call gives two and S_OK,
   the second gives one and S_FALSE, which tells the caller that the end was reached. */
static HRESULT WINAPI en_Next(IEnumVARIANT *iface, ULONG count, VARIANT *out, ULONG *fetched) {
    Enumerator *e = from_enum(iface);
    ULONG n = 0;
    while (n < count && e->next < e->object->itemCount) VariantCopy(&out[n++], &e->object->items[e->next++]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
}
static HRESULT WINAPI en_Skip(IEnumVARIANT *iface, ULONG count) {
    from_enum(iface)->next += (int)count;
    return S_OK;
}
static HRESULT WINAPI en_Reset(IEnumVARIANT *iface) {
    from_enum(iface)->next = 0;
    return S_OK;
}
static HRESULT WINAPI en_Clone(IEnumVARIANT *iface, IEnumVARIANT **out) { return E_NOTIMPL; }

static IEnumVARIANTVtbl g_enumVtbl = {en_QueryInterface, en_AddRef, en_Release, en_Next, en_Skip, en_Reset, en_Clone};

/* The memory is zeroed, so next starts at the first item. */
static IEnumVARIANT *new_enumerator(Object *o) {
    Enumerator *e = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *e);
    e->IEnumVARIANT_iface.lpVtbl = &g_enumVtbl;
    e->refs = 1;
    e->object = o;
    InterlockedIncrement(&o->refs);
    return &e->IEnumVARIANT_iface;
}

/* ---- the connection point and its container ---- */

static Object *from_point(IConnectionPoint *iface) { return CONTAINING_RECORD(iface, Object, IConnectionPoint_iface); }

static HRESULT WINAPI cpc_EnumConnectionPoints(IConnectionPointContainer *iface, IEnumConnectionPoints **out) {
    return E_NOTIMPL;
}
static HRESULT WINAPI cpc_FindConnectionPoint(IConnectionPointContainer *iface, REFIID riid, IConnectionPoint **out) {
    Object *o = from_cpc(iface);
    if (!IsEqualIID(riid, &kEventsIid)) {
        *out = NULL;
        return CONNECT_E_NOCONNECTION;
    }
    *out = &o->IConnectionPoint_iface;
    /* The connection point is a part of the object, so a reference to it counts on the object
       itself. */
    InterlockedIncrement(&o->refs);
    return S_OK;
}

static IConnectionPointContainerVtbl g_containerVtbl = {cpc_QueryInterface, cpc_AddRef, cpc_Release,
                                                        cpc_EnumConnectionPoints, cpc_FindConnectionPoint};

static HRESULT WINAPI cp_QueryInterface(IConnectionPoint *iface, REFIID riid, void **out) {
    return answer_query(iface, riid, &IID_IConnectionPoint, &from_point(iface)->refs, out);
}
static ULONG WINAPI cp_AddRef(IConnectionPoint *iface) { return InterlockedIncrement(&from_point(iface)->refs); }
static ULONG WINAPI cp_Release(IConnectionPoint *iface) { return object_release(from_point(iface)); }
static HRESULT WINAPI cp_GetConnectionInterface(IConnectionPoint *iface, IID *out) {
    *out = kEventsIid;
    return S_OK;
}
static HRESULT WINAPI cp_GetConnectionPointContainer(IConnectionPoint *iface, IConnectionPointContainer **out) {
    Object *o = from_point(iface);
    *out = &o->IConnectionPointContainer_iface;
    InterlockedIncrement(&o->refs);
    return S_OK;
}
static HRESULT WINAPI cp_Advise(IConnectionPoint *iface, IUnknown *sink, DWORD *cookie) {
    Object *o = from_point(iface);
    IDispatch *dispatch;
    int s;
    /* Takes the first free slot. With slots 0 and 2 in use, s becomes 1 and the cookie 2. A cookie
       can thus be given out again after its sink has been disconnected. */
    for (s = 0; s < MAX_SINKS && o->sinks[s]; ++s) {}
    if (s == MAX_SINKS) return CONNECT_E_ADVISELIMIT;
    /* The query both checks that the sink can be called through IDispatch and yields the reference
       the slot keeps. Since a full table was ruled out before, there is no reference to give back. */
    if (FAILED(IUnknown_QueryInterface(sink, &IID_IDispatch, (void **)&dispatch))) return CONNECT_E_CANNOTCONNECT;
    o->sinks[s] = dispatch;
    *cookie = (DWORD)s + 1;
    return S_OK;
}
static HRESULT WINAPI cp_Unadvise(IConnectionPoint *iface, DWORD cookie) {
    Object *o = from_point(iface);
    IDispatch *sink;
    /* Cookies start at 1, so 0 is free to mean no connection and is refused here, as is a cookie
       already used up. */
    if (cookie < 1 || cookie > MAX_SINKS || !o->sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
    sink = o->sinks[cookie - 1];
    /* The slot is emptied before the release, because releasing may run the sink's own code, which
       could come back to this object. */
    o->sinks[cookie - 1] = NULL;
    IDispatch_Release(sink);
    return S_OK;
}
static HRESULT WINAPI cp_EnumConnections(IConnectionPoint *iface, IEnumConnections **out) { return E_NOTIMPL; }

static IConnectionPointVtbl g_pointVtbl = {cp_QueryInterface, cp_AddRef,  cp_Release,        cp_GetConnectionInterface,
                                           cp_GetConnectionPointContainer, cp_Advise, cp_Unadvise, cp_EnumConnections};

/* ---- class information ---- */

static HRESULT WINAPI pci_GetClassInfo(IProvideClassInfo2 *iface, ITypeInfo **out) {
    *out = &g_classType.ITypeInfo_iface;
    return S_OK;
}
static HRESULT WINAPI pci_GetGUID(IProvideClassInfo2 *iface, DWORD kind, GUID *out) {
    /* The one kind defined for this call is the default event interface. It gives the same GUID a
       client would find by walking the class's type information. */
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *out = kEventsIid;
    return S_OK;
}

static IProvideClassInfo2Vtbl g_infoVtbl = {pci_QueryInterface, pci_AddRef, pci_Release, pci_GetClassInfo,
                                            pci_GetGUID};

/* ---- IOleObject: only the class identifier (the one the object was made for) ---- */

static HRESULT WINAPI ole_GetUserClassID(IOleObject *iface, CLSID *out) {
    *out = g_clsid;
    return S_OK;
}
/* The other members are not offered: stubs by argument count (the callee pops them). */
static HRESULT WINAPI stub1(void *a) { return E_NOTIMPL; }
/* The count includes the interface pointer, which comes first: a method declared with one
   parameter needs stub2. */
static HRESULT WINAPI stub2(void *a, void *b) { return E_NOTIMPL; }
static HRESULT WINAPI stub3(void *a, void *b, void *c) { return E_NOTIMPL; }
static HRESULT WINAPI stub4(void *a, void *b, void *c, void *d) { return E_NOTIMPL; }
static HRESULT WINAPI stub7(void *a, void *b, void *c, void *d, void *e, void *f, void *g) { return E_NOTIMPL; }

static IOleObjectVtbl g_oleVtbl = {
    ole_QueryInterface, ole_AddRef, ole_Release,
    (void *)stub2, (void *)stub2, (void *)stub3, (void *)stub2, (void *)stub3, (void *)stub4, /* SetClientSite .. GetMoniker */
    (void *)stub4, (void *)stub3, (void *)stub7, (void *)stub2, (void *)stub1, (void *)stub1, /* InitFromData .. IsUpToDate */
    ole_GetUserClassID,
    (void *)stub3, (void *)stub3, (void *)stub3, (void *)stub3, (void *)stub2, (void *)stub2, /* GetUserType .. EnumAdvise */
    (void *)stub3, (void *)stub2};                                                            /* GetMiscStatus, SetColorScheme */

/* ---- the class factory and the DLL's entry points ---- */

static HRESULT WINAPI cf_QueryInterface(IClassFactory *iface, REFIID riid, void **out) {
    return answer_query(iface, riid, &IID_IClassFactory, NULL, out);
}
/* The factory is static as well, so its count is a constant and it is never freed. */
static ULONG WINAPI cf_AddRef(IClassFactory *iface) { return 2; }
static ULONG WINAPI cf_Release(IClassFactory *iface) { return 1; }
static HRESULT WINAPI cf_CreateInstance(IClassFactory *iface, IUnknown *outer, REFIID riid, void **out) {
    Object *o;
    HRESULT hr;
    *out = NULL;
    if (outer) return CLASS_E_NOAGGREGATION;
    /* Zeroed memory is already a valid empty state: VT_EMPTY variants, no name, no child, free
       sink slots and no registration. Only the method tables and the count need setting. */
    o = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *o);
    if (!o) return E_OUTOFMEMORY;
    o->IDispatch_iface.lpVtbl = &g_dispatchVtbl;
    o->IConnectionPointContainer_iface.lpVtbl = &g_containerVtbl;
    o->IConnectionPoint_iface.lpVtbl = &g_pointVtbl;
    o->IProvideClassInfo2_iface.lpVtbl = &g_infoVtbl;
    o->IOleObject_iface.lpVtbl = &g_oleVtbl;
    o->refs = 1;
    InterlockedIncrement(&g_objects);
    /* The creator's own reference covers the query. On success the count goes from 1 to 2 and back
       to 1, leaving the caller's; if the interface is unknown it falls from 1 to 0, and the
       release frees the object and lowers g_objects again. */
    hr = object_query(o, riid, out);
    object_release(o);
    return hr;
}
static HRESULT WINAPI cf_LockServer(IClassFactory *iface, BOOL lock) { return S_OK; }

static IClassFactoryVtbl g_factoryVtbl = {cf_QueryInterface, cf_AddRef, cf_Release, cf_CreateInstance, cf_LockServer};
static IClassFactory g_factory = {&g_factoryVtbl};

/* Serves every class the registry maps here, so that each test registers a class of its own. */
__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void **out) {
    /* The single static factory has no field for a class, so the requested one is kept in a
       global, where Publish finds it. */
    g_clsid = *clsid;
    return cf_QueryInterface(&g_factory, riid, out);
}

/* Timers and their objects live in this DLL: it stays loaded. */
__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }
