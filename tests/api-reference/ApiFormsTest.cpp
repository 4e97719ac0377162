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
#include "bindings/jswrapper/SeApi.h"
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
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(width), JSB_FIELD(depth), JSB_FIELD(tags));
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

bool answerNothing(se::CallState &) { return true; }
SE_BIND_FUNC(answerNothing);

// A function on a namespace object carries what it declares to the reference, which reads it from the function
// the script sees; one attached without a declaration, and a plain value, carry nothing.
TEST_F(ApiForms, AFunctionOnANamespaceCarriesTheFormsItDeclares) {
    static constexpr jsb::kit::HandFunction kFunctions[] = {
        JSB_DECLARE(jsb::kit::handFunction("measure", _SE(answerNothing)), float, std::string,
                    hand::Optional<hand::Object<Probe>>),
        JSB_DECLARE(jsb::kit::handProperty("length", _SE(answerNothing), nullptr), int32_t),
        jsb::kit::handFunction("bare", _SE(answerNothing)),
    };
    se::ScriptEngine engine;
    engine.queueRegistration([](se::Object *) { return true; });
    ASSERT_TRUE(engine.boot());
    se::ScopedHandleScope scope;
    se::Object *holder = se::Object::newPlainObject();
    ASSERT_TRUE(jsb::kit::attachAll(holder, kFunctions));
    ASSERT_TRUE(holder->writeProperty("count", se::Value(3)));
    v8::Local<v8::Context> context = engine.context();
    const auto read = [&](const char *name) {
        v8::Local<v8::Value> value;
        EXPECT_TRUE(holder->handle()->Get(context, v8::String::NewFromUtf8(engine.isolate(), name).ToLocalChecked())
                        .ToLocal(&value));
        return value;
    };
    v8::Local<v8::Value> descriptor;
    ASSERT_TRUE(holder->handle()
                    ->GetOwnPropertyDescriptor(context, v8::String::NewFromUtf8Literal(engine.isolate(), "length"))
                    .ToLocal(&descriptor));
    v8::Local<v8::Value> getter;
    ASSERT_TRUE(descriptor.As<v8::Object>()
                    ->Get(context, v8::String::NewFromUtf8Literal(engine.isolate(), "get"))
                    .ToLocal(&getter));

    EXPECT_EQ(se::Object::declaredOf(read("measure")), kFunctions[0].signature);
    EXPECT_EQ(se::Object::declaredOf(getter), kFunctions[1].signature);
    EXPECT_EQ(se::Object::declaredOf(read("bare")), nullptr);
    EXPECT_EQ(se::Object::declaredOf(read("count")), nullptr);

    api::Cells cells;
    ASSERT_TRUE(api::handCells({.name = "measure",
                                .kind = se::MemberKind::Method,
                                .declared = se::Object::declaredOf(read("measure"))},
                               forms, cells));
    EXPECT_EQ(cells.arguments, std::string(kText) + ", `test.Probe` (optional)");
    EXPECT_EQ(cells.result, "number");
    ASSERT_TRUE(api::handCells(
        {.name = "length", .kind = se::MemberKind::Accessor, .getter = true, .declared = se::Object::declaredOf(getter)},
        forms, cells));
    EXPECT_EQ(cells.arguments, "");
    EXPECT_EQ(cells.result, "integer");
    se::dropReference(holder);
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
        // Rows that one line makes, described by named lines above that line or above the macro's definition.
        std::ofstream(root / "native" / "bindings" / "manual" / "jsb_y.cpp")
            << "constexpr Row kRows[] = {\n"                                              // 1
            << "    /// setWidth: Sets the width.\n"                                      // 2
            << "    /// setHeight: Sets the height.\n"                                    // 3
            << "    QZ_SIZE_ROWS_(Box),\n"                                                // 4
            << "    /// The value setters, each described where QZ_VALUE_ROWS_ is defined.\n" // 5
            << "    QZ_VALUE_ROWS_(Box),\n"                                               // 6
            << "};\n"                                                                     // 7
            << "/// Makes an empty record: its layout stays native.\n"                    // 8
            << "QZ_RECORDS_(QZ_NEW_EMPTY_RECORD_)\n";                                      // 9
        std::ofstream(root / "native" / "bindings" / "manual" / "rows.h")
            << "// The value setters.\n/// setMat4: Sets the matrix.\n/// setColor: Sets the colour.\n"
            << "#define QZ_VALUE_ROWS_(S) JSB_METHOD(setMat4, &S::setMat4), JSB_METHOD(setColor, &S::setColor), \\\n"
            << "    JSB_METHOD(setFloat, &S::setFloat)\n";
        // Another class's described registration of a name, in a file sorted before the one below.
        // It also has a described constructor row on the line of the number of the record constructors above.
        std::ofstream(root / "native" / "bindings" / "manual" / "jsb_a.cpp")
            << "    /// Answers the file utilities.\n    files->addStaticMethod(\"getInstance\", _SE(js_files));\n"
            << "\n\n\n\n\n/// Makes a matrix.\nconstexpr Row kMatNew = JSB_NEW_ANY(Mat);\n";
        std::ofstream(root / "native" / "bindings" / "manual" / "records.h")
            << "struct Record<Ball> {\n    F(density),\n    F(mass),\n"
            << "    /// The radius in pixels.\n    F(radius),\n};\n#define F JSB_FIELD\n";
        // A row made by a unit's own macro, described, on the line of a field's number.
        std::ofstream(root / "native" / "bindings" / "manual" / "jsb_w.cpp")
            << "#define BOX_VIEW(name, get) JSB_VIEW(name, get)\nconstexpr Row kRows[] = {\n"
            << "    /// The tint of the box.\n    BOX_VIEW(tint, &Box::tint),\n};\n";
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
        "}\n"                                                               // 12
        "bool registerParser(se::Object *ns) {\n"                           // 13
        "    if (ns->readProperty(\"Parser\", &ctor)) {\n"                   // 14
        "        /// Answers the one parser.\n"                              // 15
        "        ctor.asObject()->attachFunction(\"getInstance\", _SE(js_get));\n" // 16
        "    }\n"                                                           // 17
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
    // A class's row of the same name on the field's line number is no declaration of the field either, nor is
    // a row a unit's own macro makes.
    EXPECT_EQ(index.field("bindings/manual/jsb_x.cpp", 3, "width").description, "");
    EXPECT_EQ(index.at("bindings/manual/jsb_x.cpp", 4, "tint").description, "The tint of the box.");
    EXPECT_EQ(index.field("bindings/manual/jsb_x.cpp", 4, "tint").description, "");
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
    // Two described registrations whose lines name neither holder: the one whose block reads the holder.
    const api::Site parser = index.registration("getInstance", "Parser");
    EXPECT_EQ(parser.file, "native/bindings/manual/jsb_x.cpp");
    EXPECT_EQ(parser.description, "Answers the one parser.");
    EXPECT_EQ(index.registration("getInstance", "FileUtils").description, "Answers the file utilities.");
}

