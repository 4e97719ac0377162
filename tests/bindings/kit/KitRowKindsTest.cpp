// The kit's rows for what units used to write by hand, on a real script engine: views of records a native object
// holds, record copies, pointers into script memory, a base's members on a class script does not see as its
// subclass, methods taking a counted record read by hand, and pointers to bound classes passed through the bodies
// every class shares. Every member reaches its native this through the class test: a receiver of another class
// writes the member's argument lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/RefCounted.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit.h"

using setest::LogCapture;

namespace {

struct Box {
    float width{1};
    float height{2};
};
// A record whose copy shows it as text, by a tag of its own.
struct Frame {
    int32_t x{0};
    int32_t y{0};
};
struct FrameText {};

// A record that script reads through a reader of its own, made fresh on the heap for each call.
struct Settings : qz::RefCounted {
    Settings() { ++made; }
    ~Settings() override { ++gone; }
    int32_t value{0};
    static inline int made = 0;
    static inline int gone = 0;
};

struct Holder {
    Holder() { ++alive; }
    Holder(const Holder &) = delete;
    ~Holder() {
        --alive;
        if (kept) kept->decRef();
    }
    static inline int alive = 0;

    Box box;
    std::optional<Box> spare;
    std::unordered_map<std::string, Box> named;
    std::map<uint32_t, Box> numbered;
    float *data{nullptr};
    uint32_t count{0};
    se::Object *memoryHolder{nullptr};
    se::Object *kept{nullptr}; // a script buffer of its own, counted
    int32_t value{0};

    const Box &getBox() const { return box; }
    void setBox(const Box &b) { box = b; }
    void addSpare() { spare = Box{7, 8}; }
    void initialize(const Settings &settings) { value = settings.value; }
    Holder *link(Holder *other) { return other; }
    int32_t weigh(Holder *other) { return other ? other->value + 100 : -1; }
};
// A holder of script memory that the kit's memory rows reach through adapters.
void storeData(Holder *h, float *data, uint32_t count, se::Object *holder) {
    h->data = data;
    h->count = count;
    h->memoryHolder = holder;
}
float *loadData(Holder *h) { return h->data; }
Box *spareOf(Holder *h) { return h->spare ? &*h->spare : nullptr; }
// Tables of records the holder keeps, and a script buffer of its own, for the kit's result tags.
std::unordered_map<std::string, Box> &namedOf(Holder *h) { return h->named; }
std::map<uint32_t, Box> &numberedOf(Holder *h) { return h->numbered; }
se::Object *bufferOf(Holder *h) { return h->kept; }
void addBoxes(Holder *h) {
    h->named["left"] = Box{3, 4};
    h->numbered[7] = Box{5, 6};
}
Box *spareOrBox(Holder *h, bool spare) { return spare ? spareOf(h) : &h->box; }

bool readSettings(const se::Value &v, Settings &settings) {
    se::Value item;
    if (!v.isObject() || !v.asObject()->readProperty("value", &item) || !item.isNumber()) return false;
    settings.value = item.asInt32();
    return true;
}

// Members whose arguments the bound call reads straight from the script call: texts and enumerations beside
// numbers, with results stored by their converters.
enum class Mode : uint32_t { Plain = 0, Bold = 1 };
// An enumeration with a rule of its own (numbers outside its members are refused).
enum class Strict : int32_t { First = 0, Last = 1 };
std::string describe(Holder * /*h*/, const std::string &name, Mode mode, uint32_t count) {
    return name + ":" + std::to_string(static_cast<uint32_t>(mode)) + ":" + std::to_string(count);
}
std::string describeName(Holder *h, std::string name) { return describe(h, name, Mode::Plain, 0); }
int32_t strictOf(Holder * /*h*/, Strict s) { return static_cast<int32_t>(s); }
int32_t echo(Holder * /*h*/, int32_t n) { return n; }
// A record among the arguments, and two forms of one count, the first taking a record.
float place(Holder * /*h*/, const std::string &name, const Box &box) {
    return static_cast<float>(name.size()) * 100 + box.width * 10 + box.height;
}
float fitBox(Holder * /*h*/, const Box &box) { return box.width; }
float fitName(Holder * /*h*/, std::string name) { return static_cast<float>(name.size()); }
struct EvenOnly {}; // a result tag that cannot convert odd numbers

// A record that counts the copies of it made and ended, as the argument stores of a call hold them.
struct Tally {
    Tally() { ++made; }
    Tally(const Tally &other) : n(other.n) { ++made; }
    Tally &operator=(const Tally &) = default;
    ~Tally() { ++gone; }
    int32_t n{0};
    static inline int made = 0;
    static inline int gone = 0;
};
// Arguments of every kind of store the fast path reads at once, in an order whose alignments leave gaps between
// them; a call it refuses (an argument of another kind) runs the full path over the same stores.
std::string mix(Holder * /*h*/, int8_t a, double b, const std::string &c, Tally t, bool d, std::string tail,
                Holder *other, uint16_t e, Box box) {
    char text[160];
    std::snprintf(text, sizeof(text), "%d|%g|%s|%d|%d|%s|%d|%u|%g", a, b, c.c_str(), t.n, d ? 1 : 0, tail.c_str(),
                  other ? other->value : -1, static_cast<unsigned>(e), static_cast<double>(box.width));
    return text;
}

// A native base and a derived class that script sees as unrelated classes.
struct Lamp {
    float range{1};
    float getRange() const { return range; }
    void setRange(float r) { range = r; }
};
struct Spot : Lamp {};

} // namespace

