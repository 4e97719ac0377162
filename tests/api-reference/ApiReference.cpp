// Writes the reference of the script API from the classes themselves: boots the script engine with every module
// registered, finds each namespace the registrations put on the global object, each class on them (and the
// classes hung on classes) with the members the class recorded as they were defined, and writes one Markdown
// page per namespace and an index. Names, kinds and counts only, sorted, so that the pages change only when the
// API does.
//
//   api_reference --out DIR     writes DIR/README.md and DIR/<namespace>.md (the pages already there go first)
//   api_reference --check DIR   writes them into a temporary folder and compares them with DIR: the first
//                               difference and the command that brings DIR up to date, status 1
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_module_register.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kRegenerate = "bash scripts/api-reference.sh";
// The marker every class of the binding kit carries; it says nothing about the class.
constexpr const char *kKitMarker = "__isJSB";
constexpr const char *kGlobalPage = "global";

struct ClassEntry {
    std::string path; // "Outer.Inner" below its namespace
    std::string parent;
    const se::ScriptClass *cls{nullptr};
};

struct Namespace {
    std::string name; // kGlobalPage for the global object
    std::vector<ClassEntry> classes;
    std::map<std::string, std::string> others; // name -> "function", "object" or "value"
};

v8::Local<v8::Value> propertyOf(v8::Local<v8::Object> holder, const std::string &name) {
    v8::Isolate *isolate = se::Object::isolate();
    v8::Local<v8::Value> value;
    v8::Local<v8::String> key = v8::String::NewFromUtf8(isolate, name.c_str()).ToLocalChecked();
    if (!holder->Get(isolate->GetCurrentContext(), key).ToLocal(&value)) return v8::Undefined(isolate);
    return value;
}

std::vector<std::string> ownNames(v8::Local<v8::Object> holder) {
    std::vector<std::string> names;
    v8::Isolate *isolate = se::Object::isolate();
    v8::Local<v8::Array> keys;
    if (!holder->GetOwnPropertyNames(isolate->GetCurrentContext()).ToLocal(&keys)) return names;
    for (uint32_t i = 0; i < keys->Length(); ++i) {
        v8::Local<v8::Value> key;
        if (keys->Get(isolate->GetCurrentContext(), i).ToLocal(&key) && key->IsString()) {
            names.emplace_back(*v8::String::Utf8Value(isolate, key));
        }
    }
    return names;
}

// The registered class whose constructor `value` is, or null.
const se::ScriptClass *classOf(v8::Local<v8::Value> value,
                               const std::vector<std::pair<v8::Local<v8::Function>, const se::ScriptClass *>> &ctors) {
    if (!value->IsFunction()) return nullptr;
    for (const auto &[ctor, cls] : ctors) {
        if (ctor->StrictEquals(value)) return cls;
    }
    return nullptr;
}

std::string kindOf(v8::Local<v8::Value> value) {
    if (value->IsFunction()) return "function";
    if (value->IsObject()) return "object";
    return "value";
}

// Everything the registrations put on the global object, as namespaces. `bareGlobals` are the names a boot
// without registrations already has (the language's own objects and the engine's console).
std::vector<Namespace> walk(se::ScriptEngine &engine, const std::set<std::string> &bareGlobals) {
    v8::Local<v8::Context> context = engine.context();
    std::vector<std::pair<v8::Local<v8::Function>, const se::ScriptClass *>> ctors;
    std::map<const se::ScriptClass *, std::string> located;
    for (const se::ScriptClass *cls : se::ScriptClass::allClasses()) {
        v8::Local<v8::FunctionTemplate> tmpl = cls->functionTemplate();
        v8::Local<v8::Function> ctor;
        if (!tmpl.IsEmpty() && tmpl->GetFunction(context).ToLocal(&ctor)) ctors.emplace_back(ctor, cls);
    }
    v8::Local<v8::Object> global = engine.globalObject()->handle();
    Namespace top{kGlobalPage, {}, {}};
    std::vector<Namespace> spaces;
    // Classes below a holder (a namespace, or a class for the classes hung on it), depth first.
    auto classesBelow = [&](auto &self, Namespace &ns, v8::Local<v8::Object> holder, const std::string &prefix,
                            bool others) -> void {
        for (const std::string &name : ownNames(holder)) {
            if (holder == global && bareGlobals.count(name)) continue;
            v8::Local<v8::Value> value = propertyOf(holder, name);
            if (const se::ScriptClass *cls = classOf(value, ctors)) {
                if (located.count(cls)) continue; // one class under two names: listed where it was found first
                const std::string path = prefix + name;
                located[cls] = path;
                ns.classes.push_back({path, {}, cls});
                self(self, ns, value.As<v8::Object>(), path + ".", false);
            } else if (others) {
                ns.others[name] = kindOf(value);
            }
        }
    };
    // The namespaces first, so that a class is listed under its namespace rather than as a global.
    for (const std::string &name : ownNames(global)) {
        if (bareGlobals.count(name)) continue;
        v8::Local<v8::Value> value = propertyOf(global, name);
        if (!value->IsObject() || value->IsFunction() || classOf(value, ctors)) continue;
        if (value.As<v8::Object>()->InternalFieldCount() > 0) continue; // an instance of a class, not a namespace
        Namespace ns{name, {}, {}};
        classesBelow(classesBelow, ns, value.As<v8::Object>(), "", true);
        spaces.push_back(std::move(ns));
    }
    classesBelow(classesBelow, top, global, "", true);
    // Namespaces are listed on the global page as pages of their own.
    for (const Namespace &ns : spaces) top.others.erase(ns.name);
    spaces.push_back(std::move(top));

    // The parents by the name they are listed under.
    for (Namespace &ns : spaces) {
        for (ClassEntry &entry : ns.classes) {
            const se::ScriptClass *parent = entry.cls->parentClass();
            if (!parent) continue;
            for (const Namespace &other : spaces) {
                for (const ClassEntry &candidate : other.classes) {
                    if (candidate.cls == parent) {
                        entry.parent = (other.name == kGlobalPage ? "" : other.name + ".") + candidate.path;
                    }
                }
            }
        }
        std::sort(ns.classes.begin(), ns.classes.end(),
                  [](const ClassEntry &a, const ClassEntry &b) { return a.path < b.path; });
    }
    std::sort(spaces.begin(), spaces.end(), [](const Namespace &a, const Namespace &b) { return a.name < b.name; });
    return spaces;
}

