// Argument lists of calls: evaluated values in a reused per-level buffer of the runner.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "frontend/token.h"
#include "values/variant.h"

namespace wisp {

class ScriptRunner;

// The arguments of one call; the buffer goes back to the runner when the list ends.
class ArgumentList {
public:
    explicit ArgumentList(ScriptRunner& runner);
    ~ArgumentList();
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;

    Variant& add() { return values_->emplace_back(); }
    int32_t size() const { return int32_t(values_->size()); }
    Variant& operator[](int32_t i) { return (*values_)[size_t(i)]; }
    std::span<Variant> span() { return {values_->data(), values_->size()}; }

private:
    ScriptRunner& runner_;
    std::vector<Variant>* values_;
};

// Index of the ")" matching the "(" at `open`, or -1 when the line ends first.
int32_t matching_close(const TokenLine& line, int32_t open);

// Evaluates "(" arg, ... ")" after the name at `nameIndex` into `args` (errors 111);
// `close` receives the index of the ")". With `variables`, an argument that is a plain
// non-constant variable also has the variable's value recorded there at its position (null
// entries, or none past the last recorded one, for the other arguments).
void evaluate_arguments(ScriptRunner& runner, const TokenLine& line, int32_t nameIndex, ArgumentList& args,
                        int32_t& close, std::vector<Variant*>* variables = nullptr);

}  // namespace wisp