template <>
struct jsb::kit::Record<Box> : jsb::kit::RecordTraits<Box> {
    static constexpr const char *name = "Box";
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(width), JSB_FIELD(height));
};
template <>
struct jsb::kit::Record<Tally> : jsb::kit::RecordTraits<Tally> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(n));
};
template <>
struct jsb::kit::Record<Frame> : jsb::kit::RecordTraits<Frame> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(x), JSB_FIELD(y));
};
template <>
struct jsb::kit::Conv<Strict> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, Strict &out) {
        const int32_t n = wrapToInt32(valueToDouble(v));
        if (n < 0 || n > 1) return false;
        out = static_cast<Strict>(n);
        return true;
    }
};
template <>
struct jsb::kit::Conv<EvenOnly> {
    static bool to(int32_t n, se::Value &out) {
        if (n % 2 != 0) return false;
        out.assignDouble(n);
        return true;
    }
};
template <>
struct jsb::kit::Conv<FrameText> {
    static bool to(const Frame &frame, se::Value &out) {
        out.assignString(std::to_string(frame.x) + "," + std::to_string(frame.y));
        return true;
    }
};

namespace {

using namespace jsb::kit;

constexpr const char *kTestUnit = "tests/bindings/manual/KitRowKindsTest.cpp";

constexpr Row kBoxNew = JSB_NEW_ANY(Box);
constexpr Row kBoxMembers[] = {JSB_COPY(Box)};
constexpr auto kBoxRows = joinRows(recordRows<Box>, kBoxMembers);
constexpr Row kFrameNew = JSB_NEW_ANY(Frame);
constexpr Row kFrameRows[] = {JSB_COPY(Frame, FrameText)};

constexpr Row kHolderNew = JSB_NEW_ANY(Holder);
constexpr Row kDescribeForms[] = {
    JSB_FORM_ON(0, &describe),
    JSB_FORM_ON(1, &describeName),
};
constexpr Row kEvenForms[] = {
    JSB_FORM_ON_WITH(0, EvenOnly, Args<>, &echo),
};
constexpr Row kFitForms[] = {
    JSB_FORM_ON(0, &fitBox),
    JSB_FORM_ON(1, &fitName),
};
constexpr Row kHolderRows[] = {
    JSB_OVERLOADS(describe, kDescribeForms),
    JSB_METHOD_ON(place, &place),
    JSB_METHOD_ON(mix, &mix),
    JSB_OVERLOADS(fit, kFitForms),
    JSB_METHOD_ON(strict, &strictOf),
    JSB_METHOD_ON_AS(even, EvenOnly, &echo),
    JSB_OVERLOADS(evenForm, kEvenForms),
    JSB_VIEW(box, &Holder::getBox),
    JSB_VIEW_METHOD(getBox, &Holder::getBox),
    JSB_VIEW_ON(spare, &spareOf),
    JSB_OPTIONAL_VIEW_METHOD_ON(findSpare, &spareOf),
    JSB_VIEW_PROPERTY(boxed, &Holder::getBox, &Holder::setBox),
    JSB_METHOD(addSpare, &Holder::addSpare),
    JSB_MEMORY(data, &loadData, &storeData),
    JSB_MEMORY_METHOD(takeData, &storeData),
    JSB_METHOD_READING(initialize, &readSettings, &Holder::initialize),
    JSB_METHOD(link, &Holder::link),
    JSB_METHOD(weigh, &Holder::weigh),
    JSB_GETTER_ON_AS(named, HeldViews, &namedOf),
    JSB_METHOD_ON_AS(getNumbered, HeldViews, &numberedOf),
    JSB_METHOD_ON(addBoxes, &addBoxes),
    JSB_METHOD_ON_AS(buffer, HeldBuffer, &bufferOf),
    JSB_METHOD_ON_AS(pick, HeldView, &spareOrBox),
};
// A holder subclass, registered with the holder as its parent: its objects pass the holder's class test.
struct SubHolder : Holder {};
constexpr Row kSubHolderNew = JSB_NEW_ANY(SubHolder);
constexpr Row kSubHolderRows[] = {JSB_METHOD(addSpare, &SubHolder::addSpare)};

constexpr Row kLampNew = JSB_NEW_ANY(Lamp);
constexpr Row kLampRows[] = {JSB_PROPERTY(range, &Lamp::getRange, &Lamp::setRange)};
constexpr Row kSpotNew = JSB_NEW_ANY(Spot);
constexpr Row kSpotRows[] = {JSB_PROPERTY_OF(Spot, range, &Lamp::getRange, &Lamp::setRange)};

constexpr ClassDef kClasses[] = {
    classOf<Box>("Box", "Box", &kBoxNew, kBoxRows),
    classOf<Frame>("Frame", "Frame", &kFrameNew, kFrameRows),
    classOf<Holder>("Holder", "Holder", &kHolderNew, kHolderRows),
    classOf<SubHolder>("SubHolder", "SubHolder", &kSubHolderNew, kSubHolderRows, 2),
    classOf<Lamp>("Lamp", "Lamp", &kLampNew, kLampRows),
    classOf<Spot>("Spot", "Spot", &kSpotNew, kSpotRows),
};
constinit Unit g_unit{kTestUnit, "rows", "qz", kClasses};

class KitRows : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration([](se::Object *global) { return g_unit.registerAll(global); });
    }
    // The lines `source` writes, each expected in order; none when `lines` is empty.
    static void expectInOrder(const std::string &source, const std::string &text,
                              const std::vector<std::string> &lines) {
        size_t at = 0;
        for (const std::string &line : lines) {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << source << ": missing or out of order: " << line << "\n" << text;
            if (found != std::string::npos) at = found + line.size();
        }
    }
    void expectLines(const std::string &source, const std::vector<std::string> &lines) {
        LogCapture log;
        eval(source);
        const std::string text = log.take();
        if (lines.empty()) {
            EXPECT_EQ(text, "") << source;
        }
        expectInOrder(source, text, lines);
    }
    // `source` gives `result` (as JSON) and writes nothing; with a null result it gives undefined and writes `lines`,
    // each in order.
    void expectCall(const std::string &source, const char *result, const std::vector<std::string> &lines) {
        LogCapture log;
        const se::Value value = eval("JSON.stringify(" + source + ")");
        const std::string json = value.isString() ? value.asString() : "undefined";
        const std::string text = log.take();
        if (result) {
            EXPECT_EQ(json, result) << source;
            EXPECT_EQ(text, "") << source;
            return;
        }
        EXPECT_EQ(json, "undefined") << source;
        expectInOrder(source, text, lines);
    }
    static std::vector<std::string> arguments(const std::string &bound) {
        return {std::string("File ") + kTestUnit, "Function: " + bound + "\n", "Error processing arguments",
                "Failed to invoke " + bound + "\n"};
    }
};

