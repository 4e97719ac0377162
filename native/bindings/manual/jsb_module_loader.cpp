#include "bindings/manual/jsb_module_loader.h"

#include <cstdio>

#include "base/Log.h"
#include "base/Regex.h"
#include "bindings/jswrapper/SeApi.h"
#include "platform/FileUtils.h"

namespace jsb {

namespace {

bool endsWith(const std::string &text, const std::string &suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::unordered_map<std::string, se::Value> &moduleCache() {
    static std::unordered_map<std::string, se::Value> cache;
    return cache;
}

std::string rewriteModuleRequires(const std::string &source) {
    static const std::regex pattern("([^A-Za-z0-9]|^)requireModule\\((.*?)\\)", std::regex::ECMAScript);
    return std::regex_replace(source, pattern, "$1requireModule($2, currentScriptDir)");
}

std::string quoteScriptString(const std::string &text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('\'');
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof(escape), "\\x%02X", c);
                    out += escape;
                } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 end a line inside a script string literal.
                    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    i += 2;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('\'');
    return out;
}

std::string wrapModuleSource(const std::string &rewrittenSource, const std::string &moduleFolder) {
    std::string text =
        "(function(currentScriptDir){ window.module = window.module || {}; var exports = window.module.exports = {}; ";
    text += rewrittenSource;
    text += "\nwindow.module.exports = window.module.exports || exports;\n})(";
    text += quoteScriptString(moduleFolder);
    text += "); ";
    return text;
}

namespace {

// The name a module carries in stacks and exception reports: its path below the search path it was found in, as
// the game's developer wrote it, not the folder the engine happens to run from.
std::string scriptNameOf(const qz::FileUtils &files, const std::string &fullPath) {
    size_t longest = 0;
    for (const std::string &searchPath : files.getSearchPaths()) {
        if (searchPath.size() > longest && fullPath.size() > searchPath.size() && fullPath.rfind(searchPath, 0) == 0) {
            longest = searchPath.size();
        }
    }
    return fullPath.substr(longest);
}

} // namespace

bool doModuleRequire(const std::string &path, se::Value *result, const std::string &folder) {
    auto *engine = se::ScriptEngine::instance();
    if (!engine) {
        return false;
    }
    se::ScopedHandleScope scope;
    const se::ScriptEngine::FileDelegate &delegate = engine->fileDelegate();
    if (!delegate.onGetStringFromFile || !delegate.onResolveFullPath) {
        return false;
    }
    qz::FileUtils *files = qz::FileUtils::getInstance();

    const std::string suffixed = endsWith(path, ".js") ? path : path + ".js";
    std::string source = delegate.onGetStringFromFile(suffixed);
    std::string fullPath;
    if (!source.empty() || folder.empty()) {
        fullPath = delegate.onResolveFullPath(suffixed);
    } else {
        std::string candidate = folder;
        if (candidate.back() != '/') {
            candidate += '/';
        }
        candidate += path;
        if (files->isDirectoryExist(candidate)) {
            if (candidate.back() != '/') {
                candidate += '/';
            }
            candidate += "index.js";
        } else if (!endsWith(path, ".js")) {
            candidate += ".js";
        }
        fullPath = delegate.onResolveFullPath(candidate);
        source = delegate.onGetStringFromFile(fullPath);
    }

    if (source.empty()) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "doModuleRequire %s, buffer is empty!\n",
                             path.c_str());
        if (!delegate.onFileExists || !delegate.onFileExists(fullPath.empty() ? suffixed : fullPath)) {
            files->reportNotFound("requireModule", suffixed, folder);
        }
        return false;
    }

    auto &cache = moduleCache();
    if (auto it = cache.find(fullPath); it != cache.end()) {
        if (result) {
            *result = it->second;
        }
        return true;
    }

    const std::string moduleFolder = files->getFileDir(fullPath);
    const std::string text = wrapModuleSource(rewriteModuleRequires(source), moduleFolder);
    const bool ok = engine->evalString(text.c_str(), text.size(), nullptr, scriptNameOf(*files, fullPath).c_str());

    se::Value exported;
    se::Value moduleValue;
    if (ok && engine->globalObject()->readProperty("module", &moduleValue) && moduleValue.isObject()) {
        se::Value exports;
        if (moduleValue.asObject()->readProperty("exports", &exports)) {
            exported = exports;
            if (exported.isObject()) {
                // The cache keeps the exports alive for the life of the virtual machine.
                exported.assignObject(exported.asObject(), true);
            }
            if (result) {
                *result = exported;
            }
        }
        moduleValue.asObject()->writeProperty("exports", se::Value());
    }
    cache[fullPath] = exported;
    return ok;
}

} // namespace jsb
