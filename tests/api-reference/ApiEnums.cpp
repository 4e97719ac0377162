/*
 * Collects the enums declared in C++ header text, with the value of each enumerator where it can
 * be worked out, without running a compiler. Text has its comments removed, is cut into one flat
 * token list, has its own macros expanded, and is then walked by Reader, which tracks braces to
 * qualify names and hands initialisers to Evaluator. Results gather in the maps that the EnumTable
 * passes by reference, so enums from earlier texts can be used in the expressions of later ones,
 * and the order of reading matters. What cannot be evaluated is kept as an enumerator without a
 * value.
 */
#include "ApiEnums.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace api {

namespace {

namespace fs = std::filesystem;

// ---- tokens -----------------------------------------------------------------------------------------------------

enum class Kind { Identifier, Number, Literal, Punct, Define, Undef };

// A literal keeps its quotes in the text. Define tokens come in pairs around a definition: the
// first holds the macro's name, with "(" in front for a function-like one, and the second is
// empty.
struct Token {
    Kind kind;
    std::string text;
};

struct Macro {
    // Needed beside params, since a macro defined as F() has no parameters and still takes a
    // parenthesis when called.
    bool function{false};
    std::vector<std::string> params; // "..." for the variadic rest
    std::vector<Token> body;
};

// The cast matters in both helpers: the cctype functions are undefined for negative values, which
// a plain char can hold for bytes above 127.
bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Comments become a space; line splices are joined. String and character literals are kept whole.
std::string withoutComments(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both characters are dropped, so a #define continued over several lines reaches
        // tokenize() as the single line its directive handling needs.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            // The loop above stops on the newline and the outer ++i then steps over it, so it is
            // put back here; without it the next line would be joined to this one.
            out += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            // An unterminated comment leaves end at npos; min() then bounds the scan by the text's
            // size, and the assignment to i below ends the outer loop.
            for (size_t j = i; j < std::min(end, text.size()); ++j) {
                if (text[j] == '\n') out += '\n';
            }
            out += ' ';
            // end + 1 is the closing slash, which the loop's ++i steps past.
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (c == '"' || (c == '\'' && (i == 0 || !identChar(text[i - 1])))) { // 1'000 is a number
            // A backslash skips the character after it, so an escaped quote does not end the
            // literal, while a newline does end an unclosed one. The skip can carry j past the
            // text, hence the min() in the copy.
            size_t j = i + 1;
            while (j < text.size() && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
            out.append(text, i, std::min(j + 1, text.size()) - i);
            i = j;
        } else {
            out += c;
        }
    }
    return out;
}

// Appends the tokens of one line from position `from` on. Everything but white space ends up in
// some token, so later stages can rely on seeing each bracket and comma.
void tokenizeLine(const std::string &line, size_t from, std::vector<Token> &out) {
    static const char *const kPairs[] = {"::", "<<", ">>", "##", "->", "&&", "||", "<=", ">=", "==", "!="};
    for (size_t i = from; i < line.size();) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (identStart(c)) {
            size_t j = i;
            while (j < line.size() && identChar(line[j])) ++j;
            out.push_back({Kind::Identifier, line.substr(i, j - i)});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Takes the whole spelling without judging it: 0x1F'00u is one token here, and
            // literal() decides later whether it is an integer.
            size_t j = i;
            while (j < line.size() && (identChar(line[j]) || line[j] == '\'' || line[j] == '.')) ++j;
            out.push_back({Kind::Number, line.substr(i, j - i)});
            i = j;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < line.size() && line[j] != c) j += line[j] == '\\' ? 2 : 1;
            out.push_back({Kind::Literal, line.substr(i, std::min(j + 1, line.size()) - i)});
            i = j + 1;
        } else {
            // Longer operators have to be one token, because later stages compare whole texts such
            // as "::", "##" and "<<". Near the line's end compare() looks at just the characters
            // left, so it does not run over.
            size_t length = 1;
            for (const char *pair : kPairs) {
                if (line.compare(i, 2, pair) == 0) length = 2;
            }
            if (line.compare(i, 3, "...") == 0) length = 3;
            out.push_back({Kind::Punct, line.substr(i, length)});
            i += length;
        }
    }
}

