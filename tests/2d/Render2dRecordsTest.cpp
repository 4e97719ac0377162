// The 2D records on their own: entity defaults and draw-info lists, the shared blocks seen from both sides,
// index checks, the entity's node link, and the device buffers of mesh buffers and draw infos.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "2d/renderer/Batcher2d.h"
#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "2d/renderer/UIMeshBuffer.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "scene/Node.h"

namespace qz {
namespace {

using gfx::test::RecordingBuffer;

// The defaults must not depend on the kind, so one set of checks runs for all three.
TEST(RenderEntityTest, ANewEntityHasTheDocumentedDefaultsForEveryKind) {
    for (RenderEntityType type : {RenderEntityType::STATIC, RenderEntityType::DYNAMIC, RenderEntityType::DYNAMIC_NO_WALK}) {
        SCOPED_TRACE(static_cast<int>(type));
        IntrusivePtr<RenderEntity> entity(new RenderEntity(type));
        // Compared as raw bytes, which fixes the layout of the block as well as its values. The
        // four 255s are the colour channels, opaque white; alpha 255 / 255 is the 1.0 read below.
        const uint8_t expected[12] = {0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(&entity->attrs(), expected, sizeof(expected)), 0);
        EXPECT_FLOAT_EQ(entity->getOpacity(), 1.0F);
        EXPECT_FLOAT_EQ(entity->getColorAlpha(), 1.0F);
        // A new entity starts with its colour marked dirty although nothing has been set yet.
        EXPECT_TRUE(entity->getColorDirty());
        EXPECT_EQ(entity->getStaticDrawInfoSize(), 0U);
        EXPECT_EQ(entity->getRenderDrawInfosSize(), 0U);
        EXPECT_EQ(entity->getRenderEntityType(), type);
        EXPECT_EQ(entity->getNode(), nullptr);
    }
}

TEST(RenderEntityTest, MaskModesAnswerTheThreeQuestions) {
    struct Case {
        MaskMode mode;
        bool isMask;
        bool inverted;
        bool subMask;
    };
    // A sub-mask does not count as a mask, so the first and third answers are never both true.
    // Inversion is answered for masks and sub-masks alike.
    const Case cases[] = {{MaskMode::NONE, false, false, false},
                          {MaskMode::MASK, true, false, false},
                          {MaskMode::MASK_INVERTED, true, true, false},
                          {MaskMode::SUB_MASK, false, false, true},
                          {MaskMode::SUB_MASK_INVERTED, false, true, true}};
    // One entity serves all rows, because the answers are worked out from the mode byte at each
    // call and not stored.
    RenderEntity entity(RenderEntityType::DYNAMIC);
    for (const Case &c : cases) {
        entity.attrs().maskMode = static_cast<uint8_t>(c.mode);
        EXPECT_EQ(entity.getIsMask(), c.isMask);
        EXPECT_EQ(entity.getIsMaskInverted(), c.inverted);
        EXPECT_EQ(entity.getIsSubMask(), c.subMask);
    }
}

TEST(RenderEntityTest, DrawInfoListsAndIndexChecks) {
    RenderEntity dynamicEntity(RenderEntityType::DYNAMIC);
    RenderDrawInfo a;
    RenderDrawInfo b;
    // Removing from an empty list must do nothing and leave the count at 0.
    dynamicEntity.removeDynamicRenderDrawInfo();
    EXPECT_EQ(dynamicEntity.getRenderDrawInfosSize(), 0U);
    dynamicEntity.addDynamicRenderDrawInfo(&a);
    dynamicEntity.setDynamicRenderDrawInfo(&b, 1); // index == count: nothing
    EXPECT_EQ(dynamicEntity.getRenderDrawInfosSize(), 1U);
    EXPECT_EQ(dynamicEntity.getRenderDrawInfoAt(0), &a);
    // Setting replaces an entry that is already there; the list grows only through add.
    dynamicEntity.setDynamicRenderDrawInfo(&b, 0);
    EXPECT_EQ(dynamicEntity.getRenderDrawInfoAt(0), &b);

    RenderEntity staticEntity(RenderEntityType::STATIC);
    // The count is 2, yet records 2 and 3 can still be reached below: the index check goes by the
    // four inline records, not by this count.
    staticEntity.setStaticDrawInfoSize(2);
    struct Case {
        RenderEntity *entity;
        uint32_t index;
        bool present;
    };
    // A dynamic entity is bounded by its list, here one entry, so index 1 is already outside. A
    // static one is bounded by its four records, so 3 is found and 4 is not. 0xFFFFFFFF checks
    // that a huge index isn't wrapped into range.
    const Case cases[] = {{&dynamicEntity, 0, true}, {&dynamicEntity, 1, false}, {&dynamicEntity, 0xFFFFFFFFU, false},
                          {&staticEntity, 1, true},  {&staticEntity, 3, true},   {&staticEntity, 4, false},
                          {&staticEntity, 1000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.entity->getRenderDrawInfoAt(c.index) != nullptr, c.present);
    }
    // The pointer leads into the entity's own array and not to a copy, so changes made through it
    // reach the entity.
    EXPECT_EQ(staticEntity.getStaticRenderDrawInfo(3), &staticEntity.getStaticRenderDrawInfos()[3]);
    EXPECT_EQ(staticEntity.getStaticRenderDrawInfo(4), nullptr);
    // A count past the four inline records is kept, but reaches no record past them.
    staticEntity.setStaticDrawInfoSize(200);
    EXPECT_EQ(staticEntity.getRenderDrawInfosSize(), 200U);
    EXPECT_EQ(staticEntity.getRenderDrawInfoAt(4), nullptr);
    EXPECT_EQ(staticEntity.getRenderDrawInfoAt(199), nullptr);
    staticEntity.clearStaticRenderDrawInfos();
    EXPECT_EQ(staticEntity.getRenderDrawInfosSize(), 0U);
}

TEST(RenderEntityTest, ClearingStaticDrawInfosKeepsKindMeshBufferAndWorldFlag) {
    RenderEntity entity(RenderEntityType::STATIC);
    entity.setStaticDrawInfoSize(1);
    // Points into the entity's inline storage, so it can still be read after the clear, which
    // resets the records in place.
    RenderDrawInfo *d = entity.getStaticRenderDrawInfo(0);
    UIMeshBuffer meshBuffer;
    // Four vertices of nine floats, matching the counts set below.
    std::vector<float> vertices(36);
    d->setDrawInfoType(RenderDrawInfoType::MIDDLEWARE);
    d->setIsMeshBuffer(true);
    d->setIsVertexPositionInWorld(true);
    d->setVertDirty(true);
    d->setStride(9);
    d->setDataHash(99);
    d->setVbCount(4);
    d->setMeshBuffer(&meshBuffer);
    d->setVbBuffer(vertices.data(), 36);
    entity.clearStaticRenderDrawInfos();
    EXPECT_EQ(entity.getStaticDrawInfoSize(), 0U);
    EXPECT_EQ(d->getDrawInfoType(), RenderDrawInfoType::MIDDLEWARE);
    EXPECT_EQ(d->getMeshBuffer(), &meshBuffer);
    // This flag and the mesh-buffer flag below are bits of the same byte, so the clear must take
    // out one bit and leave the other.
    EXPECT_TRUE(d->getIsVertexPositionInWorld());
    EXPECT_FALSE(d->getIsMeshBuffer());
    EXPECT_FALSE(d->getVertDirty());
    EXPECT_EQ(d->getStride(), 0U);
    EXPECT_EQ(d->getDataHash(), 0U);
    EXPECT_EQ(d->getVbCount(), 0U);
    // The pointer to the caller's vertices is dropped too, so a cleared record no longer refers to
    // memory that may soon be gone.
    EXPECT_EQ(d->vbBuffer().data(), nullptr);
}

TEST(RenderEntityTest, TheNodeLinkMovesAndSurvivesLosingTheOldNodesReference) {
    IntrusivePtr<Node> first(new Node("first"));
    IntrusivePtr<Node> second(new Node("second"));
    // A plain pointer on purpose of counting: an IntrusivePtr here would hold a second reference,
    // and the counts of 1 below would not show that the node is the sole holder.
    auto *entity = new RenderEntity(RenderEntityType::DYNAMIC);
    entity->setNode(first.get());
    // Only the first node holds the entity now: moving it must not free it half-way.
    EXPECT_EQ(entity->getReferenceCount(), 1);
    // The new hold must exist before the first node lets go. In the other order the count would
    // fall from 1 to 0 and the entity would be freed in the middle of its own call.
    entity->setNode(second.get());
    EXPECT_EQ(first->getUserData(), nullptr);
    EXPECT_EQ(second->getUserData(), entity);
    EXPECT_EQ(entity->getNode(), second.get());
    EXPECT_EQ(entity->getReferenceCount(), 1);
    // This drops the last reference, so the entity pointer must not be used from here on.
    entity->setNode(nullptr);
    // Unlinked from its last holder, it is gone; the node keeps no stale data.
    EXPECT_EQ(second->getUserData(), nullptr);
}

TEST(RenderDrawInfoTest, BlockBytesAndAccessorsAreTheSameMemory) {
    RenderDrawInfo info;
    // The block is 28 bytes long and starts out all zero.
    const uint8_t zero[28] = {};
    EXPECT_EQ(std::memcmp(&info.attrs(), zero, 28), 0);
    auto *bytes = reinterpret_cast<uint8_t *>(&info.attrs());
    const uint32_t hash = 0xA1B2C3D4U;
    // Writes the bytes the way the other side of the shared block does, past the setters; the
    // accessor must see the value at offset 24 without any sync step.
    std::memcpy(bytes + 24, &hash, 4);
    EXPECT_EQ(info.getDataHash(), hash);
    info.setVbCount(0x01020304U);
    // The lowest byte comes first, 04 03 02 01 from offset 16, so the shared layout is
    // little-endian.
    EXPECT_EQ(bytes[16], 0x04);
    EXPECT_EQ(bytes[19], 0x01);
    info.setAccId(0xBEEF);
    // A 16-bit field at offsets 6 and 7, again with the low byte first.
    EXPECT_EQ(bytes[6], 0xEF);
    EXPECT_EQ(bytes[7], 0xBE);
    info.setIsVertexPositionInWorld(true);
    info.setIsMeshBuffer(true);
    // The two flags share byte 2: mesh buffer is bit 0 and world position is bit 1, so both give 1
    // + 2 = 3. Clearing the first must leave 2.
    EXPECT_EQ(bytes[2], 3);
    info.setIsMeshBuffer(false);
    EXPECT_EQ(bytes[2], 2);
}

// Gives each test a freshly initialized recording device. The fatal assertion in SetUp keeps a
// test body from running on a device that did not start.
class DeviceBufferTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(device.initialize({})); }
    void TearDown() override { device.destroy(); }
    gfx::test::RecordingDevice device;
};

