// The reader of the engine's enumerations: what it reads from the native headers must be what the compiler makes
// of the same declarations, name for name and value for value, and the reference's cells link to the lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api-reference/ApiEnums.h"
#include "api-reference/ApiForms.h"
#include "bindings/kit/jsb_kit.h"
#include "editor-support/spine/Atlas.h"
#include "extensions/assets-manager/AssetsManagerEx.h"
#include "geometry/ShapeBase.h"
#include "renderer/gfx-device/Formats.h"
#include "scene/Light.h"
#include "scene/Node.h"

namespace {

// A name of an enumeration and the value the compiler gives it.
struct Named {
    const char *enumeration;
    const char *name;
    long long value;
};
#define QZ_VALUE(E, N) Named{#E, #N, static_cast<long long>(E::N)}
#define QZ_FORMAT_VALUE(name, ...) QZ_VALUE(qz::gfx::Format, name),
#define QZ_USAGE_VALUE(name, value) QZ_VALUE(qz::gfx::BufferUsageBit, name),
#define QZ_TEXTURE_FLAG_VALUE(name, value) QZ_VALUE(qz::gfx::TextureFlagBit, name),
#define QZ_STATE(name) QZ_VALUE(qz::extension::AssetsManagerEx::State, name)

// Every name of each enumeration, in declaration order. The device lists are written through their (name,
// value) lists, so the compiler's values of every name they hold are here; the others are written out.
const Named kCompiled[] = {
    // Made by a list macro of its own file, with a closing value after the list.
    QZ_GFX_FORMATS(QZ_FORMAT_VALUE) QZ_VALUE(qz::gfx::Format, COUNT),
    // Made by a declaring macro over a list of hexadecimal bits; the next has a gap in its bits.
    QZ_GFX_BUFFER_USAGE_BIT(QZ_USAGE_VALUE) QZ_GFX_TEXTURE_FLAG_BIT(QZ_TEXTURE_FLAG_VALUE)
    // Flags with combinations of earlier names.
    QZ_VALUE(qz::TransformBit, NONE), QZ_VALUE(qz::TransformBit, POSITION), QZ_VALUE(qz::TransformBit, ROTATION),
    QZ_VALUE(qz::TransformBit, SCALE), QZ_VALUE(qz::TransformBit, SKEW), QZ_VALUE(qz::TransformBit, RS),
    QZ_VALUE(qz::TransformBit, TRS),
    // Implicit increments from an explicit first value.
    QZ_VALUE(qz::scene::LightType, DIRECTIONAL), QZ_VALUE(qz::scene::LightType, SPHERE),
    QZ_VALUE(qz::scene::LightType, SPOT), QZ_VALUE(qz::scene::LightType, POINT),
    QZ_VALUE(qz::scene::LightType, RANGED_DIRECTIONAL), QZ_VALUE(qz::scene::LightType, UNKNOWN),
    // An unscoped enumeration that starts at 1.
    QZ_VALUE(spine::Format, Format_Alpha), QZ_VALUE(spine::Format, Format_Intensity),
    QZ_VALUE(spine::Format, Format_LuminanceAlpha), QZ_VALUE(spine::Format, Format_RGB565),
    QZ_VALUE(spine::Format, Format_RGBA4444), QZ_VALUE(spine::Format, Format_RGB888),
    QZ_VALUE(spine::Format, Format_RGBA8888),
    // Explicit values with gaps: one nested in a class, one of single bits.
    QZ_STATE(NOT_INITIALIZED), QZ_STATE(READY_TO_CHECK), QZ_STATE(VERSION_FETCH_PENDING), QZ_STATE(FETCHING_VERSION),
    QZ_STATE(VERSION_FETCHED), QZ_STATE(MANIFEST_FETCH_PENDING), QZ_STATE(FETCHING_MANIFEST),
    QZ_STATE(MANIFEST_FETCHED), QZ_STATE(UPDATE_AVAILABLE), QZ_STATE(PREPARING_UPDATE), QZ_STATE(UPDATE_PREPARED),
    QZ_STATE(DOWNLOADING_ASSETS), QZ_STATE(NO_UPDATE_NEEDED), QZ_STATE(UPDATE_INCOMPLETE),
    QZ_VALUE(qz::geometry::ShapeType, RAY), QZ_VALUE(qz::geometry::ShapeType, LINE),
    QZ_VALUE(qz::geometry::ShapeType, SPHERE), QZ_VALUE(qz::geometry::ShapeType, AABB),
    QZ_VALUE(qz::geometry::ShapeType, PLANE), QZ_VALUE(qz::geometry::ShapeType, TRIANGLE),
    QZ_VALUE(qz::geometry::ShapeType, FRUSTUM), QZ_VALUE(qz::geometry::ShapeType, FRUSTUM_ACCURATE),
    QZ_VALUE(qz::geometry::ShapeType, CAPSULE), QZ_VALUE(qz::geometry::ShapeType, SPLINE),
};

TEST(ApiEnums, TheEngineEnumerationsReadAsTheCompilerMakesThem) {
    api::EnumTable table;
    table.readTree(QZ_SOURCE_DIR "/native");
    std::vector<std::string> enumerations;
    for (const Named &n : kCompiled) {
        if (enumerations.empty() || enumerations.back() != n.enumeration) enumerations.push_back(n.enumeration);
    }
    for (const std::string &name : enumerations) {
        SCOPED_TRACE(name);
        const api::Enumeration *read = table.find(name);
        ASSERT_NE(read, nullptr);
        std::vector<std::string> compiledNames;
        for (const Named &n : kCompiled) {
            if (n.enumeration != name) continue;
            compiledNames.push_back(n.name);
            auto it = std::find_if(read->values.begin(), read->values.end(),
                                   [&](const api::Enumerator &e) { return e.name == n.name; });
            ASSERT_NE(it, read->values.end()) << n.name;
            EXPECT_EQ(it->value, std::optional<long long>(n.value)) << n.name;
        }
        std::vector<std::string> readNames;
        for (const api::Enumerator &e : read->values) readNames.push_back(e.name);
        EXPECT_EQ(readNames, compiledNames);
    }
}

// The forms of values the engine's headers do not use yet, each computed by hand: the reader must follow C++'s
// rules for them too, and leave what it cannot compute unread rather than guess.
TEST(ApiEnums, ConstantExpressionsFollowTheLanguagesRules) {
    const char *text = R"(
#define LIST(X) X(First, 0x10) X(Second, 0b101)
#define ENTRY(name, value) name = (value),
namespace outer::inner {
enum class Listed : uint16_t { LIST(ENTRY) Third };
namespace { enum Hidden { H = 1 }; }
}
namespace outer {
/* enum class Commented { Nothing = 1 }; */
struct Holder {
    enum Plain { ZERO, TWO = 2, THREE, BIG = 1'000 };
    const char *text = "enum class InText { X = 1 };";
};
enum class Derived : uint32_t {
    Shifted = 1 << 3,
    Both = Shifted | 0x3,
    FromOther = Holder::Plain::THREE + 1,
    FromUnscoped = Holder::BIG * 2,
    Octal = 010,
    Cast = static_cast<uint32_t>(inner::Listed::Third) - 1,
    Wrapped = static_cast<uint8_t>(-1),
    Negated = ~0u,
    Unknown = sizeof(int),
    AfterUnknown,
    Again = (Shifted >> 1) % 3,
};
void f() { enum Local { L = 5 }; }
} // namespace outer
)";
    api::EnumTable table;
    table.readText(text, "fixture.h");
    struct Case {
        const char *enumeration;
        const char *name;
        std::optional<long long> value;
    };
    const Case cases[] = {
        {"outer::inner::Listed", "First", 16},   {"outer::inner::Listed", "Second", 5},
        {"outer::inner::Listed", "Third", 6},    {"outer::Holder::Plain", "ZERO", 0},
        {"outer::Holder::Plain", "TWO", 2},      {"outer::Holder::Plain", "THREE", 3},
        {"outer::Holder::Plain", "BIG", 1000},   {"outer::Derived", "Shifted", 8},
        {"outer::Derived", "Both", 11},          {"outer::Derived", "FromOther", 4},
        {"outer::Derived", "FromUnscoped", 2000}, {"outer::Derived", "Octal", 8},
        {"outer::Derived", "Cast", 5},           {"outer::Derived", "Wrapped", 255},
        {"outer::Derived", "Negated", 4294967295LL}, {"outer::Derived", "Unknown", std::nullopt},
        {"outer::Derived", "AfterUnknown", std::nullopt}, {"outer::Derived", "Again", 1},
        {"outer::inner::(anonymous namespace)::Hidden", "H", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.enumeration) + "::" + c.name);
        const api::Enumeration *e = table.find(c.enumeration);
        ASSERT_NE(e, nullptr);
        auto it = std::find_if(e->values.begin(), e->values.end(),
                               [&](const api::Enumerator &v) { return v.name == c.name; });
        ASSERT_NE(it, e->values.end());
        EXPECT_EQ(it->value, c.value);
    }
    EXPECT_EQ(table.find("outer::Commented"), nullptr);
    EXPECT_EQ(table.find("outer::Holder::InText"), nullptr);
    EXPECT_EQ(table.find("outer::Local"), nullptr);
    EXPECT_EQ(table.find("outer::f::Local"), nullptr);
}

} // namespace