// A directive line: #define and #undef become tokens that carry the macro's name (its definition follows as the
// tokens of the line, closed by an empty Define token); every other directive is dropped.
void tokenizeDirective(const std::string &line, size_t hash, std::vector<Token> &out) {
    // Scanning starts after the hash, so "#  define X" gives the same words as "#define X".
    std::vector<Token> words;
    tokenizeLine(line, hash + 1, words);
    if (words.size() < 2 || words[1].kind != Kind::Identifier) return;
    if (words[0].text == "undef") {
        out.push_back({Kind::Undef, words[1].text});
        return;
    }
    if (words[0].text != "define") return;
    // A function-like macro has its parenthesis right after the name.
    const size_t name = line.find(words[1].text, line.find("define", hash) + 6);
    // Tokens carry no spacing, so the line itself must tell `F(x)`, a macro with a parameter, from
    // `F (x)`, a plain macro whose body starts with a parenthesis.
    const bool function = line.size() > name + words[1].text.size() && line[name + words[1].text.size()] == '(';
    out.push_back({Kind::Define, function ? "(" + words[1].text : words[1].text});
    out.insert(out.end(), words.begin() + 2, words.end());
    // tokenizeLine() makes no Define tokens, so a definition's body cannot contain one and the
    // next Define met is its end.
    out.push_back({Kind::Define, ""});
}

// Directives end with their line, so they are recognised here, while lines still exist. The list
// returned has no line boundaries, which lets a macro call or an enum span several lines.
std::vector<Token> tokenize(const std::string &text) {
    std::vector<Token> out;
    std::istringstream lines(withoutComments(text));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '#') {
            tokenizeDirective(line, first, out);
        } else {
            tokenizeLine(line, 0, out);
        }
    }
    return out;
}

// ---- the file's own macros --------------------------------------------------------------------------------------

using Macros = std::map<std::string, Macro>;

// Reads a definition that starts at `at` (its Define token); leaves `at` past its closing token.
void define(const std::vector<Token> &tokens, size_t &at, Macros &macros) {
    const std::string head = tokens[at++].text;
    Macro macro;
    macro.function = head[0] == '(';
    const std::string name = macro.function ? head.substr(1) : head;
    // For `#define F(a, b) a + b` the tokens after the head are ( a , b ) a + b. The loop's first
    // ++i passes the opening parenthesis, a and b become params, and the ++i after the loop passes
    // the closing one, leaving a + b as the body.
    size_t i = at;
    if (macro.function) {
        for (++i; i < tokens.size() && tokens[i].kind != Kind::Define && tokens[i].text != ")"; ++i) {
            if (tokens[i].text != ",") macro.params.push_back(tokens[i].text);
        }
        ++i;
    }
    for (; i < tokens.size() && tokens[i].kind != Kind::Define; ++i) macro.body.push_back(tokens[i]);
    at = i + 1;
    // A second definition of the same name replaces the first from this point of the text on.
    macros[name] = std::move(macro);
}

// The arguments of a call whose parenthesis is at `at`; `at` ends past the closing one. False without one.
bool collectArguments(const std::vector<Token> &in, size_t &at, std::vector<std::vector<Token>> &args) {
    // On failure `at` is left alone, so the caller can treat the name as an ordinary identifier.
    if (at >= in.size() || in[at].text != "(") return false;
    int depth = 0;
    args.assign(1, {});
    for (size_t i = at; i < in.size(); ++i) {
        const std::string &t = in[i].text;
        // Depth is changed inside these two conditions, and only the outermost parentheses are
        // dropped. For F((a, b), c) the inner pair raises depth to 2, so its comma is kept as a
        // token; the comma at depth 1 splits, giving the arguments (a, b) and c.
        if (t == "(" && depth++ == 0) continue;
        if (t == ")" && --depth == 0) {
            at = i + 1;
            // F() is a call without arguments, not one with a single empty argument.
            if (args.size() == 1 && args[0].empty()) args.clear();
            return true;
        }
        if (t == "," && depth == 1) {
            args.emplace_back();
        } else {
            args.back().push_back(in[i]);
        }
    }
    return false;
}