TEST_F(DeviceBufferTest, AMeshBufferUploadsOnlyWhenMarkedAndNeverShrinks) {
    UIMeshBuffer meshBuffer;
    meshBuffer.initialize(std::vector<gfx::Attribute>(Batcher2d::defaultAttributes()), true);
    // Nine floats a vertex, 9 * 4 = 36 bytes.
    EXPECT_EQ(meshBuffer.getVertexFormatBytes(), 36U);
    // 144 floats are 576 bytes, and the 24 indices below are 48 bytes. The last step asks for more
    // than either.
    std::vector<float> vertices(36 * 4, 1.5F);
    std::vector<uint16_t> indices(24, 3);
    meshBuffer.setVData(vertices.data(), static_cast<uint32_t>(vertices.size()));
    meshBuffer.setIData(indices.data(), static_cast<uint32_t>(indices.size()));
    meshBuffer.requireFreeIA(&device);
    // A repeated request hands back the same input assembler and makes no second one.
    EXPECT_EQ(meshBuffer.requireFreeIA(&device), meshBuffer.getInputAssembler());
    auto *vb = dynamic_cast<RecordingBuffer *>(meshBuffer.getVertexBuffer());
    auto *ib = dynamic_cast<RecordingBuffer *>(meshBuffer.getIndexBuffer());
    ASSERT_NE(vb, nullptr);
    // The first buffers have room for three vertices, 3 * 36 = 108 bytes, and three indices, 3 * 2
    // = 6 bytes.
    EXPECT_EQ(vb->getSize(), 108U);
    EXPECT_EQ(ib->getSize(), 6U);

    struct Step {
        const char *what;
        uint32_t byteOffset;
        uint32_t indexOffset;
        uint32_t dirtyMark;
        int vertexUpdates; // total so far
        uint32_t vertexSize;
        uint32_t indexSize;
        size_t bytesSent;
    };
    // The buffers take their sizes from the layout: byte offset 288 as it is, and 12 indices * 2 =
    // 24 bytes. With 72 bytes in use the larger buffers are kept. The last step grows them to 1000
    // and 60, but just the 576 bytes that exist are read.
    const Step steps[] = {
        {"not marked", 288, 12, 0, 0, 108, 6, 0},
        {"marked: grows", 288, 12, 1, 1, 288, 24, 288},
        {"smaller: keeps its size", 72, 6, 1, 2, 288, 24, 288},
        // Past the vertex data: the buffer grows but only the data there is is read.
        {"past the data", 1000, 30, 1, 3, 1000, 60, 576},
    };
    for (const Step &s : steps) {
        // Replaces the whole layout at once, as if a frame had been written. The steps share one
        // mesh buffer, so the sizes and update counts carry over from row to row.
        SCOPED_TRACE(s.what);
        *meshBuffer.getLayout() = MeshBufferLayout{s.byteOffset, 0, s.indexOffset, s.dirtyMark};
        meshBuffer.uploadBuffers();
        EXPECT_EQ(vb->updates, s.vertexUpdates);
        EXPECT_EQ(vb->getSize(), s.vertexSize);
        EXPECT_EQ(ib->getSize(), s.indexSize);
        // Nothing has been sent before the first marked step, so there are no contents to measure.
        if (s.vertexUpdates > 0) {
            EXPECT_EQ(vb->contents.size(), s.bytesSent);
        }
        // The mark is 0 after a step whether it was set or not, so another upload needs a new
        // mark.
        EXPECT_EQ(meshBuffer.getLayout()->dirtyMark, 0U);
    }
    // The last step wanted 30 indices, 60 bytes, but the data ends after 24 * 2 = 48.
    EXPECT_EQ(ib->contents.size(), 48U);
    meshBuffer.reset();
    EXPECT_EQ(meshBuffer.getIndexOffset(), 0U);
    // Reset puts back the index offset alone; the byte offset keeps the value of the last step.
    EXPECT_EQ(meshBuffer.getByteOffset(), 1000U);
}

