// Expansion of %ENV%, $VAR$ and @MACRO@ references in texts, as the run-time options ask.
#include "engine/expression.h"

#include <string_view>

#include "engine/macros.h"
#include "engine/variables.h"
#include "platform/platform.h"

namespace wisp {

namespace {

constexpr int32_t kEnvironmentBuffer = 4095;  // code units, terminator included

bool is_marker(char16_t c, std::u16string_view markers) { return markers.find(c) != std::u16string_view::npos; }

int32_t find_unit(const WString& s, std::u16string_view markers, int32_t from) {
    for (int32_t i = from; i < s.length(); ++i)
        if (is_marker(s[i], markers)) return i;
    return -1;
}

// Replaces references written marker NAME marker (one pass, for each of `markers`); a
// doubled marker gives the marker itself. `resolve(marker, name, out)` appends the value of
// a name and returns false when there is none, which leaves the reference as it was.
template <typename Resolve>
WString expand_marked(const WString& text, std::u16string_view markers, Resolve resolve) {
    WString out;
    int32_t i = 0, n = text.length();
    while (i < n) {
        int32_t open = find_unit(text, markers, i);
        if (open < 0) break;
        char16_t marker = text[open];
        out.append(text.c_str() + i, open - i);
        if (text[open + 1] == marker) {
            out.push_back(marker);
            i = open + 2;
            continue;
        }
        int32_t close = find_unit(text, std::u16string_view(&marker, 1), open + 1);
        if (close < 0) {
            i = open;  // no closing marker: the rest stays as it is
            break;
        }
        WString name(text.c_str() + open + 1, close - open - 1);
        if (!resolve(marker, name, out)) out.append(text.c_str() + open, close - open + 1);
        i = close + 1;
    }
    out.append(text.c_str() + i, n - i);
    return out;
}

WString expand_environment(const WString& text) {
    return expand_marked(text, u"%", [](char16_t, const WString& name, WString& out) {
        WString value;
        if (!platform::get_environment(name, value) || value.empty() || value.length() >= kEnvironmentBuffer)
            return false;
        out.append(value);
        return true;
    });
}

WString expand_names(ScriptRunner& runner, const WString& text) {
    return expand_marked(text, u"$@", [&](char16_t marker, const WString& name, WString& out) {
        WString upper = platform::upper_cased(name);
        if (marker == u'$') {
            Variant* v = runner.variables->find(LOOKUP_AUTO, upper);
            if (!v) return false;
            out.append(v->text());
            return true;
        }
        Variant value;
        if (!macro_evaluate(runner, upper, value)) return false;
        out.append(value.text());
        return true;
    });
}

}  // namespace

WString expand_text(ScriptRunner& runner, const WString& text) {
    WString out = text;
    if (runner.options.expandEnvInStrings && find_unit(out, u"%", 0) >= 0) out = expand_environment(out);
    if (runner.options.expandVarsInStrings && find_unit(out, u"$@", 0) >= 0) out = expand_names(runner, out);
    return out;
}

}  // namespace wisp