TEST_F(KitRows, ViewsShowTheRecordInPlaceAndKeepTheirOwnerAlive) {
    se::ScopedHandleScope scope;
    eval("var h = new rows.Holder(); var view = h.box; view.width = 5;");
    EXPECT_EQ(number("h.getBox().width"), 5) << "a write through the view reaches the native record";
    EXPECT_TRUE(truth("h.box === view && h.getBox() === view && h.boxed === view"))
        << "reading again gives the same script object";
    eval("h.boxed = {width: 9, height: 4};");
    EXPECT_EQ(number("view.width * 10 + view.height"), 94) << "the setter writes the record the view shows";

    // A pointer getter gives null while the owner holds none; the optional form gives undefined.
    EXPECT_TRUE(eval("h.spare").isNull());
    EXPECT_TRUE(eval("h.findSpare()").isUndefined());
    eval("h.addSpare();");
    EXPECT_EQ(number("h.spare.width + h.findSpare().height"), 15);
    EXPECT_TRUE(truth("h.spare === h.findSpare()"));

    // The view keeps its owner: with only the view left, the holder outlives collections.
    eval("h = null;");
    collect();
    EXPECT_EQ(Holder::alive, 1);
    EXPECT_EQ(number("view.width"), 9);
    eval("view = null;");
    collect();
    EXPECT_EQ(Holder::alive, 0) << "the owner goes once its views are gone";
}

