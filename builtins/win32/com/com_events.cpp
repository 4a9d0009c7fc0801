// Automation events: sinks that queue the events of connected objects, the error-handler
// object, and the dispatch of both to script functions from the run loop.
#include "builtins/win32/com/com_events.h"

#include <array>
#include <cwchar>
#include <memory>
#include <vector>

#include <ocidl.h>

#include "builtins/api.h"
#include "builtins/win32/com/com_value.h"
#include "builtins/win32/com/com_words.h"
#include "engine/calls.h"
#include "engine/variables.h"
#include "errors/error_codes.h"
#include "platform/platform.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

// Carries COM events and COM failures to script functions without running script code inside the
// COM callback. A sink's Invoke, or a failure report, packs the source, the names and the
// arguments into an entry and pushes it on the shared queue, which raises the run's wake flag. The
// run loop later calls event_step, which pops one entry and has dispatch find and call the
// function. ComEvents holds the queue, the sinks and the error handler for a run; its teardown
// closes the queue first, because a sink may still be referenced by its source afterwards.
constexpr DISPID kRaise = 1, kClear = 2, kFirstProperty = 3, kStop = 12;
// The property ids run from kFirstProperty, 3 to 11, in the order of the enum below, and kStop
// follows at 12. A new property needs the count, the enum and the ids changed together.
constexpr int kPropertyCount = 9;
// The property fields in the order the failure report fills them.
enum Property { P_NUMBER, P_DESCRIPTION, P_SOURCE, P_HELP_FILE, P_HELP_CONTEXT, P_LAST_SYSTEM_ERROR, P_SCRIPT_LINE,
                P_CODE_DESCRIPTION, P_RETURN_CODE };

// One queued call: the source object, the function-name prefix, the event name, the arguments.
using EventEntry = std::vector<Variant>;

// The pending events: a ring of 64 (the oldest lost past that) behind a spin lock, since sinks
// may be called on other threads. Shared with the sinks, which may outlive the run. Each push
// sets the run's wake flag (an atomic store: the pushing thread may be another one).
class EventQueue {
public:
    // The flag belongs to the run, so close() must be called before the run goes away.
    explicit EventQueue(bool* wake) : wake_(wake) {}
    void push(EventEntry entry) {
        // The event is dropped if the lock is not won in four tries, so a thread calling into a
        // sink is held up only briefly.
        if (!take(4)) return;
        if (!closed_) {
            ring_[write_ % kSize] = std::move(entry);
            // The counters only grow, and the slot is the counter modulo 64. With read_ 0, the
            // 65th push makes write_ 65 and overwrites slot 0, so read_ moves to 1, the oldest
            // entry left. Since 64 divides 2^32, slots stay in sequence when a counter wraps.
            if (++write_ - read_ > kSize) read_ = write_ - kSize;
            __atomic_store_n(wake_, true, __ATOMIC_RELEASE);
        }
        give();
    }
    bool pop(EventEntry& entry) {
        // False can also mean that the lock was busy, not only that the queue is empty.
        if (!take(3)) return false;
        const bool any = read_ != write_;
        if (any) entry = std::move(ring_[read_++ % kSize]);
        give();
        return any;
    }
    void close() {
        // Unlike push and pop, this keeps trying until it has the lock. Once it returns, no push
        // is between its closed_ test and its use of wake_, and later pushes see closed_ and do
        // nothing.
        while (!take(3)) {}
        closed_ = true;
        // Clearing the entries drops the object values they hold instead of keeping them until the
        // last sink lets go of the queue.
        for (EventEntry& e : ring_) e.clear();
        read_ = write_;
        give();
    }

private:
    static constexpr uint32_t kSize = 64;
    bool take(int attempts) {
        for (int i = 0; i < attempts; ++i) {
            // Only the thread that raises the count from 0 to 1 owns the lock. The others take
            // their increment back and sleep before trying again, so each successful take needs
            // exactly one give.
            if (InterlockedIncrement(&lock_) == 1) return true;
            InterlockedDecrement(&lock_);
            Sleep(10);
        }
        return false;
    }
    void give() { InterlockedDecrement(&lock_); }

    volatile LONG lock_ = 0;
    bool* wake_;  // the run's, used only until close()
    std::array<EventEntry, kSize> ring_;
    uint32_t read_ = 0, write_ = 0;  // changed only under the lock
    bool closed_ = false;
};