// Declared ahead because substitute() expands arguments through it, and it calls substitute() in
// turn.
void expand(const std::vector<Token> &in, Macros &macros, std::set<std::string> &active, int depth,
            std::vector<Token> &out);

// The body of a function-like macro with its parameters replaced: `#p` by the argument's text, `a ## b` pasted,
// any other use by the argument expanded.
std::vector<Token> substitute(const Macro &macro, const std::vector<std::vector<Token>> &args, Macros &macros,
                              std::set<std::string> &active, int depth) {
    // Fills value and returns true when name is a parameter. For "..." the arguments from its
    // position on are joined with commas again, so F(...) called as F(1, 2) gives 1 , 2 for
    // __VA_ARGS__. A parameter for which the call has no argument yields an empty value and still
    // true, so it vanishes from the result.
    auto argumentOf = [&](const std::string &name, std::vector<Token> &value) {
        for (size_t p = 0; p < macro.params.size(); ++p) {
            const bool rest = macro.params[p] == "..." && name == "__VA_ARGS__";
            if (macro.params[p] != name && !rest) continue;
            value.clear();
            for (size_t a = p; a < args.size() && (a == p || rest); ++a) {
                if (a > p) value.push_back({Kind::Punct, ","});
                value.insert(value.end(), args[a].begin(), args[a].end());
            }
            return true;
        }
        return false;
    };
    std::vector<Token> out;
    std::vector<Token> value;
    const std::vector<Token> &body = macro.body;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i].text == "#" && i + 1 < body.size() && argumentOf(body[i + 1].text, value)) {
            std::string text;
            // Tokens are joined by single spaces whatever the source had: an argument a+1 becomes
            // "a + 1".
            for (const Token &t : value) text += (text.empty() ? "" : " ") + t.text;
            out.push_back({Kind::Literal, "\"" + text + "\""});
            ++i;
        } else if (body[i].text == "##" && !out.empty() && i + 1 < body.size()) {
            const std::string right = argumentOf(body[i + 1].text, value) && !value.empty() ? value[0].text
                                                                                              : body[i + 1].text;
            // The text is added to the token already written, which keeps its kind. With p given
            // as Red, `k ## p` first writes k and then turns it into kRed, an identifier that the
            // later rescan can expand.
            out.back().text += right;
            ++i;
        } else if (argumentOf(body[i].text, value)) {
            // An argument to the left of ## goes in as spelled, since expanding it first would
            // paste the wrong name.
            const bool pasted = i + 1 < body.size() && body[i + 1].text == "##";
            if (pasted) {
                out.insert(out.end(), value.begin(), value.end());
            } else {
                expand(value, macros, active, depth + 1, out);
            }
        } else {
            out.push_back(body[i]);
        }
    }
    return out;
}

// Expands the macros defined so far, in order, as the preprocessor does (a macro is not expanded inside its own
// expansion); definitions met update the table.
void expand(const std::vector<Token> &in, Macros &macros, std::set<std::string> &active, int depth,
            std::vector<Token> &out) {
    for (size_t i = 0; i < in.size();) {
        const Token &t = in[i];
        if (t.kind == Kind::Define) {
            // define() moves i past the whole definition, so none of its tokens reach the output.
            define(in, i, macros);
            continue;
        }
        if (t.kind == Kind::Undef) {
            macros.erase(t.text);
            ++i;
            continue;
        }
        // The depth limit bounds the recursion; beyond it names pass through as they stand. Only
        // identifiers are looked up, so a literal that spells a macro's name stays untouched.
        auto it = t.kind == Kind::Identifier && depth < 64 ? macros.find(t.text) : macros.end();
        if (it == macros.end() || active.count(t.text)) {
            out.push_back(t);
            ++i;
            continue;
        }
        const Macro macro = it->second; // a definition inside the expansion must not change the one in use
        std::vector<Token> replaced;
        size_t next = i + 1;
        if (macro.function) {
            std::vector<std::vector<Token>> args;
            // A function-like macro's name without a parenthesis after it is no call and is kept
            // as a plain identifier.
            if (!collectArguments(in, next, args)) {
                out.push_back(t);
                ++i;
                continue;
            }
            replaced = substitute(macro, args, macros, active, depth);
        } else {
            replaced = macro.body;
        }
        // The name becomes active only after substitute() has expanded the arguments, so a macro
        // may appear in its own argument. With F(x) defined as x + 1, F(F(1)) becomes 1 + 1 + 1,
        // while an F in the body itself would stay as it is.
        active.insert(t.text);
        expand(replaced, macros, active, depth + 1, out);
        active.erase(t.text);
        i = next;
    }
}

