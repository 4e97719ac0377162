/*
 * Finds std140 uniform blocks of a given name in GLSL source and replaces them with a vec4 array
 * plus one macro per member. gles3FindVectorBlock checks the text around each use of the name and
 * hands the block body to parseMembers, which lays the members out by std140 rules and writes the
 * expression that reads each one. gles3RewriteVectorBlock then cuts the declarations out by the
 * character positions found, so the source must not change between the two calls. Text that does
 * not fit the expected form makes the search fail as a whole instead of being rewritten in part.
 */
#include "renderer/gfx-gles3/GLES3UniformVectors.h"

#include <cctype>
#include <sstream>

namespace qz::gfx {

namespace {

// The cast matters: the cctype functions are undefined for negative values, which a plain char can
// hold for non-ASCII bytes.
bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool identifier(const std::string &word) {
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0])) != 0) return false;
    for (char c : word) {
        if (!identifierChar(c)) return false;
    }
    // Names GLSL keeps for itself cannot be macros.
    return word.compare(0, 3, "GL_") != 0 && word.compare(0, 3, "gl_") != 0 && word.find("__") == std::string::npos;
}

std::string trimmed(const std::string &text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])) != 0) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])) != 0) --last;
    return text.substr(first, last - first);
}

std::vector<std::string> words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A layout qualifier's contents the rewrite keeps the meaning of: std140, with set and binding numbers (which GL
// ES ignores) or column_major beside it.
bool std140Layout(const std::string &qualifiers) {
    // std140 itself must appear, so an empty list fails. Unknown items such as row_major fail too,
    // because the macros build a mat4 from consecutive vec4 columns.
    bool std140 = false;
    std::istringstream in(qualifiers);
    for (std::string item; std::getline(in, item, ',');) {
        std::string compact;
        for (char c : item) {
            // Spaces are dropped, so `binding = 1` compares as `binding=1`.
            if (std::isspace(static_cast<unsigned char>(c)) == 0) compact += c;
        }
        if (compact == "std140") {
            std140 = true;
        } else if (compact != "column_major" && compact.rfind("set=", 0) != 0 && compact.rfind("binding=", 0) != 0) {
            return false;
        }
    }
    return std140;
}

// One row per supported member type. A vec3 takes 3 floats but aligns to 4, so a float may follow
// it in the same vec4.
struct MemberType {
    const char *name;
    uint32_t floats;
    uint32_t alignment; // std140, in floats
};
constexpr MemberType kMemberTypes[] = {
    {"float", 1, 1}, {"vec2", 2, 2}, {"vec3", 3, 4}, {"vec4", 4, 4}, {"mat4", 16, 4}};

std::string element(const std::string &array, uint32_t index) { return array + "[" + std::to_string(index) + "]"; }

// The members of a block body, each with the expression that reads it from the array; false for anything else.
bool parseMembers(const std::string &body, const std::string &array, GLES3VectorBlockDeclaration &declaration) {
    // Rules out comments, nested structures, arrays, preprocessor lines and member layout
    // qualifiers, none of which the split at ';' below could handle.
    if (body.find_first_of("/{}[]#()") != std::string::npos) return false;
    uint32_t offset = 0; // floats
    std::istringstream in(body);
    std::string piece;
    bool ended = true; // the last piece read was closed by a ';'
    while (std::getline(in, piece, ';')) {
        // getline reaches the end of the text only when no ';' closed the piece. For `float a;`
        // and a newline, the last piece is the newline: blank and not ended, so the loop stops
        // normally.
        ended = !in.eof();
        std::vector<std::string> w = words(piece);
        if (w.empty()) {
            if (!ended) break; // what follows the last ';'
            return false;      // an empty member
        }
        if (!ended) return false; // a member without its ';'
        // The precision can go because the array is declared highp. A lone `highp` leaves no words
        // and fails the next test.
        if (w[0] == "highp" || w[0] == "mediump" || w[0] == "lowp") w.erase(w.begin());
        // Exactly a type and a name: `float a, b` gives three words, and `float a,b` gives a name
        // with a comma in it, so both are refused.
        if (w.size() != 2 || !identifier(w[1])) return false;
        const MemberType *type = nullptr;
        for (const MemberType &t : kMemberTypes) {
            if (w[0] == t.name) type = &t;
        }
        if (!type) return false;
        // Rounds up to the member's alignment. For a float followed by a vec3, the offset 1
        // becomes (1 + 3) / 4 * 4 = 4, so the vec3 is read as `[1].xyz`.
        offset = (offset + type->alignment - 1) / type->alignment * type->alignment;
        const uint32_t vector = offset / 4;
        std::string expression;
        if (type->floats == 16) {
            expression = "mat4(" + element(array, vector) + ", " + element(array, vector + 1) + ", " +
                         element(array, vector + 2) + ", " + element(array, vector + 3) + ")";
        } else if (type->floats == 4) {
            expression = element(array, vector);
        } else {
            // The alignment keeps these members inside one vec4. A float after a vec3 sits at
            // offset 3 and reads `.w`; a vec2 at offset 2 reads `.zw`.
            expression = element(array, vector) + "." + std::string("xyzw").substr(offset % 4, type->floats);
        }
        declaration.members.emplace_back(w[1], expression);
        offset += type->floats;
    }
    if (declaration.members.empty()) return false;
    // A partly filled last vec4 counts whole: a mat4 and a vec3 take 19 floats, so 5 vectors.
    declaration.vectors = (offset + 3) / 4;
    return declaration.vectors <= kGLES3MaxUniformVectors;
}

} // namespace