TEST_F(KitRows, HeldResultsAreViewsOfTheHoldersOwnRecordsAndMemory) {
    se::ScopedHandleScope scope;
    eval("var h = new rows.Holder(); var named = h.named; var numbered = h.getNumbered();");
    EXPECT_TRUE(truth("Object.keys(named).length === 0 && Object.keys(numbered).length === 0"));
    eval("h.addBoxes(); named = h.named; numbered = h.getNumbered(); named.left.width = 30; numbered['7'].height = 60;");
    auto *holder = static_cast<Holder *>(eval("h").asObject()->nativePointer());
    EXPECT_EQ(holder->named["left"].width, 30) << "a table's entries are views of the holder's records";
    EXPECT_EQ(holder->numbered[7].height, 60) << "numeric keys name their entries in decimal";
    EXPECT_TRUE(truth("h.named.left === named.left && h.getNumbered()['7'] === numbered['7'] && h.named !== named"))
        << "each read is a new table of the same views";

    // A pointer result under the view tag: the record in place, null for none.
    EXPECT_TRUE(truth("h.pick(false) === h.box"));
    EXPECT_TRUE(eval("h.pick(true)").isNull());

    // The script buffer a holder keeps is handed out as it is; without one the call fails with its lines.
    expectLines("h.buffer()", arguments("js_qz_Holder_buffer"));
    const uint8_t bytes[8] = {};
    holder->kept = se::Object::newArrayBuffer(bytes, sizeof(bytes));
    EXPECT_TRUE(truth("h.buffer() instanceof ArrayBuffer && h.buffer().byteLength === 8 && h.buffer() === h.buffer()"));

    // The views keep the holder: with only a table's view left, it outlives collections.
    eval("var left = named.left; h = null; named = null; numbered = null;");
    collect();
    EXPECT_EQ(Holder::alive, 1);
    EXPECT_EQ(number("left.width"), 30);
    eval("left = null;");
    collect();
    EXPECT_EQ(Holder::alive, 0) << "the holder goes once its views are gone";
}

TEST_F(KitRows, EveryMemberRefusesAReceiverOfAnotherClassWithItsArgumentLines) {
    se::ScopedHandleScope scope;
    eval("var h = new rows.Holder(); var box = new rows.Box(); var lamp = new rows.Lamp(); var spot = new rows.Spot();"
         "var sub = new rows.SubHolder(); function getterOf(cls, name) {"
         "  return Object.getOwnPropertyDescriptor(cls.prototype, name).get; }"
         "function setterOf(cls, name) { return Object.getOwnPropertyDescriptor(cls.prototype, name).set; }");
    struct Case {
        const char *source;
        const char *bound;
    };
    const Case cases[] = {
        {"getterOf(rows.Holder, 'box').call(box)", "js_qz_Holder_box_get"},
        {"rows.Holder.prototype.getBox.call(box)", "js_qz_Holder_getBox"},
        {"getterOf(rows.Holder, 'spare').call(lamp)", "js_qz_Holder_spare_get"},
        {"rows.Holder.prototype.findSpare.call(box)", "js_qz_Holder_findSpare"},
        {"setterOf(rows.Holder, 'boxed').call(box, {width: 1})", "js_qz_Holder_boxed_set"},
        {"getterOf(rows.Holder, 'data').call(box)", "js_qz_Holder_data_get"},
        {"setterOf(rows.Holder, 'data').call(box, new Float32Array(2))", "js_qz_Holder_data_set"},
        {"rows.Holder.prototype.takeData.call(box, new Float32Array(2))", "js_qz_Holder_takeData"},
        {"rows.Holder.prototype.initialize.call(box, {value: 1})", "js_qz_Holder_initialize"},
        {"rows.Holder.prototype.link.call(box, h)", "js_qz_Holder_link"},
        {"rows.Holder.prototype.weigh.call(box, h)", "js_qz_Holder_weigh"},
        {"getterOf(rows.Holder, 'named').call(box)", "js_qz_Holder_named_get"},
        {"rows.Holder.prototype.getNumbered.call(box)", "js_qz_Holder_getNumbered"},
        {"rows.Holder.prototype.buffer.call(box)", "js_qz_Holder_buffer"},
        {"rows.Holder.prototype.pick.call(box, false)", "js_qz_Holder_pick"},
        {"rows.Box.prototype.copy.call(h, {})", "js_qz_Box_copy"},
        // The base's members bound on the derived class test for the derived class, and the other way round.
        {"getterOf(rows.Spot, 'range').call(lamp)", "js_qz_Spot_range_get"},
        {"setterOf(rows.Spot, 'range').call(lamp, 2)", "js_qz_Spot_range_set"},
        {"getterOf(rows.Lamp, 'range').call(spot)", "js_qz_Lamp_range_get"},
    };
    for (const Case &c : cases) expectLines(c.source, arguments(c.bound));
    // A subclass passes its parent's class test.
    expectLines("rows.Holder.prototype.addSpare.call(sub); sub.findSpare().width", {});
    EXPECT_EQ(number("sub.getBox().width"), 1);
}