// ---- values -----------------------------------------------------------------------------------------------------

std::optional<long long> literal(const std::string &text) {
    // Digit separators and suffixes go first, then the prefix picks the base: 0xFF'00u becomes
    // 0xFF00 and gives 65280, 0b101 gives 5 and 017 gives 15. The suffix letters are no hex
    // digits, so stripping them loses none.
    std::string digits;
    for (char c : text) {
        if (c != '\'') digits += c;
    }
    while (!digits.empty() && std::strchr("uUlLzZ", digits.back())) digits.pop_back();
    int base = 10;
    size_t from = 0;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        from = 2;
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
        base = 2;
        from = 2;
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        from = 1;
    }
    char *end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str() + from, &end, base);
    // Characters left over mean it was no integer: 1.5 stops at the point and has no value.
    if (end == digits.c_str() + from || *end != '\0') return std::nullopt;
    // Values above the signed range keep their bits and turn negative: sixteen hex F digits come
    // out as -1.
    return static_cast<long long>(value);
}

// The width and signedness of an underlying type, by its spelling (0: unknown, taken as int).
struct Underlying {
    // The defaults are also the answer for an enum that states no type and for a spelling missing
    // from the table.
    int bits{32};
    bool isSigned{true};
};
Underlying underlyingOf(const std::string &spelling) {
    // Keys are written without spaces because callers join the type's tokens directly, so
    // `unsigned int` arrives as unsignedint.
    static const std::map<std::string, Underlying> kTypes = {
        {"int8_t", {8, true}},         {"uint8_t", {8, false}},        {"int16_t", {16, true}},
        {"uint16_t", {16, false}},     {"int32_t", {32, true}},        {"uint32_t", {32, false}},
        {"int64_t", {64, true}},       {"uint64_t", {64, false}},      {"int", {32, true}},
        {"unsignedint", {32, false}},  {"unsigned", {32, false}},      {"char", {8, true}},
        {"unsignedchar", {8, false}},  {"short", {16, true}},          {"unsignedshort", {16, false}},
        {"long", {64, true}},          {"unsignedlong", {64, false}},  {"size_t", {64, false}},
        {"longlong", {64, true}},      {"unsignedlonglong", {64, false}}};
    std::string key = spelling;
    if (key.rfind("std::", 0) == 0) key = key.substr(5);
    auto it = kTypes.find(key);
    return it == kTypes.end() ? Underlying{} : it->second;
}
// Cuts a value to the type's bits and, for a signed type, extends the sign: 300 in eight unsigned
// bits is 44, and 255 in eight signed bits is -1. The 64-bit case must return first, as shifting
// by the full width is undefined.
long long narrowed(long long value, Underlying type) {
    if (type.bits == 64) return value;
    const unsigned long long mask = (1ULL << type.bits) - 1;
    const unsigned long long bits = static_cast<unsigned long long>(value) & mask;
    if (type.isSigned && (bits >> (type.bits - 1)) != 0) return static_cast<long long>(bits | ~mask);
    return static_cast<long long>(bits);
}