const char *kindText(const se::MemberRecord &m) {
    switch (m.kind) {
        case se::MemberKind::Constructor: return "constructor";
        case se::MemberKind::StaticMethod: return "static method";
        case se::MemberKind::StaticAccessor:
            return m.setter ? (m.getter ? "static property" : "static property, write-only")
                            : "static property, read-only";
        case se::MemberKind::StaticValue: return "static value";
        case se::MemberKind::Accessor:
            return m.setter ? (m.getter ? "property" : "property, write-only") : "property, read-only";
        case se::MemberKind::Method: return "method";
    }
    return "";
}

std::string countsText(const se::MemberRecord &m) {
    switch (m.kind) {
        case se::MemberKind::Constructor:
        case se::MemberKind::Method:
        case se::MemberKind::StaticMethod: break;
        default: return "";
    }
    if (m.argumentCounts.empty()) return "any";
    std::string text;
    for (int count : m.argumentCounts) text += (text.empty() ? "" : ", ") + std::to_string(count);
    return text;
}

std::vector<const se::MemberRecord *> listedMembers(const se::ScriptClass &cls) {
    std::vector<const se::MemberRecord *> members;
    for (const se::MemberRecord &m : cls.members()) {
        if (m.name != kKitMarker) members.push_back(&m);
    }
    std::sort(members.begin(), members.end(), [](const se::MemberRecord *a, const se::MemberRecord *b) {
        if (a->kind != b->kind) return a->kind < b->kind;
        return a->name < b->name;
    });
    return members;
}

std::string qualified(const Namespace &ns, const std::string &path) {
    return ns.name == kGlobalPage ? path : ns.name + "." + path;
}

std::string page(const Namespace &ns) {
    std::ostringstream out;
    const std::string title = ns.name == kGlobalPage ? "The global object" : "`" + ns.name + "`";
    out << "# " << title << "\n\n";
    out << "Generated by `" << kRegenerate << "` from the registered classes; do not edit.\n";
    if (!ns.others.empty()) {
        out << "\n## Functions, objects and values\n\n| Name | Kind |\n| --- | --- |\n";
        for (const auto &[name, kind] : ns.others) out << "| `" << qualified(ns, name) << "` | " << kind << " |\n";
    }
    for (const ClassEntry &entry : ns.classes) {
        out << "\n## `" << qualified(ns, entry.path) << "`\n\n";
        if (!entry.parent.empty()) out << "Extends `" << entry.parent << "`.\n\n";
        const std::vector<const se::MemberRecord *> members = listedMembers(*entry.cls);
        if (members.empty()) {
            out << "No members of its own.\n";
            continue;
        }
        out << "| Member | Kind | Arguments |\n| --- | --- | --- |\n";
        for (const se::MemberRecord *m : members) {
            out << "| `" << m->name << "` | " << kindText(*m) << " | " << countsText(*m) << " |\n";
        }
    }
    return out.str();
}

size_t memberCount(const Namespace &ns) {
    size_t n = 0;
    for (const ClassEntry &entry : ns.classes) n += listedMembers(*entry.cls).size();
    return n;
}

std::string fileOf(const Namespace &ns) { return ns.name + ".md"; }

