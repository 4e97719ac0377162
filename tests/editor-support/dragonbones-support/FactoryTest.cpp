// The engine's factory: data by ".dbbin" path or JSON text, names and uuids, atlas images beside their atlas file,
// sprite frames of (rotated) regions, atlases by texture index, and leaving the frame cycle when destroyed.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "editor-support/dragonbones-support/DragonBonesAdapterFixtures.h"
#include "editor-support/dragonbones/DragonBonesBinaryWriter.h"
#include "editor-support/dragonbones/DragonBonesTestSupport.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtils-linux.h"

namespace qz::test {
namespace {

using dragonBones::QZFactory;

// Exercises the skeletal data factory mostly through real files: tests write JSON, binary and
// atlas texts into a scratch folder, load them through the factory and check the returned data,
// the error lines or the image paths. The fixture adds a file utility and a small folder tree to
// the base fixture, which has already registered data and an atlas under "duo". The factory is
// shared state, so a name registered early in a test changes what later calls return, and the
// order of the checks matters. The last test follows the factory through the middleware manager's
// update list instead.
class DragonBonesFactoryTest : public DragonBonesAdapterFixture {
protected:
    // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
    // tested here before going on. The null check on the file utility ensures that the instance
    // TearDown deletes is the one created here.
    void SetUp() override {
        DragonBonesAdapterFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(FileUtils::getInstance(), nullptr);
        FileUtilsLinux::createInstance();
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path;
        ::mkdir((dir + "/res").c_str(), 0755);
        ::mkdir((dir + "/res/atlas").c_str(), 0755);
    }
    // Runs even when SetUp stopped early; deleting a null instance then does nothing. The base
    // TearDown comes last because it destroys the factory and the world beneath it.
    void TearDown() override {
        delete FileUtils::getInstance();
        DragonBonesAdapterFixture::TearDown();
    }
    ScratchFolder scratch;
    std::string dir;
};

TEST_F(DragonBonesFactoryTest, DataComesByBinaryPathOrAsJsonTextAndAKnownNameIsNotReadAgain) {
    // "bin" has to be registered first: the known-name checks below rely on it.
    const std::string bytes = dbtest::sampleBinary().bytes();
    std::ofstream(dir + "/bin.dbbin", std::ios::binary) << bytes;
    dragonBones::DragonBonesData *binary = factory->parseDragonBonesDataByPath(dir + "/bin.dbbin", "bin");
    ASSERT_NE(binary, nullptr);
    EXPECT_NE(binary->getArmature("arm"), nullptr);
    // Under a known name the argument is not looked at.
    EXPECT_EQ(factory->parseDragonBonesDataByPath(dir + "/missing.dbbin", "bin"), binary);
    // This text could not be parsed, so getting the old data back proves that the name is looked
    // up before the argument is read.
    EXPECT_EQ(factory->parseDragonBonesDataByPath("not even JSON", "bin"), binary);
    // A missing binary file, and a JSON text naming ".dbbin", are paths.
    EXPECT_EQ(factory->parseDragonBonesDataByPath(dir + "/missing.dbbin", "new"), nullptr);
    // The ".dbbin" sits in the middle of valid JSON, so the choice between path and text looks for
    // it anywhere in the argument, not just at its end.
    EXPECT_EQ(factory->parseDragonBonesDataByPath(R"({"name": "x.dbbin", "armature": []})", "new"), nullptr);
    // Any other argument is the JSON text.
    dragonBones::DragonBonesData *text = factory->parseDragonBonesDataByPath(kDuoJson, "xabcx");
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->getArmature("pic"), nullptr);
    EXPECT_EQ(factory->loadDragonBonesDataFromFile(dir + "/missing.json", "other"), nullptr);
    EXPECT_EQ(factory->loadDragonBonesDataFromFile(dir + "/bin.dbbin", "loaded")->getArmature("arm") != nullptr, true);

