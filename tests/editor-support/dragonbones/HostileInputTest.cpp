// Inputs made to hurt the readers: nesting deep enough to exhaust the stack of a recursive parse, bone lists in
// the worst order for sorting them, and animations longer than the frame records can place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DragonBonesBinaryWriter.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

namespace {

// Far deeper than any stack holds frames for: a reader that recursed once per level would crash on it.
constexpr std::size_t kCrashingDepth = 200000;

std::string brackets(std::size_t depth) { return std::string(depth, '['); }

// Data with no armatures whose "deep" member nests `arrays` arrays inside the root object.
std::string dataNesting(std::size_t arrays) {
    return R"({"name": "deep", "armature": [], "deep": )" + brackets(arrays) + std::string(arrays, ']') + "}";
}

std::string binaryWithHeader(const std::string& header) {
    dbtest::BinaryWriter w = dbtest::sampleBinary();
    w.header = header;
    return w.bytes();
}

TEST(DragonBonesHostileInput, NestingPastTheLimitIsRefusedWithOneLine) {
    const struct {
        const char* name;
        std::string input;
        const char* line;
    } cases[] = {
        {"JSON data", brackets(kCrashingDepth), "DragonBones data is nested deeper than 512 levels; refused."},
        {"binary header", binaryWithHeader(brackets(kCrashingDepth)),
         "DragonBones binary data has a header nested deeper than 512 levels; refused."},
        {"one level past the limit", dataNesting(512), "DragonBones data is nested deeper than 512 levels; refused."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::TestFactory factory;
        dbtest::ErrorLines errors;
        EXPECT_EQ(factory.parseDragonBonesData(c.input.data(), c.input.size(), "deep"), nullptr);
        EXPECT_EQ(errors.lines, std::vector<std::string>{c.line});
    }
    // The root object and 511 arrays make exactly the limit.
    dbtest::TestFactory factory;
    dbtest::ErrorLines errors;
    const std::string atTheLimit = dataNesting(511);
    EXPECT_NE(factory.parseDragonBonesData(atTheLimit.data(), atTheLimit.size(), "deep"), nullptr);
    EXPECT_EQ(errors.all(), "");
}

TEST(DragonBonesHostileInput, AtlasNestingPastTheLimitIsRefusedNamingTheFile) {
    const std::string text = R"({"imagePath": "a.png", "SubTexture": )" + brackets(kCrashingDepth) + "}";
    db::TextureAtlasData& atlas = *db::BaseObject::borrowObject<db::TextureAtlasData>();
    db::JSONDataParser* parser = db::JSONDataParser::getInstance();
    {
        dbtest::ErrorLines errors;
        EXPECT_FALSE(parser->parseTextureAtlasData(text.data(), text.size(), atlas));
        EXPECT_EQ(errors.lines, std::vector<std::string>{"Texture atlas data is nested deeper than 512 levels; refused."});
    }
    {
        dbtest::ErrorLines errors;
        parser->setSourceName("res/hero_tex.json");
        EXPECT_FALSE(parser->parseTextureAtlasData(text.data(), text.size(), atlas));
        parser->setSourceName("");
        EXPECT_EQ(errors.lines, std::vector<std::string>{
                                    "Texture atlas data in res/hero_tex.json is nested deeper than 512 levels; refused."});
    }
    atlas.returnToPool();
}

// The order of a bone list by name, after reading.
std::vector<std::string> sortedNames(const std::string& bones) {
    const std::string json = R"({"name": "b", "armature": [{"name": "a", "bone": [)" + bones + "]}]}";
    dbtest::TestFactory factory;
    db::DragonBonesData* data = factory.parseDragonBonesData(json.data(), json.size(), "b");
    std::vector<std::string> names;
    if (data == nullptr) {
        ADD_FAILURE() << "no data";
        return names;
    }
    for (const db::BoneData* bone : data->getArmature("a")->sortedBones) {
        names.push_back(bone->name + (bone->parent != nullptr ? "<" + bone->parent->name : ""));
    }
    return names;
}

TEST(DragonBonesHostileInput, BonesSortParentsFirstKeepingDataOrderOtherwise) {
    using Names = std::vector<std::string>;
    // Parents first; among bones free to go, data order; a bone whose parent is missing is a root, and a cycle
    // (with whatever hangs from it) goes last, in data order.
    EXPECT_EQ(sortedNames(R"({"name": "c", "parent": "b"}, {"name": "b", "parent": "a"}, {"name": "a"},
                             {"name": "d", "parent": "a"}, {"name": "e", "parent": "nobody"})"),
              (Names{"a", "d<a", "e", "b<a", "c<b"}));
    EXPECT_EQ(sortedNames(R"({"name": "x", "parent": "y"}, {"name": "z", "parent": "x"}, {"name": "r"},
                             {"name": "y", "parent": "x"}, {"name": "s", "parent": "r"})"),
              (Names{"r", "s<r", "x<y", "z<x", "y<x"}));
    // A second bone of a name already read is dropped; its children hang from the first.
    dbtest::ErrorLines errors;
    EXPECT_EQ(sortedNames(R"({"name": "k", "parent": "a"}, {"name": "a"}, {"name": "a", "parent": "k"})"),
              (Names{"a", "k<a"}));
    EXPECT_TRUE(errors.contains("Same bone: a")) << errors.all();
}

TEST(DragonBonesHostileInput, ALongChainInReverseOrderSortsRootFirst) {
    // Each bone's parent comes after it in the data: the worst order for placing parents first.
    constexpr int count = 3000;
    std::string bones;
    for (int i = count - 1; i >= 0; --i) {
        bones += "{\"name\": \"b" + std::to_string(i) + "\"" +
                 (i > 0 ? ", \"parent\": \"b" + std::to_string(i - 1) + "\"" : std::string()) + "},";
    }
    bones.pop_back();
    const std::vector<std::string> names = sortedNames(bones);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(names[i], "b" + std::to_string(i) + (i > 0 ? "<b" + std::to_string(i - 1) : "")) << i;
    }
}

std::string animated(const std::string& animations) {
    return R"({"name": "f", "frameRate": 24, "armature": [{"name": "a", "bone": [{"name": "root"}],
      "animation": [)" + animations + "]}]}";
}

