/*
 * Turns script values into single shader defines or lists of define records, and a single define
 * back into a script value. The list reader hands the properties of object elements to the
 * single-define reader and ignores its refusals; it can fail only before the list is changed.
 */
#include "bindings/auto/jsb_macro_conversions.h"

#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"

namespace jsb::kit {

bool Conv<qz::MacroValue>::from(const se::Value &v, qz::MacroValue &out) {
    if (v.isBoolean()) {
        out = v.asBoolean();
    } else if (v.isNumber()) {
        out = static_cast<int32_t>(v.asInt32());
    } else if (v.isString()) {
        std::string text;
        if (!Conv<std::string>::from(v, text)) return false;
        out = std::move(text);
    } else {
        return false;
    }
    return true;
}

bool Conv<qz::MacroValue>::to(const qz::MacroValue &value, se::Value &out) {
    return variantToScript(value, out);
}

bool Conv<MacroRecordList>::from(const se::Value &v, std::vector<qz::MacroRecord> &out) {
    if (v.isNullOrUndefined()) {
        out.clear();
        return true;
    }
    if (!v.isObject()) {
        reportConversion(__LINE__, "sevalue_to_native",
                         "sevalue_to_native(qzstd::vector<qz::MacroRecord>), not an object");
        return false;
    }
    se::Object *array = v.asObject();
    uint32_t length = 0;
    if (!readArrayLength(array, &length)) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
        return false;
    }
    // Entries below the new length survive the resize, so an element skipped in the loop keeps its
    // old record: two records read from [null, {A: 1}, {}] become the old first, {A: 1} and an
    // empty one.
    out.resize(length);
    se::Value element;
    for (uint32_t i = 0; i < length; ++i) {
        if (!array->elementAt(i, &element) || !element.isObject()) continue;
        std::vector<std::string> names;
        element.asObject()->ownPropertyNames(&names);
        qz::MacroRecord record;
        se::Value item;
        for (const std::string &name : names) {
            // Made anew for each name, so a refused value is stored as an empty define, not as the
            // previous one.
            qz::MacroValue value;
            if (element.asObject()->readPropertyByText(name, &item)) Conv<qz::MacroValue>::from(item, value);
            record.emplace(name, std::move(value));
        }
        out[i] = std::move(record);
    }
    return true;
}

} // namespace jsb::kit