TEST_F(KitRows, CopiesReadTheRecordWholeAndGiveTheRecordsOwnObject) {
    se::ScopedHandleScope scope;
    eval("var b = new rows.Box(); b.width = 6; b.height = 6;");
    EXPECT_TRUE(truth("b.copy({width: 3}) === b"));
    EXPECT_EQ(number("b.width * 10 + b.height"), 32) << "what the other leaves out returns to its default";
    EXPECT_TRUE(truth("var c = new rows.Box(); c.width = 4; b.copy(c) === b && b.width === 4 && c !== b"));
    EXPECT_EQ(eval("var f = new rows.Frame(); f.x = 3; f.copy({y: 5})").asString(), "0,5")
        << "a tag converts the result";
    expectLines("b.copy(5)", {"Convert parameter to Box failed!", "Function: js_qz_Box_copy\n",
                              "Error processing arguments", "Failed to invoke js_qz_Box_copy\n"});
    EXPECT_EQ(number("b.width"), 4) << "a copy that fails changes nothing";
    expectLines("b.copy()", {std::string("[SE_ERROR]  (") + kTestUnit, "wrong number of arguments: 0, was expecting 1",
                             "Failed to invoke js_qz_Box_copy\n"});
}

TEST_F(KitRows, MemoryRowsKeepAPointerIntoScriptMemoryWithItsHolder) {
    se::ScopedHandleScope scope;
    eval("var h = new rows.Holder(); var memory = new Float32Array(5);");
    EXPECT_TRUE(eval("h.data").isNull()) << "no memory kept reads null";
    eval("h.data = memory;");
    auto *holder = static_cast<Holder *>(eval("h").asObject()->nativePointer());
    EXPECT_EQ(holder->count, 5U);
    // Two wrappers of one script object may be different native objects: compare the memory they view.
    uint8_t *scriptMemory = nullptr;
    ASSERT_TRUE(eval("memory").asObject()->typedArrayData(&scriptMemory));
    EXPECT_NE(holder->memoryHolder, nullptr) << "the holder keeps the script's memory alive";
    EXPECT_EQ(reinterpret_cast<uint8_t *>(holder->data), scriptMemory);
    eval("memory[2] = 1.5;");
    EXPECT_EQ(holder->data[2], 1.5F) << "the native object writes and reads the script's memory itself";
    // A pointer into memory has no script form: reading it back fails with the getter's lines.
    expectLines("h.data", arguments("js_qz_Holder_data_get"));
    eval("h.takeData(new Uint8Array(9).buffer);");
    EXPECT_EQ(holder->count, 2U) << "an ArrayBuffer counts whole elements";
    const std::pair<const char *, std::vector<std::string>> refusals[] = {
        {"h.data = 5", arguments("js_qz_Holder_data_set")},
        {"h.takeData({})", arguments("js_qz_Holder_takeData")},
        {"h.takeData()", {"wrong number of arguments: 0, was expecting 1", "Failed to invoke js_qz_Holder_takeData\n"}},
    };
    for (const auto &[source, lines] : refusals) {
        expectLines(source, lines);
        EXPECT_EQ(holder->count, 2U) << source;
    }
}

