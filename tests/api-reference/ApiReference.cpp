// Writes the reference of the script API from the classes themselves: boots the script engine with every module
// registered, finds each namespace the registrations put on the global object, each class on them (and the
// classes hung on classes) with the members the class recorded as they were defined and those put on its
// prototype and constructor by hand, and writes one Markdown page per namespace and an index. Each member's kind,
// the script forms of its arguments and result as the binding kit's converters name them (from the signature its
// row carries), and its one-line description: the `///` line directly above the row's first line, or above the
// hand-written registration that names it. Each enumeration a cell names is listed at the end of its page with
// its names and values, read from the declarations in the headers under native/. Sorted, so that the pages change
// only when the API does.
//
//   api_reference --out DIR     writes DIR/README.md and DIR/<namespace>.md (the pages already there go first)
//   api_reference --check DIR   writes them into a temporary folder and compares them with DIR: the first
//                               difference and the command that brings DIR up to date, status 1
//   api_reference --check-descriptions
//                               each member without a description (or with one not written as one line ending
//                               in a full stop), at the line that declares it; status 1 when there is one
//   api_reference --check-forms each converter that names no script form, with a member that uses it, and each
//                               enumeration whose declaration or values are not read; status 1
//   api_reference --check-hand-forms
//                               each member written by hand that declares no signature (JSB_DECLARE), so that
//                               its cells give only counts, at the line that declares it; status 1
//   api_reference --check-function-forms
//                               each function or accessor of a namespace (or of an object on one) that declares no
//                               signature, so that its cells are empty; status 1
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

#include "ApiForms.h"
#include "ApiHand.h"
#include "ApiSources.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_module_register.h"

namespace fs = std::filesystem;