// An event sink or the error handler, as an IDispatch of our own.
class EventSink final : public IDispatch {
public:
    // The same class serves both roles, and errorHandler_ decides which member names and ids it
    // answers to. For a sink `prefix` is the start of the function names; for the handler it is
    // the whole function name.
    EventSink(std::shared_ptr<EventQueue> queue, const WString& prefix, bool errorHandler)
        : queue_(std::move(queue)), prefix_(prefix), errorHandler_(errorHandler) {
        for (VARIANT& v : properties_) VariantInit(&v);
    }

    // Connects to `point` for events named by `events`; takes over both references.
    HRESULT connect(IConnectionPoint* point, ITypeInfo* events, const Variant& source) {
        // The fields are set before Advise because the source may call back during it:
        // QueryInterface needs events_ to accept the event interface, and an early event needs
        // events_ and source_.
        point_ = point;
        events_ = events;
        source_ = source;
        HRESULT hr = point_->Advise(this, &cookie_);
        if (FAILED(hr)) disconnect();
        return hr;
    }
    void disconnect() {
        // May be called repeatedly: each pointer is nulled once released, so the stop member,
        // teardown and the destructor can all end up here.
        if (point_) {
            point_->Unadvise(cookie_);
            point_->Release();
            point_ = nullptr;
        }
        if (events_) events_->Release();
        events_ = nullptr;
        source_.reset();
    }
    // A null point_ is the sign of a finished sink; events_of_object uses it to weed out its list.
    bool connected() const { return point_ != nullptr; }
    const WString& prefix() const { return prefix_; }
    bool handling = false;

    // The failure report: the properties in their order, then the handler's call.
    void report(int32_t code, const EXCEPINFO* exception, int32_t line) {
        // Clearing first keeps values of an earlier failure from showing. Without an exception the
        // description, source, help and return-code fields stay empty.
        clear();
        set_int(P_NUMBER, code);
        set_int(P_LAST_SYSTEM_ERROR, int32_t(GetLastError()));
        set_int(P_SCRIPT_LINE, line);
        if (exception) {
            set_text(P_DESCRIPTION, exception->bstrDescription);
            set_text(P_SOURCE, exception->bstrSource);
            set_text(P_HELP_FILE, exception->bstrHelpFile);
            set_int(P_HELP_CONTEXT, int32_t(exception->dwHelpContext));
            // An exception carries its code in either wCode or scode, so scode is used when wCode
            // is 0.
            set_int(P_RETURN_CODE, exception->wCode ? exception->wCode : int32_t(exception->scode));
        }
        wchar_t* message = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
        set_text(P_CODE_DESCRIPTION, message ? message : L"");
        if (message) LocalFree(message);
        // Only the call is queued. The entry refers to this object, not to a copy of its fields,
        // so the script reads the fields as they stand when the function runs.
        queue_call(WString(), nullptr, 0);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Sources commonly ask the sink for their own event interface during Advise. It is
        // answered with the plain IDispatch, since events arrive through Invoke. After disconnect
        // events_ is null and that IID is refused.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            (events_ && IsEqualIID(riid, eventsIid_))) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&refs_);
        // The object frees itself with its last reference, so no member may be touched afterwards;
        // the count is returned from the local copy.
        if (!left) delete this;
        return ULONG(left);
    }
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        struct Member {
            const char* name;
            DISPID id;
        };
#define WISP_HANDLER_MEMBER(role, spelling, id) {spelling, id},
        static constexpr Member kHandler[] = {WISP_COM_HANDLER_MEMBERS(WISP_HANDLER_MEMBER)};
#undef WISP_HANDLER_MEMBER
        static constexpr Member kSink[] = {{WISP_COM_SINK_STOP, kStop}};
        // names[0] is the member and any further names are its named arguments, which are not
        // supported. All ids start as unknown, so with count 2 a known member still gets its id
        // but the call returns DISP_E_UNKNOWNNAME.
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        if (!count) return S_OK;
        for (const Member& m : errorHandler_ ? std::span<const Member>(kHandler) : std::span<const Member>(kSink))
            if (lstrcmpiW(names[0], win32::wide(from_ascii(m.name))) == 0) {
                ids[0] = m.id;
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        // VariantCopy below clears its target first, so the caller's result must be a valid empty
        // VARIANT by then.
        if (result) VariantInit(result);
        if (!errorHandler_) {
            if (id == kStop) {
                disconnect();
                return S_OK;
            }
            BSTR name = nullptr;
            UINT got = 0;
            // An event with no name in the type information, or one that comes after disconnect,
            // is ignored with S_OK, so the source sees no failure.
            if (!events_ || FAILED(events_->GetNames(id, &name, 1, &got)) || !got) return S_OK;
            WString eventName(reinterpret_cast<const char16_t*>(name), int32_t(SysStringLen(name)));
            SysFreeString(name);
            queue_call(eventName, params ? params->rgvarg : nullptr, params ? params->cArgs : 0);
            return S_OK;
        }
        if (id == kRaise) {
            handling = true;
            const UINT n = params ? params->cArgs : 0;
            if (n) {
                // DISPPARAMS holds arguments last to first, so index n - 1 is the first one
                // written. It becomes the number field, and all arguments also go to the handler
                // function.
                VariantClear(&properties_[P_NUMBER]);
                VariantCopyInd(&properties_[P_NUMBER], &params->rgvarg[n - 1]);
            }
            queue_call(WString(), n ? params->rgvarg : nullptr, n);
            return S_OK;
        }
        if (id == kClear) {
            clear();
            return S_OK;
        }
        // Ids 3 to 11 pass and map to fields 0 to 8: id 3 is P_NUMBER and id 11 is P_RETURN_CODE.
        if (id < kFirstProperty || id >= kFirstProperty + kPropertyCount) return DISP_E_MEMBERNOTFOUND;
        VARIANT& field = properties_[id - kFirstProperty];
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (!params || !params->cArgs) return DISP_E_BADPARAMCOUNT;
            VariantClear(&field);
            // VariantCopyInd follows a by-reference argument and stores the value itself, so the
            // field does not point into the caller's memory.
            return VariantCopyInd(&field, &params->rgvarg[0]);
        }
        return result ? VariantCopy(result, &field) : S_OK;
    }

    IID eventsIid_ = IID_NULL;

