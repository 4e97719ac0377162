// The reference's words for what members take and give, from rows over native members of known types: each
// argument and result as its converter reads or writes it (a tag changes the form, not only the type), records
// with their fields, classes by the name they are listed under, and the descriptions read from the sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api-reference/ApiForms.h"
#include "api-reference/ApiHand.h"
#include "api-reference/ApiSources.h"
#include "bindings/kit/jsb_kit.h"

namespace apitest {

enum class Mode : int32_t { Off, On };

struct Extent {
    float width{0};
    int32_t depth{0};
    std::vector<std::string> tags;
};

// A value with a converter that names no form.
struct Token {
    int32_t id{0};
};

struct Probe {
    Probe() = default;
    Probe(float, Mode) {}
    int32_t count(float, const std::string &) { return 0; }
    void reserve(uint32_t) {}
    uint64_t bytes() const { return 0; }
    void setMode(Mode) {}
    void setLimit(std::optional<float>) {}
    void onDone(std::function<void(int32_t)>) {}
    Probe *next() { return nullptr; }
    void follow(Probe *) {}
    void resize(const Extent &) {}
    Extent extent() const { return {}; }
    void take(Token) {}
    float scale{1};
};

} // namespace apitest

template <>
struct jsb::kit::Record<apitest::Extent> : jsb::kit::RecordTraits<apitest::Extent> {
    static constexpr const char *name = "Extent";
    static constexpr bool plain = true;
    static constexpr auto fields = std::make_tuple(JSB_FIELD(width), JSB_FIELD(depth), JSB_FIELD(tags));
};
template <>
struct jsb::kit::Conv<apitest::Token> {
    static bool from(const se::Value &, apitest::Token &) { return true; }
};

namespace {

using apitest::Probe;
using jsb::kit::Args;
using jsb::kit::As;
using jsb::kit::Default;
using jsb::kit::Row;
using jsb::kit::Size;

// A text argument (numbers are taken as their text, undefined and null as the empty string: the index says so).
constexpr const char *kText = "string";

constexpr Row kProbeRows[] = {
    JSB_METHOD(count, &Probe::count),
    JSB_METHOD_WITH(reserve, Default, Args<Size>, &Probe::reserve),
    JSB_METHOD(bytes, &Probe::bytes),
    JSB_METHOD_AS(bytes32, As<int32_t>, &Probe::bytes),
    JSB_METHOD(setMode, &Probe::setMode),
    JSB_METHOD(setLimit, &Probe::setLimit),
    JSB_METHOD(onDone, &Probe::onDone),
    JSB_METHOD(next, &Probe::next),
    JSB_METHOD(follow, &Probe::follow),
    JSB_METHOD(resize, &Probe::resize),
    JSB_METHOD(extent, &Probe::extent),
    JSB_METHOD(take, &Probe::take),
    JSB_ACCESSOR(scale, &Probe::scale),
};
constexpr Row kProbeAny = JSB_NEW_ANY(Probe);
constexpr Row kProbeForms[] = {JSB_NEW(0, Probe), JSB_NEW(1, Probe, float, apitest::Mode)};
constexpr Row kProbeNew = JSB_CONSTRUCTORS(kProbeForms);

// The class the tests list Probe under. The reference only compares class pointers, so any distinct address
// stands for a registered class here.
alignas(8) unsigned char g_probeClass[8];
se::ScriptClass *probeClass() { return reinterpret_cast<se::ScriptClass *>(g_probeClass); }

class ApiForms : public ::testing::Test {
protected:
    void SetUp() override { se::ClassRegistry::set<Probe>(probeClass()); }
    void TearDown() override { se::ClassRegistry::clear(); }
    const Row &row(const char *name) const {
        for (const Row &r : kProbeRows) {
            if (std::string(r.name) == name) return r;
        }
        ADD_FAILURE() << "no row " << name;
        return kProbeRows[0];
    }
    api::Shape shape(const Row &r) { return api::shapeOf(r, forms); }
    api::PageForms forms{[](const se::ScriptClass *cls) { return cls == probeClass() ? "test.Probe" : ""; }};
};

// Each case: a member, the forms of its arguments in order, and of its result (empty: it gives nothing).
struct Case {
    const char *member;
    std::vector<std::string> arguments;
    std::string result;
};

TEST_F(ApiForms, ArgumentsAndResultsAreNamedAsTheirConvertersReadAndWriteThem) {
    const std::string extent = "[{width, depth, tags}](#record-extent)";
    const Case cases[] = {
        {"count", {"number", kText}, "integer"},
        // The tag reads a size: a whole number from 0, not any number wrapped to 32 bits.
        {"reserve", {"whole number from 0 (a size or count)"}, ""},
        // 64-bit results reach script as big integers; read as 32 bits they are plain integers.
        {"bytes", {}, "bigint"},
        {"bytes32", {}, "integer"},
        {"setMode", {"integer (a `apitest::Mode` value)"}, ""},
        {"setLimit", {"number, undefined or null (none)"}, ""},
        {"onDone", {"function, undefined or null"}, ""},
        {"next", {}, "`test.Probe` or null"},
        {"follow", {"`test.Probe`, undefined or null"}, ""},
        {"resize", {extent}, ""},
        {"extent", {}, extent + " (a new plain object)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        const api::Shape s = shape(row(c.member));
        EXPECT_FALSE(s.any);
        EXPECT_EQ(s.arguments, c.arguments);
        EXPECT_EQ(s.hasResult, !c.result.empty());
        EXPECT_EQ(s.result, c.result);
    }
}

TEST_F(ApiForms, RecordsAreListedOnceWithTheFormOfEachField) {
    shape(row("resize"));
    shape(row("extent"));
    const std::vector<api::RecordSection> records = forms.records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].title, "Extent");
    EXPECT_EQ(records[0].anchor, "record-extent");
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"width", "number"}, {"depth", "integer"}, {"tags", std::string("array of ") + kText}};
    EXPECT_EQ(records[0].fields, fields);
}

