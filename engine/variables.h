// Variable storage: the global, local and static tables, scopes of script-function calls.
//
// Every name used as a variable is interned once as a symbol (a small integer). Globals sit in
// a table indexed by symbol; each active call has a LocalScope, a short list of (symbol, slot)
// entries. Values have stable addresses for as long as their table lives (globals and statics
// until the run ends, locals until their call returns), so references, aliases and loop
// variables may hold plain pointers. A variable token remembers its symbol and the position
// of its local entry in the token's spare payload, so lookups on hot paths neither hash nor
// allocate.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "frontend/token.h"
#include "values/variant.h"
#include "base/wstring.h"

namespace wisp {

enum LookupMode : int32_t {
    LOOKUP_AUTO = 0,    // in a function: local, then global; outside: global
    LOOKUP_LOCAL = 1,   // in a function: local only; outside: global
    LOOKUP_GLOBAL = 2,
    LOOKUP_STATIC = 16,
};

// VarFlags
constexpr uint32_t VAR_ALIAS = 0x0001;   // the value is owned elsewhere
constexpr uint32_t VAR_CONST = 0x0100;
constexpr uint32_t VAR_PARAM = 0x0200;
constexpr uint32_t VAR_STATIC = 0x0400;  // alias of a static-table entry
constexpr uint32_t VAR_STORED_FLAGS = 0xFF00;

// One variable: its value (owned in `own` unless VAR_ALIAS) and flags.
struct VarNode {
    Variant* value = nullptr;
    uint32_t flags = 0;
    int32_t symbol = -1;
    Variant own;
};

// Variant slots with stable addresses, kept until the pool goes.
class NodePool {
public:
    VarNode* acquire() {
        if (left_ == 0) next_chunk();
        --left_;
        ++count_;
        VarNode* n = next_++;
        n->value = &n->own;
        n->flags = 0;
        n->symbol = -1;
        return n;
    }
    int32_t size() const { return count_; }
private:
    static constexpr int32_t kChunk = 32;
    std::vector<std::unique_ptr<VarNode[]>> chunks_;
    int32_t count_ = 0;
    VarNode* next_ = nullptr;  // the next free node of the current chunk
    int32_t left_ = 0;         // free nodes left in it
    void next_chunk();
};

// The variables of one active call of a script function. Its nodes are made once and kept for
// the later calls at the same depth: entry i of a call is always nodes[i], so a call binds its
// parameters into ready nodes and its end resets only the values it used.
struct LocalScope {
    LocalScope* outer = nullptr;    // the scope one depth up (fixed: scopes are kept per depth)
    int32_t functionLine = 0;
    int32_t count = 0;              // entries in use: nodes[0, count), in creation order
    uint64_t mask = 0;              // bit (symbol % 64) of every entry: quick misses
    std::vector<VarNode*> nodes;
    std::vector<std::unique_ptr<VarNode[]>> chunks;

    // Room for `n` entries more.
    void reserve(int32_t n) {
        if (size_t(count + n) > nodes.size()) grow(size_t(count + n));
    }
    // A new entry (room reserved) owning its value, which is Int32 0.
    VarNode* add(int32_t symbol, uint32_t flags) {
        VarNode* node = nodes[size_t(count++)];
        node->value = &node->own;
        node->flags = flags & VAR_STORED_FLAGS;
        node->symbol = symbol;
        mask |= uint64_t(1) << (uint32_t(symbol) & 63);
        return node;
    }
    void grow(size_t size);
    // Releases the entries' values; the scope is empty again.
    void release() {
        VarNode* const* used = nodes.data();
        for (int32_t i = 0, n = count; i < n; ++i) used[i]->own.reset();
        count = 0;
        mask = 0;
    }
};

class Variables {
public:
    Variables();
    ~Variables();
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;

    // Lookup by upper-case name; `flags` receives the stored flags (0xFF00 bits).
    Variant* find(LookupMode mode, const WString& upperName, uint32_t* flags = nullptr);
    // Creates or assigns (an existing variable keeps its flags). LOOKUP_STATIC adds VAR_STATIC.
    Variant* set(LookupMode mode, uint32_t flags, const Variant& value, const WString& upperName);
    // Points the name (local table in a function when `where` is not LOOKUP_GLOBAL, else the
    // global table) at `target`, which stays owned by its holder.
    void bind_alias(const WString& upperName, Variant* target, uint32_t flags, LookupMode where);

    LocalScope& push_local_scope(int32_t functionLine) {
        if (size_t(depth_) == scopes_.size()) add_scope();
        LocalScope* sc = scopes_[size_t(depth_++)].get();
        sc->functionLine = functionLine < 0 ? 0 : functionLine;
        current_ = sc;
        return *sc;
    }
    void pop_local_scope() {
        if (!current_) return;
        current_->release();
        --depth_;
        current_ = current_->outer;
    }
    bool in_function() const { return depth_ > 0; }
    int32_t function_line() const { return depth_ > 0 ? scopes_[size_t(depth_ - 1)]->functionLine : 0; }

