/*
 * Turns the signatures that binding rows carry into the words, links and sections of a reference
 * page. shapeOf hands each argument and result writer to PageForms::form, which runs it against a
 * CellForm; that calls back into PageForms for class names and for record and enumeration links.
 * Those callbacks also fill the page's shared lists of what was met, in order of first meeting.
 * Describe the rows first, then call records(), which can meet more records and enumerations in
 * the fields, and only then read enumerations(), unread() and unnamed().
 */
#include "ApiForms.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace api {

namespace {

// The full name, engine namespace included, which keys _records and is looked up in the EnumTable.
// __cxa_demangle allocates its result with malloc, hence std::free as the deleter; on failure the
// raw type name is returned.
std::string demangled(const std::type_info &type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// Searches from the start after each erase, so an occurrence formed by joining the two sides goes
// too. `part` must not be empty: it would be found forever.
void eraseAll(std::string &text, const std::string &part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part)) text.erase(at, part.size());
}

// Each run of other characters becomes one dash: "apienums::Tint" with "enum-" gives
// "enum-apienums-tint". The prefix must not be empty, since back() is read before anything else
// may have been added.
std::string anchorOf(const std::string &title, const char *prefix = "record-") {
    std::string anchor = prefix;
    for (char c : title) {
        if (std::isalnum(static_cast<unsigned char>(c))) anchor += static_cast<char>(std::tolower(c));
        else if (anchor.back() != '-') anchor += '-';
    }
    return anchor;
}

// Writes the forms into text for a cell.
class CellForm final : public jsb::kit::ScriptForm {
public:
    CellForm(PageForms &page, bool result) : _page(page), _result(result) {}
    bool isResult() const override { return _result; }
    void text(const std::string &words) override { _text += words; }
    void boundClass(const std::type_info &type) override { _text += _page.className(type); }
    void record(const std::type_info &type, const char *name, bool plain, Writer fields) override {
        const std::string link = _page.recordLink(type, name, fields);
        const std::string cls = _page.className(type);
        // className marks a type without a listed class by the suffix " (no script class)";
        // finding " (" here is how that case is told apart.
        const bool hasClass = cls.find('`') == 0 && cls.find(" (") == std::string::npos;
        if (_result) {
            _text += plain || !hasClass ? link + " (a new plain object)" : cls + " (a new copy)";
        } else {
            // An argument may be given as an instance or as a plain object with the fields, so
            // both are offered when there is a class.
            _text += hasClass ? cls + " or " + link : link;
        }
    }
    void field(const char *, Writer) override {}
    void enumeration(const std::type_info &type) override { _text += _page.enumLink(type); }
    void unnamed(const std::type_info &converter) override {
        const std::string name = nativeName(converter);
        _page.noteUnnamed(name);
        _text += "(unnamed: `" + name + "`)";
    }
    const std::string &str() const { return _text; }

private:
    PageForms &_page;
    bool _result;
    std::string _text;
};

// Collects a record's field names, or its fields with their forms.
class FieldList final : public jsb::kit::ScriptForm {
public:
    // With a null page only names are collected and the field writers are not run, so a record
    // that contains itself cannot recurse. With a page each field's form is written too, which
    // registers the records and enumerations it meets.
    FieldList(PageForms *page) : _page(page) {}
    bool isResult() const override { return false; }
    void text(const std::string &) override {}
    void boundClass(const std::type_info &) override {}
    void record(const std::type_info &, const char *, bool, Writer) override {}
    void field(const char *name, Writer form) override {
        fields.emplace_back(name, _page ? _page->form(form, false) : std::string());
    }
    void enumeration(const std::type_info &) override {}
    void unnamed(const std::type_info &) override {}
    std::vector<std::pair<std::string, std::string>> fields;

private:
    PageForms *_page;
};

} // namespace