// The names an enumerator's expression may use: the enum's own enumerators read so far, then every enumeration
// read before, looked up from the scopes around the declaration outwards.
struct Lookup {
    // Points at the list still being filled, so each enumerator becomes visible to the expressions
    // after it.
    const std::vector<Enumerator> *own;
    const std::map<std::string, Enumeration> *enums;
    const std::map<std::string, long long> *unscoped; // enumerators of unscoped enums, by qualified name
    std::vector<std::string> scopes;                  // "qz::gfx", "qz", ""
    std::optional<long long> find(const std::vector<std::string> &path) const;
};

// A single name is tried among the enum's own enumerators first. Then each scope, innermost first,
// is tried in two ways: for Color::Red in qz::gfx, first the enum qz::gfx::Color with its
// enumerator Red, then an unscoped enumerator called qz::gfx::Color::Red, before moving outwards
// to qz. The nearest match wins, even if its value is unknown.
std::optional<long long> Lookup::find(const std::vector<std::string> &path) const {
    if (path.size() == 1) {
        for (const Enumerator &e : *own) {
            if (e.name == path[0]) return e.value;
        }
    }
    std::string qualifier;
    for (size_t i = 0; i + 1 < path.size(); ++i) qualifier += (i ? "::" : "") + path[i];
    for (const std::string &scope : scopes) {
        const std::string prefix = scope.empty() ? "" : scope + "::";
        if (!qualifier.empty()) {
            auto it = enums->find(prefix + qualifier);
            if (it != enums->end()) {
                for (const Enumerator &e : it->second.values) {
                    if (e.name == path.back()) return e.value;
                }
            }
        }
        auto it = unscoped->find(prefix + (qualifier.empty() ? "" : qualifier + "::") + path.back());
        if (it != unscoped->end()) return it->second;
    }
    return std::nullopt;
}