TEST_F(ApiForms, AccessorsConstructorsAndUnnamedConverters) {
    const api::Shape scale = shape(row("scale"));
    EXPECT_EQ(scale.result, "number");
    EXPECT_EQ(scale.arguments, std::vector<std::string>{"number"});
    EXPECT_FALSE(scale.recordField);

    EXPECT_TRUE(shape(kProbeAny).any);
    ASSERT_EQ(kProbeNew.formCount, 2U);
    EXPECT_TRUE(shape(kProbeNew.forms[0]).arguments.empty());
    EXPECT_EQ(shape(kProbeNew.forms[1]).arguments,
              (std::vector<std::string>{"number", "integer (a `apitest::Mode` value)"}));

    // A converter without a form shows as unnamed and is collected for the check.
    const api::Shape take = shape(row("take"));
    ASSERT_EQ(take.arguments.size(), 1U);
    EXPECT_NE(take.arguments[0].find("unnamed"), std::string::npos);
    ASSERT_EQ(forms.unnamed().size(), 1U);
    EXPECT_NE(forms.unnamed().begin()->find("apitest::Token"), std::string::npos);
}

// ---- members written by hand ----------------------------------------------------------------------------------

namespace hand = jsb::kit::hand;

bool handBody(se::CallState &, const Row &) { return true; }

// Hand-written rows declaring the native types of Probe's members: they read as the kit's own rows over those
// members do.
constexpr Row kHandRows[] = {
    JSB_DECLARE(JSB_CUSTOM(Method, "count", &handBody), int32_t, float, std::string),
    JSB_DECLARE(JSB_CUSTOM(Method, "setMode", &handBody), void, apitest::Mode),
    JSB_DECLARE(JSB_CUSTOM(Method, "setLimit", &handBody), void, std::optional<float>),
    JSB_DECLARE(JSB_CUSTOM(Method, "onDone", &handBody), void, std::function<void(int32_t)>),
    JSB_DECLARE(JSB_CUSTOM(Method, "next", &handBody), Probe *),
    JSB_DECLARE(JSB_CUSTOM(Method, "follow", &handBody), void, Probe *),
    JSB_DECLARE(JSB_CUSTOM(Method, "resize", &handBody), void, apitest::Extent),
    JSB_DECLARE(JSB_CUSTOM(Method, "extent", &handBody), apitest::Extent),
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("scale", &handBody, &handBody), float, float),
};

TEST_F(ApiForms, AHandWrittenMemberDeclaresItsFormsInTheWordsOfTheKitsOwnRows) {
    for (const Row &declared : kHandRows) {
        SCOPED_TRACE(declared.name);
        const api::Shape own = shape(declared);
        const api::Shape generated = shape(row(declared.name));
        EXPECT_EQ(own.arguments, generated.arguments);
        EXPECT_EQ(own.hasResult, generated.hasResult);
        EXPECT_EQ(own.result, generated.result);
        EXPECT_FALSE(own.any);
    }
}