private:
    // Private, so that the object can be destroyed only through Release and never lives on the
    // stack.
    ~EventSink() {
        disconnect();
        for (VARIANT& v : properties_) VariantClear(&v);
    }
    void clear() {
        for (VARIANT& v : properties_) VariantClear(&v);
    }
    void set_int(Property p, int32_t value) {
        // The old value must be cleared before vt changes, or a string held by the field would
        // leak.
        VariantClear(&properties_[p]);
        properties_[p].vt = VT_I4;
        properties_[p].lVal = value;
    }
    void set_text(Property p, const wchar_t* text) {
        VariantClear(&properties_[p]);
        properties_[p].vt = VT_BSTR;
        // The field owns this new string, and VariantClear frees it. A null text is stored as an
        // empty string.
        properties_[p].bstrVal = SysAllocString(text ? text : L"");
    }
    // Queues the call with the arguments of a DISPPARAMS (reversed back into declared order).
    void queue_call(const WString& eventName, const VARIANT* reversed, UINT count) {
        // The layout is fixed: 0 the source object, 1 the prefix, 2 the event name, 3 onwards the
        // arguments. dispatch relies on these positions.
        EventEntry entry(3 + count);
        if (errorHandler_) set_dispatch(entry[0], this);
        else entry[0] = source_;
        entry[1].set_text(prefix_);
        entry[2].set_text(eventName);
        // With three arguments, reversed[2] goes to entry[3], reversed[1] to entry[4] and
        // reversed[0] to entry[5]. With a count of 0 `reversed` may be null, as it is not read.
        for (UINT i = 0; i < count; ++i) ole_to_variant(reversed[count - 1 - i], entry[3 + i]);
        queue_->push(std::move(entry));
    }

    // Starts at 1, the reference that belongs to whoever made the object.
    volatile LONG refs_ = 1;
    std::shared_ptr<EventQueue> queue_;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    Variant source_;
    ITypeInfo* events_ = nullptr;
    WString prefix_;
    bool errorHandler_;
    VARIANT properties_[kPropertyCount];
};