    // A uuid matches as a part of the registered name: "abc" is found inside "xabcx", while "zzz"
    // occurs in no name.
    EXPECT_EQ(factory->getDragonBonesDataByUUID("abc"), text);
    EXPECT_EQ(factory->getDragonBonesDataByUUID("zzz"), nullptr);
    // Removal uses the same partial match, so "xabcx" goes and "bin", which does not contain
    // "abc", stays.
    factory->removeDragonBonesDataByUUID("abc");
    EXPECT_EQ(factory->getDragonBonesData("xabcx"), nullptr);
    EXPECT_NE(factory->getDragonBonesData("bin"), nullptr);
}

TEST_F(DragonBonesFactoryTest, FilesNestedTooDeeplyAreRefusedInALineNamingTheFile) {
    // Deep enough to exhaust the stack of a parse that recursed once per level.
    const std::string deep(200000, '[');
    dbtest::BinaryWriter binary = dbtest::sampleBinary();
    // Must precede the bytes() call below, which builds the file from the header as it stands
    // then.
    binary.header = deep;
    std::ofstream(dir + "/deep.json") << deep;
    std::ofstream(dir + "/deep.dbbin", std::ios::binary) << binary.bytes();
    std::ofstream(dir + "/deep_tex.json") << R"({"imagePath": "a.png", "SubTexture": )" + deep + "}";
    const struct {
        const char *name;
        // The load is deferred in a callable so that it runs inside the loop, while that case's
        // error collector is alive.
        std::function<bool()> refused;
        std::string line;
    } cases[] = {
        {"JSON data", [&] { return factory->loadDragonBonesDataFromFile(dir + "/deep.json", "j") == nullptr; },
         "DragonBones data in " + dir + "/deep.json is nested deeper than 512 levels; refused."},
        {"binary data", [&] { return factory->parseDragonBonesDataByPath(dir + "/deep.dbbin", "b") == nullptr; },
         "DragonBones binary data in " + dir + "/deep.dbbin has a header nested deeper than 512 levels; refused."},
        {"atlas", [&] { return factory->loadTextureAtlasDataFromFile(dir + "/deep_tex.json", "t") == nullptr; },
         "Texture atlas data in " + dir + "/deep_tex.json is nested deeper than 512 levels; refused."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::ErrorLines errors;
        EXPECT_TRUE(c.refused());
        // Comparing the whole list demands exactly one line: a second parse error after the
        // refusal would fail the case too.
        EXPECT_EQ(errors.lines, std::vector<std::string>{c.line});
    }
    // Text handed over directly names no file.
    dbtest::ErrorLines errors;
    EXPECT_EQ(factory->parseDragonBonesDataByPath(deep, "text"), nullptr);
    EXPECT_EQ(errors.lines, std::vector<std::string>{"DragonBones data is nested deeper than 512 levels; refused."});
}

TEST_F(DragonBonesFactoryTest, AtlasImagesLieBesideTheAtlasFileAndRegionsGetSpriteFramesOnTheTexture) {
    std::ofstream(dir + "/res/atlas/hero.json") << R"({"name": "hero", "imagePath": "hero.png", "width": 64, "height": 64,
        "SubTexture": [{"name": "turned", "x": 2, "y": 4, "width": 30, "height": 50, "rotated": true},
                       {"name": "plain", "x": 40, "y": 0, "width": 8, "height": 6}]})";
    auto *hero = static_cast<dragonBones::QZTextureAtlasData *>(
        factory->loadTextureAtlasDataFromFile(dir + "/res/atlas/hero.json", "hero"));
    ASSERT_NE(hero, nullptr);
    // The expected path is the resolved atlas path cut just after its last slash, plus the image
    // name: ".../res/atlas/hero.json" becomes ".../res/atlas/hero.png".
    EXPECT_EQ(hero->imagePath, FileUtils::getInstance()->fullPathForFilename(dir + "/res/atlas/hero.json").substr(
                                   0, FileUtils::getInstance()->fullPathForFilename(dir + "/res/atlas/hero.json").rfind('/') + 1) +
                                   "hero.png");
    EXPECT_NE(hero->imagePath.find("/res/atlas/hero.png"), std::string::npos);

    auto *turned = static_cast<dragonBones::QZTextureData *>(hero->getTexture("turned"));
    ASSERT_NE(turned, nullptr);
    // Regions have no sprite frame until the atlas gets a texture; setRenderTexture then makes
    // them, and a null texture drops them again.
    EXPECT_FALSE(turned->spriteFrame);
    hero->setRenderTexture(middlewarePage.get());
    ASSERT_TRUE(turned->spriteFrame);
    EXPECT_EQ(turned->spriteFrame->getTexture(), middlewarePage.get());
    EXPECT_TRUE(turned->spriteFrame->isRotated());
    EXPECT_EQ(turned->spriteFrame->getRect().x, 2.0F);
    // The atlas gives the rotated region as 30 x 50 on the page; its frame reports the sides
    // swapped, 50 x 30, with the origin unchanged.
    EXPECT_EQ(turned->spriteFrame->getRect().width, 50.0F);
    EXPECT_EQ(turned->spriteFrame->getRect().height, 30.0F);
    EXPECT_EQ(turned->spriteFrame->getOriginalSize().width, 50.0F);
    auto *plain = static_cast<dragonBones::QZTextureData *>(hero->getTexture("plain"));
    EXPECT_EQ(plain->spriteFrame->getRect().width, 8.0F);
    EXPECT_FALSE(plain->spriteFrame->isRotated());
    hero->setRenderTexture(nullptr);
    EXPECT_FALSE(turned->spriteFrame);

    // By texture index: the fixture's atlas is under "duo" on index 7.
    EXPECT_EQ(factory->getTextureAtlasDataByIndex("duo", 7), atlas);
    EXPECT_EQ(factory->getTextureAtlasDataByIndex("duo", 3), nullptr);
    EXPECT_EQ(factory->getTextureAtlasDataByIndex("hero", 7), nullptr); // its texture is gone
    // Removing by index takes the atlas out of the factory but does not pool it, so the test has
    // to return it itself. It was the only atlas under "duo", hence the null list afterwards.
    factory->removeTextureAtlasDataByIndex("duo", 7);
    EXPECT_EQ(factory->getTextureAtlasData("duo"), nullptr);
    atlas->returnToPool(); // no longer the factory's
}