// What no converter says is written around the converters' own words; the words stand where none fits.
TEST_F(ApiForms, WhatNoConverterSaysIsWrittenAroundTheConvertersForms) {
    struct Declared {
        const jsb::kit::Signature &signature;
        std::vector<std::string> arguments;
        std::string result;
    };
    const Declared cases[] = {
        {hand::kSignature<void, hand::Optional<float>>, {"number (optional)"}, ""},
        {hand::kSignature<hand::OrNull<hand::Object<Probe>>>, {}, "`test.Probe` or null"},
        {hand::kSignature<void, hand::ListOf<hand::Object<Probe>>>, {"array of `test.Probe`"}, ""},
        {hand::kSignature<void, hand::OneOf<std::vector<float>, float, hand::Say<"null">>>,
         {"array of number, or number, or null"},
         ""},
        {hand::kSignature<void, hand::As<Size, uint32_t>>, {"whole number from 0 (a size or count)"}, ""},
        {hand::kSignature<hand::Say<"{x, y} (a new plain object)">, hand::Say<"an object">, int32_t>,
         {"an object", "integer"},
         "{x, y} (a new plain object)"},
    };
    for (const Declared &c : cases) {
        const api::Shape s = api::shapeOf(c.signature, forms);
        SCOPED_TRACE(c.result);
        EXPECT_FALSE(s.any);
        EXPECT_EQ(s.arguments, c.arguments);
        EXPECT_EQ(s.hasResult, !c.result.empty());
        EXPECT_EQ(s.result, c.result);
    }
    // Whatever it is given, and still what it gives.
    const api::Shape any = api::shapeOf(hand::kSignature<Probe *, hand::Any>, forms);
    EXPECT_TRUE(any.any);
    EXPECT_EQ(any.result, "`test.Probe` or null");
}

constexpr int kUndeclaredLine = __LINE__ + 2;
constexpr Row kPairForms[] = {
    JSB_CUSTOM_FORM(0, 1, &handBody),
    JSB_DECLARE(JSB_CUSTOM_FORM(1, 2, &handBody), void, float, float),
};
constexpr Row kPair = JSB_OVERLOADS(pair, kPairForms);

// The cells: a form that declares nothing shows its count and is named by its line for the check; a member its
// class recorded without a row shows its counts unless it declares its forms.
TEST_F(ApiForms, AMemberWrittenByHandWithoutItsFormsShowsCountsAndIsNamed) {
    std::vector<int> undeclared;
    const api::Cells pair = api::rowCells(kPair, {.name = "pair", .kind = se::MemberKind::Method}, forms, undeclared);
    EXPECT_EQ(undeclared, std::vector<int>{kUndeclaredLine});
    EXPECT_EQ(pair.arguments, "1 values<br>number, number");
    EXPECT_EQ(pair.result, "undefined");

    api::Cells cells;
    EXPECT_FALSE(api::handCells({.name = "bare", .kind = se::MemberKind::Method, .argumentCounts = {2}}, forms, cells));
    EXPECT_EQ(cells.arguments, "2 values");
    EXPECT_FALSE(api::handCells({.name = "unchecked", .kind = se::MemberKind::StaticMethod}, forms, cells));
    EXPECT_EQ(cells.arguments, "any");

    const se::MemberRecord method{.name = "measure",
                                  .kind = se::MemberKind::Method,
                                  .declared = &hand::kSignature<float, std::string, hand::Optional<int32_t>>};
    ASSERT_TRUE(api::handCells(method, forms, cells));
    EXPECT_EQ(cells.arguments, std::string(kText) + ", integer (optional)");
    EXPECT_EQ(cells.result, "number");
    // A read-only property: the value read, and nothing set.
    const se::MemberRecord property{.name = "root",
                                    .kind = se::MemberKind::Accessor,
                                    .getter = true,
                                    .declared = &hand::kSignature<Probe *>};
    ASSERT_TRUE(api::handCells(property, forms, cells));
    EXPECT_EQ(cells.arguments, "");
    EXPECT_EQ(cells.result, "`test.Probe` or null");
}

TEST(ApiRecordRows, TheAccessorsOfARecordsFieldsAreMarkedAsFields) {
    api::PageForms forms{[](const se::ScriptClass *) { return std::string(); }};
    const auto &rows = jsb::kit::recordRows<apitest::Extent>;
    ASSERT_EQ(rows.size(), 3U);
    for (const Row &r : rows) EXPECT_TRUE(api::shapeOf(r, forms).recordField) << r.name;
}