TEST_F(KitRows, ReadingMethodsReadAFreshCountedRecordForEachCall) {
    se::ScopedHandleScope scope;
    Settings::made = Settings::gone = 0;
    eval("var h = new rows.Holder(); h.initialize({value: 12});");
    auto *holder = static_cast<Holder *>(eval("h").asObject()->nativePointer());
    EXPECT_EQ(holder->value, 12);
    expectLines("h.initialize('x')", arguments("js_qz_Holder_initialize"));
    EXPECT_EQ(holder->value, 12) << "a record that does not read is not handed to the member";
    expectLines("h.initialize()", {"wrong number of arguments: 0, was expecting 1"});
    EXPECT_EQ(Settings::made, 2) << "one record per call that reached the reader";
    EXPECT_EQ(Settings::gone, 2) << "and none outlives its call";
}

TEST_F(KitRows, BaseMembersOnAClassScriptSeesApartReachTheNativeBase) {
    se::ScopedHandleScope scope;
    eval("var spot = new rows.Spot(); spot.range = 4.5;");
    auto *spot = static_cast<Spot *>(eval("spot").asObject()->nativePointer());
    EXPECT_EQ(spot->range, 4.5F);
    EXPECT_EQ(number("spot.range"), 4.5);
    EXPECT_FALSE(truth("spot instanceof rows.Lamp"));
}

TEST_F(KitRows, PointersToBoundClassesPassThroughTheSharedBodies) {
    se::ScopedHandleScope scope;
    eval("var h = new rows.Holder(); var other = new rows.Holder(); var sub = new rows.SubHolder();"
         "var box = new rows.Box();");
    static_cast<Holder *>(eval("other").asObject()->nativePointer())->value = 7;
    struct Case {
        const char *source;
        const char *result; // the result as JSON; null: refused with the member's argument lines
        const char *bound;
    };
    const Case cases[] = {
        {"h.link(other) === other", "true", nullptr},
        // A subclass passes the class test; its native object comes back (in a script object of the parameter's
        // class, the classes being no polymorphic types).
        {"h.link(sub).getBox() === sub.getBox()", "true", nullptr},
        {"h.link(null)", "null", nullptr},
        {"h.link(undefined)", "null", nullptr},
        {"h.link(box)", nullptr, "js_qz_Holder_link"},
        {"h.link(5)", nullptr, "js_qz_Holder_link"},
        {"h.weigh(other)", "107", nullptr},
        {"h.weigh(null)", "-1", nullptr},
        {"h.weigh(box)", nullptr, "js_qz_Holder_weigh"},
    };
    for (const Case &c : cases) {
        expectCall(c.source, c.result, c.result ? std::vector<std::string>{} : arguments(c.bound));
    }
}

