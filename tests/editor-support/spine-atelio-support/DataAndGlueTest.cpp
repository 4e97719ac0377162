// The runtime's host services and the skeleton-data registry: page textures from the getter, the extension's file
// reading and release hook, attachment vertices, the registry's entries, its destroy callback and the lifetime of
// data released under a live renderer; and the vertex effect delegate's kinds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editor-support/spine-atelio-support/AdapterFixtures.h"
#include "editor-support/spine-atelio-support/AttachmentVertices.h"
#include "editor-support/spine-atelio-support/SkeletonRenderer.h"
#include "editor-support/spine-atelio-support/VertexEffectDelegate.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtils-linux.h"

namespace qz::test {
namespace {

// Each test feeds small atlas or skeleton text to the runtime and compares pointers, reference
// counts and recorded callbacks with exact values. Skeleton data goes through the registry
// singleton, which builds one vertices row per drawable attachment and reports texture indices
// when an entry is released. The getter, the file utilities and the free callback are
// process-wide, so a test that installs one takes it away again. Plain callbacks record into the
// static vectors here, and inner scopes end an atlas early so that its release can be checked.
class DataAndGlueTest : public AdapterFixture {};

// The texture parameter callback below captures nothing, so what it receives has to go to a
// variable of static storage.
std::vector<int64_t> s_params;

TEST_F(DataAndGlueTest, PagesTakeTheirTexturesFromTheGetterOnlyWhileItIsInstalled) {
    {
        // With no getter installed the page loads without a texture: the renderer object stays
        // null and the size comes from the atlas text.
        spine::Atlas atlas(kAdapterAtlas, static_cast<int>(std::strlen(kAdapterAtlas)), "", Nerova2dTextureLoader::scriptLoader());
        EXPECT_EQ(atlas.getPages()[0]->getRendererObject(), nullptr);
        EXPECT_EQ(atlas.getPages()[0]->width, 64); // the atlas's own size stays
    }
    // The texture is 128 by 32 so that its size cannot be mistaken for the atlas's own width of
    // 64.
    middlewarePage->setPixelsWide(128);
    middlewarePage->setPixelsHigh(32);
    middlewarePage->setTexParamCallback([](int32_t index, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        s_params = {index, a, b, c, d};
    });
    s_page = middlewarePage.get();
    Nerova2dTextureLoader::setTextureGetter(&pageGetter);
    {
        spine::Atlas atlas(kAdapterAtlas, static_cast<int>(std::strlen(kAdapterAtlas)), "", Nerova2dTextureLoader::scriptLoader());
        // The page was loaded in the constructor above, so the getter can go at once. The checks
        // below then rest on what the page stored, and no later atlas meets a stale getter.
        Nerova2dTextureLoader::setTextureGetter(nullptr);
        spine::AtlasPage &page = *atlas.getPages()[0];
        EXPECT_EQ(page.getRendererObject(), middlewarePage.get());
        EXPECT_EQ(page.width, 128);
        EXPECT_EQ(page.height, 32);
        EXPECT_EQ(middlewarePage->getReferenceCount(), 2); // the page holds one
        EXPECT_EQ(s_params, (std::vector<int64_t>{7, spine::TextureFilter_Linear, spine::TextureFilter_Linear,
                                                  spine::TextureWrap_ClampToEdge, spine::TextureWrap_ClampToEdge}));
    }
    EXPECT_EQ(middlewarePage->getReferenceCount(), 1); // released with the atlas
}

TEST_F(DataAndGlueTest, RegionVerticesShareTheQuadTableAndMeshVerticesTheirTriangles) {
    const std::string mesh = R"("m":{"type":"mesh","path":"green","uvs":[0,0,1,0,0,1],"vertices":[0,0,10,0,0,10],"triangles":[0,1,2],"hull":3,"width":16,"height":16})";
    // One slot of each kind: a region, a mesh and a point. The first two have something to draw,
    // so the registry should make two rows for three attachments.
    spine::SkeletonData *data = registerData("kinds", skeletonJson("", slotJson("s0", "a") + "," + slotJson("s1", "m") + "," + slotJson("s2", "p"),
                                                                 R"("s0":{)" + regionJson("a", "red") + R"(},"s1":{)" + mesh +
                                                                     R"(},"s2":{"p":{"type":"point"}})"));
    SkeletonDataInfo *info = SkeletonDataMgr::getInstance()->findSkeletonDataInfo("kinds");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->attachmentVerticesMap.size(), 2U); // the point has no row
    spine::Skin *skin = data->getDefaultSkin();
    AttachmentVertices *region = info->attachmentVerticesMap.at(skin->getAttachment(0, "a"));
    // This compares addresses, not contents: every region can point at the one quad table because
    // the corner order is the same for all quads.
    EXPECT_EQ(region->_triangles->indices, kQuadTriangles);
    EXPECT_EQ(region->_triangles->vertCount, 4);
    EXPECT_EQ(region->_texture.get(), middlewarePage.get());
    // The red region's corners on the page: u from 0 to 1/4.
    EXPECT_FLOAT_EQ(region->_triangles->verts[2].u, 0.25F);
    auto *meshAttachment = static_cast<spine::MeshAttachment *>(skin->getAttachment(1, "m"));
    AttachmentVertices *meshVertices = info->attachmentVerticesMap.at(meshAttachment);
    // Again an address: the mesh's row points into the attachment's own triangle list, so the
    // attachment has to outlive any use of these indices.
    EXPECT_EQ(meshVertices->_triangles->indices, meshAttachment->getTriangles().buffer());
    EXPECT_EQ(meshVertices->_triangles->vertCount, 3);
    EXPECT_EQ(meshVertices->_triangles->indexCount, 3);
    // A copy shares the indices, not the texture; deleting it leaves the quad table as it was.
    delete region->copyVertices();
    // Two triangles share the diagonal from corner 0 to corner 2. Had the copy freed its indices,
    // this shared table would have been hit.
    EXPECT_EQ(std::vector<uint16_t>(kQuadTriangles, kQuadTriangles + 6), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(DataAndGlueTest, TheRegistryReleasesAnEntryBeforeReplacingItAndListsEntriesByUuid) {
    std::vector<int32_t> destroyed;
    SkeletonDataMgr *registry = SkeletonDataMgr::getInstance();
    // The callback gets one texture index per call, so an entry registered with {3, 4} shows up as
    // two values, in that order.
    registry->setDestroyCallback([&](int32_t index) { destroyed.push_back(index); });
    const std::string json = skeletonJson("", slotJson("s0", "a"), R"("s0":{)" + regionJson("a", "red") + "}");
    registerData("b-uuid", json, {3, 4});
    registerData("a-uuid", json, {5});
    registerData("b-uuid", json, {6}); // the first b entry is released first
    EXPECT_EQ(destroyed, (std::vector<int32_t>{3, 4}));
    // The b entry was registered first, yet a comes first in the list: the order is that of the
    // uuids, not of registration.
    std::vector<SkeletonDataInfo *> infos = registry->getSkeletonDataInfos();
    ASSERT_EQ(infos.size(), 2U);
    EXPECT_EQ(infos[0], registry->findSkeletonDataInfo("a-uuid"));
    EXPECT_EQ(infos[1]->texturesIndex, std::vector<int32_t>{6});
    // Releasing an unknown uuid is allowed and calls nothing back; the list grows only by the 5 of
    // the a entry.
    registry->releaseSkeletonData("nobody");
    registry->releaseSkeletonData("a-uuid");
    EXPECT_EQ(destroyed, (std::vector<int32_t>{3, 4, 5}));
    EXPECT_FALSE(registry->hasSkeletonData("a-uuid"));
    EXPECT_EQ(registry->findSkeletonData("a-uuid"), nullptr);
    // Destroying the registry does not call back.
    SkeletonDataMgr::destroyInstance();
    // The b entry was still registered with index 6, so a 6 in the list would mean that the
    // teardown had called back.
    EXPECT_EQ(destroyed, (std::vector<int32_t>{3, 4, 5}));
}

TEST_F(DataAndGlueTest, AnAttachmentInTwoSkinsHasOneRow) {
    const std::string json = skeletonJson("", slotJson("s0", "a"), R"("s0":{)" + regionJson("a", "red") + "}", "{}",
                                          R"(,{"name":"other","attachments":{"s0":{)" + regionJson("b", "blue") + "}}}");
    // The data is read without being registered, because the skins have to be changed before the
    // registry walks them and builds its rows.
    Read read = readData(json);
    ASSERT_NE(read.data, nullptr);
    spine::Skin *other = read.data->findSkin("other");
    other->setAttachment(0, "a", read.data->getDefaultSkin()->getAttachment(0, "a")); // shared
    // The two skins now hold three entries, a in both and b in one, but only two different
    // attachments. A row per entry would give three.
    SkeletonDataMgr::getInstance()->setSkeletonData("skins", read.data, read.atlas, read.loader, {});
    SkeletonDataInfo *info = SkeletonDataMgr::getInstance()->findSkeletonDataInfo("skins");
    EXPECT_EQ(info->attachmentVerticesMap.size(), 2U);
}

TEST_F(DataAndGlueTest, DataReleasedUnderALiveRendererLivesUntilTheRendererGoes) {
    registerData("live", skeletonJson("", slotJson("s0", "a"), R"("s0":{)" + regionJson("a", "red") + "}"), {9});
    std::vector<int32_t> destroyed;
    SkeletonDataMgr::getInstance()->setDestroyCallback([&](int32_t index) { destroyed.push_back(index); });
    IntrusivePtr<SkeletonRenderer> r(new SkeletonRenderer());
    r->initWithUUID("live");
    r->setRenderEntity(entity.get());
    r->beginSchedule();
    // The registry gives up its entry while the renderer is still scheduled. From here on the
    // renderer's own hold keeps the skeleton data and its vertices alive.
    SkeletonDataMgr::getInstance()->releaseSkeletonData("live");
    EXPECT_EQ(destroyed, std::vector<int32_t>{9}); // told at release
    EXPECT_FALSE(SkeletonDataMgr::getInstance()->hasSkeletonData("live"));
    // The third reference is the fixture's own, the one that remains at the end of the test.
    EXPECT_EQ(middlewarePage->getReferenceCount(), 3); // the atlas's page and the region's vertices still hold it
    step();
    ASSERT_EQ(draws().size(), 1U); // still drawn from its own data
    EXPECT_EQ(draws()[0]->getIbCount(), 6U);
    // The renderer leaves the frame cycle first and then loses this pointer; the count below falls
    // from 3 to 1 only if both other holders are gone.
    r->stopSchedule();
    r = nullptr;
    EXPECT_EQ(middlewarePage->getReferenceCount(), 1); // the data went with the renderer
}

// The addresses are kept for comparison and not followed, since the memory behind them is being
// released.
std::vector<void *> s_freed;
void recordFree(void *memory, const char *, int) { s_freed.push_back(memory); }

TEST_F(DataAndGlueTest, TheExtensionReadsThroughTheFileUtilitiesAndShowsEveryRelease) {
    const ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string &dir = scratch.path;
    std::ofstream(dir + "/empty.json").close();
    std::ofstream(dir + "/three.txt") << "abc";
    // Starting at -1 shows that the reader itself writes 0 for an empty file.
    int length = -1;
    // Without file utilities the plain reader serves; an empty file is no block.
    EXPECT_EQ(spine::SpineExtension::readFile(spine::String((dir + "/empty.json").c_str()), &length), nullptr);
    EXPECT_EQ(length, 0);
    // The read above took the plain path only if no instance existed by then, so this is a
    // precondition and stops the test.
    ASSERT_EQ(FileUtils::getInstance(), nullptr);
    FileUtilsLinux::createInstance();
    FileUtils::getInstance()->addSearchPath(dir, true);
    char *bytes = spine::SpineExtension::readFile(spine::String("three.txt"), &length); // found on the search path
    // The block is copied by length, not up to a terminator. A null block becomes an empty string,
    // so a failed read fails the later comparison instead of crashing here.
    const std::string read = bytes ? std::string(bytes, static_cast<size_t>(length)) : "";
    // The caller owns the block, and it goes back through the extension that handed it out.
    spine::SpineExtension::free(bytes, __FILE__, __LINE__);
    EXPECT_EQ(spine::SpineExtension::readFile(spine::String("empty.json"), &length), nullptr);
    EXPECT_EQ(length, 0);
    delete FileUtils::getInstance();
    EXPECT_EQ(read, "abc");
    Nerova2dExtension::setFreeCallback(&recordFree);
    // Spine's own classes allocate and free through the extension, so a plain delete of a string
    // has to reach the callback.
    auto *object = new spine::String("released");
    void *address = object;
    delete object;
    Nerova2dExtension::setFreeCallback(nullptr);
    // The list is searched rather than compared whole, because the string's character buffer is
    // freed as well as the object.
    EXPECT_NE(std::find(s_freed.begin(), s_freed.end(), address), s_freed.end());
    std::remove((dir + "/empty.json").c_str());
    std::remove((dir + "/three.txt").c_str());
}

TEST_F(DataAndGlueTest, AVertexEffectDelegateHoldsOneEffectOfOneKind) {
    IntrusivePtr<VertexEffectDelegate> effects(new VertexEffectDelegate());
    // Clearing a delegate that holds nothing is allowed and leaves the kind at "none".
    effects->clear();
    EXPECT_EQ(effects->getEffectType(), "none");
    EXPECT_EQ(effects->getVertexEffect(), nullptr);
    spine::SwirlVertexEffect *swirl = effects->initSwirlWithPow(10, 2);
    ASSERT_NE(swirl, nullptr);
    EXPECT_EQ(effects->getSwirlVertexEffect(), swirl);
    EXPECT_EQ(effects->getJitterVertexEffect(), nullptr);
    EXPECT_EQ(effects->getEffectType(), "swirl");
    // Setting up a jitter replaces the swirl, whose getter returns null again, so the earlier
    // swirl pointer is not used past this point.
    spine::JitterVertexEffect *jitter = effects->initJitter(1, 2);
    EXPECT_EQ(effects->getSwirlVertexEffect(), nullptr);
    EXPECT_EQ(effects->getJitterVertexEffect(), jitter);
    EXPECT_EQ(effects->getEffectType(), "jitter");
    spine::SwirlVertexEffect *powOut = effects->initSwirlWithPowOut(5, 3);
    EXPECT_EQ(powOut, effects->getVertexEffect());

    // A renderer applies the swirl it holds: centred on the region, a quarter turn at the centre moves corners.
    registerData("swirl", skeletonJson("", slotJson("s0", "a"), R"("s0":{)" + regionJson("a", "red") + "}"));
    IntrusivePtr<SkeletonRenderer> r(new SkeletonRenderer());
    r->initWithUUID("swirl");
    r->setRenderEntity(entity.get());
    r->beginSchedule();
    step();
    // The first corner's x without an effect, as the value to compare with after the swirl is set.
    const float plainX = vertexFloats(6)[0];
    // The getter returns the swirl made last. The corners lie about 11.3 from the centre, far
    // inside a radius of 100, so they get most of the turn. A full quarter turn takes (-8, -8) to
    // (8, -8), a move of 16 in x, well over the 1 asked for.
    effects->getSwirlVertexEffect()->setAngle(90);
    effects->getSwirlVertexEffect()->setRadius(100);
    r->setVertexEffectDelegate(effects.get());
    step();
    EXPECT_GT(std::abs(vertexFloats(6)[0] - plainX), 1.0F);
    r->stopSchedule();
}

} // namespace
} // namespace qz::test
