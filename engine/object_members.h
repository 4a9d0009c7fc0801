// Members of automation objects in expressions and statements: the engine's side, served by
// the operations the automation family installs (the engine stays free of COM).
#pragma once

#include <cstdint>
#include <span>

#include "engine/script_runner.h"
#include "frontend/token.h"
#include "values/variant.h"

namespace wisp {

enum class MemberAction { Get, Put, PutReference };

struct ObjectOps {
    // A method call or property read (Get) or write of the member named by `member` (its
    // address identifies the call site); false after a failure (error value set). `variables`
    // holds, by argument position, the variables that plain variable arguments were read from
    // (null or missing for the others): an argument the member changed is written back there.
    bool (*invoke)(ScriptRunner& runner, MemberAction action, const Variant& object, const Token& member,
                   std::span<Variant> args, std::span<Variant* const> variables, Variant& result);
    // One step of a loop over a collection: 1 with `element` set, 0 at the end (the iterator
    // becomes Int32 0), -1 on failure. An empty `iterator` starts the loop.
    int32_t (*enumerate)(ScriptRunner& runner, const Variant& collection, Variant& iterator, Variant& element);
    // Offers the error `code` to the script's automation error handler: true when it took it
    // (the script goes on), false without one.
    bool (*error_accepted)(ScriptRunner& runner, int32_t code);
};
void install_object_ops(const ObjectOps& ops);

// True when the script's automation error handler takes the error `code` (see ObjectOps).
bool object_error_accepted(ScriptRunner& runner, int32_t code);

// Applies the members from `index` (TK_MEMBER tokens, each with an optional argument list)
// to the object in `value`, which ends holding the last result. Fatal error 170 on failure,
// 169 for a member of a value that is no object.
void read_members(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& value);

// A statement of members of `object` from `index`: a call, or an assignment to the last one.
void member_statement(ScriptRunner& runner, const TokenLine& line, int32_t index, Variant object);

// One step of a loop over an object's collection (see ObjectOps::enumerate); fatal error 170
// on failure.
bool next_collection_element(ScriptRunner& runner, const Variant& collection, Variant& iterator, Variant& element,
                             int32_t column);

}  // namespace wisp
