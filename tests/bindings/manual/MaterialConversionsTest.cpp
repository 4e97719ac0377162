// Material property values read from script on a real engine: the alternative each kind and shape of value picks,
// textures only from objects of the texture classes (a node, which has "_id", is refused), refused values leaving
// the property as it was, and lists for array uniforms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/Texture2D.h"
#include "bindings/auto/jsb_material_conversions.h"
#include "bindings/manual/UnitEngineFixtures.h"

namespace {

using qz::MaterialProperty;
using qz::MaterialPropertyVariant;

class MaterialConversions : public qztest::SceneUnitsTest {
protected:
    // Reads the script value into a property that holds a float 42 beforehand.
    bool read(const std::string &source, MaterialProperty &out) {
        // The suffix makes this the float alternative. The known start value lets a test tell a
        // refused value, which leaves 42 in place, from a converted one.
        out = 42.0F;
        return jsb::kit::Conv<MaterialProperty>::from(eval(source), out);
    }
};

TEST_F(MaterialConversions, EachShapePicksItsAlternative) {
    // The number is the position of the alternative in the variant, so reordering the variant's
    // types means renumbering this table. A fraction and a whole number part ways here: 2.5 is
    // held as a float at 1, 3 as an int32_t at 2.
    const struct {
        const char *source;
        size_t alternative;
    } cases[] = {
        {"undefined", 0},
        {"null", 0},
        {"2.5", 1},
        {"3", 2},
        {"({x: 1, y: 2})", 3},
        {"({x: 1, y: 2, z: 3})", 4},
        {"({x: 1, y: 2, z: 3, w: 4})", 5},
        {"({_val: 0xFF0080FF})", 6},
        {"({m00: 1, m01: 0, m02: 0, m03: 0, m04: 1, m05: 0, m06: 0, m07: 0, m08: 1})", 7},
        {"(function () { var m = {}; for (var i = 0; i < 16; ++i) m['m' + (i < 10 ? '0' : '') + i] = i; return m; })()", 8},
        {"({x: 0, y: 0, z: 0, w: 1, getEulerAngles: function () {}})", 9},
        {"new jsb.Texture2D()", 10},
        {"({_id: 'plain'})", 10},
        {"({})", 11},
    };
    for (const auto &c : cases) {
        MaterialProperty value;
        EXPECT_TRUE(read(c.source, value)) << c.source;
        EXPECT_EQ(value.index(), c.alternative) << c.source;
    }

    MaterialProperty value;
    ASSERT_TRUE(read("({_val: 0xFF0080FF})", value));
    // The packed number has red in its lowest byte: 0xFF0080FF gives red 0xFF, green 0x80, blue 0
    // and alpha 0xFF.
    const qz::Color colour = std::get<qz::Color>(value);
    EXPECT_EQ(colour.r, 0xFF);
    EXPECT_EQ(colour.g, 0x80);
    EXPECT_EQ(colour.a, 0xFF);
    ASSERT_TRUE(read("({x: 1, y: 2, z: 3, w: 4})", value));
    EXPECT_EQ(std::get<qz::Vec4>(value), (qz::Vec4{1, 2, 3, 4}));
    // The texture is kept in a global so that the later eval finds the same script object and its
    // native pointer can be compared with the one converted.
    ASSERT_TRUE(read("globalThis.tex = new jsb.Texture2D(); tex", value));
    const auto &texture = std::get<qz::IntrusivePtr<qz::TextureBase>>(value);
    EXPECT_NE(texture, nullptr);
    EXPECT_EQ(texture.get(), se::nativeOf<qz::TextureBase>(eval("tex").asObject()));
}

TEST_F(MaterialConversions, ObjectsOfOtherClassesAndOtherKindsAreRefused) {
    const char *refused[] = {"new jsb.Node('has an _id')", "new jsb.BufferAsset()", "'text'", "true"};
    for (const char *source : refused) {
        MaterialProperty value;
        EXPECT_FALSE(read(source, value)) << source;
        // std::get throws when another alternative is held, so this checks the kind as well as the
        // number.
        EXPECT_EQ(std::get<float>(value), 42.0F) << source << ": the property keeps what it held";
    }
}

TEST_F(MaterialConversions, ArraysGiveListsAndOneBadElementStaysEmpty) {
    MaterialPropertyVariant variant;
    // Each element picks its alternative on its own, so one list can mix an integer and a float.
    ASSERT_TRUE(jsb::kit::Conv<MaterialPropertyVariant>::from(eval("[1, 2.5]"), variant));
    const auto &list = std::get<qz::MaterialPropertyList>(variant);
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(std::get<int32_t>(list[0]), 1);
    EXPECT_EQ(std::get<float>(list[1]), 2.5F);

    // The capture starts after the first conversion, so the log holds only what the list with the
    // bad element writes.
    setest::LogCapture capture;
    // A refused element does not refuse the list: the conversion still returns true, the log names
    // index 0, and that place holds the empty alternative.
    ASSERT_TRUE(jsb::kit::Conv<MaterialPropertyVariant>::from(eval("[new jsb.Node('n'), 7]"), variant));
    const std::string log = capture.take();
    EXPECT_NE(log.find("vector qz::MaterialProperty convert error at 0"), std::string::npos) << log;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(std::get<qz::MaterialPropertyList>(variant)[0]));