// A constant expression of integer literals and enumerators: precedence climbing over C++'s binary operators.
class Evaluator {
public:
    Evaluator(const std::vector<Token> &tokens, const Lookup &lookup) : _t(tokens), _lookup(lookup) {}
    // A value counts only when every token was used. An operator outside the table, such as the ?
    // of a conditional, stops the parse early and leaves the enumerator without a value, not with
    // a partial one.
    std::optional<long long> whole() {
        std::optional<long long> value = binary(0);
        return _at == _t.size() ? value : std::nullopt;
    }

private:
    bool is(const char *text) const { return _at < _t.size() && _t[_at].text == text; }
    static int precedence(const std::string &op) {
        static const std::map<std::string, int> kLevels = {{"|", 1}, {"^", 2}, {"&", 3},  {"<<", 4}, {">>", 4},
                                                           {"+", 5}, {"-", 5}, {"*", 6},  {"/", 6},  {"%", 6}};
        auto it = kLevels.find(op);
        // -1 is below every minimum passed to binary(), so an unknown operator ends its loop.
        return it == kLevels.end() ? -1 : it->second;
    }
    std::optional<long long> binary(int minimum) {
        std::optional<long long> left = unary();
        while (_at < _t.size() && _t[_at].kind == Kind::Punct && precedence(_t[_at].text) > minimum) {
            const std::string op = _t[_at++].text;
            // Passing the operator's own level makes equal operators group to the left: 8 - 2 - 1
            // gives 5. Tighter ones are taken into the right side: in 1 | 2 << 3 the shift is done
            // first, giving 1 | 16, which is 17.
            std::optional<long long> right = binary(precedence(op));
            if (!left || !right) return std::nullopt;
            // The wrapping operators work on unsigned copies, because signed overflow is
            // undefined. A negative shift count becomes a huge number here and is refused by the
            // check for 64.
            const auto l = static_cast<unsigned long long>(*left);
            const auto r = static_cast<unsigned long long>(*right);
            if ((op == "/" || op == "%") && r == 0) return std::nullopt;
            if ((op == "<<" || op == ">>") && r >= 64) return std::nullopt;
            // Right shift, division and remainder use the signed operands, unlike the rest, so
            // that negative values keep their sign.
            if (op == "|") left = static_cast<long long>(l | r);
            else if (op == "^") left = static_cast<long long>(l ^ r);
            else if (op == "&") left = static_cast<long long>(l & r);
            else if (op == "<<") left = static_cast<long long>(l << r);
            else if (op == ">>") left = *left >> r;
            else if (op == "+") left = static_cast<long long>(l + r);
            else if (op == "-") left = static_cast<long long>(l - r);
            else if (op == "*") left = static_cast<long long>(l * r);
            else if (op == "/") left = *left / *right;
            else left = *left % *right;
        }
        return left;
    }
    std::optional<long long> unary() {
        if (is("-") || is("+") || is("~") || is("!")) {
            const std::string op = _t[_at++].text;
            std::optional<long long> v = unary();
            if (!v) return v;
            // Subtracting from unsigned zero stays defined for the smallest value too, where a
            // signed negation would overflow.
            if (op == "-") return static_cast<long long>(0ULL - static_cast<unsigned long long>(*v));
            if (op == "~") return ~*v;
            if (op == "!") return *v == 0 ? 1 : 0;
            return v;
        }
        return primary();
    }
    std::optional<long long> primary() {
        if (_at >= _t.size()) return std::nullopt;
        if (is("(")) {
            ++_at;
            std::optional<long long> v = binary(0);
            if (!is(")")) return std::nullopt;
            ++_at;
            return v;
        }
        if (is("static_cast")) return cast();
        if (_t[_at].kind == Kind::Number) return literal(_t[_at++].text);
        if (is("true") || is("false")) return _t[_at++].text == "true" ? 1 : 0;
        std::vector<std::string> path;
        if (is("::")) ++_at;
        while (_at < _t.size() && _t[_at].kind == Kind::Identifier) {
            path.push_back(_t[_at++].text);
            if (!is("::")) break;
            ++_at;
        }
        return path.empty() ? std::nullopt : _lookup.find(path);
    }
    // static_cast<T>(e): e in T's width when T is an integer type, else e as it is.
    std::optional<long long> cast() {
        ++_at;
        if (!is("<")) return std::nullopt;
        std::string type;
        for (++_at; _at < _t.size() && !is(">"); ++_at) type += _t[_at].text;
        if (!is(">")) return std::nullopt;
        ++_at;
        // primary() reads the operand together with its parentheses, so what follows the cast is
        // left to the calling binary().
        std::optional<long long> v = primary();
        if (!v) return v;
        const Underlying target = underlyingOf(type);
        // static_cast<uint8_t>(300) gives 44, while a cast to an enum type such as Color leaves
        // the number as it is.
        return type.find("int") != std::string::npos || type == "unsigned" ? narrowed(*v, target) : *v;
    }

    // Both are references, so the tokens and the lookup must outlive the evaluator.
    const std::vector<Token> &_t;
    const Lookup &_lookup;
    size_t _at{0};
};

// ---- declarations -----------------------------------------------------------------------------------------------

struct Scope {
    std::string name; // empty for a scope that names nothing (a function body, an initializer, extern "C")
    // False with an empty name marks a block that hides the enums inside it; false with a name
    // marks a linkage block, which scopes() passes over as if it were not there.
    bool named{false};
};

// Walks the expanded tokens with one stack entry for each open brace, apart from enum bodies,
// which readEnum() consumes whole. Each "{" must push and each "}" pop, or every name after it
// would be qualified wrongly.
class Reader {
public:
    Reader(std::map<std::string, Enumeration> &enums, std::map<std::string, long long> &unscoped,
           const std::string &file)
        : _enums(enums), _unscoped(unscoped), _file(file) {}
    void read(const std::vector<Token> &t);

private:
    // Every enclosing scope's qualified name, innermost first, ending with the global one; empty when a scope
    // without name (a function body) encloses the point: its enums are no type the reference meets.
    std::optional<std::vector<std::string>> scopes() const;
    size_t readEnum(const std::vector<Token> &t, size_t at);
    void readEnumerators(const std::vector<Token> &t, size_t from, size_t to, Enumeration &e, Underlying type,
                         const std::vector<std::string> &scopes, bool scoped);