// True with an empty list means the source does not declare the block. After false the list may
// still hold declarations found earlier, so it counts only together with true.
bool gles3FindVectorBlock(const std::string &source, const std::string &name,
                          std::vector<GLES3VectorBlockDeclaration> &declarations) {
    declarations.clear();
    for (size_t at = source.find(name); at != std::string::npos; at = source.find(name, at + name.size())) {
        const size_t after = at + name.size();
        // The name must be a whole word; inside a longer identifier it is passed over.
        if ((at > 0 && identifierChar(source[at - 1])) || (after < source.size() && identifierChar(source[after]))) {
            continue;
        }
        // Only a `uniform <name>` declares the block; the name elsewhere (a comment, say) is left as it is.
        size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(source[before - 1])) != 0) --before;
        static const std::string kUniform = "uniform";
        if (before < kUniform.size() || source.compare(before - kUniform.size(), kUniform.size(), kUniform) != 0) {
            continue;
        }
        const size_t uniform = before - kUniform.size();
        if (uniform > 0 && identifierChar(source[uniform - 1])) continue;

        // What stands before `uniform` on its line: a std140 layout qualifier and nothing else.
        const size_t lineStart = source.rfind('\n', uniform) == std::string::npos ? 0 : source.rfind('\n', uniform) + 1;
        const std::string prefix = trimmed(source.substr(lineStart, uniform - lineStart));
        // An empty prefix fails the first test, so back() is not reached on an empty string.
        if (prefix.rfind("layout", 0) != 0 || prefix.back() != ')') return false;
        const size_t open = prefix.find('(');
        // 6 is the length of `layout`, and just blanks may stand between it and the parenthesis.
        // The last substr drops both parentheses: `layout(std140)` leaves `std140`.
        if (open == std::string::npos || !trimmed(prefix.substr(6, open - 6)).empty() ||
            !std140Layout(prefix.substr(open + 1, prefix.size() - open - 2))) {
            return false;
        }

        size_t brace = after;
        while (brace < source.size() && std::isspace(static_cast<unsigned char>(source[brace])) != 0) ++brace;
        if (brace >= source.size() || source[brace] != '{') return false;
        // The first '}' ends the body. With a nested structure the body still contains its '{',
        // which parseMembers refuses.
        const size_t close = source.find('}', brace);
        if (close == std::string::npos) return false;
        size_t semicolon = close + 1;
        while (semicolon < source.size() && std::isspace(static_cast<unsigned char>(source[semicolon])) != 0) {
            ++semicolon;
        }
        if (semicolon >= source.size() || source[semicolon] != ';') return false; // an instance name, or worse

        GLES3VectorBlockDeclaration declaration;
        declaration.begin = source.find("layout", lineStart);
        declaration.end = semicolon + 1;
        if (!parseMembers(source.substr(brace + 1, close - brace - 1), name, declaration)) return false;
        declarations.push_back(std::move(declaration));
        // The search goes on behind this declaration.
        at = semicolon;
    }
    return true;
}

// `vectors` must be no smaller than the largest size among the declarations, because the macros
// index the array up to that size.
void gles3RewriteVectorBlock(std::string &source, const std::string &name,
                             const std::vector<GLES3VectorBlockDeclaration> &declarations, uint32_t vectors) {
    // Goes from last to first, so that a replacement of a different length does not shift the
    // positions of those still to be done.
    for (auto d = declarations.rbegin(); d != declarations.rend(); ++d) {
        std::string text = "uniform highp vec4 " + name + "[" + std::to_string(vectors) + "];\n";
        // A macro may be defined in several declarations (one per branch of an #if): each stands alone.
        for (const auto &[member, expression] : d->members) {
            // The #undef lets a later declaration define the same member with another expression.
            // Directives need lines of their own, hence the newlines.
            text += "#undef " + member + "\n#define " + member + " " + expression + "\n";
        }
        source.replace(d->begin, d->end - d->begin, text);
    }
}

} // namespace qz::gfx
