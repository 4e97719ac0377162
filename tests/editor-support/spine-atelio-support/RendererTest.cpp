// The skeleton renderer bound by uuid, drawn through the middleware's frame: draws merged and cut, slot ranges,
// transparency, debug data and its overflow, bone matrices at the shared offset, clipping, slot textures, bounds,
// batching into world space, two-colour vertices, file-based renderers, and the draw infos taken out of the entity
// when the renderer goes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "editor-support/middleware/BlendMaterials.h"
#include "editor-support/spine-atelio-support/AdapterFixtures.h"
#include "editor-support/spine-atelio-support/AttachmentVertices.h"
#include "editor-support/spine-atelio-support/SkeletonRenderer.h"
#include "scene/MaterialInstance.h"
#include "scene/Pass.h"

namespace qz::test {
namespace {

using middleware::MiddlewareManager;

// Each test registers skeleton data under a uuid, schedules a renderer on the fixture's entity,
// runs a frame with step() and then reads the results back from the entity's draw infos and the
// middleware's shared buffers. Buffers are chosen by floats per vertex, 6 for one colour and 7 for
// two. Region quads take 4 vertices and 6 indices, and most expected numbers follow from that. The
// two readers copy out of script typed arrays: wordAt gives 0xFFFFFFFF when the array is missing
// or too short, floatsOf a shorter or empty list.
uint32_t wordAt(se::Object *typedArray, std::size_t index) {
    uint8_t *data = nullptr;
    size_t length = 0;
    // The whole word has to fit: index 2 needs 12 bytes. The value returned otherwise matches none
    // of the offsets expected in these tests.
    if (!typedArray || !typedArray->typedArrayData(&data, &length) || (index + 1) * 4 > length) return 0xFFFFFFFFU;
    uint32_t word = 0;
    std::memcpy(&word, data + index * 4, 4);
    return word;
}

std::vector<float> floatsOf(se::Object *typedArray, std::size_t count) {
    uint8_t *data = nullptr;
    size_t length = 0;
    std::vector<float> out;
    if (!typedArray || !typedArray->typedArrayData(&data, &length)) return out;
    // Whole floats only: the division drops trailing bytes, and a short array gives fewer than
    // count values, so the size of the result tells how many were there.
    out.resize(std::min(count, length / 4));
    std::memcpy(out.data(), data, out.size() * 4);
    return out;
}

// Adds a ready renderer and a four-slot skeleton to the adapter fixture, so that a test states
// only what differs in its case.
class RendererTest : public AdapterFixture {
protected:
    // A renderer over the uuid's data on the fixture's entity, in the frame cycle.
    IntrusivePtr<SkeletonRenderer> renderer(const std::string &uuid) {
        IntrusivePtr<SkeletonRenderer> made(new SkeletonRenderer());
        // The uuid has to be registered already, since this call looks the skeleton data up.
        made->initWithUUID(uuid);
        made->setRenderEntity(entity.get());
        // This material is the template from which the renderer makes one instance per blend pair.
        made->setMaterial(spriteMaterial);
        made->beginSchedule();
        return made;
    }
    // Four 16 by 16 quads centred at x 0, 20, 40 and 60. All take the same page, the first two
    // blend normally and the last two additively, so the change of blend mode between s1 and s2 is
    // the one reason to cut a draw.
    std::string fourSlots() {
        return skeletonJson("",
                            slotJson("s0", "a") + "," + slotJson("s1", "b") + "," + slotJson("s2", "c", "additive") +
                                "," + slotJson("s3", "d", "additive"),
                            R"("s0":{)" + regionJson("a", "red") + R"(},"s1":{)" + regionJson("b", "green", 20) +
                                R"(},"s2":{)" + regionJson("c", "blue", 40) + R"(},"s3":{)" +
                                regionJson("d", "white", 60) + "}");
    }
};

TEST_F(RendererTest, AttachmentsShareADrawUntilTheBlendModeChanges) {
    registerData("four", fourSlots());
    IntrusivePtr<SkeletonRenderer> r = renderer("four");
    step();
    ASSERT_EQ(draws().size(), 2U);
    EXPECT_EQ(draws()[0]->getIbCount(), 12U);
    EXPECT_EQ(draws()[0]->getIndexOffset(), 0U);
    EXPECT_EQ(draws()[1]->getIbCount(), 12U);
    // The offset counts indices, not bytes: the second draw starts after the 2 x 6 indices of the
    // first.
    EXPECT_EQ(draws()[1]->getIndexOffset(), 12U);
    for (RenderDrawInfo *d : draws()) {
        EXPECT_EQ(d->getDrawInfoType(), RenderDrawInfoType::MIDDLEWARE);
        EXPECT_EQ(d->getTexture(), pageTexture->getGFXTexture());
        EXPECT_EQ(d->getMeshBuffer(), manager()->getMeshBuffer(6)->getUIMeshBuffers()[0]);
    }
    // One material instance per blend pair, over the template.
    ASSERT_NE(draws()[0]->getMaterial(), nullptr);
    EXPECT_NE(draws()[0]->getMaterial(), draws()[1]->getMaterial());
    EXPECT_EQ(draws()[0]->getMaterial()->getParent(), spriteMaterial);
    EXPECT_EQ(r->getMaterialCount(), 2U);

    // Each quad's indices count from its first vertex in the segment; corners in the order of the region.
    const uint16_t *ib = indices(6);
    // The second quad has the table 0, 1, 2, 2, 3, 0 with 4 added, because four vertices stand
    // before it.
    EXPECT_EQ(std::vector<uint16_t>(ib + 6, ib + 12), (std::vector<uint16_t>{4, 5, 6, 6, 7, 4}));
    const float *vb = vertexFloats(6);
    EXPECT_FLOAT_EQ(vb[0], -8);
    EXPECT_FLOAT_EQ(vb[1], -8);
    // A vertex has 6 floats, so vertex 4 starts at float 24. Its x is the region's 20 less half
    // its width, 12.
    EXPECT_FLOAT_EQ(vb[4 * 6], 12); // second region, 20 to the right
    uint8_t color[4];
    // The colour takes the sixth float's place as four bytes, so it is copied out as bytes and not
    // read as a number.
    std::memcpy(color, vb + 5, 4);
    EXPECT_EQ(std::vector<int>(color, color + 4), (std::vector<int>{255, 255, 255, 255}));

    // The uploads reached the typed arrays and the batcher has the mesh buffers under the single-colour id.
    EXPECT_EQ(manager()->getVBTypedArrayLength(6, 0), 16U * 24U);
    // Four quads give 16 vertices of 24 bytes, 384 in all, and 24 indices of 2 bytes, 48 in all.
    EXPECT_EQ(manager()->getIBTypedArrayLength(6, 0), 24U * 2U);
    EXPECT_EQ(batcher->getMeshBuffer(MiddlewareManager::kSingleColorAccessorId, 0),
              manager()->getMeshBuffer(6)->getUIMeshBuffers()[0]);
    // The native mesh buffer has to report the same 384 bytes as the typed array, or the two sides
    // would disagree on how much is filled.
    EXPECT_EQ(manager()->getMeshBuffer(6)->getUIMeshBuffers()[0]->getByteOffset(), 16U * 24U);
    // The batcher draws the two as two batches (their materials differ).
    EXPECT_EQ(frame().size(), 2U);
}

TEST_F(RendererTest, MaterialsTakeTheBlendPairAndThePlayersDefines) {
    registerData("four", fourSlots());
    IntrusivePtr<SkeletonRenderer> r = renderer("four");
    // One set of renderer switches with the source factor that its additive slots should end up
    // with.
    struct Case {
        bool batch, tint, premultiplied;
        gfx::BlendFactor additiveSource;
    };
    // The second case flips every switch on the same renderer, so it also shows that the materials
    // follow a change and are not kept from the first frame.
    for (const Case &c : {Case{false, false, false, gfx::BlendFactor::SRC_ALPHA}, Case{true, true, true, gfx::BlendFactor::ONE}}) {
        SCOPED_TRACE(testing::Message() << "batch " << c.batch << ", tint " << c.tint);
        r->setBatchEnabled(c.batch);
        r->setUseTint(c.tint);
        r->setOpacityModifyRGB(c.premultiplied);
        step();
        ASSERT_EQ(draws().size(), 2U);
        // The second draw is the additive one. Its source factor depends on whether the colour is
        // already multiplied by alpha; its destination factor is ONE in both cases.
        const auto &passes = draws()[1]->getMaterial()->getPasses();
        ASSERT_TRUE(passes && !passes->empty());
        const scene::Pass &pass = *(*passes)[0];
        ASSERT_EQ(pass.getBlendState().targets.size(), 1U);
        const gfx::BlendTarget &target = pass.getBlendState().targets[0];
        EXPECT_EQ(target.blendSrc, c.additiveSource);
        EXPECT_EQ(target.blendSrcAlpha, c.additiveSource);
        EXPECT_EQ(target.blendDst, gfx::BlendFactor::ONE);
        EXPECT_EQ(target.blendDstAlpha, gfx::BlendFactor::ONE);
        // The define is the opposite of batching: batched vertices are already written in world
        // space, so the shader must not apply the node's matrix again.
        EXPECT_EQ(pass.getDefines().at("USE_LOCAL"), MacroValue{!c.batch});
        EXPECT_EQ(pass.getDefines().at("TWO_COLORED"), MacroValue{c.tint});
    }

    // A format without a dark colour asks for the local define alone.
    middleware::BlendMaterials single;
    single.setTemplate(spriteMaterial);
    // The first value in the braces is the local flag; the second, for the dark colour, is left
    // empty, which is not the same as false.
    MaterialInstance *plain = single.request(gfx::BlendFactor::ONE, gfx::BlendFactor::ONE_MINUS_SRC_ALPHA, {false, {}});
    ASSERT_NE(plain, nullptr);
    // Asking again with the same factors and defines returns the same instance, so repeated
    // requests do not pile up materials.
    EXPECT_EQ(single.request(gfx::BlendFactor::ONE, gfx::BlendFactor::ONE_MINUS_SRC_ALPHA, {false, {}}), plain);
    const scene::Pass &pass = *(*plain->getPasses())[0];
    EXPECT_EQ(pass.getDefines().at("USE_LOCAL"), MacroValue{false});
    // The define has to be absent altogether; a lookup of its value could not tell that from a
    // define set to false.
    EXPECT_EQ(pass.getDefines().count("TWO_COLORED"), 0U);
}

TEST_F(RendererTest, AReservationThatFillsTheSegmentStartsANewDraw) {
    registerData("two", skeletonJson("", slotJson("s0", "a") + "," + slotJson("s1", "b"),
                                     R"("s0":{)" + regionJson("a", "red") + R"(},"s1":{)" + regionJson("b", "red") + "}"));
    IntrusivePtr<SkeletonRenderer> r = renderer("two");
    // The phases are called by hand instead of through step(), so that the segment can be filled
    // between the update and the render.
    manager()->update(0);
    middleware::MeshBuffer *buffer = manager()->getMeshBuffer(6);
    buffer->reset();
    // Another player filled the segment but for one quad and a bit.
    const std::size_t filled = 24U * 65530U;
    // Only the write position matters, so no vertices are written. Space is reserved before the
    // position moves. The first quad then takes vertices 65530 to 65533; the second would reach
    // 65537, past what a 16-bit index can hold.
    buffer->getVB().ensureSpace(filled, true);
    buffer->getVB().advance(filled);
    r->render(0);
    // Both regions share texture and blend mode, so the new segment alone accounts for the second
    // draw.
    ASSERT_EQ(draws().size(), 2U);
    EXPECT_EQ(draws()[0]->getMeshBuffer(), buffer->getUIMeshBuffers()[0]);
    EXPECT_EQ(draws()[1]->getMeshBuffer(), buffer->getUIMeshBuffers()[1]);
    EXPECT_EQ(draws()[1]->getIndexOffset(), 0U);
    EXPECT_EQ(draws()[0]->getIbCount(), 6U);
    EXPECT_EQ(draws()[1]->getIbCount(), 6U);
    // The first quad's indices were closed with their segment; the second counts from the new segment's start.
    EXPECT_EQ(manager()->getBufferCount(6), 2);
    // The current segment is the second one, and its indices start again at 0.
    EXPECT_EQ(indices(6)[0], 0U);
    // The closed segment is read from its typed array. An index has 16 bits, so the mask keeps the
    // first of the two packed into the word.
    EXPECT_EQ(wordAt(manager()->getIBTypedArray(6, 0), 0) & 0xFFFFU, 65530U);
}

TEST_F(RendererTest, ASlotRangeDrawsOnlyTheSlotsFromItsStartToItsEnd) {
    std::string slots, skin;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "s" + std::to_string(i);
        slots += (i ? "," : "") + slotJson(name.c_str(), "a");
        // Each region sits 20 further right than the one before, so the first x in the buffer
        // tells which slot was drawn first.
        skin += (i ? "," : "") + ("\"" + name + "\":{" + regionJson("a", "red", static_cast<float>(i * 20)) + "}");
    }
    registerData("six", skeletonJson("", slots, skin));
    IntrusivePtr<SkeletonRenderer> r = renderer("six");
    // Both ends count: slots 2, 3 and 4 are drawn, 3 x 6 = 18 indices.
    r->setSlotsRange(2, 4);
    step();
    ASSERT_EQ(draws().size(), 1U);
    EXPECT_EQ(draws()[0]->getIbCount(), 18U);
    EXPECT_FLOAT_EQ(vertexFloats(6)[0], 40 - 8); // slot 2 first
    // A range of -1 to -1 lifts the limit, and all six slots give 36 indices again.
    r->setSlotsRange(-1, -1);
    step();
    EXPECT_EQ(draws()[0]->getIbCount(), 36U);
}

TEST_F(RendererTest, ATransparentSkeletonDrawsNothingButStillWritesItsSharedOffset) {
    registerData("four", fourSlots());
    IntrusivePtr<SkeletonRenderer> r = renderer("four");
    r->getSkeleton()->getColor().a = 0;
    step();
    EXPECT_TRUE(draws().empty());
    // The offset is written even though nothing is drawn. It is 1, the first place after the float
    // kept at the start of the shared buffer.
    EXPECT_EQ(wordAt(r->getSharedBufferOffset(), 0), 1U);
    // The entity's opacity counts as well.
    r->getSkeleton()->getColor().a = 1;
    // The skeleton's alpha is back at 1, so the entity's opacity alone has to suppress the draws
    // here.
    entity->setOpacity(0);
    step();
    EXPECT_TRUE(draws().empty());
}

TEST_F(RendererTest, DebugDataListsRegionsThenBonesAndEndsInZero) {
    registerData("debug", skeletonJson(R"(,{"name":"arm","parent":"root","x":5,"length":10})", slotJson("s0", "a"),
                                       R"("s0":{)" + regionJson("a", "red") + "}"));
    IntrusivePtr<SkeletonRenderer> r = renderer("debug");
    // No array exists until one of the debug switches is on and a frame has run.
    EXPECT_EQ(r->getDebugData(), nullptr);
    r->setDebugSlotsEnabled(true);
    r->setDebugBonesEnabled(true);
    step();
    // Each section is a type, a float count and the data. Type 1 has 8 floats for the region's
    // four corners. Type 3 has 8 for two bones of four floats each, start and end: the root has no
    // length and stays at (0, 0), the arm runs from (5, 0) to (15, 0). The last 0 ends the list,
    // 21 floats in all.
    const std::vector<float> expected = {1, 8, -8, -8, -8, 8, 8, 8, 8, -8, 3, 8, 0, 0, 0, 0, 5, 0, 15, 0, 0};
    const std::vector<float> got = floatsOf(r->getDebugData(), expected.size());
    // The loop below indexes by the expected size, so a shorter result has to stop the test here.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-4) << "float " << i;
}

TEST_F(RendererTest, DebugDataTooLargeIsDroppedWithTwoLines) {
    // One mesh of 20,000 triangles: 120,002 floats of debug data, more than the buffer holds.
    std::string triangles;
    // The same triangle is repeated, so the mesh keeps three vertices and its draw stays small in
    // vertices, while the debug list writes 6 floats for every triangle.
    for (int i = 0; i < 20000; ++i) triangles += i ? ",0,1,2" : "0,1,2";
    const std::string mesh = R"("m":{"type":"mesh","path":"red","uvs":[0,0,1,0,0,1],"vertices":[0,0,10,0,0,10],"triangles":[)" +
                             triangles + R"(],"hull":3,"width":16,"height":16})";
    registerData("big", skeletonJson("", slotJson("s0", "m"), R"("s0":{)" + mesh + "}"));
    IntrusivePtr<SkeletonRenderer> r = renderer("big");
    r->setDebugMeshEnabled(true);
    testing::internal::CaptureStdout();
    step();
    // The capture ends before the checks, so that their own messages reach the console.
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Spine debug data is too large, debug buffer has no space to put in it!!!!!!!!!!"), std::string::npos) << log;
    EXPECT_NE(log.find("You can adjust MAX_DEBUG_BUFFER_SIZE macro"), std::string::npos);
    // The oversized section leaves nothing behind, not even its type and count, so a reader meets
    // the end mark at once.
    EXPECT_EQ(floatsOf(r->getDebugData(), 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(draws()[0]->getIbCount(), 60000U); // the draw itself is whole
}

TEST_F(RendererTest, BoneMatricesFollowEachOtherAtTheSharedOffsets) {
    const std::string json = skeletonJson(R"(,{"name":"arm","parent":"root","x":5,"y":2})", slotJson("s0", "a"),
                                          R"("s0":{)" + regionJson("a", "red") + "}");
    registerData("bones", json);
    IntrusivePtr<SkeletonRenderer> first = renderer("bones");
    // The second renderer draws into an entity of its own on the same node, which keeps the two
    // sets of draws apart while both write into the one shared buffer.
    IntrusivePtr<RenderEntity> otherEntity(new RenderEntity(RenderEntityType::DYNAMIC));
    otherEntity->setNode(node.get());
    IntrusivePtr<SkeletonRenderer> second(new SkeletonRenderer());
    second->initWithUUID("bones");
    second->setRenderEntity(otherEntity.get());
    second->beginSchedule();
    second->getSkeleton()->setX(3);
    // Moving the skeleton alone changes no bone. The world transforms have to be computed again
    // for the 3 to reach the root and, as 3 + 5 = 8, the arm.
    second->updateWorldTransform();
    first->setAttachEnabled(true);
    second->setAttachEnabled(true);
    step();
    EXPECT_EQ(wordAt(first->getSharedBufferOffset(), 0), 1U);
    EXPECT_EQ(wordAt(second->getSharedBufferOffset(), 0), 33U); // after the first's two matrices
    // The 65 floats are the leading one and four matrices of 16: two bones for each of two
    // renderers.
    const std::vector<float> attach = floatsOf(manager()->getAttachInfoMgr()->getSharedBuffer(), 65);
    EXPECT_EQ(attach[0], 0.0F);
    EXPECT_EQ(attach[1 + 0], 1.0F);             // a of the first's root
    // The matrices are stored by columns, so the translation stands at places 12 and 13. The arm
    // is the second bone, one matrix further on.
    EXPECT_EQ(attach[1 + 16 + 12], 5.0F);       // world x of the first's arm
    EXPECT_EQ(attach[1 + 16 + 13], 2.0F);
    EXPECT_EQ(attach[33 + 12], 3.0F);           // the second's root, moved
    EXPECT_EQ(attach[33 + 16 + 12], 8.0F);
    EXPECT_EQ(attach[1 + 15], 1.0F);            // identity elsewhere
    second->stopSchedule();
}

TEST_F(RendererTest, ARegionOutsideItsClippingPolygonLeavesNoVertices) {
    // The square spans 100 to 120 both ways. Slot s1 lies around the origin, from -8 to 8, and has
    // no point in common with it.
    const std::string clip = R"("clip":{"type":"clipping","end":"s1","vertexCount":4,"vertices":[100,100,120,100,120,120,100,120]})";
    registerData("clip", skeletonJson("", slotJson("c", "clip") + "," + slotJson("s1", "a") + "," + slotJson("s2", "b"),
                                      R"("c":{)" + clip + R"(},"s1":{)" + regionJson("a", "red") + R"(},"s2":{)" +
                                          regionJson("b", "red", 110, 110) + "}"));
    IntrusivePtr<SkeletonRenderer> r = renderer("clip");
    step();
    // s1 lies wholly outside; the clip ends with s1, so s2 is drawn whole although it overlaps the square.
    ASSERT_EQ(draws().size(), 1U);
    EXPECT_EQ(draws()[0]->getIbCount(), 6U);
    // The first vertex in the buffer belongs to s2, 110 - 8 = 102, so the clipped region wrote
    // none ahead of it.
    EXPECT_FLOAT_EQ(vertexFloats(6)[0], 102);
}

TEST_F(RendererTest, ASlotTextureReplacesThePageAndTheSameTextureAgainChangesNothing) {
    registerData("four", fourSlots());
    IntrusivePtr<SkeletonRenderer> r = renderer("four");
    IntrusivePtr<Texture2D> other(new Texture2D());
    ITexture2DCreateInfo info;
    // The size differs from the 16 by 16 region in both directions, so the region's new width can
    // only come from this texture.
    info.width = 32;
    info.height = 8;
    other->reset(info);
    spine::Attachment *attachment = r->findSlot("s0")->getAttachment();
    AttachmentVertices *shared = SkeletonDataMgr::getInstance()->findAttachmentVertices(attachment);
    // Passing false changes the registry's own vertices, which every renderer of this data uses,
    // so the change can be read through the shared pointer.
    r->setSlotTexture("s0", other.get(), false);
    middleware::Texture2D *made = shared->_texture.get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getRealTexture(), other.get());
    EXPECT_EQ(made->getPixelsWide(), 32);
    auto *region = static_cast<spine::RegionAttachment *>(attachment);
    EXPECT_FLOAT_EQ(region->getWidth(), 32);
    EXPECT_FLOAT_EQ(shared->_triangles->verts[2].u, 1); // the whole texture
    r->setSlotTexture("s0", other.get(), false);
    // The same wrapper has to be in place; a second one for the same texture would change the
    // pointer.
    EXPECT_EQ(shared->_texture.get(), made);
    step();
    // The draws are now s0 with the new texture, s1 with the page, and the two additive slots
    // together.
    ASSERT_EQ(draws().size(), 3U); // the new texture cuts the first draw off
    EXPECT_EQ(draws()[0]->getTexture(), other->getGFXTexture());
    EXPECT_EQ(draws()[0]->getIbCount(), 6U);

    // With a copy the shared vertices keep their texture; the copy is the renderer's.
    r->setSlotTexture("s1", other.get(), true);
    // The lookup goes to the registry and not to the renderer, so it has to find the page texture
    // as before.
    AttachmentVertices *second = SkeletonDataMgr::getInstance()->findAttachmentVertices(r->findSlot("s1")->getAttachment());
    EXPECT_EQ(second->_texture.get(), middlewarePage.get());
}

TEST_F(RendererTest, TheBoundingBoxSpansRegionCornersAndIsEmptyWithoutThem) {
    registerData("two", skeletonJson("", slotJson("s0", "a") + "," + slotJson("s1", "b"),
                                     R"("s0":{)" + regionJson("a", "red") + R"(},"s1":{)" + regionJson("b", "red", 20) + "}"));
    IntrusivePtr<SkeletonRenderer> r = renderer("two");
    // The box covers both regions: x from -8 to 28 is a width of 36, y from -8 to 8 a height of
    // 16.
    EXPECT_EQ(r->getBoundingBox(), Rect(-8, -8, 36, 16));
    registerData("points", skeletonJson("", slotJson("s0", "p"), R"("s0":{"p":{"type":"point","x":3,"y":4}})"));
    IntrusivePtr<SkeletonRenderer> points = renderer("points");
    // A point attachment has no corners to measure, so the result is the default rectangle,
    // although the point itself lies at (3, 4).
    EXPECT_EQ(points->getBoundingBox(), Rect());
}

TEST_F(RendererTest, BatchingWritesWorldPositionsAndTintWritesTheDarkColour) {
    registerData("dark", skeletonJson("", R"({"name":"s0","bone":"root","attachment":"a","color":"ff8000ff","dark":"204060"})",
                                      R"("s0":{)" + regionJson("a", "red") + "}"));
    IntrusivePtr<SkeletonRenderer> r = renderer("dark");
    // The node moves before the frame, because batching applies its matrix while the vertices are
    // written: -8 + 100 = 92 and -8 + 50 = 42.
    node->setPosition(Vec3(100, 50, 0));
    r->setBatchEnabled(true);
    // The tint adds a seventh float per vertex for the dark colour, so the vertices go to the
    // buffer for 7 floats instead of 6.
    r->setUseTint(true);
    step();
    ASSERT_EQ(draws().size(), 1U);
    EXPECT_EQ(draws()[0]->getMeshBuffer(), manager()->getMeshBuffer(7)->getUIMeshBuffers()[0]);
    const float *vb = vertexFloats(7);
    EXPECT_FLOAT_EQ(vb[0], 92);
    EXPECT_FLOAT_EQ(vb[1], 42);
    uint8_t light[4], dark[4];
    std::memcpy(light, vb + 5, 4);
    std::memcpy(dark, vb + 6, 4);
    EXPECT_EQ(std::vector<int>(light, light + 4), (std::vector<int>{255, 128, 0, 255}));
    // The hex pairs 20, 40 and 60 are 32, 64 and 96. The dark colour's fourth byte is 0 in this
    // setup.
    EXPECT_EQ(std::vector<int>(dark, dark + 4), (std::vector<int>{32, 64, 96, 0}));
    EXPECT_EQ(batcher->getMeshBuffer(MiddlewareManager::kTwoColorAccessorId, 0), manager()->getMeshBuffer(7)->getUIMeshBuffers()[0]);
}

TEST_F(RendererTest, ARendererFromFilesDrawsNoAttachmentButWritesItsBones) {
    const ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string &dir = scratch.path;
    const std::string atlasPath = dir + "/files.atlas", jsonPath = dir + "/files.json";
    std::ofstream(atlasPath) << kAdapterAtlas;
    std::ofstream(jsonPath) << skeletonJson("", slotJson("s0", "a"), R"("s0":{)" + regionJson("a", "red") + "}");
    // The last argument is the scale given to the reader: the region's width of 16 becomes the 32
    // checked below.
    IntrusivePtr<SkeletonRenderer> r(SkeletonRenderer::create(jsonPath, atlasPath, 2));
    ASSERT_NE(r->getSkeleton(), nullptr);
    // A renderer made from files has no uuid, unlike the others here, whose data is found in the
    // registry by theirs.
    EXPECT_TRUE(r->getUUID().empty());
    r->setRenderEntity(entity.get());
    r->setAttachEnabled(true);
    r->beginSchedule();
    step();
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(wordAt(r->getSharedBufferOffset(), 0), 1U);
    // In bytes: 4 for the float at the start and 64 for the one matrix, since this skeleton has
    // only its root bone.
    EXPECT_EQ(manager()->getAttachInfoMgr()->getBuffer()->getCurPos(), 4U + 64U);
    // Scaled by the reader.
    auto *region = static_cast<spine::RegionAttachment *>(r->findSlot("s0")->getAttachment());
    EXPECT_FLOAT_EQ(region->getWidth(), 32);
    std::remove(atlasPath.c_str());
    std::remove(jsonPath.c_str());
}

TEST_F(RendererTest, ARendererThatGoesTakesItsDrawsOutOfTheEntity) {
    registerData("four", fourSlots());
    {
        IntrusivePtr<SkeletonRenderer> r = renderer("four");
        step();
        ASSERT_EQ(draws().size(), 2U);
        // The renderer leaves the frame cycle while it is still alive; the end of the scope then
        // drops the test's pointer to it.
        r->stopSchedule();
    }
    // The entity belongs to the fixture and outlives the renderer, so any draw info left in it
    // would point at freed memory.
    EXPECT_TRUE(draws().empty());
    // The batcher walks the entity without meeting freed draws.
    EXPECT_TRUE(frame().empty());
}

} // namespace
} // namespace qz::test