TEST_F(DragonBonesFactoryTest, ImagesOfAtlasesInsideTheDataLieBesideTheDataFile) {
    std::ofstream(dir + "/res/atlas/hero.json") << R"({"name": "hero", "imagePath": "hero.png", "SubTexture": []})";
    // Read first so that res/atlas is the last atlas folder, which the JSON text case below
    // depends on.
    ASSERT_NE(factory->loadTextureAtlasDataFromFile(dir + "/res/atlas/hero.json", "hero"), nullptr);
    const std::string inside = R"({"name": "inside", "armature": [{"name": "inside", "bone": [{"name": "root"}]}],
        "textureAtlas": [{"name": "gems", "imagePath": "gems.png", "SubTexture": [{"name": "gem", "width": 4, "height": 4}]}]})";
    std::ofstream(dir + "/res/inside.json") << inside;
    dbtest::BinaryWriter binary = dbtest::sampleBinary();
    // Inserting before the header's last brace makes "textureAtlas" a further member of its root
    // object. Here it is a single object, whereas the JSON above has an array; both must yield one
    // atlas.
    binary.header.insert(binary.header.rfind('}'), R"(, "textureAtlas": {"name": "bits", "imagePath": "bits.png", "SubTexture": []})");
    std::ofstream(dir + "/res/bin.dbbin", std::ios::binary) << binary.bytes();
    const std::string folder = FileUtils::getInstance()->fullPathForFilename(dir + "/res/inside.json");
    const std::string res = folder.substr(0, folder.rfind('/') + 1);

    const struct {
        const char *how;
        std::function<dragonBones::DragonBonesData *()> read;
        const char *name;
        std::string imagePath;
    } cases[] = {
        {"JSON file", [&] { return factory->loadDragonBonesDataFromFile(dir + "/res/inside.json", "a"); }, "a", res + "gems.png"},
        {"binary file", [&] { return factory->loadDragonBonesDataFromFile(dir + "/res/bin.dbbin", "b"); }, "b", res + "bits.png"},
        {"binary path", [&] { return factory->parseDragonBonesDataByPath(dir + "/res/bin.dbbin", "c"); }, "c", res + "bits.png"},
        // Text has no file of its own: its atlases take the folder of the atlas file read last.
        {"JSON text", [&] { return factory->parseDragonBonesDataByPath(inside, "d"); }, "d", res + "atlas/gems.png"},
    };
    // The text case runs after three data files from res and still expects res/atlas, so reading a
    // data file must not replace the remembered atlas folder. Each case has its own name, since a
    // known name would not be read again and each list must hold one atlas.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NE(c.read(), nullptr);
        const auto *atlases = factory->getTextureAtlasData(c.name);
        ASSERT_NE(atlases, nullptr);
        ASSERT_EQ(atlases->size(), 1U);
        EXPECT_EQ(atlases->front()->imagePath, c.imagePath);
    }
    std::remove((dir + "/res/inside.json").c_str());
    std::remove((dir + "/res/bin.dbbin").c_str());
}

TEST_F(DragonBonesFactoryTest, TheFactoryDrivesTheClockAndLeavesTheFrameCycleWhenDestroyed) {
    middleware::MiddlewareManager *middle = manager();
    middle->update(0);
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(middle->getUpdateList().size(), 1U);
    EXPECT_EQ(middle->getUpdateList()[0], static_cast<middleware::IMiddleware *>(factory));
    dragonBones::QZArmatureDisplay *duo = factory->buildArmatureDisplay("duo", "duo");
    ASSERT_NE(duo, nullptr);
    // Added twice on purpose: the clock must hold an armature once, or it would be advanced twice
    // per step.
    factory->add(duo->armature());
    factory->add(duo->armature());
    EXPECT_EQ(factory->getClock()->getAnimatables().size(), 1U);
    EXPECT_EQ(duo->armature()->getClock(), factory->getClock());
    factory->setTimeScale(0.5F);
    EXPECT_EQ(factory->getTimeScale(), 0.5F);
    factory->remove(duo->armature());
    EXPECT_EQ(duo->armature()->getClock(), nullptr);
    EXPECT_EQ(factory->buildArmatureDisplay("nobody", "duo"), nullptr);

    // Clearing comes before destruction, as in the fixture's TearDown. After that the fixture's
    // factory pointer dangles; TearDown tests isInit() and so leaves it alone.
    factory->clear(true);
    QZFactory::destroyFactory();
    EXPECT_FALSE(QZFactory::isInit());
    middle->update(1.0F / 60); // would call the deleted factory
    middle->render(1.0F / 60);
    EXPECT_TRUE(middle->getUpdateList().empty());
}

} // namespace
} // namespace qz::test
