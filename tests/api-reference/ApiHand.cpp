/*
 * Turns a member's signatures into the text of its two table cells. Both entry points pass each
 * signature through shapeOf and then addShape, which picks the wording by the member's kind, and
 * join the collected lines with "<br>". The caller's PageForms is handed to every shapeOf call, so
 * what it gathers builds up across members.
 */
#include "ApiHand.h"

namespace api {

namespace {

std::string joined(const std::vector<std::string> &parts, const char *separator) {
    std::string text;
    // The separator is skipped while the text is still empty, so leading empty parts leave no
    // trace: "" and "x" give "x".
    for (const std::string &part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

std::string argumentsOf(const Shape &shape) {
    if (shape.any) return "any";
    if (shape.arguments.empty()) return "none";
    return joined(shape.arguments, ", ");
}

std::string countsText(const se::MemberRecord &m) {
    if (m.argumentCounts.empty()) return "any";
    std::vector<std::string> counts;
    for (int count : m.argumentCounts) counts.push_back(std::to_string(count));
    // The last count alone picks the noun: {1, 2} gives "1 or 2 values", {1} gives "1 value". The
    // early return above keeps back() off an empty list.
    return joined(counts, " or ") + (m.argumentCounts.back() == 1 ? " value" : " values");
}

bool isAccessor(const se::MemberRecord &m) {
    return m.kind == se::MemberKind::Accessor || m.kind == se::MemberKind::StaticAccessor;
}

// One form's arguments and result in words, as the member's kind shows them: a property the value it is set to
// and the value read, a constructor no result.
void addShape(const Shape &shape, const se::MemberRecord &m, std::vector<std::string> &arguments,
              std::vector<std::string> &results) {
    if (isAccessor(m)) {
        if (m.setter && !shape.arguments.empty()) arguments.push_back(shape.arguments.front());
        results.push_back(m.getter ? shape.result : "undefined");
    } else if (m.kind == se::MemberKind::Constructor) {
        arguments.push_back(argumentsOf(shape));
    } else {
        arguments.push_back(argumentsOf(shape));
        results.push_back(shape.hasResult ? shape.result : "undefined");
    }
}

} // namespace

Cells rowCells(const jsb::kit::Row &row, const se::MemberRecord &m, PageForms &forms, std::vector<int> &undeclared) {
    std::vector<const jsb::kit::Row *> shapes;
    if (row.forms) {
        for (uint16_t f = 0; f < row.formCount; ++f) shapes.push_back(&row.forms[f]);
    } else {
        shapes.push_back(&row);
    }
    std::vector<std::string> arguments, results;
    for (const jsb::kit::Row *form : shapes) {
        if (!form->signature) { // a body written by hand that does not say what it takes: only its count
            undeclared.push_back(form->line);
            // A negative argc means no fixed count. No result is added here, so the result cell
            // can have fewer lines than the arguments cell.
            if (!isAccessor(m)) arguments.push_back(form->argc >= 0 ? std::to_string(form->argc) + " values" : "any");
            continue;
        }
        addShape(shapeOf(*form->signature, forms), m, arguments, results);
    }
    return {joined(arguments, "<br>"), joined(results, "<br>")};
}

bool handCells(const se::MemberRecord &m, PageForms &forms, Cells &out) {
    // Clears what an earlier call left, since callers may reuse one Cells.
    out = {};
    if (m.kind == se::MemberKind::StaticValue) return true; // a value: nothing is called
    if (!m.declared) {
        if (!isAccessor(m)) out.arguments = countsText(m);
        return false;
    }
    std::vector<std::string> arguments, results;
    // The record's pointer must refer to a kit Signature; the cast does not check it.
    addShape(shapeOf(*static_cast<const jsb::kit::Signature *>(m.declared), forms), m, arguments, results);
    out = {joined(arguments, "<br>"), joined(results, "<br>")};
    return true;
}

} // namespace api
