#pragma once

// Shader define values, define records and macro patches from script. A boolean is a boolean define, a number an integer one
// (read as a signed 32-bit number), a string a text one; any other value is refused and leaves the define as it
// was. A define record is a plain object whose own properties are the defines; a list of records (one per pass)
// is an array of such objects.

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/MacroRecord.h"
#include "bindings/auto/jsb_conv_text.h"
#include "bindings/kit/jsb_conversions.h"
#include "bindings/kit/jsb_kit_records.h"
#include "scene/MacroPatch.h"

namespace jsb::kit {

template <>
struct Conv<qz::MacroValue> : ConvText<true, "boolean, integer or string", "boolean, integer, string or undefined"> {

    static bool from(const se::Value &v, qz::MacroValue &out);

    // Empty is undefined; the others their script kinds.
    static bool to(const qz::MacroValue &value, se::Value &out);
};

// One define record per pass. Undefined and null empty the list; a value that is not an object is reported and
// fails, as does an object that is not an array (only an array says how many elements it has), leaving the list.
// The list takes the array's length (new entries empty); an element that is an object replaces its entry with the
// defines it names (a value that is refused becomes an empty define), any other element keeps the entry.
struct MacroRecordList {};

template <>
struct Conv<MacroRecordList> : ConvText<true, "array of objects of defines (name: boolean, integer or string)"> {

    static bool from(const se::Value &v, std::vector<qz::MacroRecord> &out);
};

// A macro patch: its define name and value. The scene unit's IMacroPatch class holds it; the morph renderings
// of the asset unit hand lists of them out.
template <>
struct Record<qz::scene::IMacroPatch> : RecordTraits<qz::scene::IMacroPatch> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(name), JSB_FIELD(value));
};
template <>
struct ElementName<qz::scene::IMacroPatch> {
    static const char *get() { return "qz::scene::IMacroPatch"; }
};

} // namespace jsb::kit