// The automation events of a run: the queue, the sinks made (kept until disconnected or the
// run ends) and the error handler.
struct ComEvents : RunnerSlot {
    std::shared_ptr<EventQueue> queue;
    std::vector<win32::ComPtr<EventSink>> sinks;
    win32::ComPtr<EventSink> handler;
    bool enabled = false;
    bool running = false;

    // The queue is made with the run's wake flag when the slot is first used.
    std::shared_ptr<EventQueue>& queue_of(ScriptRunner& runner) {
        if (!queue) queue = std::make_shared<EventQueue>(&runner.eventsPending);
        return queue;
    }
    void enable(ScriptRunner& runner) {
        // The slot is registered with the runner once, however many sinks are connected. Callers
        // use queue_of first, so the queue exists before event_step can run.
        if (!enabled) runner.serve_events(*this);
        enabled = true;
    }
    void teardown(ScriptRunner&) override {
        // Closing comes first: sinks that outlive the run can then no longer reach its wake flag,
        // and events raised while disconnecting are dropped.
        if (queue) queue->close();
        for (auto& sink : sinks) sink->disconnect();
        sinks.clear();
        handler = {};
    }
    bool event_step(ScriptRunner& runner) override {
        // While an event function runs, a nested pass through the run loop finds `running` set and
        // leaves further events in the queue, so event functions never run inside one another.
        if (running || runner.state == RS_TERMINATING) return false;
        EventEntry entry;
        if (!queue->pop(entry)) return false;
        running = true;
        dispatch(runner, entry);
        running = false;
        if (handler) handler->handling = false;
        return true;
    }
    void dispatch(ScriptRunner& runner, EventEntry& entry);
};

void ComEvents::dispatch(ScriptRunner& runner, EventEntry& entry) {
    const WString& prefix = entry[1].text();
    const WString& eventName = entry[2].text();
    // Only the elements from index 3 on are moved out, so the source and the two names referenced
    // above stay usable.
    std::vector<Variant> args(std::make_move_iterator(entry.begin() + 3), std::make_move_iterator(entry.end()));
    WString name = platform::upper_cased(prefix + eventName);
    const UserFunction* function = runner.find_function(name);
    // With prefix "Doc_" and event "Close", DOC_CLOSE is tried first, then DOC_ with "Close" put
    // in front of the arguments. The error handler has an empty event name, for which the second
    // lookup would only repeat the first.
    if (!function && !eventName.empty()) {
        name = platform::upper_cased(prefix);
        function = runner.find_function(name);
        if (function) args.insert(args.begin(), entry[2]);
    }
    if (!function) return;
    // The function is refused if any parameter is by reference or constant. The current line is
    // moved to the function's header so that the error points at the declaration.
    for (const UserParameter& p : function->params)
        if (p.byReference || p.isConst) {
            runner.currentLine = function->headerLine;
            runner.report_runtime_error(ERR_PARAMETER_DECLARATION, -1);
            return;
        }
    // Fits the arguments to the declaration. For a function taking 2 to 3 parameters, five
    // arguments are cut to three, and a single one is followed by a 0.
    if (args.size() > size_t(function->maxParams)) args.resize(size_t(function->maxParams));
    while (args.size() < size_t(function->minParams)) args.emplace_back().set_int32(0);
    const WString sourceName = u"@" + platform::upper_cased(from_ascii("ObjectEventSource"));
    // The function can read the object behind the event from this global. It is overwritten with
    // empty text after the call, so the object is not held between events.
    runner.variables->set(LOOKUP_GLOBAL, 0, entry[0], sourceName);
    Variant result;
    bool returned = false;
    call_script_function_by_name(runner, name, args, 0, result, returned, true);
    Variant cleared;
    cleared.set_text(WString());
    runner.variables->set(LOOKUP_GLOBAL, 0, cleared, sourceName);
}

