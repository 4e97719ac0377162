#include <string>

#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_global.h"
#include "bindings/manual/jsb_manual_common.h"
#include "bindings/manual/jsb_platform.h"
#include "platform/FontFamilyMapping.h"

namespace {

constexpr const char *kUnit = "bindings/manual/linux/jsb_platform-linux.cpp";

// loadFont(family, source): the file named by url('...') in the source, found through the search paths, is the
// family's from now on (the first file registered for a family stays). Gives the family, or null when the file
// is not found; a missing font is not a failed call.
bool jsbLoadFont(se::CallState &s) {
    const auto &args = s.args();
    if (!jsb::argumentsAtLeast(s, kUnit, 1)) return false;
    std::string family;
    if (!se::sevalue_to_native(args[0], &family)) {
        SE_PRECONDITION_FAIL(kUnit, "jsbLoadFont", "Error processing argument: originalFamilyName");
        return false;
    }
    std::string source;
    if (args.size() > 1 && !se::sevalue_to_native(args[1], &source)) {
        SE_PRECONDITION_FAIL(kUnit, "jsbLoadFont", "Error processing argument: source");
        return false;
    }
    if (auto loaded = qz::loadFontFamily(family, source)) {
        s.rval().assignString(*loaded);
    } else {
        s.rval().assignNull();
    }
    return true;
}
SE_BIND_FUNC(jsbLoadFont);

namespace hand = jsb::kit::hand;
constexpr jsb::kit::HandFunction kFontFunctions[] = {
    /// Registers the font file named by url('...') in the source (second) for the family (first); null if not found.
    JSB_DECLARE(jsb::kit::handFunction("loadFont", _SE(jsbLoadFont)),
                hand::Say<"string (the family), or null when no file is found">, std::string,
                hand::Optional<std::string>),
};

} // namespace

// The function goes on the `jsb` object the global functions made.
bool register_platform_bindings(se::Object * /*global*/) {
    se::Object *jsbObject = jsb::jsbObject();
    if (!jsbObject) return true;
    jsb::kit::attachAll(jsbObject, kFontFunctions);
    return true;
}
