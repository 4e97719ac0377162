#pragma once

#include <string>
#include <unordered_map>

#include "bindings/jswrapper/v8/Value.h"

namespace jsb {

// Exports of the loaded modules by full path; emptied at every script-engine tear-down.
std::unordered_map<std::string, se::Value> &moduleCache();

// Every `requireModule(x)` not preceded by an ASCII letter or digit becomes `requireModule(x, currentScriptDir)`,
// so that a module's own requires resolve against its folder.
std::string rewriteModuleRequires(const std::string &source);

// The text evaluated for a module: a function that gets the module's folder, written as an escaped string
// literal (any folder name, any length).
std::string wrapModuleSource(const std::string &rewrittenSource, const std::string &moduleFolder);

// A script string literal in single quotes holding `text` exactly.
std::string quoteScriptString(const std::string &text);

// Loads a module (evaluated once per full path) and gives its exports.
bool doModuleRequire(const std::string &path, se::Value *result, const std::string &folder);

} // namespace jsb