TEST_F(DeviceBufferTest, ADrawInfosOwnBuffersAreMadeOnceAndFilledWithinItsData) {
    RenderDrawInfo info;
    // The first request makes the vertex and index buffers along with the input assembler, so it
    // has to come before they are read below.
    gfx::InputAssembler *ia = info.requestIA(&device);
    ASSERT_NE(ia, nullptr);
    EXPECT_EQ(info.requestIA(&device), ia);
    EXPECT_EQ(ia->getAttributes().size(), 3U);
    auto *vb = dynamic_cast<RecordingBuffer *>(info.getVertexBuffer());
    auto *ib = dynamic_cast<RecordingBuffer *>(info.getIndexBuffer());
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->getSize(), 108U);
    EXPECT_EQ(vb->getStride(), 36U);
    EXPECT_EQ(ib->getSize(), 6U);

    // 72 floats are 288 bytes, enough for eight vertices of 36 bytes. The six indices below are 12
    // bytes.
    std::vector<float> vertices(36 * 2, 2.0F);
    std::vector<uint16_t> indices(6, 1);
    info.setVDataBuffer(vertices.data(), static_cast<uint32_t>(vertices.size()));
    info.setIDataBuffer(indices.data(), static_cast<uint32_t>(indices.size()));
    struct Case {
        uint32_t vbCount;
        uint32_t ibCount;
        int updates;
        size_t vertexBytes;
        size_t indexBytes;
    };
    // If either count is 0, nothing is sent. One vertex and three indices send 36 and 6 bytes. In
    // the last row twelve indices would be 24 bytes, but the data holds 12, so 12 are sent.
    const Case cases[] = {{0, 6, 0, 0, 0}, {2, 0, 0, 0, 0}, {1, 3, 1, 36, 6}, {8, 12, 2, 288, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vbCount);
        info.setVbCount(c.vbCount);
        info.setIbCount(c.ibCount);
        info.uploadBuffers();
        EXPECT_EQ(vb->updates, c.updates);
        // The buffers still have their first sizes and no contents here, so the checks below would
        // not apply.
        if (c.updates == 0) continue;
        // The size follows the count exactly: one vertex takes the buffer from 108 down to 36
        // bytes. This differs from a mesh buffer, which keeps its larger size.
        EXPECT_EQ(vb->getSize(), c.vbCount * 36);
        EXPECT_EQ(vb->contents.size(), std::min<size_t>(c.vertexBytes, vertices.size() * 4));
        EXPECT_EQ(ib->contents.size(), std::min<size_t>(c.indexBytes, indices.size() * 2));
    }
}

} // namespace
} // namespace qz
