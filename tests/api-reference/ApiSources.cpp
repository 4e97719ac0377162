#include "ApiSources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <regex>

namespace fs = std::filesystem;

namespace api {

namespace {

std::string trimmedStart(const std::string &line) {
    const size_t start = line.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : line.substr(start);
}

// Each string literal on the line that could be a member's name.
std::vector<std::string> quotedNames(const std::string &line) {
    std::vector<std::string> names;
    for (size_t open = line.find('"'); open != std::string::npos;) {
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string name = line.substr(open + 1, close - open - 1);
        bool identifier = !name.empty();
        for (char c : name) {
            identifier = identifier && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$');
        }
        if (identifier) names.push_back(name);
        open = line.find('"', close + 1);
    }
    return names;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool containsWord(const std::string &text, const std::string &word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !isWordChar(text[at - 1]);
        const bool after = at + word.size() >= text.size() || !isWordChar(text[at + word.size()]);
        if (before && after) return true;
    }
    return false;
}

} // namespace

std::string descriptionOn(const std::string &line) {
    const std::string text = trimmedStart(line);
    if (text.rfind("/// ", 0) != 0) return {};
    std::string description = text.substr(4);
    while (!description.empty() && (description.back() == ' ' || description.back() == '\r')) description.pop_back();
    return description;
}

std::string namedOn(const std::string &line, std::string *text) {
    const std::string description = descriptionOn(line);
    size_t end = 0;
    while (end < description.size() && isWordChar(description[end])) ++end;
    if (end == 0 || std::isdigit(static_cast<unsigned char>(description[0])) ||
        description.compare(end, 2, ": ") != 0) {
        return {};
    }
    if (text) *text = description.substr(end + 2);
    return description.substr(0, end);
}

std::string descriptionFault(const std::string &line) {
    const std::string description = descriptionOn(line);
    if (description.empty()) return "no description";
    if (line.size() > 120) return "description longer than 120 columns";
    if (description.back() != '.') return "description does not end with a full stop";
    return {};
}

namespace {

// Whether a line ends inside an open call (a row broken after its opening parenthesis): a row whose `__LINE__`
// stands on its second line is described above its first.
bool opensCall(const std::string &text) {
    const size_t end = text.find_last_not_of(" \t\r");
    return end != std::string::npos && text[end] == '(';
}

// The description above line `line` (1-based) of `lines`, looking past the opening line of a broken call.
std::string descriptionAbove(const std::vector<std::string> &lines, int line) {
    const std::string &above = lines[static_cast<size_t>(line - 2)];
    std::string description = descriptionOn(above);
    if (description.empty() && line >= 3 && opensCall(above)) {
        description = descriptionOn(lines[static_cast<size_t>(line - 3)]);
    }
    return description;
}

} // namespace

SourceIndex::SourceIndex(fs::path root) : _root(std::move(root)) {
    std::error_code ec;
    const fs::path bindings = _root / "native" / "bindings";
    std::vector<std::string> &files = _sources; // sorted: equal candidates are taken in one order everywhere
    for (auto it = fs::recursive_directory_iterator(bindings, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path &path = it->path();
        if (path.extension() == ".cpp" || path.extension() == ".h") {
            files.push_back(fs::relative(path, _root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::string &file : files) {
        const std::vector<std::string> &lines = linesOf(file);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string text = trimmedStart(lines[i]);
            if (text.rfind("#define ", 0) == 0) {
                const size_t start = text.find_first_not_of(' ', 8);
                size_t end = start;
                while (end < text.size() && isWordChar(text[end])) ++end;
                if (start != std::string::npos && end > start) {
                    _defines[text.substr(start, end - start)].emplace_back(file, static_cast<int>(i + 1));
                }
            }
            if (text.rfind("//", 0) == 0 || text.rfind("#", 0) == 0) continue;
            for (const std::string &name : quotedNames(lines[i])) {
                const std::string above = i > 0 ? lines[i - 1] : std::string();
                _byName[name].push_back({file, static_cast<int>(i + 1), &lines[i], above});
            }
        }
    }
}

const std::vector<std::string> &SourceIndex::linesOf(const std::string &file) {
    auto it = _files.find(file);
    if (it != _files.end()) return it->second;
    std::vector<std::string> &lines = _files[file];
    std::ifstream in(_root / file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string SourceIndex::sourceNamed(const char *written) const {
    if (!written) return {};
    const std::string path = fs::path(written).generic_string();
    const size_t start = path.rfind("native/bindings/");
    if (start == std::string::npos || (start > 0 && path[start - 1] != '/')) return {};
    const std::string file = path.substr(start);
    return std::binary_search(_sources.begin(), _sources.end(), file) ? file : std::string();
}

Site SourceIndex::at(const std::string &unitPath, int line, const std::string &name, const std::string &className,
                     const char *written) {
    const fs::path named = fs::path("native") / unitPath;
    const std::string stem = named.stem().string();
    const std::string folder = named.parent_path().generic_string();
    // The file the row is written in when it says; else the file the unit is named after (its path may leave out
    // the extension), then its siblings that share its name's start.
    std::vector<std::string> candidates;
    const std::string own = sourceNamed(written);
    if (!own.empty()) candidates.push_back(own);
    for (const char *extension : {"", ".cpp", ".h"}) {
        const std::string file = named.generic_string() + extension;
        if (own.empty() && std::find(_sources.begin(), _sources.end(), file) != _sources.end()) {
            candidates.push_back(file);
            break;
        }
    }
    for (const std::string &file : _sources) {
        const fs::path path(file);
        if (own.empty() && path.parent_path().generic_string() == folder &&
            path.filename().string().rfind(stem, 0) == 0 &&
            std::find(candidates.begin(), candidates.end(), file) == candidates.end()) {
            candidates.push_back(file);
        }
    }
    // Several files of a unit have a line of that number. The first whose line declares the member itself (the
    // name as a row macro's first argument or in quotes; for a constructor, a row naming the class), else the
    // first whose line names the member, else the first whose line declares a row (a row whose macro names its
    // member itself, as JSB_COPY does), else the first whose line invokes a macro (one that makes rows whose
    // names it composes), else the file the unit is named after. Rows made in a header the unit includes (one of
    // another name) are found by the declaration test over every binding source.
    const auto declaresMember = [&name, &className](const std::string &text) {
        if (name.empty()) {
            // A row macro's name, or a macro of the unit's own that makes constructor rows (QZ_NEW_RECORD_).
            for (const char *maker : {"New =", "JSB_NEW", "JSB_MAKE", "JSB_CONSTRUCTORS", "_NEW(", "_NEW_"}) {
                if (text.find(maker) != std::string::npos) return true;
            }
            return !className.empty() && containsWord(text, className) && text.find("JSB_") != std::string::npos;
        }
        std::string escaped;
        for (char c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') escaped += '\\';
            escaped += c;
        }
        const std::regex first("[A-Za-z_]\\(\\s*" + escaped + "\\s*[,)]");
        return text.find("\"" + name + "\"") != std::string::npos || std::regex_search(text, first);
    };
    const auto namesMember = [&name](const std::string &text) { return !name.empty() && containsWord(text, name); };
    const auto declaresRow = [](const std::string &text) { return text.find("JSB_") != std::string::npos; };
    const auto invokesMacro = [](const std::string &text) {
        static const std::regex macro("(^|[^A-Za-z0-9_])[A-Z][A-Z0-9_]+\\(");
        return std::regex_search(text, macro);
    };
    std::string file = candidates.empty() ? named.generic_string() : candidates.front();
    bool found = false;
    bool declared = false;
    const auto described = [&](const std::string &candidate, const auto &declares) {
        const std::vector<std::string> &lines = linesOf(candidate);
        if (line < 2 || static_cast<size_t>(line) > lines.size()) return false;
        return declares(lines[static_cast<size_t>(line - 1)]) && !descriptionAbove(lines, line).empty();
    };
    // A described declaration of the member first, in the unit's files and then in any binding source; then a
    // described macro invocation in the unit's files (rows whose names the macro composes).
    for (const std::vector<std::string> *pool : {&candidates, &_sources}) {
        if (!own.empty() && pool == &_sources) break;
        for (const std::string &candidate : *pool) {
            if (!found && described(candidate, declaresMember)) {
                file = candidate;
                found = true;
                declared = true;
            }
        }
    }
    for (const std::string &candidate : candidates) {
        if (!found && described(candidate, invokesMacro)) {
            file = candidate;
            found = true;
        }
    }
    for (const std::function<bool(const std::string &)> &test :
         {std::function<bool(const std::string &)>(declaresMember), std::function<bool(const std::string &)>(namesMember),
          std::function<bool(const std::string &)>(declaresRow),
          std::function<bool(const std::string &)>(invokesMacro)}) {
        for (const std::string &candidate : candidates) {
            const std::vector<std::string> &lines = linesOf(candidate);
            if (found || line < 1 || static_cast<size_t>(line) > lines.size()) continue;
            const std::string &text = lines[static_cast<size_t>(line - 1)];
            if (trimmedStart(text).rfind("//", 0) != 0 && test(text)) {
                file = candidate;
                found = true;
                declared = declaresMember(text);
            }
        }
    }
    const std::vector<std::string> &lines = linesOf(file);
    Site site{file, line, {}, {}, declared};
    if (line >= 2 && static_cast<size_t>(line - 1) <= lines.size()) {
        int above = line - 1; // the line above, 1-based; past the opening line of a broken call
        if (descriptionOn(lines[static_cast<size_t>(above - 1)]).empty() && line >= 3 &&
            opensCall(lines[static_cast<size_t>(above - 1)])) {
            --above;
        }
        site.above = lines[static_cast<size_t>(above - 1)];
        site.description = descriptionOn(site.above);
        describeNamed(site, lines, above, name, lines[static_cast<size_t>(line - 1)]);
    }
    return site;
}

bool SourceIndex::describeNamed(Site &site, const std::vector<std::string> &lines, int above, const std::string &name,
                                const std::string &declaring) {
    if (name.empty()) return false;
    // The run of description lines ending at line `last` (1-based) of `in`, nearest first.
    const auto pick = [&site, &name](const std::vector<std::string> &in, int last) {
        bool named = false;
        for (int at = last; at >= 1 && !descriptionOn(in[static_cast<size_t>(at - 1)]).empty(); --at) {
            std::string text;
            const std::string member = namedOn(in[static_cast<size_t>(at - 1)], &text);
            if (member.empty()) continue;
            named = true;
            if (member == name) {
                site.above = in[static_cast<size_t>(at - 1)];
                site.description = text;
                return true;
            }
        }
        if (named) { // the run describes other members only
            site.above.clear();
            site.description.clear();
        }
        return named;
    };
    if (pick(lines, above)) return true;
    static const std::regex macro("[A-Z][A-Z0-9_]+");
    for (auto it = std::sregex_iterator(declaring.begin(), declaring.end(), macro); it != std::sregex_iterator();
         ++it) {
        auto defined = _defines.find(it->str());
        if (defined == _defines.end()) continue;
        for (const auto &[file, line] : defined->second) {
            if (line >= 2 && pick(linesOf(file), line - 1)) return true;
        }
    }
    return false;
}

bool SourceIndex::declaresField(const std::string &text) {
    if (text.find("JSB_FIELD") != std::string::npos || text.find("kit::field(") != std::string::npos) return true;
    static const std::regex macro("([A-Z][A-Z0-9_]*)\\s*\\(");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), macro); it != std::sregex_iterator(); ++it) {
        auto defined = _defines.find((*it)[1].str());
        if (defined == _defines.end()) continue;
        for (const auto &[file, at] : defined->second) {
            const std::vector<std::string> &lines = linesOf(file);
            if (lines[static_cast<size_t>(at - 1)].find("JSB_FIELD") != std::string::npos) return true;
        }
    }
    return false;
}

Site SourceIndex::field(const std::string &unitPath, int line, const std::string &name) {
    Site site = at(unitPath, line, name);
    // A row of a class (JSB_ACCESSOR(type, ...), or a unit's own row macro) on a line of that number in any other
    // file is no declaration of the field: a field is declared in a record's list of fields, by JSB_FIELD or a
    // short name defined as it (`#define L(member) JSB_FIELD_AS(...)`, `#define F JSB_FIELD`).
    const std::vector<std::string> &lines = linesOf(site.file);
    const bool inside = line >= 1 && static_cast<size_t>(line) <= lines.size();
    const std::string text = inside ? lines[static_cast<size_t>(line - 1)] : std::string();
    if (!declaresField(text)) site.declares = false;
    if (!site.declares) {
        site.description.clear();
        site.above.clear();
    }
    return site;
}

Site SourceIndex::registration(const std::string &name, const std::string &holder) {
    auto it = _byName.find(name);
    if (it == _byName.end()) return {};
    const Candidate *best = nullptr;
    int bestScore = -1;
    const auto names = [&holder](const std::string &text) {
        return text.find("\"" + holder + "\"") != std::string::npos || containsWord(text, holder);
    };
    for (const Candidate &c : it->second) {
        int score = descriptionOn(c.above).empty() ? 0 : 8;
        if (!holder.empty()) {
            if (c.text->find("\"" + holder + "\"") != std::string::npos) {
                score += 4;
            } else if (containsWord(*c.text, holder)) {
                score += 2;
            } else {
                // The block that registers it names the holder (the class read just before its members go on).
                const std::vector<std::string> &lines = linesOf(c.file);
                for (int at = c.line - 1; at >= std::max(1, c.line - 4); --at) {
                    if (names(lines[static_cast<size_t>(at - 1)])) {
                        score += 1;
                        break;
                    }
                }
            }
        }
        if (score > bestScore) {
            best = &c;
            bestScore = score;
        }
    }
    return Site{best->file, best->line, descriptionOn(best->above), best->above};
}

} // namespace api