namespace {

using api::ClassNamer;

constexpr const char *kRegenerate = "bash scripts/api-reference.sh";
// The marker every class of the binding kit carries; it says nothing about the class.
constexpr const char *kKitMarker = "__isJSB";
constexpr const char *kGlobalPage = "global";

struct ClassEntry {
    std::string path; // "Outer.Inner" below its namespace
    std::string parent;
    const se::ScriptClass *cls{nullptr};
};

// A function, an accessor or a value on a holder, with what its definer declares it takes and gives (the binding
// kit's signature, kept on the function: se::Object::declaredOf), or null.
struct Held {
    std::string kind; // "function", "object", "value" or, for an object's accessor, "property"
    const void *declared{nullptr};
    bool setter{false}; // an accessor's
};

// A function, object or value that is no class: an object's own functions, accessors and values are listed
// with it.
struct Other : Held {
    std::map<std::string, Held> members; // an object's, by name
};

struct Namespace {
    std::string name; // kGlobalPage for the global object
    std::vector<ClassEntry> classes;
    std::map<std::string, Other> others;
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

// The getter and setter of the own property `name` of `holder`, when it is an accessor (read without running it).
bool accessorOf(v8::Local<v8::Object> holder, const std::string &name, v8::Local<v8::Value> *get = nullptr,
                v8::Local<v8::Value> *set = nullptr) {
    v8::Isolate *isolate = se::Object::isolate();
    v8::Local<v8::Value> descriptor;
    v8::Local<v8::String> key = v8::String::NewFromUtf8(isolate, name.c_str()).ToLocalChecked();
    if (!holder->GetOwnPropertyDescriptor(isolate->GetCurrentContext(), key).ToLocal(&descriptor) ||
        !descriptor->IsObject()) {
        return false;
    }
    v8::Local<v8::Value> getter = propertyOf(descriptor.As<v8::Object>(), "get");
    v8::Local<v8::Value> setter = propertyOf(descriptor.As<v8::Object>(), "set");
    if (get) *get = getter;
    if (set) *set = setter;
    return getter->IsFunction() || setter->IsFunction();
}
bool isAccessor(v8::Local<v8::Object> holder, const std::string &name) { return accessorOf(holder, name); }

Held heldOf(v8::Local<v8::Value> value) {
    const std::string kind = kindOf(value);
    return {kind, kind == "function" ? se::Object::declaredOf(value) : nullptr};
}

Other otherOf(v8::Local<v8::Value> value) {
    Other other{heldOf(value), {}};
    if (other.kind != "object") return other;
    v8::Local<v8::Object> object = value.As<v8::Object>();
    for (const std::string &name : ownNames(object)) {
        v8::Local<v8::Value> get, set;
        if (accessorOf(object, name, &get, &set)) {
            const void *declared = se::Object::declaredOf(get->IsFunction() ? get : set);
            other.members[name] = {"property", declared, set->IsFunction()};
        } else {
            Held member = heldOf(propertyOf(object, name));
            if (member.kind != "function") member.kind = "value";
            other.members[name] = member;
        }
    }
    return other;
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
                ns.others[name] = otherOf(value);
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

// What the checks report: members without descriptions, descriptions not written as one, and converters that
// name no form.
struct Findings {
    std::vector<std::string> undescribed;
    std::vector<std::string> unnamed;
    std::vector<std::string> undeclared; // hand-written members that declare no signature
    std::vector<std::string> undeclaredFunctions; // functions and accessors of namespaces that declare none
};

// One member as the page lists it.
struct Listed {
    std::string name;
    std::string kind;
    std::string arguments;
    std::string result;
    std::string description;
};

bool isStatic(se::MemberKind kind) {
    return kind == se::MemberKind::StaticMethod || kind == se::MemberKind::StaticAccessor ||
           kind == se::MemberKind::StaticValue;
}

// The kit's row for a member, from the rows the units declare for its class.
const jsb::kit::Row *rowFor(const se::MemberRecord &m, const std::vector<const jsb::kit::Row *> &rows) {
    for (const jsb::kit::Row *row : rows) {
        if (m.kind == se::MemberKind::Constructor) {
            if (!row->name) return row;
            continue;
        }
        if (!row->name || m.name != row->name) continue;
        const bool rowStatic = row->kind == jsb::kit::RowKind::Static;
        const bool rowAccessor = row->kind == jsb::kit::RowKind::Accessor;
        const bool accessor = m.kind == se::MemberKind::Accessor || m.kind == se::MemberKind::StaticAccessor;
        if (rowStatic == isStatic(m.kind) && rowAccessor == accessor) return row;
    }
    return nullptr;
}

class Describer {
public:
    Describer(api::SourceIndex &sources, Findings &findings) : _sources(sources), _findings(findings) {}

    // Every member of the class: those it recorded, with its rows, and those put on it by hand since.
    std::vector<Listed> members(const ClassEntry &entry, const std::string &qualified, api::PageForms &forms) {
        std::vector<const jsb::kit::Row *> rows;
        std::vector<const jsb::kit::Unit *> unitOf;
        for (const jsb::kit::Unit *unit : jsb::kit::registeredUnits()) {
            unit->rowsOf(entry.cls, rows);
            unitOf.resize(rows.size(), unit);
        }
        std::vector<se::MemberRecord> records;
        for (const se::MemberRecord &m : entry.cls->members()) {
            if (m.name != kKitMarker) records.push_back(m);
        }
        addUnrecorded(*entry.cls, records);
        std::sort(records.begin(), records.end(), [](const se::MemberRecord &a, const se::MemberRecord &b) {
            if (a.kind != b.kind) return a.kind < b.kind;
            return a.name < b.name;
        });
        std::vector<Listed> listed;
        const std::string className = entry.path.substr(entry.path.rfind('.') + 1);
        std::map<std::pair<std::string, int>, std::map<std::string, std::vector<std::string>>> byLine;
        for (const se::MemberRecord &m : records) {
            Listed item{m.name, kindText(m), {}, {}, {}};
            // A member the class recorded with a declaration was put on by hand, over any row of its name.
            const jsb::kit::Row *row = m.declared ? nullptr : rowFor(m, rows);
            api::Site site;
            bool field = false;
            if (row) {
                const size_t index = static_cast<size_t>(std::find(rows.begin(), rows.end(), row) - rows.begin());
                field = !row->forms && api::shapeOf(*row, forms).recordField;
                const std::string name = row->name ? row->name : "";
                site = field ? _sources.field(unitOf[index]->path(), row->line, name)
                             : _sources.at(unitOf[index]->path(), row->line, name, className, row->file);
                std::vector<int> undeclared;
                const api::Cells cells = api::rowCells(*row, m, forms, undeclared);
                item.arguments = cells.arguments;
                item.result = cells.result;
                for (int line : undeclared) noteUndeclared(site, line, qualified + "." + m.name);
            } else {
                site = _sources.registration(m.kind == se::MemberKind::Constructor ? className : m.name, className);
                api::Cells cells;
                if (!api::handCells(m, forms, cells)) noteUndeclared(site, site.line, qualified + "." + m.name);
                item.arguments = cells.arguments;
                item.result = cells.result;
            }
            item.description = site.description;
            if (!field) check(site, qualified + "." + m.name);
            if (!field && !site.description.empty()) {
                byLine[{site.file, site.line}][site.description].push_back(qualified + "." + m.name);
            }
            listed.push_back(std::move(item));
        }
        checkShared(byLine);
        return listed;
    }

    std::string describeOther(const std::string &name, const std::string &holder, const std::string &qualified) {
        const api::Site site = _sources.registration(name, holder);
        check(site, qualified);
        return site.description;
    }

private:
    // Functions and accessors put on the prototype or the constructor without a record (by hand, after install).
    static void addUnrecorded(const se::ScriptClass &cls, std::vector<se::MemberRecord> &records) {
        se::ScriptClass &made = const_cast<se::ScriptClass &>(cls);
        if (!made.ensureInstalled()) return;
        auto known = [&](const std::string &name, bool statics) {
            for (const se::MemberRecord &m : records) {
                if (m.name == name && isStatic(m.kind) == statics) return true;
            }
            return false;
        };
        v8::Local<v8::Object> proto = made.prototypeObject()->handle();
        for (const std::string &name : ownNames(proto)) {
            if (name == "constructor" || known(name, false)) continue;
            const bool accessor = isAccessor(proto, name);
            records.push_back({.name = name,
                               .kind = accessor ? se::MemberKind::Accessor : se::MemberKind::Method,
                               .getter = accessor,
                               .setter = accessor});
        }
        v8::Local<v8::Value> ctor = propertyOf(proto, "constructor");
        if (!ctor->IsFunction()) return;
        for (const std::string &name : ownNames(ctor.As<v8::Object>())) {
            if (name == "length" || name == "name" || name == "prototype" || name == kKitMarker || known(name, true)) {
                continue;
            }
            if (propertyOf(ctor.As<v8::Object>(), name)->IsFunction()) {
                if (classOfCtor(propertyOf(ctor.As<v8::Object>(), name))) continue; // a nested class
                records.push_back({.name = name, .kind = se::MemberKind::StaticMethod});
            }
        }
    }
    static bool classOfCtor(v8::Local<v8::Value> value) {
        for (const se::ScriptClass *cls : se::ScriptClass::allClasses()) {
            v8::Local<v8::FunctionTemplate> tmpl = cls->functionTemplate();
            v8::Local<v8::Function> fn;
            if (!tmpl.IsEmpty() && tmpl->GetFunction(se::Object::isolate()->GetCurrentContext()).ToLocal(&fn) &&
                fn->StrictEquals(value)) {
                return true;
            }
        }
        return false;
    }
    // A member written by hand that gives only its counts: where it is declared (its row's or form's line, or the
    // registration naming it).
    void noteUndeclared(const api::Site &site, int line, const std::string &qualified) {
        const std::string where = site.line == 0 ? std::string("(no source line names it)")
                                                 : site.file + ":" + std::to_string(line);
        _findings.undeclared.push_back(where + ": `" + qualified +
                                       "` is written by hand and says only how many arguments it takes");
    }
    // Members declared on one line (rows a macro makes, or several rows written on a line) that read one
    // description: each must have its own.
    void checkShared(
        const std::map<std::pair<std::string, int>, std::map<std::string, std::vector<std::string>>> &byLine) {
        for (const auto &[where, descriptions] : byLine) {
            for (const auto &[description, members] : descriptions) {
                if (members.size() < 2) continue;
                std::string names;
                for (const std::string &member : members) names += (names.empty() ? "`" : ", `") + member + "`";
                _findings.undescribed.push_back(where.first + ":" + std::to_string(where.second) + ": " + names +
                                                " share one description: give each its own line"
                                                " (`/// name: Description.`, one per member)");
            }
        }
    }
    void check(const api::Site &site, const std::string &qualified) {
        if (site.line == 0) {
            _findings.undescribed.push_back("(no source line names it): `" + qualified + "` has no description");
            return;
        }
        const std::string fault = api::descriptionFault(site.above);
        if (!fault.empty()) {
            _findings.undescribed.push_back(site.file + ":" + std::to_string(site.line) + ": `" + qualified +
                                            "`: " + fault);
        }
    }
    api::SourceIndex &_sources;
    Findings &_findings;
};

std::string qualified(const Namespace &ns, const std::string &path) {
    return ns.name == kGlobalPage ? path : ns.name + "." + path;
}

std::string cell(const std::string &text) { return text.empty() ? " " : " " + text + " "; }

// The cells of a function or accessor on a namespace or an object there, from the forms it declares; a function or
// accessor that declares none has empty cells and is named for the check. Objects and values have none.
api::Cells heldCells(const Held &held, const std::string &path, api::PageForms &forms, Findings &findings) {
    api::Cells cells;
    if (held.kind != "function" && held.kind != "property") return cells;
    const bool accessor = held.kind == "property";
    const se::MemberRecord m{.name = path,
                             .kind = accessor ? se::MemberKind::Accessor : se::MemberKind::Method,
                             .getter = accessor,
                             .setter = held.setter,
                             .declared = held.declared};
    if (!held.declared || !api::handCells(m, forms, cells)) {
        findings.undeclaredFunctions.push_back("`" + path + "` is a " + held.kind +
                                               " written by hand that declares no forms");
        return {};
    }
    return cells;
}

// The enumerations the page's cells link to, each with its names and values.
void writeEnumerations(std::ostream &out, const api::PageForms &forms) {
    const std::vector<api::EnumSection> enums = forms.enumerations();
    if (enums.empty()) return;
    out << "\n## Enumerations\n\nThe numbers the members above take (or give) for each name, as the native headers"
        << " declare them. Scripts pass and get the numbers.\n";
    for (const api::EnumSection &e : enums) {
        out << "\n<a id=\"" << e.anchor << "\"></a>\n### " << e.title << "\n\n";
        if (e.flags) out << "Flags: a value is the sum (bitwise or) of the flags it holds.\n\n";
        out << "| Name | Value |\n| --- | --- |\n";
        for (const auto &[name, value] : e.values) out << "| `" << name << "` | " << value << " |\n";
    }
}

std::string page(const Namespace &ns, Describer &describer, const ClassNamer &namer, const api::EnumTable &enums,
                 Findings &findings, size_t *members) {
    std::ostringstream out;
    api::PageForms forms(namer);
    forms.useEnums(&enums);
    const std::string title = ns.name == kGlobalPage ? "The global object" : "`" + ns.name + "`";
    out << "# " << title << "\n\n";
    out << "Generated by `" << kRegenerate << "` from the registered classes; do not edit. What the columns say:"
        << " [the index](README.md).\n";
    if (!ns.others.empty()) {
        out << "\n## Functions, objects and values\n\n| Name | Kind | Arguments | Result | Description |\n"
            << "| --- | --- | --- | --- | --- |\n";
        const std::string holder = ns.name == kGlobalPage ? "global" : ns.name;
        const auto row = [&](const Held &held, const std::string &name, const std::string &on,
                             const std::string &path) {
            const api::Cells cells = heldCells(held, path, forms, findings);
            out << "| `" << path << "` | " << held.kind << " |" << cell(cells.arguments) << "|" << cell(cells.result)
                << "|" << cell(describer.describeOther(name, on, path)) << "|\n";
        };
        for (const auto &[name, other] : ns.others) {
            const std::string path = qualified(ns, name);
            row(other, name, holder, path);
            for (const auto &[member, held] : other.members) row(held, member, name, path + "." + member);
        }
    }
    for (const ClassEntry &entry : ns.classes) {
        const std::string name = qualified(ns, entry.path);
        out << "\n## `" << name << "`\n\n";
        if (!entry.parent.empty()) out << "Extends `" << entry.parent << "`.\n\n";
        const std::vector<Listed> listed = describer.members(entry, name, forms);
        *members += listed.size();
        if (listed.empty()) {
            out << "No members of its own.\n";
            continue;
        }
        out << "| Member | Kind | Arguments | Result | Description |\n| --- | --- | --- | --- | --- |\n";
        for (const Listed &m : listed) {
            out << "| `" << m.name << "` | " << m.kind << " |" << cell(m.arguments) << "|" << cell(m.result) << "|"
                << cell(m.description) << "|\n";
        }
    }
    const std::vector<api::RecordSection> records = forms.records();
    if (!records.empty()) {
        out << "\n## Records\n\nPlain objects the members above take (or give), with the properties each reads.\n";
        for (const api::RecordSection &record : records) {
            out << "\n<a id=\"" << record.anchor << "\"></a>\n### " << record.title << "\n\n";
            if (record.fields.empty()) {
                out << "No properties.\n";
                continue;
            }
            out << "| Property | Form |\n| --- | --- |\n";
            for (const auto &[field, form] : record.fields) out << "| `" << field << "` |" << cell(form) << "|\n";
        }
    }
    writeEnumerations(out, forms);
    for (const std::string &converter : forms.unnamed()) {
        findings.unnamed.push_back("`" + converter + "` names no script form (used on the page of " + title + ")");
    }
    for (const std::string &line : forms.unread()) findings.unnamed.push_back(line + " (page of " + title + ")");
    return out.str();
}

std::string fileOf(const Namespace &ns) { return ns.name + ".md"; }

std::string index(const std::vector<Namespace> &spaces, const std::map<std::string, size_t> &memberCounts) {
    size_t classes = 0, members = 0, others = 0;
    for (const Namespace &ns : spaces) {
        classes += ns.classes.size();
        members += memberCounts.at(ns.name);
        others += ns.others.size();
    }
    std::ostringstream out;
    out << "# The script API\n\n"
        << "Generated by `" << kRegenerate << "` from the classes the binding units register, as a game sees them"
        << " before its adapter runs; do not edit. The suite's test `Docs.ApiReferenceIsCurrent` fails when these"
        << " pages and the registered classes differ, and `Docs.EveryMemberIsDescribed` names each member that has"
        << " no description.\n\n"
        << spaces.size() << " namespaces, " << classes << " classes, " << members << " class members, " << others
        << " other functions, objects and values.\n\n"
        << "| Namespace | Classes | Class members | Other names |\n| --- | --- | --- | --- |\n";
    for (const Namespace &ns : spaces) {
        const std::string label = ns.name == kGlobalPage ? "the global object" : "`" + ns.name + "`";
        out << "| [" << label << "](" << fileOf(ns) << ") | " << ns.classes.size() << " | "
            << memberCounts.at(ns.name) << " | " << ns.others.size() << " |\n";
    }
    out << "\nWhat the columns say:\n\n"
        << "- **Kind**: a constructor (`new` makes an instance with a native object), a method or property of the"
        << " instances, or a static method, property or value of the class object. A read-only property has no"
        << " setter; a write-only one reads as undefined. On a namespace: a function, an object (its own functions,"
        << " properties and values follow it) or a value.\n"
        << "- **Arguments**: what each argument may be, in order, as the member converts it; `none` for no"
        << " argument. A member with several forms (overloads, constructors) has one line per form, chosen by the"
        << " call's argument count. A call with another count, or an argument that does not convert, writes the"
        << " unit's error lines and does nothing. `any`: the member takes whatever it is given. Members written by"
        << " hand declare their forms in the same words; a value no converter describes is said in words, and"
        << " `(optional)` marks an argument that may be left out (`Docs.EveryHandWrittenMemberDeclaresItsForms`"
        << " names a member that does not). The functions and properties of a namespace (and of the objects on it)"
        << " declare theirs the same way (`Docs.EveryNamespaceFunctionDeclaresItsForms` names one that does not);"
        << " an object or a value there has none. For a property, the value it may be set to.\n"
        << "- **Result**: what the call gives back (`undefined` for nothing); for a property, the value read.\n"
        << "- **Description**: what the member does; empty where none is written yet.\n"
        << "- Forms: `number` takes any value that reads as one (text that is no number fails); `integer` is a"
        << " number truncated to a whole one; `string` takes a number as its text, undefined and null as the empty"
        << " string; a class name in code is an instance of that class; `{x, y, z}` links to a record below its"
        << " page's classes, a plain object with those properties (an instance of the record's class is taken too)."
        << " `(unnamed: ...)` marks a converter that does not say its form yet.\n"
        << "- Enumerations: `integer (a gfx::Format value)` takes (or gives) the number of one of the names listed"
        << " under **Enumerations** at the end of the page, where the cell links; scripts have no names for them and"
        << " pass the number (`35` for `gfx::Format` `RGBA8`). `integer (gfx::BufferUsageBit flags)` is a set of"
        << " bits: the sum, or bitwise or, of the values of the flags it holds (`VERTEX` and `UNIFORM`: `8 | 16`,"
        << " which is 24). The lists are read from the declarations in the engine's headers.\n"
        << "- Members are those each class defines itself; inherited ones are on the class it extends. The marker `"
        << kKitMarker << "` that every bound class carries is left out.\n";
    return out.str();
}

std::map<std::string, std::string> generate(Findings &findings) {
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
    std::map<const se::ScriptClass *, std::string> names;
    for (const Namespace &ns : spaces) {
        for (const ClassEntry &entry : ns.classes) names[entry.cls] = qualified(ns, entry.path);
    }
    const ClassNamer namer = [&names](const se::ScriptClass *cls) {
        auto it = names.find(cls);
        return it == names.end() ? std::string() : it->second;
    };
    api::SourceIndex sources(QZ_SOURCE_DIR);
    Describer describer(sources, findings);
    std::map<std::string, size_t> memberCounts;
    api::EnumTable enums;
    enums.readTree(QZ_SOURCE_DIR "/native");
    for (const Namespace &ns : spaces) {
        files[fileOf(ns)] = page(ns, describer, namer, enums, findings, &memberCounts[ns.name]);
    }
    files["README.md"] = index(spaces, memberCounts);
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

// Writes the findings of a check, or that there are none; the status.
int report(const std::vector<std::string> &findings, const char *none, const char *what) {
    if (findings.empty()) {
        std::cout << none << "\n";
        return 0;
    }
    for (const std::string &line : findings) std::cerr << line << "\n";
    std::cerr << findings.size() << " " << what << "\n";
    return 1;
}

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool folder = mode == "--out" || mode == "--check";
    const bool check = mode == "--check-descriptions" || mode == "--check-forms" || mode == "--check-hand-forms" ||
                       mode == "--check-function-forms";
    if ((folder && argc != 3) || (!folder && (argc != 2 || !check))) {
        std::cerr << "usage: api_reference --out DIR | --check DIR | --check-descriptions | --check-forms"
                     " | --check-hand-forms | --check-function-forms\n";
        return 2;
    }
    Findings findings;
    const std::map<std::string, std::string> files = generate(findings);
    if (files.empty()) {
        std::cerr << "api_reference: the script engine did not boot\n";
        return 1;
    }
    if (mode == "--check-descriptions") {
        return report(findings.undescribed, "Every member of the script API has a description.",
                      "members without a description of their own: write one `/// ` line, ending in a full stop,"
                      " directly above the line named (a `/// name: ...` line for each row that line makes)");
    }
    if (mode == "--check-forms") {
        return report(findings.unnamed, "Every converter names its script form.",
                      "findings: give each converter a `static void script(ScriptForm &)`; declare each enumeration"
                      " in a header under native/ with values the reference can compute");
    }
    if (mode == "--check-hand-forms") {
        return report(findings.undeclared, "Every member written by hand says what it takes and gives.",
                      "members written by hand without their forms: wrap each in JSB_DECLARE(member, Result,"
                      " Arguments...) (bindings/kit/jsb_kit.h)");
    }
    if (mode == "--check-function-forms") {
        return report(findings.undeclaredFunctions,
                      "Every function and accessor of a namespace says what it takes and gives.",
                      "functions or accessors of namespaces without their forms: attach each with"
                      " kit::attachAll from a table of JSB_DECLARE(kit::handFunction(...), Result, Arguments...)"
                      " (bindings/kit/jsb_kit.h)");
    }
    const fs::path target = argv[2];
    if (mode == "--out") {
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