namespace apienums {
enum class Tint : int32_t { Red = 1, Green = 4 };
enum class FaceMask : uint32_t { Front = 1, Back = 2 };
struct Paint {
    void setTint(Tint) {}
    FaceMask faces() const { return FaceMask::Front; }
};
} // namespace apienums

namespace {

// A cell names the enumeration and links to its list; the page lists each enumeration once, flags marked.
TEST(ApiEnums, CellsLinkToTheListOfNamesAndValues) {
    api::EnumTable table;
    table.readText("namespace apienums { enum class Tint : int32_t { Red = 1, Green = 4 };\n"
                   "enum class FaceMask : uint32_t { Front = 1, Back = 2, Both = Front | Back, All = 0x10 }; }",
                   "paint.h");
    api::PageForms forms([](const se::ScriptClass *) { return std::string(); });
    forms.useEnums(&table);
    constexpr jsb::kit::Row rows[] = {JSB_METHOD(setTint, &apienums::Paint::setTint),
                                      JSB_METHOD(faces, &apienums::Paint::faces),
                                      JSB_METHOD(tintAgain, &apienums::Paint::setTint)};
    EXPECT_EQ(api::shapeOf(rows[0], forms).arguments,
              std::vector<std::string>{"integer (a [`apienums::Tint`](#enum-apienums-tint) value)"});
    EXPECT_EQ(api::shapeOf(rows[1], forms).result, "integer ([`apienums::FaceMask`](#enum-apienums-facemask) flags)");
    api::shapeOf(rows[2], forms);
    forms.records();
    const std::vector<api::EnumSection> sections = forms.enumerations();
    ASSERT_EQ(sections.size(), 2U);
    EXPECT_EQ(sections[0].title, "apienums::Tint");
    EXPECT_FALSE(sections[0].flags);
    EXPECT_EQ(sections[0].values, (std::vector<std::pair<std::string, std::string>>{{"Red", "1"}, {"Green", "4"}}));
    EXPECT_EQ(sections[1].anchor, "enum-apienums-facemask");
    EXPECT_TRUE(sections[1].flags);
    EXPECT_EQ(sections[1].values, (std::vector<std::pair<std::string, std::string>>{
                                      {"Front", "1"}, {"Back", "2"}, {"Both", "3"}, {"All", "16 (0x10)"}}));
    EXPECT_TRUE(forms.unread().empty());
}

} // namespace