// The event interface of `object`: its IID and type information, found through its class
// information (or its own type library). Null when it has none.
ITypeInfo* find_event_interface(IDispatch* object, IID& iid) {
    ITypeInfo* classInfo = nullptr;
    win32::ComPtr<IProvideClassInfo> provide;
    // If the call fails, classInfo stays null and the type library is tried instead.
    if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo, provide.out_void()))) provide->GetClassInfo(&classInfo);
    if (!classInfo) {  // the coclass of the object's own type library that implements its interface
        win32::ComPtr<ITypeInfo> own;
        win32::ComPtr<ITypeLib> library;
        UINT index = 0;
        if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, own.out())) ||
            FAILED(own->GetContainingTypeLib(library.out(), &index)))
            return nullptr;
        // The search ends at the first coclass for which type information is obtained.
        for (UINT i = 0, n = library->GetTypeInfoCount(); i < n && !classInfo; ++i) {
            TYPEKIND kind;
            if (SUCCEEDED(library->GetTypeInfoType(i, &kind)) && kind == TKIND_COCLASS)
                library->GetTypeInfo(i, &classInfo);
        }
        if (!classInfo) return nullptr;
    }
    ITypeInfo* events = nullptr;
    TYPEATTR* attributes = nullptr;
    if (SUCCEEDED(classInfo->GetTypeAttr(&attributes))) {
        const WORD count = attributes->cImplTypes;
        classInfo->ReleaseTypeAttr(attributes);
        for (UINT i = 0; i < count && !events; ++i) {
            INT flags = 0;
            HREFTYPE ref = 0;
            if (SUCCEEDED(classInfo->GetImplTypeFlags(i, &flags)) &&
                (flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) &&
                SUCCEEDED(classInfo->GetRefTypeOfImplType(i, &ref)))
                classInfo->GetRefTypeInfo(ref, &events);
        }
    }
    classInfo->Release();
    // If the attributes cannot be read, iid keeps the caller's value, and the search for a
    // connection point is then made with that.
    if (events && SUCCEEDED(events->GetTypeAttr(&attributes))) {
        iid = attributes->guid;
        events->ReleaseTypeAttr(attributes);
    }
    return events;
}

// The text of the default value (or of value `name`) of an open key, or empty.
WString key_text(HKEY key, const wchar_t* name = nullptr) {
    wchar_t text[512];
    DWORD type = 0, size = sizeof text - sizeof(wchar_t);
    // Only plain strings are accepted. A value of more than 1022 bytes does not fit and also reads
    // as empty.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return WString();
    text[size / sizeof(wchar_t)] = 0;
    return win32::from_wide(text);
}

// The event interface registered under `name` (compared without regard to case with the
// registered interfaces' names), with its type information from its registered type library.
ITypeInfo* find_named_interface(const WString& name, IID& iid) {
    win32::RegistryKey interfaces;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Interface", 0, KEY_READ, interfaces.out()) != ERROR_SUCCESS) return nullptr;
    const WString wanted = platform::upper_cased(name);
    wchar_t guid[64];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyExW overwrites the length with that of the name it returned, so it must be
        // reset to the buffer size on each pass.
        DWORD length = 64;
        const LONG e = RegEnumKeyExW(interfaces.get(), i, guid, &length, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS) return nullptr;
        win32::RegistryKey key;
        // Keys that cannot be opened, carry another name or are not valid IIDs are skipped. The
        // first match decides: if its type library cannot be found or loaded, the result is null
        // and the search does not go on.
        if (e != ERROR_SUCCESS || RegOpenKeyExW(interfaces.get(), guid, 0, KEY_READ, key.out()) != ERROR_SUCCESS ||
            platform::upper_cased(key_text(key.get())) != wanted || FAILED(IIDFromString(guid, &iid)))
            continue;
        win32::RegistryKey library;
        if (RegOpenKeyExW(key.get(), L"TypeLib", 0, KEY_READ, library.out()) != ERROR_SUCCESS) return nullptr;
        GUID libraryId;
        if (FAILED(CLSIDFromString(win32::wide(key_text(library.get())), &libraryId))) return nullptr;
        // The version is written "major.minor" in hexadecimal.
        const WString version = key_text(library.get(), L"Version");
        wchar_t* end = nullptr;
        // "1.a" gives major 1 and minor 10; "2" with no point gives minor 0.
        const unsigned long major = wcstoul(win32::wide(version), &end, 16);
        const unsigned long minor = end && *end == L'.' ? wcstoul(end + 1, nullptr, 16) : 0;
        win32::ComPtr<ITypeLib> types;
        ITypeInfo* events = nullptr;
        if (SUCCEEDED(LoadRegTypeLib(libraryId, WORD(major), WORD(minor), 0, types.out())))
            types->GetTypeInfoOfGuid(iid, &events);
        return events;
    }
}

