#pragma once

// The reference's words for a converter whose form is plain text: one text for both directions, or one for what
// script passes and one for what script is given. A converter takes them as a base beside its from and to:
//     struct Conv<Tag> : ConvText<true, "integer or null", "integer"> { static bool from(...); };

#include <type_traits>
#include <typeinfo>

#include "bindings/kit/jsb_conversions.h"
#include "bindings/kit/jsb_kit_hand.h"

namespace jsb::kit {

template <bool Fallible, hand::Words Argument, hand::Words Result = Argument>
struct ConvText {
    static constexpr bool fallible = Fallible;
    static void script(ScriptForm &f) { f.text(f.isResult() ? Result.text : Argument.text); }
};

// The same for a converter of objects of bound classes: the class of the native type N, then the words.
template <bool Fallible, hand::Words After>
struct ClassConvText {
    static constexpr bool fallible = Fallible;
    template <typename N>
    static void script(ScriptForm &f) {
        f.boundClass(typeid(std::remove_cv_t<std::remove_pointer_t<N>>));
        f.text(After.text);
    }
};

} // namespace jsb::kit
