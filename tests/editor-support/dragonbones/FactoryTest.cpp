/*
 * Runs the factory from parsing to disposal: data and atlases are read and kept under names,
 * armatures are built from them, and the world clock advances and renders the results. The slots
 * and proxies are recording ones, so the tests read back which hooks ran and how often. Removal
 * and disposal happen in two steps: a name stops resolving at once, while the object returns to
 * its pool on the core's next advance. That is why the tests end an armature's life with dispose()
 * followed by advanceTime(0).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DragonBonesBinaryWriter.h"
#include "DragonBonesFixtures.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

TEST(DragonBonesFactory, ParsesJsonTextAndBinaryBytesUnderNames) {
    dbtest::TestFactory factory;
    db::DragonBonesData* json = factory.parseDragonBonesData(dbtest::kChainJson, "hero");
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(factory.getDragonBonesData("hero"), json);
    const std::string bytes = dbtest::sampleBinary().bytes();
    // An empty name makes the factory use the name written in the data, here "bin". The size is
    // passed along because binary bytes may contain zeros.
    db::DragonBonesData* binary = factory.parseDragonBonesData(bytes.data(), bytes.size(), "");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(factory.getDragonBonesData("bin"), binary) << "kept under its own name";

    // A known name gives its data without reading the input.
    dbtest::ErrorLines errors;
    EXPECT_EQ(factory.parseDragonBonesData("{ not read", "hero"), json);
    EXPECT_TRUE(errors.lines.empty()) << errors.all();

    EXPECT_EQ(factory.getArmatureData("arm"), binary->getArmature("arm")) << "searched in every data";
    // With a data name given, the search stays inside that data, and "hero" has no armature "arm".
    EXPECT_EQ(factory.getArmatureData("arm", "hero"), nullptr);
    factory.removeDragonBonesData("bin");
    EXPECT_EQ(factory.getDragonBonesData("bin"), nullptr);
    factory.getDragonBones()->advanceTime(0.0f);  // returns the removed data to its pool
    // The pointer can still be read because the pool keeps the object for reuse instead of
    // deleting it.
    EXPECT_TRUE(binary->isInPool());
}

TEST(DragonBonesFactory, BuildsArmaturesWithTexturesOfTheNamedAtlas) {
    dbtest::TestFactory factory(false);  // the engine's y axis points up
    ASSERT_NE(factory.parseDragonBonesData(dbtest::kChainJson), nullptr);
    // A null texture is enough here, since the test factory's atlas builder ignores that argument.
    db::TextureAtlasData* atlas = factory.parseTextureAtlasData(dbtest::kAtlasJson, nullptr);
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(factory.getTextureAtlasData("chain"), nullptr);

    db::Armature* armature = factory.buildArmature("chain", "chain");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "chain");
    ASSERT_EQ(armature->getBones().size(), 3u);
    ASSERT_EQ(armature->getSlots().size(), 3u);
    EXPECT_EQ(armature->getSlots()[0]->getName(), "body") << "slots in draw order";
    EXPECT_EQ(armature->getBone("tip")->getParent(), armature->getBone("mid"));
    db::Slot* body = armature->getSlot("body");
    EXPECT_EQ(body->getParent(), armature->getBone("mid"));
    EXPECT_EQ(body->getTextureData(), atlas->getTexture("body.png"));
    // The recording slot is initialised with itself as its display, so the slot pointer also
    // serves as the display to look up.
    EXPECT_EQ(armature->getSlotByDisplay(body), body);
    EXPECT_EQ(armature->getBoneByDisplay(body), armature->getBone("mid"));
    EXPECT_EQ(armature->getSlotByDisplay(nullptr), nullptr);
    // The pivot places (0.25, 0.75) of the rotated 30 x 50 region at the slot's origin, y up.
    EXPECT_FLOAT_EQ(body->_pivotX, 7.5f);
    // Measured downwards the pivot is 0.75 * 50 = 37.5; with y pointing up it becomes 50 - 37.5 =
    // 12.5. The x value, 0.25 * 30 = 7.5, does not depend on the axis.
    EXPECT_FLOAT_EQ(body->_pivotY, 12.5f);
    db::Slot* hand = armature->getSlot("hand");
    EXPECT_EQ(hand->getTextureData(), atlas->getTexture("closed"));
    const auto& hooks = static_cast<dbtest::RecordingSlot*>(hand)->hooks;
    // Later hooks are left open: only the start is fixed, where the display is initialised, then
    // added, then given its frame. The assertion also guards the indexing below.
    ASSERT_GE(hooks.size(), 3u);
    EXPECT_EQ(hooks[0], "init");
    EXPECT_EQ(hooks[1], "add");
    EXPECT_EQ(hooks[2], "frame");

    // Another display of the skin replaces the slot's current one.
    EXPECT_TRUE(factory.replaceSlotDisplay("chain", "chain", "hand", "open", hand));
    EXPECT_EQ(hand->getTextureData(), atlas->getTexture("open"));
    // A display name the skin lacks is reported through the return value.
    EXPECT_FALSE(factory.replaceSlotDisplay("chain", "chain", "hand", "none", hand));

    dbtest::ErrorLines errors;
    EXPECT_EQ(factory.buildArmature("nothing"), nullptr);
    EXPECT_TRUE(errors.contains("No armature data: nothing")) << errors.all();
    armature->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}

TEST(DragonBonesFactory, RemovingAnAtlasDetachesItsTexturesFromTheData) {
    dbtest::TestFactory factory;
    db::DragonBonesData* data = factory.parseDragonBonesData(dbtest::kChainJson);
    factory.parseTextureAtlasData(dbtest::kAtlasJson, nullptr);
    db::Armature* armature = factory.buildArmature("chain");
    // This record belongs to the parsed data, not to the armature, so it can still be read after
    // the armature is disposed of. Building the armature has linked its texture to the atlas.
    auto* display = static_cast<db::ImageDisplayData*>(
        data->getArmature("chain")->getDefaultSkin()->getDisplay("body", "body.png"));
    ASSERT_NE(display->texture, nullptr);
    armature->dispose();
    factory.removeTextureAtlasData("chain");
    // The data outlives the atlas, so a link left in place would point at a texture that is
    // already on its way back to the pool.
    EXPECT_EQ(display->texture, nullptr);
    EXPECT_EQ(factory.getTextureAtlasData("chain"), nullptr);
    factory.getDragonBones()->advanceTime(0.0f);
}

TEST(DragonBonesWorldClock, AdvancesScaledAndRendersItsArmatures) {
    dbtest::TestFactory factory;
    factory.parseDragonBonesData(dbtest::kChainJson);
    db::Armature* first = factory.buildArmature("chain");
    db::Armature* second = factory.buildArmature("chain");
    db::WorldClock* clock = factory.getClock();
    clock->add(first);
    clock->add(first);
    clock->add(second);
    EXPECT_EQ(first->getClock(), clock);
    EXPECT_EQ(clock->getAnimatables().size(), 2u) << "added once";

    // The scale applies to the clock and to what it drives: 0.4 s passed to the core becomes 0.4 *
    // 0.5 = 0.2 s for both. No play() is called here, so the state read below comes from the
    // animation started while building.
    clock->timeScale = 0.5f;
    factory.getDragonBones()->advanceTime(0.4f);
    EXPECT_FLOAT_EQ(clock->time, 0.2f);
    EXPECT_FLOAT_EQ(first->getAnimation()->getLastAnimationState()->getCurrentTime(), 0.2f);
    const int updates = factory.proxyOf(second)->updates;

    // Removal clears the armature's clock at once but only empties its entry in the list.
    // Rendering therefore has to skip an empty entry, and the list shrinks from two to one on the
    // next advance.
    clock->remove(second);
    EXPECT_EQ(second->getClock(), nullptr);
    clock->render();
    EXPECT_EQ(factory.proxyOf(first)->renders, 1);
    EXPECT_EQ(factory.proxyOf(second)->renders, 0) << "its entry is empty";
    factory.getDragonBones()->advanceTime(0.1f);
    EXPECT_EQ(factory.proxyOf(second)->updates, updates);
    EXPECT_EQ(clock->getAnimatables().size(), 1u) << "emptied entries leave on the next advance";

    // A disposed armature leaves its clock when it goes back to its pool.
    first->dispose();
    second->dispose();
    // The armatures' proxies are deleted along with them here, so proxyOf() must not be used past
    // this point.
    factory.getDragonBones()->advanceTime(0.0f);
    EXPECT_TRUE(clock->getAnimatables().empty());
    EXPECT_TRUE(first->isInPool());
}

namespace {

// One image slot whose texture only an atlas inside the data names; `atlases` is the data's "textureAtlas".
std::string withAtlases(const std::string& atlases) {
    // The argument is pasted in unescaped, so it must be a complete JSON value, either one atlas
    // object or a list.
    return R"({"name": "inside", "frameRate": 10, "armature": [{"name": "inside", "bone": [{"name": "root"}],
      "slot": [{"name": "s", "parent": "root"}], "skin": [{"slot": [{"name": "s", "display": [{"name": "gem"}]}]}]}],
      "textureAtlas": )" + atlases + "}";
}

const char* kGemAtlas = R"({"name": "gems", "imagePath": "gems.png", "width": 64, "height": 32,
  "SubTexture": [{"name": "gem", "x": 4, "y": 6, "width": 10, "height": 12, "rotated": true}]})";
// It has no "gem", so the slot's texture has to come from the other atlas even when both are
// present.
const char* kDustAtlas = R"({"name": "dust", "imagePath": "dust.png", "SubTexture": [{"name": "mote", "width": 2, "height": 2}]})";

}  // namespace

TEST(DragonBonesFactory, AtlasesInsideTheDataComeUnderItsNameFromJsonAndBinary) {
    dbtest::BinaryWriter binary;
    // Holds the same armature as withAtlases() builds, so the JSON and binary readers can be held
    // to the same expectations.
    binary.header = R"({"name": "inside", "frameRate": 10, "offset": @OFFSETS@, "armature": [{"name": "inside",
      "bone": [{"name": "root"}], "slot": [{"name": "s", "parent": "root"}],
      "skin": [{"slot": [{"name": "s", "display": [{"name": "gem"}]}]}]}], "textureAtlas": )" +
                    std::string(kGemAtlas) + "}";
    // In the damaged list the first entry has no SubTexture list and the second is a number;
    // neither may keep the good atlas after them from being read.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> atlases;  // the names kept under the data's name, in order
        const char* errorLine;             // or empty
    } cases[] = {
        {"a list of two", withAtlases(std::string("[") + kGemAtlas + "," + kDustAtlas + "]"), {"gems", "dust"}, ""},
        {"one object", withAtlases(kGemAtlas), {"gems"}, ""},
        {"binary header", binary.bytes(), {"gems"}, ""},
        {"a damaged one among them",
         withAtlases(std::string("[{\"name\": \"bad\", \"imagePath\": \"x.png\"}, 7, ") + kGemAtlas + "]"),
         {"gems"},
         "no SubTexture list"},
        {"an empty list", withAtlases("[]"), {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new factory for each case keeps the atlases of one from adding to the "hero" list of
        // the next.
        dbtest::TestFactory factory;
        dbtest::ErrorLines errors;
        ASSERT_NE(factory.parseDragonBonesData(c.input.data(), c.input.size(), "hero"), nullptr) << errors.all();
        if (*c.errorLine != '\0') {
            EXPECT_TRUE(errors.contains(c.errorLine)) << errors.all();
        } else {
            EXPECT_TRUE(errors.lines.empty()) << errors.all();
        }
        const std::vector<db::TextureAtlasData*>* kept = factory.getTextureAtlasData("hero");
        std::vector<std::string> names;
        // An empty list may leave either no entry or an empty one under the name; both give no
        // names.
        if (kept != nullptr) {
            for (const db::TextureAtlasData* atlas : *kept) {
                names.push_back(atlas->name);
            }
        }
        EXPECT_EQ(names, c.atlases);
        db::Armature* armature = factory.buildArmature("inside", "hero");
        ASSERT_NE(armature, nullptr);
        const db::TextureData* texture = armature->getSlot("s")->getTextureData();
        // Without an atlas the armature is still built, and its slot has no texture. In the other
        // cases "gems" comes first in the list, so front() is the atlas expected to own the
        // region.
        if (c.atlases.empty()) {
            EXPECT_EQ(texture, nullptr);
        } else {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->parent, kept->front());
            EXPECT_EQ(kept->front()->imagePath, "gems.png");
            EXPECT_FLOAT_EQ(texture->region.x, 4.0f);
            EXPECT_FLOAT_EQ(texture->region.y, 6.0f);
            EXPECT_FLOAT_EQ(texture->region.width, 10.0f);
            EXPECT_FLOAT_EQ(texture->region.height, 12.0f);
            EXPECT_TRUE(texture->rotated);
        }
        armature->dispose();
        factory.getDragonBones()->advanceTime(0.0f);
    }
    // Data known by its name is not read again, and a second copy under a name already kept is dropped: neither
    // brings its atlases again.
    dbtest::TestFactory factory;
    const std::string twice = withAtlases(kGemAtlas);
    // The first "hero" is read and kept, and the second returns the kept data. The first empty
    // name reads the text again and keeps it as "inside"; the second reads it once more, finds
    // "inside" taken and drops the copy. Each name thus ends with one atlas.
    for (const char* name : {"hero", "hero", "", ""}) {
        ASSERT_NE(factory.parseDragonBonesData(twice.data(), twice.size(), name), nullptr) << name;
    }
    EXPECT_EQ(factory.getTextureAtlasData("hero")->size(), 1u);
    EXPECT_EQ(factory.getTextureAtlasData("inside")->size(), 1u);  // the data's own name
}