TEST(DragonBonesHostileInput, AnimationsPastTheFrameRecordsAreRefusedNamingTheLimit) {
    const std::string json = animated(R"(
      {"name": "endless", "duration": 2000000000,
       "bone": [{"name": "root", "rotateFrame": [{"duration": 1999999999, "rotate": 0}, {"duration": 1, "rotate": 90}]}]},
      {"name": "longest", "duration": 32767,
       "bone": [{"name": "root", "rotateFrame": [{"duration": 32767, "rotate": 0}, {"duration": 0, "rotate": 90}]}]},
      {"name": "overrun", "duration": 10,
       "bone": [{"name": "root", "rotateFrame": [{"duration": 40000, "rotate": 0}, {"duration": 0, "rotate": 90}]}]})");
    dbtest::TestFactory factory;
    dbtest::ErrorLines errors;
    db::DragonBonesData* data = factory.parseDragonBonesData(json.data(), json.size(), "f");
    ASSERT_NE(data, nullptr);
    db::ArmatureData* armature = data->getArmature("a");
    EXPECT_EQ(armature->getAnimation("endless"), nullptr);
    ASSERT_NE(armature->getAnimation("longest"), nullptr);
    EXPECT_EQ(armature->getAnimation("longest")->frameCount, 32767u);
    EXPECT_NE(armature->getAnimation("longest")->getBoneTimelines("root"), nullptr) << "a key frame at the last frame";
    ASSERT_NE(armature->getAnimation("overrun"), nullptr);
    EXPECT_EQ(armature->getAnimation("overrun")->getBoneTimelines("root"), nullptr);
    EXPECT_EQ(errors.lines,
              (std::vector<std::string>{
                  "Animation 'endless' is 2000000000 frames long, past the limit of 32767 frames; animation skipped.",
                  "Animation 'overrun' has a key frame of 'root' at frame 40000, past the limit of 32767 frames; "
                  "timeline skipped."}));
}

TEST(DragonBonesHostileInput, BinaryAnimationsPastTheFrameRecordsAreRefused) {
    dbtest::BinaryWriter w = dbtest::sampleBinary();
    w.header.replace(w.header.find(R"("duration": 10)"), 14, R"("duration": 2000000000)");
    const std::string bytes = w.bytes();
    dbtest::TestFactory factory;
    dbtest::ErrorLines errors;
    db::DragonBonesData* data = factory.parseDragonBonesData(bytes.data(), bytes.size(), "bin");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getArmature("arm")->getAnimation("turn"), nullptr);
    EXPECT_EQ(errors.lines, std::vector<std::string>{"Animation 'turn' is 2000000000 frames long, past the limit of "
                                                     "32767 frames; animation skipped."});
}

}  // namespace