TEST_F(KitRows, TextAndEnumerationArgumentsAndConvertedResultsReadAsTheFullCallReadsThem) {
    se::ScopedHandleScope scope;
    eval("var h = new rows.Holder(); var box = new rows.Box();");
    struct Case {
        const char *source;
        const char *result; // the result as JSON; null: refused with the lines below
        std::vector<std::string> lines;
    };
    const std::vector<std::string> describeRefused = {"Function: js_qz_Holder_describe__SWIG_0\n",
                                                      "Error processing arguments",
                                                      "wrong number of arguments: 3",
                                                      "Failed to invoke js_qz_Holder_describe\n"};
    const Case cases[] = {
        {"h.describe('box', 1, 3)", "\"box:1:3\"", {}},
        {"h.describe('', 0, 0)", "\":0:0\"", {}},
        {"h.describe('\u00e9t\u00e9', 1, 2)", "\"\u00e9t\u00e9:1:2\"", {}},
        // What a text or an enumeration that is no string or number turns into, as the full call reads it.
        {"h.describe(5, 1, 3)", "\"5:1:3\"", {}},
        {"h.describe(null, 1, 3)", "\":1:3\"", {}},
        {"h.describe('box', '1', 3)", "\"box:1:3\"", {}},
        {"h.describe('box', 4294967297, 3)", "\"box:1:3\"", {}},
        {"h.describe('x')", "\"x:0:0\"", {}},
        {"h.describe({}, 1, 3)", nullptr, describeRefused},
        {"rows.Holder.prototype.describe.call(box, 'box', 1, 3)", nullptr, describeRefused},
        // An enumeration with a rule of its own keeps it.
        {"h.strict(1)", "1", {}},
        {"h.strict(2)", nullptr, {"Error processing arguments", "Failed to invoke js_qz_Holder_strict\n"}},
        {"h.strict(-1)", nullptr, {"Error processing arguments", "Failed to invoke js_qz_Holder_strict\n"}},
        // A record beside them, read last; one that does not convert is the member's failure.
        {"h.place('ab', {width: 3, height: 4})", "234", {}},
        {"h.place('ab', {width: 3})", "232", {}},
        {"h.place('ab', 5)", nullptr, {"Convert parameter to Box failed!", "Function: js_qz_Holder_place\n",
                                       "Error processing arguments", "Failed to invoke js_qz_Holder_place\n"}},
        {"h.place(5, {width: 3, height: 4})", "134", {}},
        // A form whose record does not convert leaves the call to the next form of its count.
        {"h.fit({width: 6})", "6", {}},
        // A result its converter refuses, after the call ran: the member's lines, the overload's after a form's.
        {"h.even(4)", "4", {}},
        {"h.even(3)", nullptr, {"Function: js_qz_Holder_even\n", "Error processing arguments",
                                "Failed to invoke js_qz_Holder_even\n"}},
        {"h.evenForm(3)", nullptr, {"Function: js_qz_Holder_evenForm__SWIG_0\n", "Error processing arguments",
                                    "wrong number of arguments: 1", "Failed to invoke js_qz_Holder_evenForm\n"}},
    };
    for (const Case &c : cases) expectCall(c.source, c.result, c.lines);
    {
        LogCapture log; // the first form's lines, as the full call writes them
        EXPECT_EQ(number("h.fit('abc')"), 3) << "the next form of the count runs after the first one's record fails";
    }
    // The same refusal when the argument is a text, which only the full call reads: the same lines.
    const auto linesOf = [this](const std::string &source) {
        LogCapture log;
        eval(source);
        std::string text = log.take();
        std::string untimed;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            const std::string bare = line.size() > 9 && line[2] == ':' && line[5] == ':' ? line.substr(9) : line;
            // The script's place of the call is named once per place; the binding's lines are what is compared.
            if (bare.rfind("[ERROR]:     at ", 0) != 0) untimed += bare + "\n";
            at = end + 1;
        }
        return untimed;
    };
    for (const char *member : {"even", "evenForm"}) {
        const std::string call = std::string("h.") + member;
        EXPECT_EQ(linesOf(call + "(3)"), linesOf(call + "('3')")) << member;
    }
}

TEST_F(KitRows, EachArgumentReachesTheMemberAndEveryStoreMadeForACallIsEnded) {
    se::ScopedHandleScope scope;
    eval("var h = new rows.Holder(); var other = new rows.Holder();");
    static_cast<Holder *>(eval("other").asObject()->nativePointer())->value = 7;
    Tally::made = Tally::gone = 0;
    struct Case {
        const char *source;
        const char *result; // the result as JSON; null: refused with the lines below
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"h.mix(-3, 2.5, 'c', {n: 4}, true, 'xy', other, 65535, {width: 6, height: 1})",
         "\"-3|2.5|c|4|1|xy|7|65535|6\"", {}},
        // Values of other kinds, which only the full path reads, as the converters read them: a text for a number,
        // a number for a text, null for the object.
        {"h.mix(1, '0.25', 5, {n: 2}, false, 'z', null, 0, {width: 3})", "\"1|0.25|5|2|0|z|-1|0|3\"", {}},
        // A failure in the full path after several stores were filled: the member does not run.
        {"h.mix(1, '2', 'c', 5, true, 'z', other, 0, {})", nullptr,
         {"Function: js_qz_Holder_mix\n", "Error processing arguments", "Failed to invoke js_qz_Holder_mix\n"}},
        {"h.mix(1)", nullptr, {"wrong number of arguments: 1, was expecting 9", "Failed to invoke js_qz_Holder_mix\n"}},
    };
    for (const Case &c : cases) expectCall(c.source, c.result, c.lines);
    EXPECT_GT(Tally::made, 0);
    EXPECT_EQ(Tally::made, Tally::gone) << "a store made for a call is ended with it, whether the call ran or not";
}

} // namespace
