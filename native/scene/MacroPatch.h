#pragma once

// A define a shader variant adds on top of its pass's defines, on its own so that what hands lists of them around
// (models, morph renderings, the script conversions) need not see the whole pass.

#include <string>

#include "base/MacroRecord.h"

namespace qz::scene {

// A define to add for one shader variant.
struct IMacroPatch {
    std::string name;
    MacroValue value;
    bool operator==(const IMacroPatch &) const = default;
};

} // namespace qz::scene