// The caller has checked that args[0] holds an object. The third argument names the event
// interface; without it the object's default source interface is used. On each failure the result
// keeps the 0 set by com_events.
int32_t events_of_object(ScriptRunner& runner, Args args, Variant& result) {
    IDispatch* object = dispatch_of(args[0]);
    win32::ComPtr<IConnectionPointContainer> container;
    if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, container.out_void()))) {
        com_report_failure(runner, 2, nullptr);
        return kBuiltinDone;
    }
    IID iid = IID_NULL;
    ITypeInfo* events = argument_given(args, 2) ? find_named_interface(args[2].text(), iid)
                                                : find_event_interface(object, iid);
    if (!events) {
        com_report_failure(runner, 7, nullptr);
        return kBuiltinDone;
    }
    IConnectionPoint* point = nullptr;
    if (HRESULT hr = container->FindConnectionPoint(iid, &point); FAILED(hr)) {
        // The sink does not exist yet, so `events` must be released here. From connect on, the
        // sink owns both pointers, even when connect fails.
        events->Release();
        com_report_failure(runner, hr, nullptr);
        return kBuiltinDone;
    }
    ComEvents& state = runner.slot<ComEvents>();
    win32::ComPtr<EventSink> sink(new EventSink(state.queue_of(runner), argument_given(args, 1) ? args[1].text() : WString(), false));
    // Must be set before connect, because the source may ask the sink for this interface during
    // Advise.
    sink->eventsIid_ = iid;
    if (HRESULT hr = sink->connect(point, events, args[0]); FAILED(hr)) {
        com_report_failure(runner, hr, nullptr);
        return kBuiltinDone;
    }
    // A sink stopped by the script only loses its connection and stays in the list; such sinks are
    // removed here, when the next one is added.
    std::erase_if(state.sinks, [](const win32::ComPtr<EventSink>& s) { return !s->connected(); });
    state.sinks.push_back(sink);
    state.enable(runner);
    set_dispatch(result, sink.get());
    return kBuiltinDone;
}

// With one argument it returns the name of the current handler function, or empty text if there is
// none. With two it installs a handler, provided none is set and the function exists.
int32_t error_handler(ScriptRunner& runner, Args args, Variant& result) {
    ComEvents& state = runner.slot<ComEvents>();
    if (args.size() == 1) {
        result.set_text(state.handler ? state.handler->prefix() : WString());
        return kBuiltinDone;
    }
    if (state.handler) {
        // This failure also reaches the handler already installed, since com_report_failure
        // reports to it.
        com_report_failure(runner, 2, nullptr);
        return kBuiltinDone;
    }
    const WString& function = args[1].text();
    if (!runner.find_function(platform::upper_cased(function))) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    state.handler = win32::ComPtr<EventSink>(new EventSink(state.queue_of(runner), function, true));
    state.enable(runner);
    set_dispatch(result, state.handler.get());
    return kBuiltinDone;
}

}  // namespace

int32_t com_events(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(0);
    ensure_com();
    // An object is tested for first; only a string equal to the handler word, without regard to
    // case, leads to the handler branch. Anything else sets error 1 and returns 0.
    if (dispatch_of(args[0])) return events_of_object(runner, args, result);
    if (args[0].is_string() &&
        platform::upper_cased(args[0].text()) == platform::upper_cased(from_ascii(WISP_COM_ERROR_HANDLER_WORD)))
        return error_handler(runner, args, result);
    set_call_error(runner, 1);
    return kBuiltinDone;
}

// The call error is set whether or not a handler exists; the return value says whether one was
// told. Its function does not run here but later, from the run loop.
bool com_report_failure(ScriptRunner& runner, HRESULT code, const EXCEPINFO* exception) {
    set_call_error(runner, int32_t(code));
    ComEvents& state = runner.slot<ComEvents>();
    if (!state.handler) return false;
    // Without a script image, or without an entry for the current line, the handler gets -1 as the
    // line number.
    const SourceLine* line = runner.image ? runner.image->line(runner.currentLine) : nullptr;
    state.handler->report(int32_t(code), exception, line ? line->lineInFile : -1);
    return true;
}

}  // namespace wisp