    std::map<std::string, Enumeration> &_enums;
    std::map<std::string, long long> &_unscoped;
    std::string _file;
    std::vector<Scope> _stack;
};

// With qz and gfx on the stack the result is "qz::gfx", "qz", "". The global scope is always
// present, so callers may use front() on any list returned.
std::optional<std::vector<std::string>> Reader::scopes() const {
    std::vector<std::string> names{""};
    std::string qualified;
    for (const Scope &s : _stack) {
        if (!s.named) {
            if (s.name.empty()) return std::nullopt;
            continue;
        }
        qualified += (qualified.empty() ? "" : "::") + s.name;
        names.push_back(qualified);
    }
    std::reverse(names.begin(), names.end());
    return names;
}

void Reader::read(const std::vector<Token> &t) {
    // The name survives the tokens between it and its brace, such as a base class list, and is
    // dropped at a semicolon, parenthesis or equals sign. So the body of a function returning
    // `struct X` is not taken for X's own scope.
    std::string pending; // a namespace or class name whose brace is still to come
    bool pendingNamed = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const std::string &w = t[i].text;
        if (w == "enum") {
            // For an enum with a body this is the index of its closing brace, so the loop goes on
            // behind it and the stack never sees those braces.
            i = readEnum(t, i);
            pending.clear();
            pendingNamed = false;
        } else if (w == "namespace") {
            pending.clear();
            for (++i; i < t.size() && t[i].text != "{" && t[i].text != "=" && t[i].text != ";"; ++i) {
                if (t[i].text != "inline") pending += t[i].text;
            }
            // A namespace alias or a using directive stops at "=" or ";" and opens nothing.
            // `namespace a::b {` pushes one entry called a::b, matching its single brace.
            if (i < t.size() && t[i].text == "{") {
                _stack.push_back({pending.empty() ? "(anonymous namespace)" : pending, true});
            }
            pending.clear();
        } else if ((w == "class" || w == "struct" || w == "union") && i + 1 < t.size() &&
                   t[i + 1].kind == Kind::Identifier) {
            pending = t[++i].text;
            pendingNamed = !(i + 1 < t.size() && t[i + 1].text == "<"); // a specialisation names no plain scope
        } else if (w == "{") {
            if (!pending.empty() && pendingNamed) {
                _stack.push_back({pending, true});
            } else if (i > 0 && t[i - 1].kind == Kind::Literal) {
                _stack.push_back({"extern", false}); // extern "C" { ... }: its names are the enclosing scope's
            } else {
                _stack.push_back({"", false});
            }
            pending.clear();
        } else if (w == "}") {
            if (!_stack.empty()) _stack.pop_back();
        } else if (w == ";" || w == "(" || w == ")" || w == "=") {
            pending.clear();
        }
    }
}

// Reads the enum whose keyword is at `at` and returns the last index it dealt with. An enum
// without a name, or one inside a nameless block, is passed over and leaves nothing in either map.
size_t Reader::readEnum(const std::vector<Token> &t, size_t at) {
    size_t i = at + 1;
    const bool scoped = i < t.size() && (t[i].text == "class" || t[i].text == "struct");
    if (scoped) ++i;
    std::string name;
    if (i < t.size() && t[i].kind == Kind::Identifier) name = t[i++].text;
    std::string type;
    if (i < t.size() && t[i].text == ":") {
        for (++i; i < t.size() && t[i].text != "{" && t[i].text != ";"; ++i) type += t[i].text;
    }
    if (i >= t.size() || t[i].text != "{") return i; // a declaration without body, or a variable's type
    size_t end = i;
    // Counts braces so that one inside an initialiser does not end the body. If the closing brace
    // is absent, end is the token count, which is still a valid limit for the enumerators.
    for (int depth = 0; end < t.size(); ++end) {
        if (t[end].text == "{") ++depth;
        if (t[end].text == "}" && --depth == 0) break;
    }
    const std::optional<std::vector<std::string>> around = scopes();
    if (!name.empty() && around) {
        Enumeration e;
        e.name = around->front().empty() ? name : around->front() + "::" + name;
        e.file = _file;
        readEnumerators(t, i + 1, end, e, underlyingOf(type), *around, scoped);
        // A later enum of the same qualified name replaces the earlier one. The move takes place
        // in the assignment, after e.name has served as the key.
        _enums[e.name] = std::move(e);
    }
    return end;
}