std::string nativeName(const std::type_info &type) {
    std::string name = demangled(type);
    // The prefix is 19 characters and the closing bracket one more: "std::type_identity<int>" has
    // 23, so 3 are kept, "int". A space the demangler left before that bracket is trimmed below.
    if (name.rfind("std::type_identity<", 0) == 0) name = name.substr(19, name.size() - 20);
    eraseAll(name, "jsb::kit::");
    eraseAll(name, "qz::");
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string PageForms::form(jsb::kit::ScriptForm::Writer writer, bool result) {
    CellForm cell(*this, result);
    writer(cell);
    return cell.str();
}

std::string PageForms::className(const std::type_info &type) const {
    const se::ScriptClass *cls = se::ClassRegistry::findInfo(type);
    const std::string listed = cls ? _namer(cls) : std::string();
    // An unregistered class and one the namer leaves out both arrive here as an empty name.
    if (!listed.empty()) return "`" + listed + "`";
    return "`" + nativeName(type) + "` (no script class)";
}

// The first meeting of a type fixes its title and anchor; a later call with another `name` still
// links to that section. The title is the given name, else the listed class name, else the native
// name.
std::string PageForms::recordLink(const std::type_info &type, const char *name, jsb::kit::ScriptForm::Writer fields) {
    const std::string key = demangled(type);
    auto it = _records.find(key);
    if (it == _records.end()) {
        std::string title = name ? name : "";
        if (title.empty()) {
            const se::ScriptClass *cls = se::ClassRegistry::findInfo(type);
            title = cls && !_namer(cls).empty() ? _namer(cls) : nativeName(type);
        }
        it = _records.emplace(key, Record{title, anchorOf(title), fields}).first;
        _order.push_back(key);
    }
    FieldList names(nullptr);
    fields(names);
    std::string list;
    for (size_t i = 0; i < names.fields.size(); ++i) {
        // Four names at most: fields a to e read "a, b, c, d, …", while exactly four get no
        // ellipsis.
        if (i == 4) {
            list += ", …";
            break;
        }
        list += (i ? ", " : "") + names.fields[i].first;
    }
    return "[{" + list + "}](#" + it->second.anchor + ")";
}

std::string PageForms::enumLink(const std::type_info &type) {
    const std::string name = nativeName(type);
    // Looked up by the full name, though the cell shows the shortened one. Without a table nothing
    // is noted as unread.
    const Enumeration *e = _enums ? _enums->find(demangled(type)) : nullptr;
    if (!e) {
        if (_enums) _unread.insert("`" + name + "` is an enumeration whose declaration the reference does not find");
        return "integer (a `" + name + "` value)";
    }
    for (const Enumerator &v : e->values) {
        if (!v.value) _unread.insert("`" + name + "::" + v.name + "` has a value the reference cannot compute");
    }
    // The pointer belongs to the table, which must therefore outlive this page's use of it.
    if (std::find(_enumOrder.begin(), _enumOrder.end(), e) == _enumOrder.end()) _enumOrder.push_back(e);
    const std::string link = "[`" + name + "`](#" + anchorOf(name, "enum-") + ")";
    return isFlagSet(e->name) ? "integer (" + link + " flags)" : "integer (a " + link + " value)";
}

std::vector<EnumSection> PageForms::enumerations() const {
    std::vector<EnumSection> sections;
    for (const Enumeration *e : _enumOrder) {
        std::string title = e->name;
        // The anchor must come out as enumLink made it from nativeName, or the cell's link has no
        // target.
        eraseAll(title, "qz::");
        EnumSection section{title, anchorOf(title, "enum-"), isFlagSet(e->name), {}};
        for (const Enumerator &v : e->values) {
            std::string value = "(not read)";
            if (v.value) {
                value = std::to_string(*v.value);
                char hex[24];
                std::snprintf(hex, sizeof(hex), "0x%llX", static_cast<unsigned long long>(*v.value));
                // Hexadecimal is added only to flags above 9, where it differs from the decimal: 4
                // stays "4", 16 becomes "16 (0x10)".
                if (section.flags && *v.value > 9) value += std::string(" (") + hex + ")";
            }
            section.values.emplace_back(v.name, value);
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

std::vector<RecordSection> PageForms::records() {
    std::vector<RecordSection> sections;
    // Describing a record's fields may meet further records: they join the end of the order.
    for (size_t i = 0; i < _order.size(); ++i) {
        const Record record = _records.at(_order[i]);
        FieldList list(this);
        record.fields(list);
        sections.push_back({record.title, record.anchor, std::move(list.fields)});
    }
    return sections;
}

Shape shapeOf(const jsb::kit::Row &row, PageForms &forms) {
    // A row without a signature gives an empty Shape, with hasResult false.
    return row.signature ? shapeOf(*row.signature, forms) : Shape{};
}

Shape shapeOf(const jsb::kit::Signature &sig, PageForms &forms) {
    Shape shape;
    const jsb::kit::Signature *signature = &sig;
    shape.any = (signature->flags & jsb::kit::Signature::kAnyArguments) != 0;
    shape.recordField = (signature->flags & jsb::kit::Signature::kRecordField) != 0;
    for (uint8_t i = 0; i < signature->count; ++i) {
        shape.arguments.push_back(forms.form(signature->arguments[i], false));
    }
    if (signature->result) {
        shape.result = forms.form(signature->result, true);
        // Kept apart from the text, since a writer that puts out no words would leave `result`
        // empty as well.
        shape.hasResult = true;
    }
    return shape;
}

} // namespace api