// A source tree of one binding file, written for the test and removed after it.
class ApiSources : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("api-sources-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "native" / "bindings" / "manual");
        std::ofstream(root / "native" / "bindings" / "manual" / "jsb_x.cpp") << kSource;
        std::ofstream(root / "native" / "bindings" / "manual" / "jsb_x_part.cpp")
            << "    /// The depth in pixels.\n    JSB_ACCESSOR(depth, &Box::depth),\n";
        // A record declared in a header of another name: its fields' lines are lines of that header.
        std::ofstream(root / "native" / "bindings" / "manual" / "records.h")
            << "struct Record<Ball> {\n    F(density),\n    F(mass),\n"
            << "    /// The radius in pixels.\n    F(radius),\n};\n";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    static constexpr const char *kSource =
        "constexpr Row kRows[] = {\n"                                        // 1
        "    /// The width in pixels.\n"                                     // 2
        "    JSB_ACCESSOR(width, &Box::width),\n"                            // 3
        "    // A note.\n"                                                   // 4
        "    JSB_ACCESSOR(height, &Box::height),\n"                          // 5
        "};\n"                                                               // 6
        "void attach(se::Object *zipUtils, se::Object *other) {\n"           // 7
        "    other->attachFunction(\"open\", _SE(js_other_open));\n"         // 8
        "    /// Opens the archive at the path.\n"                           // 9
        "    zipUtils->attachFunction(\"open\", _SE(js_zip_open));\n"        // 10
        "    proto->attachFunction(\"close\", _SE(js_close));\n"             // 11
        "}\n";
    std::filesystem::path root;
};

TEST_F(ApiSources, TheDescriptionIsTheLineDirectlyAboveTheDeclaration) {
    api::SourceIndex index(root);
    const api::Site described = index.at("bindings/manual/jsb_x.cpp", 3, "width");
    EXPECT_EQ(described.file, "native/bindings/manual/jsb_x.cpp");
    EXPECT_EQ(described.description, "The width in pixels.");
    // A plain comment above a row is no description.
    EXPECT_EQ(index.at("bindings/manual/jsb_x.cpp", 5, "height").description, "");
    // A unit named without its extension, whose rows stand in a file of its own beside it: the file whose line
    // names the member.
    const api::Site part = index.at("bindings/manual/jsb_x", 2, "depth");
    EXPECT_EQ(part.file, "native/bindings/manual/jsb_x_part.cpp");
    EXPECT_EQ(part.description, "The depth in pixels.");
}

// A field is described only above its own declaration in a list of fields: the unit's file has a described row
// on the line of the undescribed field's number, whose description is no description of the field.
TEST_F(ApiSources, ARecordFieldIsDescribedOnlyAboveItsOwnDeclaration) {
    api::SourceIndex index(root);
    EXPECT_EQ(index.at("bindings/manual/jsb_x.cpp", 3, "mass").description, "The width in pixels.");
    EXPECT_EQ(index.field("bindings/manual/jsb_x.cpp", 3, "mass").description, "");
    const api::Site radius = index.field("bindings/manual/jsb_x.cpp", 5, "radius");
    EXPECT_EQ(radius.file, "native/bindings/manual/records.h");
    EXPECT_EQ(radius.description, "The radius in pixels.");
    // A class's row of the same name on the field's line number is no declaration of the field either.
    EXPECT_EQ(index.field("bindings/manual/jsb_x.cpp", 3, "width").description, "");
}

TEST_F(ApiSources, AHandWrittenMemberIsFoundByItsQuotedName) {
    api::SourceIndex index(root);
    // Two registrations of "open": the one on the holder named, which is described.
    const api::Site open = index.registration("open", "zipUtils");
    EXPECT_EQ(open.line, 10);
    EXPECT_EQ(open.description, "Opens the archive at the path.");
    const api::Site close = index.registration("close", "Archive");
    EXPECT_EQ(close.line, 11);
    EXPECT_EQ(close.description, "");
    EXPECT_EQ(index.registration("missing", "zipUtils").line, 0);
}

TEST(ApiDescriptions, ALineIsOneSentenceOfAtMost120Columns) {
    EXPECT_EQ(api::descriptionFault("    /// Answers the size."), "");
    EXPECT_EQ(api::descriptionFault("    // Answers the size."), "no description");
    EXPECT_EQ(api::descriptionFault("    /// Answers the size"), "description does not end with a full stop");
    // "    /// " is 8 columns: 111 letters and the full stop make 120, one more is too long.
    EXPECT_EQ(api::descriptionFault("    /// " + std::string(111, 'a') + "."), "");
    EXPECT_EQ(api::descriptionFault("    /// " + std::string(112, 'a') + "."), "description longer than 120 columns");
}

} // namespace
