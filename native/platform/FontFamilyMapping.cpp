#include "platform/FontFamilyMapping.h"

#include <vector>

#include "base/Log.h"
#include "platform/FileUtils.h"

namespace qz {

std::unordered_map<std::string, std::string> &getFontFamilyNameMapping() {
    static std::unordered_map<std::string, std::string> mapping;
    return mapping;
}

bool registerFontFamily(const std::string &family, const std::string &fullPath) {
    return getFontFamilyNameMapping().emplace(family, fullPath).second;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

// The first match of url\(\s*'\s*(.*?)\s*'\s*\) found by hand, in linear time (a regular-expression engine would
// recurse per character). The name may not cross a line break; the shortest name that is followed by blanks, a
// quote, blanks and ')' wins, so blanks before the closing quote are not part of it.
std::string fontUrlFromSource(const std::string &source) {
    const size_t n = source.size();
    std::vector<size_t> nextNonSpace(n + 1, n);
    for (size_t i = n; i-- > 0;) nextNonSpace[i] = isSpace(source[i]) ? nextNonSpace[i + 1] : i;
    // closes[e]: a name ending at e would be followed by blanks, a quote, blanks and ')'.
    auto closes = [&](size_t e) {
        const size_t quote = nextNonSpace[e];
        if (quote >= n || source[quote] != '\'') return false;
        const size_t paren = nextNonSpace[quote + 1];
        return paren < n && source[paren] == ')';
    };
    std::vector<size_t> firstClose(n + 1, n + 1);
    std::vector<size_t> firstBreak(n + 1, n);
    for (size_t i = n + 1; i-- > 0;) {
        firstClose[i] = closes(i) ? i : (i < n ? firstClose[i + 1] : n + 1);
        firstBreak[i] = (i < n && (source[i] == '\n' || source[i] == '\r')) ? i : (i < n ? firstBreak[i + 1] : n);
    }
    for (size_t at = source.find("url("); at != std::string::npos; at = source.find("url(", at + 1)) {
        const size_t quote = nextNonSpace[at + 4];
        if (quote >= n || source[quote] != '\'') continue;
        const size_t name = nextNonSpace[quote + 1];
        if (firstClose[name] <= firstBreak[name]) return source.substr(name, firstClose[name] - name);
    }
    return {};
}

std::optional<std::string> loadFontFamily(const std::string &family, const std::string &source) {
    const std::string url = fontUrlFromSource(source);
    std::string fullPath;
    if (auto *files = FileUtils::getInstance(); files && !url.empty()) fullPath = files->fullPathForFilename(url);
    if (fullPath.empty()) {
        Log::writeTagged(LogLevel::LEVEL_ERROR, QZ_TAG_E, "Font (%s) doesn't exist!", fullPath.c_str());
        // The line above names the full path, which is empty here: say what was asked for and where it was sought.
        if (auto *files = FileUtils::getInstance(); files && !url.empty()) {
            files->reportNotFound("loadFont", url);
        } else {
            Log::writeTagged(LogLevel::LEVEL_ERROR, QZ_TAG_E, "loadFont: no url('...') in the source \"%s\"",
                             source.c_str());
        }
        return std::nullopt;
    }
    registerFontFamily(family, fullPath);
    return family;
}

} // namespace qz