    // The variant held a list until now. Setting a single property first gives the refused value
    // something recognisable to leave alone. Reading it back takes two steps, the outer variant
    // and then the property inside.
    variant = MaterialProperty{1.0F};
    EXPECT_FALSE(jsb::kit::Conv<MaterialPropertyVariant>::from(eval("false"), variant));
    EXPECT_EQ(std::get<float>(std::get<MaterialProperty>(variant)), 1.0F);
}

TEST_F(MaterialConversions, StoredValuesGoToScriptAsValuesThatOutliveTheirStorage) {
    se::Value out;
    // A default variant holds an empty property, which script sees as undefined and not as null.
    ASSERT_TRUE(jsb::kit::Conv<MaterialPropertyVariant>::to(MaterialPropertyVariant{}, out));
    EXPECT_TRUE(out.isUndefined());
    ASSERT_TRUE(jsb::kit::Conv<MaterialPropertyVariant>::to(
        MaterialPropertyVariant{qz::MaterialPropertyList{MaterialProperty{1.5F}, MaterialProperty{int32_t{3}}}}, out));
    engine->globalObject()->writeProperty("list", out);
    // One number checks length, order and values together: 2 * 100 + 1.5 * 10 + 3 = 218. All of
    // these are exact in binary, so comparing for equality is sound.
    EXPECT_EQ(number("list.length * 100 + list[0] * 10 + list[1]"), 218.0);

    // The stored value is replaced (its memory freed) while the script object lives on.
    auto stored = std::make_unique<MaterialPropertyVariant>(MaterialProperty{qz::Vec3{1, 2, 3}});
    ASSERT_TRUE(jsb::kit::Conv<MaterialPropertyVariant>::to(*stored, out));
    // The global keeps the script object reachable through the collection below, which would
    // otherwise be free to take it once out is reused.
    engine->globalObject()->writeProperty("v", out);
    *stored = MaterialProperty{qz::Mat4{}};
    // The matrix has already overwritten the vector's place and now the memory goes too. A script
    // object that pointed into the variant would no longer read 1, 2, 3.
    stored.reset();
    gc();
    const qz::Vec3 *view = se::nativeOf<qz::Vec3>(eval("v").asObject());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(*view, (qz::Vec3{1, 2, 3}));

    // A texture asset with a script object is that object.
    eval("globalThis.tex = new jsb.Texture2D();");
    auto *texture = se::nativeOf<qz::TextureBase>(eval("tex").asObject());
    ASSERT_TRUE(jsb::kit::Conv<MaterialProperty>::to(MaterialProperty{qz::IntrusivePtr<qz::TextureBase>(texture)}, out));
    ASSERT_TRUE(out.isObject());
    // The objects themselves are compared, so a second script object made for the same texture
    // would fail here.
    EXPECT_EQ(out.asObject(), eval("tex").asObject());
    // A texture alternative holding a null pointer is still a chosen alternative, so it becomes
    // null, unlike the empty property above, which becomes undefined.
    ASSERT_TRUE(jsb::kit::Conv<MaterialProperty>::to(MaterialProperty{qz::IntrusivePtr<qz::gfx::Texture>()}, out));
    EXPECT_TRUE(out.isNull());
}

} // namespace