    // The same operations for a TK_VARIABLE token, using the lookup it caches: the token keeps
    // (symbol + 1) in the low half of its payload, and in the high half the tag of the table
    // that interned it and the index of its last local entry. The tokenizer leaves the payload
    // of variables at 0, which no table's tag matches.
    Variant* find(LookupMode mode, const Token& variable, uint32_t* flags = nullptr) {
        VarNode* n = cached_node(mode, variable);
        if (!n) return nullptr;
        if (flags) *flags = n->flags & VAR_STORED_FLAGS;
        return n->value;
    }
    // find(LOOKUP_AUTO, variable) when the token's cache answers it without a search (a local at
    // its hint, or a global where no local of the name can be); null when find() must search.
    Variant* find_cached(const Token& variable) const {
        uint64_t bits = uint64_t(variable.i64);
        if (uint16_t(bits >> 48) != tag_) return nullptr;
        int32_t symbol = int32_t(uint32_t(bits)) - 1;
        if (current_) {
            uint32_t hint = uint16_t(bits >> 32);
            if (hint < uint32_t(current_->count) && current_->nodes[hint]->symbol == symbol)
                return current_->nodes[hint]->value;
            if (current_->mask & (uint64_t(1) << (uint32_t(symbol) & 63))) return nullptr;
        }
        if (uint32_t(symbol) >= uint32_t(globals_.size()) || !globals_[size_t(symbol)]) return nullptr;
        return globals_[size_t(symbol)]->value;
    }
    // The value of the entry of the innermost scope that the token's cache points at, when the
    // entry owns it (no parameter, reference or static): it ends with the scope. Null otherwise,
    // also when only a full look-up would find the entry.
    Variant* owned_local(const Token& variable) const {
        uint64_t bits = uint64_t(variable.i64);
        if (!current_ || uint16_t(bits >> 48) != tag_) return nullptr;
        uint32_t hint = uint16_t(bits >> 32);
        if (hint >= uint32_t(current_->count)) return nullptr;
        VarNode* node = current_->nodes[hint];
        bool owned = node->symbol == int32_t(uint32_t(bits)) - 1 && node->value == &node->own && !(node->flags & VAR_ALIAS);
        return owned ? &node->own : nullptr;
    }
    Variant* set(LookupMode mode, uint32_t flags, const Variant& value, const Token& variable);
    // Makes the variable in the table `mode` names when that table has none of that name (nor,
    // for LOOKUP_GLOBAL in a function, a local one: one search); its value is the empty value.
    // Null (nothing made) when one exists.
    Variant* create(LookupMode mode, const Token& variable);

    // Symbol of a name, interned on first use.
    int32_t intern(const WString& upperName);
    // Symbol of a name, or -1 when no variable of that name was ever created.
    int32_t symbol_of(const WString& upperName) const;
    int32_t symbol_of(const Token& variable);  // interns and caches
    const WString& symbol_name(int32_t symbol) const { return names_[size_t(symbol)]; }

private:
    struct NameHash {
        size_t operator()(const WString& s) const;
    };

    VarNode* find_node(LookupMode mode, int32_t symbol, const Token* token);
    VarNode* find_node_slow(LookupMode mode, const Token& variable);
    // The node the token's cache points at when it still holds, else the full lookup.
    VarNode* cached_node(LookupMode mode, const Token& variable) {
        uint64_t bits = uint64_t(variable.i64);
        int32_t symbol = int32_t(uint32_t(bits)) - 1;
        if (uint16_t(bits >> 48) != tag_) return find_node_slow(mode, variable);
        bool local = current_ && (mode == LOOKUP_AUTO || mode == LOOKUP_LOCAL);
        if (local) {
            // The entry's symbol is compared, so a hint needs no bound on the symbol.
            uint32_t hint = uint16_t(bits >> 32);
            if (hint < uint32_t(current_->count) && current_->nodes[hint]->symbol == symbol)
                return current_->nodes[hint];
        }
        if (uint32_t(symbol) >= uint32_t(globals_.size())) return find_node_slow(mode, variable);
        return local ? find_node(mode, symbol, &variable) : globals_[size_t(symbol)];
    }
    VarNode* local_node(int32_t symbol, const Token* token);
    VarNode* node_in_target(LookupMode mode, int32_t symbol, const Token* token);
    VarNode* create_node(LookupMode mode, int32_t symbol, uint32_t flags, const Token* token);
    VarNode* create_local(LocalScope* sc, int32_t symbol, uint32_t flags, const Token* token);
    Variant* set_node(LookupMode mode, uint32_t flags, const Variant& value, int32_t symbol, const Token* token);
    VarNode* static_node(const WString& key, bool create);
    LocalScope* scope() { return current_; }
    void add_scope();

    std::unordered_map<WString, int32_t, NameHash> symbols_;
    std::vector<WString> names_;
    std::vector<VarNode*> globals_;  // by symbol; null: no global of that name
    NodePool globalNodes_;
    std::unordered_map<WString, VarNode*, NameHash> statics_;  // key: "line.NAME"
    NodePool staticNodes_;
    std::vector<std::unique_ptr<LocalScope>> scopes_;  // reused across calls
    int32_t depth_ = 0;
    LocalScope* current_ = nullptr;  // the innermost scope, null outside functions
    uint16_t tag_;  // marks the token caches this table wrote
};

}  // namespace wisp