// Each member of rows one line makes has its own named line; a member no named line names has none, though a
// named line stands directly above it, and the check names it.
TEST_F(ApiSources, RowsOneLineMakesAreDescribedOneByOneByNamedLines) {
    api::SourceIndex index(root);
    struct Expected {
        int line;
        const char *member;
        const char *description;
    };
    const Expected cases[] = {
        {4, "setWidth", "Sets the width."},  {4, "setHeight", "Sets the height."}, {4, "setDepth", ""},
        {6, "setMat4", "Sets the matrix."}, {6, "setColor", "Sets the colour."},  {6, "setFloat", ""},
    };
    for (const Expected &c : cases) {
        SCOPED_TRACE(c.member);
        const api::Site site = index.at("bindings/manual/jsb_y.cpp", c.line, c.member);
        EXPECT_EQ(site.file, "native/bindings/manual/jsb_y.cpp");
        EXPECT_EQ(site.description, c.description);
        EXPECT_EQ(api::descriptionFault(site.above).empty(), *c.description != '\0');
    }
}

// Constructor rows a macro of the unit makes are described above its invocation, not by a described constructor
// row that another file has on the line of that number.
TEST_F(ApiSources, ConstructorsAMacroMakesAreDescribedAboveItsInvocation) {
    api::SourceIndex index(root);
    const api::Site site = index.at("bindings/manual/jsb_y.cpp", 9, "", "UBOLocal");
    EXPECT_EQ(site.file, "native/bindings/manual/jsb_y.cpp");
    EXPECT_EQ(site.description, "Makes an empty record: its layout stays native.");
}

// Two files of one unit hold a described row of the same name on the same line: each row's description comes
// from the file the row records it is written in, however the compiler named that file.
TEST_F(ApiSources, ARowIsDescribedFromTheFileItIsWrittenIn) {
    const std::filesystem::path manual = root / "native" / "bindings" / "manual";
    std::ofstream(manual / "jsb_z.cpp") << "constexpr Row kZRows[] = {\n    /// Runs the whole scene.\n"
                                        << "    JSB_METHOD(run, &Z::run),\n};\n";
    std::ofstream(manual / "jsb_z_part.cpp") << "constexpr Row kPartRows[] = {\n    /// Runs the part alone.\n"
                                             << "    JSB_METHOD(run, &Part::run),\n};\n";
    api::SourceIndex index(root);
    struct Expected {
        std::string written;
        const char *file;
        const char *description;
    };
    const Expected cases[] = {
        {(manual / "jsb_z.cpp").string(), "native/bindings/manual/jsb_z.cpp", "Runs the whole scene."},
        {(manual / "jsb_z_part.cpp").string(), "native/bindings/manual/jsb_z_part.cpp", "Runs the part alone."},
        {"../native/bindings/manual/jsb_z_part.cpp", "native/bindings/manual/jsb_z_part.cpp", "Runs the part alone."},
        {"native/bindings/manual/jsb_z.cpp", "native/bindings/manual/jsb_z.cpp", "Runs the whole scene."},
    };
    for (const Expected &c : cases) {
        SCOPED_TRACE(c.written);
        const api::Site site = index.at("bindings/manual/jsb_z.cpp", 3, "run", "Z", c.written.c_str());
        EXPECT_EQ(site.file, c.file);
        EXPECT_EQ(site.description, c.description);
        EXPECT_TRUE(site.declares);
    }
    // A file outside the sources (a row the kit makes for a record) leaves the search among the unit's files.
    EXPECT_EQ(index.at("bindings/manual/jsb_z.cpp", 3, "run", "Z", "/elsewhere/kit/rows.h").file,
              "native/bindings/manual/jsb_z.cpp");
}

TEST(ApiDescriptions, ANamedLineNamesTheMemberBeforeItsColon) {
    std::string text;
    EXPECT_EQ(api::namedOn("    /// setMat4: Sets the matrix.", &text), "setMat4");
    EXPECT_EQ(text, "Sets the matrix.");
    for (const char *plain : {"    /// Sets the matrix: a 4x4 one.", "    /// 4x4: a matrix.", "    // setMat4: a note.",
                              "    /// setMat4:no space."}) {
        EXPECT_EQ(api::namedOn(plain, nullptr), "") << plain;
    }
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