void Reader::readEnumerators(const std::vector<Token> &t, size_t from, size_t to, Enumeration &e, Underlying type,
                             const std::vector<std::string> &scopes, bool scoped) {
    const Lookup lookup{&e.values, &_enums, &_unscoped, scopes};
    // Empty once a value is unknown: the enumerators that follow then have none either, until one
    // with an initialiser that can be evaluated restarts the count.
    std::optional<long long> next = 0;
    for (size_t i = from; i < to;) {
        if (t[i].kind != Kind::Identifier) {
            ++i;
            continue;
        }
        Enumerator item{t[i].text, next};
        size_t j = i + 1;
        if (j < to && t[j].text == "=") {
            std::vector<Token> expression;
            int depth = 0;
            // A comma ends the expression only outside parentheses, so one within a nested pair
            // stays part of it.
            for (++j; j < to && (depth > 0 || t[j].text != ","); ++j) {
                if (t[j].text == "(") ++depth;
                if (t[j].text == ")") --depth;
                expression.push_back(t[j]);
            }
            item.value = Evaluator(expression, lookup).whole();
        }
        // The expression is computed in 64 bits and cut to the enum's type here: ~0 is -1 at first
        // and 4294967295 in a uint32_t enum. The following implicit value is cut likewise and
        // wraps to 0.
        if (item.value) item.value = narrowed(*item.value, type);
        next = item.value ? std::optional<long long>(narrowed(*item.value + 1, type)) : std::nullopt;
        if (!scoped && item.value) {
            // Unscoped enumerators belong to the scope around the enum: Red of an unscoped Color
            // in qz is stored as qz::Red, without Color.
            const std::string &outer = scopes.front();
            _unscoped[(outer.empty() ? "" : outer + "::") + item.name] = *item.value;
        }
        e.values.push_back(std::move(item));
        while (j < to && t[j].text != ",") ++j;
        i = j + 1;
    }
}

} // namespace

// Macros start empty for each text, so a definition in one header has no effect on another,
// whereas enums stay in the table and are visible to the texts read after.
void EnumTable::readText(const std::string &text, const std::string &file) {
    Macros macros;
    std::set<std::string> active;
    std::vector<Token> expanded;
    expand(tokenize(text), macros, active, 0, expanded);
    Reader(_enums, _unscoped, file).read(expanded);
}

void EnumTable::readTree(const std::string &root) {
    std::vector<fs::path> headers;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".h") headers.push_back(entry.path());
    }
    // Directory order is unspecified, and the order decides both which enums an expression can
    // already refer to and which of two equal names is kept. Sorting makes the table the same on
    // every run.
    std::sort(headers.begin(), headers.end());
    for (const fs::path &header : headers) {
        std::ifstream in(header, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The path is stored relative to the root with forward slashes on every platform.
        readText(text.str(), fs::relative(header, root).generic_string());
    }
}

// Null when the name is unknown. The pointer goes into a std::map entry, so adding further enums
// does not invalidate it, though reading the same name again changes what it shows.
const Enumeration *EnumTable::find(const std::string &qualified) const {
    auto it = _enums.find(qualified);
    return it == _enums.end() ? nullptr : &it->second;
}

// Decides by the end of the name alone, with case: qz::BufferUsageBit is a flag set. The name must
// be longer than the suffix, so a bare Flags is not.
bool isFlagSet(const std::string &qualified) {
    for (const char *suffix : {"Bit", "Bits", "Flags", "Mask"}) {
        const std::string s = suffix;
        if (qualified.size() > s.size() && qualified.compare(qualified.size() - s.size(), s.size(), s) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace api
