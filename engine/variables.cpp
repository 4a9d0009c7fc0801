// Variable storage: symbols, the global table, local scopes and static storage.
#include "engine/variables.h"

#include <algorithm>

namespace wisp {

namespace {

// The token cache (see find() in the header).
struct TokenCache {
    int32_t symbol;  // -1: none
    uint16_t tag;
    uint16_t hint;
};

// From the top, the payload is tag (16 bits), hint (16 bits), symbol + 1 (32 bits):
// 0x0003000200000006 reads as tag 3, hint 2, symbol 5. A payload of 0 gives symbol -1.
TokenCache read_cache(const Token& t) {
    uint64_t bits = uint64_t(t.i64);
    return {int32_t(uint32_t(bits)) - 1, uint16_t(bits >> 48), uint16_t(bits >> 32)};
}

void store_cache(const Token& t, uint16_t tag, int32_t symbol, size_t hint) {
    // A position too large for 16 bits is capped. A wrong hint cannot yield a wrong variable,
    // because readers compare the symbol of the entry it points at.
    uint16_t h = hint < 0xFFFF ? uint16_t(hint) : uint16_t(0xFFFF);
    const_cast<Token&>(t).i64 = int64_t((uint64_t(tag) << 48) | (uint64_t(h) << 32) | uint32_t(symbol + 1));
}

uint16_t next_tag() {
    static uint16_t last = 0;
    // Tag 0 is skipped on wrap-around because untouched variable tokens carry it: after 65535
    // comes 1.
    if (++last == 0) last = 1;
    return last;
}

// Symbols 3 and 67 share bit 3, so a set bit means only that the name may be present; a clear bit
// proves it absent.
uint64_t symbol_bit(int32_t symbol) { return uint64_t(1) << (uint32_t(symbol) & 63); }

}  // namespace

// ---- NodePool ----

void NodePool::next_chunk() {
    // Nodes are never given back, so count_ is a multiple of 32 here: 0 selects chunk 0, 32
    // selects chunk 1. Growing chunks_ moves the owning pointers, not the nodes.
    size_t chunk = size_t(count_ / kChunk);
    if (chunk == chunks_.size()) chunks_.push_back(std::make_unique<VarNode[]>(kChunk));
    next_ = chunks_[chunk].get();
    left_ = kChunk;
}

// ---- LocalScope ----

void LocalScope::grow(size_t size) {
    // Chunks double, so deep recursion makes few of them per depth and long bodies few in all.
    size_t n = std::max(size - nodes.size(), std::max(nodes.size(), size_t(8)));
    // Needing room for 1, 9 and 17 entries in turn adds 8, 8 and 16 nodes. Older chunks stay where
    // they are, so pointers to their nodes hold.
    chunks.push_back(std::make_unique<VarNode[]>(n));
    for (size_t i = 0; i < n; ++i) nodes.push_back(&chunks.back()[i]);
}

// ---- Variables ----

void Variables::add_scope() {
    // Read before the push, or back() would be the new scope itself.
    LocalScope* outer = scopes_.empty() ? nullptr : scopes_.back().get();
    scopes_.push_back(std::make_unique<LocalScope>());
    scopes_.back()->outer = outer;
}

size_t Variables::NameHash::operator()(const WString& s) const {
    uint64_t h = 1469598103934665603ull;
    for (char16_t c : s) h = (h ^ c) * 1099511628211ull;
    return size_t(h);
}

Variables::Variables() : tag_(next_tag()) {}

// pop_local_scope() does nothing when current_ is null, so this loop ends only because depth_ > 0
// and a non-null current_ go together.
Variables::~Variables() {
    while (depth_ > 0) pop_local_scope();
}

int32_t Variables::intern(const WString& upperName) {
    auto it = symbols_.find(upperName);
    if (it != symbols_.end()) return it->second;
    int32_t s = int32_t(names_.size());
    names_.push_back(upperName);
    // names_ and globals_ grow in step, so one symbol indexes both.
    globals_.push_back(nullptr);
    symbols_.emplace(upperName, s);
    return s;
}

// Adds nothing to the tables. A result of 0 or more does not prove that a variable exists, since
// token lookups intern names too.
int32_t Variables::symbol_of(const WString& upperName) const {
    auto it = symbols_.find(upperName);
    return it == symbols_.end() ? -1 : it->second;
}

int32_t Variables::symbol_of(const Token& variable) {
    TokenCache c = read_cache(variable);
    if (c.tag == tag_ && c.symbol >= 0 && size_t(c.symbol) < names_.size()) return c.symbol;
    int32_t s = intern(variable.text);
    store_cache(variable, tag_, s, 0xFFFF);
    return s;
}

VarNode* Variables::local_node(int32_t symbol, const Token* token) {
    LocalScope* sc = scope();
    if (!(sc->mask & symbol_bit(symbol))) return nullptr;
    VarNode* const* e = sc->nodes.data();
    size_t count = size_t(sc->count);
    if (token) {
        size_t h = read_cache(*token).hint;
        if (h < count && e[h]->symbol == symbol) return e[h];
    }
    for (size_t i = 0; i < count; ++i) {
        if (e[i]->symbol == symbol) {
            if (token) store_cache(*token, tag_, symbol, i);
            return e[i];
        }
    }
    return nullptr;
}

VarNode* Variables::find_node(LookupMode mode, int32_t symbol, const Token* token) {
    if (symbol < 0) return nullptr;
    if (depth_ > 0 && (mode == LOOKUP_AUTO || mode == LOOKUP_LOCAL)) {
        VarNode* n = local_node(symbol, token);
        // LOOKUP_LOCAL stops here even on a miss; LOOKUP_AUTO goes on to the globals.
        if (n || mode == LOOKUP_LOCAL) return n;
    }
    return globals_[size_t(symbol)];
}

VarNode* Variables::create_local(LocalScope* sc, int32_t symbol, uint32_t flags, const Token* token) {
    // The count before add() is the index the new entry will get.
    if (token) store_cache(*token, tag_, symbol, size_t(sc->count));
    sc->reserve(1);
    return sc->add(symbol, flags);
}

// Callers must first check that the name is absent: a second global node would replace the first
// in globals_.
VarNode* Variables::create_node(LookupMode mode, int32_t symbol, uint32_t flags, const Token* token) {
    if (depth_ > 0 && mode != LOOKUP_GLOBAL) return create_local(scope(), symbol, flags, token);
    VarNode* n = globalNodes_.acquire();
    globals_[size_t(symbol)] = n;
    n->symbol = symbol;
    n->flags = flags & VAR_STORED_FLAGS;
    return n;
}

VarNode* Variables::static_node(const WString& key, bool create) {
    auto it = statics_.find(key);
    if (it != statics_.end()) return it->second;
    if (!create) return nullptr;
    VarNode* n = staticNodes_.acquire();
    statics_.emplace(key, n);
    return n;
}

// The table that set() and bind_alias() write to already holds the name.
VarNode* Variables::node_in_target(LookupMode mode, int32_t symbol, const Token* token) {
    // Unlike find(), LOOKUP_AUTO in a function does not fall back to the globals here, so set() on
    // a name that is only global makes a new local.
    if (depth_ > 0 && mode != LOOKUP_GLOBAL) return local_node(symbol, token);
    return globals_[size_t(symbol)];
}

Variant* Variables::find(LookupMode mode, const WString& upperName, uint32_t* flags) {
    VarNode* n = mode == LOOKUP_STATIC ? static_node(upperName, false)
                                       : find_node(mode, symbol_of(upperName), nullptr);
    if (!n) return nullptr;
    if (flags) *flags = n->flags & VAR_STORED_FLAGS;
    return n->value;
}

VarNode* Variables::find_node_slow(LookupMode mode, const Token& variable) {
    return find_node(mode, symbol_of(variable), &variable);
}

Variant* Variables::set_node(LookupMode mode, uint32_t flags, const Variant& value, int32_t symbol,
                             const Token* token) {
    VarNode* n = node_in_target(mode, symbol, token);
    if (n) {
        // Goes through value, not own, so assigning to an alias changes its target.
        n->value->assign(value);
        return n->value;
    }
    n = create_node(mode, symbol, flags, token);
    n->own.assign(value);
    return n->value;
}

Variant* Variables::set(LookupMode mode, uint32_t flags, const Variant& value, const WString& upperName) {
    if (mode == LOOKUP_STATIC) {
        VarNode* n = statics_.count(upperName) ? statics_[upperName] : nullptr;
        if (!n) {
            n = static_node(upperName, true);
            // Flags are set only on creation: 0x0100 is stored as 0x0500.
            n->flags = (flags | VAR_STATIC) & VAR_STORED_FLAGS;
        }
        n->value->assign(value);
        return n->value;
    }
    return set_node(mode, flags, value, intern(upperName), nullptr);
}

Variant* Variables::set(LookupMode mode, uint32_t flags, const Variant& value, const Token& variable) {
    return set_node(mode, flags, value, symbol_of(variable), &variable);
}

Variant* Variables::create(LookupMode mode, const Token& variable) {
    int32_t symbol = symbol_of(variable);
    if (depth_ > 0 && local_node(symbol, &variable)) return nullptr;
    // LOOKUP_LOCAL in a function skips this check, so a new local may shadow a global; LOOKUP_AUTO
    // does not.
    if ((depth_ == 0 || mode != LOOKUP_LOCAL) && globals_[size_t(symbol)]) return nullptr;
    VarNode* n = create_node(mode, symbol, 0, &variable);
    n->own.reset();
    return n->value;
}

void Variables::bind_alias(const WString& upperName, Variant* target, uint32_t flags, LookupMode where) {
    LookupMode mode = where == LOOKUP_GLOBAL ? LOOKUP_GLOBAL : LOOKUP_LOCAL;
    int32_t symbol = intern(upperName);
    VarNode* n = node_in_target(mode, symbol, nullptr);
    if (!n) {
        n = create_node(mode, symbol, flags, nullptr);
    }
    // create_node() keeps only the 0xFF00 bits, so VAR_ALIAS has to be set afterwards.
    n->flags |= VAR_ALIAS;
    // The target must outlive this binding. For a local, release() resets own and leaves the
    // target alone, and add() points value back at own when the node is used again.
    n->value = target;
}

}  // namespace wisp