std::string index(const std::vector<Namespace> &spaces) {
    size_t classes = 0, members = 0, others = 0;
    for (const Namespace &ns : spaces) {
        classes += ns.classes.size();
        members += memberCount(ns);
        others += ns.others.size();
    }
    std::ostringstream out;
    out << "# The script API\n\n"
        << "Generated by `" << kRegenerate << "` from the classes the binding units register, as a game sees them"
        << " before its adapter runs; do not edit. The suite's test `Docs.ApiReferenceIsCurrent` fails when these"
        << " pages and the registered classes differ.\n\n"
        << spaces.size() << " namespaces, " << classes << " classes, " << members << " class members, " << others
        << " other functions, objects and values.\n\n"
        << "| Namespace | Classes | Class members | Other names |\n| --- | --- | --- | --- |\n";
    for (const Namespace &ns : spaces) {
        const std::string label = ns.name == kGlobalPage ? "the global object" : "`" + ns.name + "`";
        out << "| [" << label << "](" << fileOf(ns) << ") | " << ns.classes.size() << " | " << memberCount(ns)
            << " | " << ns.others.size() << " |\n";
    }
    out << "\nWhat the columns say:\n\n"
        << "- **Kind**: a constructor (`new` makes an instance with a native object), a method or property of the"
        << " instances, or a static method, property or value of the class object. A read-only property has no"
        << " setter; a write-only one reads as undefined.\n"
        << "- **Arguments**: the argument counts the member's definition declares; a call with another count writes"
        << " the \"wrong number of arguments\" line and does nothing. `any`: the definition declares none (the member"
        << " takes what it is given or checks the count itself).\n"
        << "- Members are those each class defines itself; inherited ones are on the class it extends. The marker `"
        << kKitMarker << "` that every bound class carries is left out.\n";
    return out.str();
}

std::map<std::string, std::string> generate() {
    std::set<std::string> bareGlobals;
    std::map<std::string, std::string> files;
    {
        se::ScriptEngine bare;
        bare.queueRegistration([](se::Object *) { return true; });
        if (!bare.boot()) return files;
        v8::HandleScope scope(bare.isolate());
        for (const std::string &name : ownNames(bare.globalObject()->handle())) bareGlobals.insert(name);
    }
    se::ScriptEngine engine;
    jsb::registerModules();
    if (!engine.boot()) return files;
    v8::HandleScope scope(engine.isolate());
    const std::vector<Namespace> spaces = walk(engine, bareGlobals);
    for (const Namespace &ns : spaces) files[fileOf(ns)] = page(ns);
    files["README.md"] = index(spaces);
    return files;
}

bool write(const fs::path &folder, const std::map<std::string, std::string> &files) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".md") fs::remove(entry.path(), ec);
    }
    for (const auto &[name, text] : files) {
        std::ofstream out(folder / name, std::ios::binary);
        out << text;
        if (!out) return false;
    }
    return true;
}

std::vector<std::string> linesOf(const fs::path &file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::set<std::string> pagesIn(const fs::path &folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".md") names.insert(entry.path().filename().string());
    }
    return names;
}

// The first difference between the committed pages and the fresh ones, or empty.
std::string firstDifference(const fs::path &committed, const fs::path &fresh) {
    const std::set<std::string> have = pagesIn(committed), want = pagesIn(fresh);
    for (const std::string &name : want) {
        if (!have.count(name)) return (committed / name).string() + ": missing (a new namespace)";
    }
    for (const std::string &name : have) {
        if (!want.count(name)) return (committed / name).string() + ": no longer generated (a namespace went)";
    }
    // The namespace pages before the index, so that the first difference names the member rather than a total.
    std::vector<std::string> order(want.begin(), want.end());
    std::stable_partition(order.begin(), order.end(), [](const std::string &name) { return name != "README.md"; });
    for (const std::string &name : order) {
        const std::vector<std::string> a = linesOf(committed / name), b = linesOf(fresh / name);
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const std::string was = i < a.size() ? a[i] : "(end of file)";
            const std::string now = i < b.size() ? b[i] : "(end of file)";
            if (was != now) {
                return (committed / name).string() + ":" + std::to_string(i + 1) + ":\n  committed: " + was +
                       "\n  generated: " + now;
            }
        }
    }
    return {};
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 || (std::string(argv[1]) != "--out" && std::string(argv[1]) != "--check")) {
        std::cerr << "usage: api_reference --out DIR | --check DIR\n";
        return 2;
    }
    const bool check = std::string(argv[1]) == "--check";
    const fs::path target = argv[2];
    const std::map<std::string, std::string> files = generate();
    if (files.empty()) {
        std::cerr << "api_reference: the script engine did not boot\n";
        return 1;
    }
    if (!check) {
        if (!write(target, files)) {
            std::cerr << "api_reference: cannot write " << target << "\n";
            return 1;
        }
        return 0;
    }
    std::string pattern = (fs::temp_directory_path() / "api-reference-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::cerr << "api_reference: cannot make a temporary folder\n";
        return 1;
    }
    const fs::path fresh = pattern;
    const bool written = write(fresh, files);
    const std::string difference = written ? firstDifference(target, fresh) : "cannot write " + fresh.string();
    std::error_code ec;
    fs::remove_all(fresh, ec);
    if (!difference.empty()) {
        std::cerr << "The API reference is out of date: " << difference << "\nRun: " << kRegenerate << "\n";
        return 1;
    }
    std::cout << "The API reference in " << target.string() << " matches the registered classes.\n";
    return 0;
}
