/*
 * Feeds damaged skeleton and atlas data to the DragonBones readers and checks both the reported
 * error and what survives. A table pairs each input with the expected outcome and error text;
 * inputs are made by spoiling a good binary sample, or by wrapping a bad mesh in minimal JSON.
 * Data that is still accepted is then built and played, so that a bad offset left behind would be
 * put to use.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DragonBonesBinaryWriter.h"
#include "DragonBonesFixtures.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

namespace {

// How much of the input is lost: the whole file, or just the damaged part while the rest still
// loads.
enum class Outcome {
    NoData,          // the reader gives nothing
    DisplaySkipped,  // data, with the damaged display missing from its slot
    TimelineSkipped  // data, with the damaged timeline missing from its animation
};

// The input is a function, so its bytes are built when the test reaches the case and not while the
// table is initialised. The error text has to turn up among the errors captured during the parse.
struct Case {
    const char* name;
    std::function<std::string()> input;
    Outcome outcome;
    const char* errorLine;
};

// Damages a fresh sample before it is turned into bytes, so cases cannot affect each other and can
// edit the header and arrays by name instead of by byte position.
std::string binaryWith(const std::function<void(dbtest::BinaryWriter&)>& damage) {
    dbtest::BinaryWriter w = dbtest::sampleBinary();
    damage(w);
    return w.bytes();
}

// Puts the mesh as the sole display of slot "s", the slot that firstDisplay looks up, in an
// armature whose single bone is "root".
std::string jsonWithMesh(const char* mesh) {
    return std::string(R"({"name": "m", "armature": [{"name": "m", "bone": [{"name": "root"}],
      "slot": [{"name": "s", "parent": "root"}],
      "skin": [{"slot": [{"name": "s", "display": [)") + mesh + "]}]}]}]}";
}

// The display that a damaged case leaves: the binary sample's quad, or the JSON mesh.
const db::DisplayData* firstDisplay(db::DragonBonesData* data) {
    // Needs data with at least one armature, so it is called after the refused inputs have been
    // dealt with.
    db::ArmatureData* armature = data->armatures.begin()->second;
    auto* displays = armature->getDefaultSkin()->getDisplays("s");
    // Null covers a slot without displays, an empty list and a list whose first entry is null.
    return displays != nullptr && !displays->empty() ? displays->front() : nullptr;
}

// Each case aims at one check, so the error text shows which one fired. The cases also tell the
// sample's layout: ints 0 to 3 hold the mesh's vertex count, triangle count, float offset and
// weight offset, and triangle indices start at int 4. With its tag spoiled, a binary file is read
// as JSON text, hence that case's error.
const Case kCases[] = {
    {"truncated JSON", [] { return std::string(dbtest::kChainJson).substr(0, 300); }, Outcome::NoData,
     "not valid JSON"},
    {"garbage", [] { return std::string("\x01\x02 not JSON at all \xff"); }, Outcome::NoData, "not valid JSON"},
    {"JSON without armatures", [] { return std::string(R"({"name": "x"})"); }, Outcome::NoData, "no armature list"},
    {"wrong tag", [] { return binaryWith([](auto& w) { w.tag[3] = 'X'; }); }, Outcome::NoData, "not valid JSON"},
    {"wrong version", [] { return binaryWith([](auto& w) { w.version = 4; }); }, Outcome::NoData,
     "unsupported version 4"},
    {"JSON length past the end", [] { return binaryWith([](auto& w) { w.jsonLengthDelta = 100000; }); },
     Outcome::NoData, "JSON header length past the end"},
    {"JSON length cutting the header", [] { return binaryWith([](auto& w) { w.jsonLengthDelta = -40; }); },
     Outcome::NoData, "header that is not valid JSON"},
    {"header only", [] { return binaryWith([](auto& w) { w.header = "{}"; }); }, Outcome::NoData,
     "no array offsets"},
    {"arrays past the end",
     [] {
         std::string bytes = dbtest::sampleBinary().bytes();
         // The header is untouched and still describes the full arrays, whose last 8 bytes are now
         // gone.
         return bytes.substr(0, bytes.size() - 8);
     },
     Outcome::NoData, "past the end of the file"},
    {"mesh offset past the ints",
     [] {
         return binaryWith([](auto& w) {
             // 11 is the length of the text searched for. Should the sample's header change so
             // that it is not found, replace() throws and the case cannot pass unnoticed.
             w.header.replace(w.header.find(R"("offset": 0)"), 11, R"("offset": 900)");
         });
     },
     Outcome::DisplaySkipped, "offset past the int array"},
    {"triangle count past the ints", [] { return binaryWith([](auto& w) { w.ints[1] = 3000; }); },
     Outcome::DisplaySkipped, "triangles past the int array"},
    {"negative vertex count", [] { return binaryWith([](auto& w) { w.ints[0] = -4; }); }, Outcome::DisplaySkipped,
     "negative count"},
    {"vertex count past the floats", [] { return binaryWith([](auto& w) { w.ints[0] = 3000; }); },
     Outcome::DisplaySkipped, "vertices past the float array"},
    {"float offset past the floats", [] { return binaryWith([](auto& w) { w.ints[2] = -2; }); },
     Outcome::DisplaySkipped, "vertices past the float array"},
    {"triangle index past the vertices", [] { return binaryWith([](auto& w) { w.ints[4] = 9; }); },
     Outcome::DisplaySkipped, "triangle index past its vertices"},
    {"weights naming a missing bone",
     [] {
         return binaryWith([](auto& w) {
             // The quad gets the triangle's weights, whose second bone is made one the armature lacks.
             w.ints[3] = 17;
             // With the weights starting at int 17, this is the fourth int of their block.
             w.ints[20] = 7;
         });
     },
     Outcome::DisplaySkipped, "weighted by a missing bone"},
    {"weights past the ints", [] { return binaryWith([](auto& w) { w.ints[3] = 27; }); }, Outcome::DisplaySkipped,
     "past the int array"},
    {"timeline offset past the timelines",
     [] {
         return binaryWith([](auto& w) {
             // Replaces exactly the 7 characters of the pair, so the header stays valid JSON and
             // only the offset is wrong.
             w.header.replace(w.header.find("[12, 0]"), 7, "[12, 9000]");
         });
     },
     Outcome::TimelineSkipped, "lies past the data's arrays"},
    {"key frame past the frames", [] { return binaryWith([](auto& w) { w.timelines[7] = 5000; }); },
     Outcome::TimelineSkipped, "lies past the data's arrays"},
    {"key frame count past the timelines", [] { return binaryWith([](auto& w) { w.timelines[2] = 60000; }); },
     Outcome::TimelineSkipped, "lies past the data's arrays"},
    {"values past the frame floats", [] { return binaryWith([](auto& w) { w.timelines[4] = 19; }); },
     Outcome::TimelineSkipped, "lies past the data's arrays"},
    {"curve past the frames",
     [] {
         return binaryWith([](auto& w) {
             w.frames[1] = 2;  // a curve whose point count runs off the array
             w.frames[2] = 30000;
         });
     },
     Outcome::TimelineSkipped, "lies past the data's arrays"},
    {"JSON weights naming a missing bone",
     [] {
         // The weights read as a count and then bone and weight for each vertex: the middle vertex
         // names bone 4, while the armature has only bone 0.
         return jsonWithMesh(R"({"type": "mesh", "name": "m", "vertices": [0, 0, 1, 0, 0, 1], "uvs": [0, 0, 1, 0, 0, 1],
                                 "triangles": [0, 1, 2], "weights": [1, 0, 1, 1, 4, 1, 1, 0, 1]})");
     },
     Outcome::DisplaySkipped, "weighted by a missing bone"},
    {"JSON triangle index past the vertices",
     [] {
         // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
         return jsonWithMesh(R"({"type": "mesh", "name": "m", "vertices": [0, 0, 1, 0, 0, 1], "uvs": [0, 0, 1, 0, 0, 1],
                                 "triangles": [0, 1, 3]})");
     },
     Outcome::DisplaySkipped, "triangle index past its vertices"},
    {"JSON mesh past what 16-bit counts hold",
     [] {
         std::string triangles;
         // 11000 triangles make 33000 indices, above 32767, the largest signed 16-bit value. Each
         // index is itself valid, so size is the only thing wrong.
         for (int i = 0; i < 11000; ++i) {
             triangles += std::string(i == 0 ? "" : ",") + "0,1,2";
         }
         // The joined string is a temporary that lives until the call returns, and jsonWithMesh
         // copies it into its result.
         return jsonWithMesh((R"({"type": "mesh", "name": "m", "vertices": [0, 0, 1, 0, 0, 1], "uvs": [0, 0, 1, 0, 0, 1],
                                  "triangles": [)" + triangles + "]}").c_str());
     },
     Outcome::DisplaySkipped, "is too large"},
    {"JSON uvs shorter than the vertices",
     [] {
         // Three vertices need six texture coordinate values; two are given.
         return jsonWithMesh(R"({"type": "mesh", "name": "m", "vertices": [0, 0, 1, 0, 0, 1], "uvs": [0, 0],
                                 "triangles": [0, 1, 2]})");
     },
     Outcome::DisplaySkipped, "fewer texture coordinates"},
};

}  // namespace

TEST(DragonBonesBadInput, DataReadersRefuseOrSkipWhatDoesNotFit) {
    // Each case has its own factory, so the name "case" can be used again and no data carries
    // over.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string input = c.input();
        dbtest::TestFactory factory;
        dbtest::ErrorLines errors;
        // The size is passed along because binary input may hold zero bytes, which would end a C
        // string early.
        db::DragonBonesData* data = factory.parseDragonBonesData(input.data(), input.size(), "case");
        EXPECT_TRUE(errors.contains(c.errorLine)) << errors.all();
        if (c.outcome == Outcome::NoData) {
            EXPECT_EQ(data, nullptr);
            // Refused data must not be registered under its name either.
            EXPECT_EQ(factory.getDragonBonesData("case"), nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr);
        db::ArmatureData* armatureData = data->armatures.begin()->second;
        if (c.outcome == Outcome::DisplaySkipped) {
            EXPECT_EQ(firstDisplay(data), nullptr) << "the display keeps its place, empty";
        } else {
            EXPECT_EQ(armatureData->getAnimation("turn")->getBoneTimelines("arm"), nullptr);
        }
        // What is left builds and plays without reading outside the arrays.
        db::Armature* armature = factory.buildArmature(armatureData->name, "case");
        // Building from a null armature would crash below; a failure here ends the whole test, not
        // just this case.
        ASSERT_NE(armature, nullptr);
        // The JSON mesh cases have no animations, so they are only built and advanced.
        if (armature->getAnimation()->hasAnimation("turn")) {
            armature->getAnimation()->play("turn");
        }
        // Plays 1.2 s in steps, so that sampling happens at several positions and not just at the
        // start.
        for (int i = 0; i < 4; ++i) {
            armature->advanceTime(0.3f);
        }
        armature->dispose();
        // Completes the buffered disposal before this case's factory is destroyed.
        factory.getDragonBones()->advanceTime(0.0f);
    }
}

TEST(DragonBonesBadInput, AtlasReaderNeedsItsSubTextures) {
    // Covers a missing list, a list of the wrong type and text that does not parse.
    const struct {
        const char* text;
        const char* errorLine;
    } cases[] = {
        {R"({"imagePath": "a.png"})", "no SubTexture list"},
        {R"({"imagePath": "a.png", "SubTexture": {}})", "no SubTexture list"},
        {R"({"imagePath": "a.png", "SubTexture": [)", "not valid JSON"},
        {"", "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dbtest::TestFactory factory;
        dbtest::ErrorLines errors;
        EXPECT_EQ(factory.parseTextureAtlasData(c.text, nullptr, "atlas"), nullptr);
        EXPECT_EQ(factory.getTextureAtlasData("atlas"), nullptr);
        EXPECT_TRUE(errors.contains(c.errorLine)) << errors.all();
    }
    // Odd entries are read as far as they make sense.
    // Borrowed, as it goes back to the pool at the end: a pool must never hold an object of this scope.
    db::TextureAtlasData& atlas = *db::BaseObject::borrowObject<db::TextureAtlasData>();
    ASSERT_TRUE(db::JSONDataParser::getInstance()->parseTextureAtlasData(
        R"({"SubTexture": [1, {"name": "a", "width": -5, "rotated": "yes"}, {"name": "a"}]})", atlas));
    // Three entries leave one texture: the number is no object, and the other two share the name
    // "a".
    ASSERT_EQ(atlas.textures.size(), 1u);
    // The width of -5 must not get through as a negative region.
    EXPECT_FLOAT_EQ(atlas.getTexture("a")->region.width, 0.0f);
    atlas.returnToPool();
}
