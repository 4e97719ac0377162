#pragma once

// What each member takes and gives, in words, from the signatures the binding kit's rows carry: the script form
// of every argument and result as its converter names it, and the records those forms use.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "ApiEnums.h"
#include "bindings/kit/jsb_kit_rows.h"

namespace api {

// The name a script class is listed under ("gfx.Texture"), or empty for a class the reference does not list.
using ClassNamer = std::function<std::string(const se::ScriptClass *)>;

struct RecordSection {
    std::string title;  // the record's name
    std::string anchor; // the id its section carries
    std::vector<std::pair<std::string, std::string>> fields; // name, form
};

struct EnumSection {
    std::string title;  // the native type ("gfx::Format")
    std::string anchor;
    bool flags{false};  // a set of bits, whose values combine
    std::vector<std::pair<std::string, std::string>> values; // name, value
};

// The forms of one page: the records its cells link to are collected as they are met.
class PageForms {
public:
    explicit PageForms(ClassNamer namer) : _namer(std::move(namer)) {}

    // The form `writer` writes, as an argument or a result.
    std::string form(jsb::kit::ScriptForm::Writer writer, bool result);
    // The records met so far, each once, with their fields (whose own records join the list).
    std::vector<RecordSection> records();
    // Converters met that name no form (as the kit spells their types).
    const std::set<std::string> &unnamed() const { return _unnamed; }
    // The enumerations the cells link to, read from the native headers (null: cells name the native type only).
    void useEnums(const EnumTable *enums) { _enums = enums; }
    // The enumerations met so far, each once, after those met in records (call records() first).
    std::vector<EnumSection> enumerations() const;
    // Enumerations met whose declaration, or one of whose values, was not read.
    const std::set<std::string> &unread() const { return _unread; }

    // For the forms' writers.
    std::string className(const std::type_info &type) const;
    std::string recordLink(const std::type_info &type, const char *name, jsb::kit::ScriptForm::Writer fields);
    void noteUnnamed(const std::string &converter) { _unnamed.insert(converter); }
    std::string enumLink(const std::type_info &type);

private:
    struct Record {
        std::string title;
        std::string anchor;
        jsb::kit::ScriptForm::Writer fields;
    };
    ClassNamer _namer;
    std::map<std::string, Record> _records; // by native type
    std::vector<std::string> _order;
    std::set<std::string> _unnamed;
    const EnumTable *_enums{nullptr};
    std::vector<const Enumeration *> _enumOrder;
    std::set<std::string> _unread;
};

// A row's signature in words: one entry per form.
struct Shape {
    bool any{false};      // takes whatever it is given
    bool recordField{false};
    std::vector<std::string> arguments;
    std::string result;   // empty: none (undefined)
    bool hasResult{false};
};
Shape shapeOf(const jsb::kit::Row &row, PageForms &forms);
Shape shapeOf(const jsb::kit::Signature &signature, PageForms &forms);

// A native type's name without the engine's own namespace.
std::string nativeName(const std::type_info &type);

} // namespace api
