// The middleware on a booted script engine: the frame cycle's pending list, the attach-info buffer's leading word,
// segments closed at their vertex limit, the lookups that never make buffers, the growable buffers' rules, the
// shared buffers' replacement, and the middleware's texture and sprite frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2d/renderer/UIMeshBuffer.h"
#include "bindings/jswrapper/SeApi.h"
#include "editor-support/middleware/BootedScriptEngine.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/SpriteFrame.h"

namespace qz::middleware {
namespace {

class MiddlewareTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = qz::test::bootedScriptEngine();
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override {
        MiddlewareManager::destroyInstance();
        engine.reset();
    }
    std::unique_ptr<se::ScriptEngine> engine;
};

// Records its frame calls and runs a hook inside each.
class Player : public IMiddleware {
public:
    explicit Player(std::vector<std::string> *log, std::string name) : _log(log), _name(std::move(name)) {}
    void update(float) override {
        _log->push_back(_name + ".update");
        if (onUpdate) onUpdate();
    }
    void render(float) override {
        _log->push_back(_name + ".render");
        if (onRender) onRender();
    }
    std::function<void()> onUpdate, onRender;

private:
    std::vector<std::string> *_log;
    std::string _name;
};

TEST_F(MiddlewareTest, ModuleIdsCountFromOneAndWrapAfter255) {
    std::vector<int> ids;
    for (int i = 0; i < 257; ++i) ids.push_back(MiddlewareManager::generateModuleID());
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[254], 255);
    EXPECT_EQ(ids[255], 0);
    EXPECT_EQ(ids[256], 1);
}

TEST_F(MiddlewareTest, PlayersJoinAndLeaveOnlyAtTheNextFrameStep) {
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    std::vector<std::string> log;
    Player a(&log, "a"), b(&log, "b"), c(&log, "c");

    // Added and removed before the next update: never listed.
    manager->addToUpdateList(&a);
    manager->removeFromUpdateList(&a);
    manager->addToUpdateList(&b);
    manager->addToUpdateList(&b); // listed once
    manager->update(0);
    ASSERT_EQ(manager->getUpdateList(), std::vector<IMiddleware *>{&b});

    // Removed during update: no render in that frame. Added during render: updated and rendered next frame.
    b.onUpdate = [&] { manager->removeFromUpdateList(&b); };
    a.onRender = nullptr;
    manager->addToUpdateList(&a);
    manager->update(0);
    EXPECT_EQ(manager->getUpdateList(), (std::vector<IMiddleware *>{&b, &a}));
    b.onUpdate = nullptr;
    a.onRender = [&] { manager->addToUpdateList(&c); };
    log.clear();
    manager->render(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a.render"}));
    log.clear();
    a.onRender = nullptr;
    manager->update(0);
    manager->render(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "c.update", "a.render", "c.render"}));
}

TEST_F(MiddlewareTest, TheAttachInfoBufferHoldsOneZeroWordAfterUpdate) {
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    IOTypedArray *attach = manager->getAttachInfoMgr()->getBuffer();
    attach->writeFloat(3.5F);
    attach->writeFloat(4.5F);
    manager->update(0);
    EXPECT_EQ(attach->getCurPos(), 4U);
    uint32_t word = 1;
    std::memcpy(&word, attach->getBuffer(), 4);
    EXPECT_EQ(word, 0U);
    EXPECT_EQ(manager->getAttachInfoMgr()->getSharedBuffer(), attach->getTypedArray());
    EXPECT_NE(manager->getRenderInfoMgr()->getSharedBuffer(), nullptr);
}

TEST_F(MiddlewareTest, AReservationPastTheSegmentLimitClosesTheSegmentAndGrowsTheBuffer) {
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    MeshBuffer *buffer = manager->getMeshBuffer(6);
    IOBuffer &vb = buffer->getVB();
    const std::size_t max = 6 * 65535 * 4;
    ASSERT_EQ(vb.getCapacity(), max);
    ASSERT_EQ(manager->getBufferCount(6), 1);

    // A first block, then a reservation that would pass the limit: the block is uploaded into segment 0 first.
    ASSERT_FALSE(vb.ensureSpace(240, true));
    vb.advance(240);
    buffer->getIB().ensureSpace(12, true);
    buffer->getIB().advance(12);
    const std::size_t end = 240 + max;
    EXPECT_TRUE(vb.ensureSpace(max, true));
    EXPECT_EQ(manager->getBufferCount(6), 2);
    EXPECT_EQ(manager->getVBTypedArrayLength(6, 0), 240U);
    EXPECT_EQ(manager->getIBTypedArrayLength(6, 0), 12U);
    EXPECT_EQ(vb.getCurPos(), 0U);
    EXPECT_EQ(vb.getCapacity(), static_cast<std::size_t>(std::floor(static_cast<double>(end) * 1.25)));
    // The segment made inside the reservation has the size the buffer had then; the next one the grown size.
    uint8_t *data = nullptr;
    size_t length = 0;
    manager->getVBTypedArray(6, 1)->typedArrayData(&data, &length);
    EXPECT_EQ(length, max);
    buffer->next();
    manager->getVBTypedArray(6, 2)->typedArrayData(&data, &length);
    EXPECT_EQ(length, (vb.getCapacity() + 3) / 4 * 4); // in whole floats
    EXPECT_EQ(buffer->getUIMeshBuffers().size(), 3U);
}

TEST_F(MiddlewareTest, AnUploadThatDoesNotFitReportsNoVertexBytes) {
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    MeshBuffer *buffer = manager->getMeshBuffer(7);
    IOBuffer &vb = buffer->getVB();
    const std::size_t max = 7 * 65535 * 4;
    // One block larger than a segment: the new segment's array (made at the old size) cannot take it.
    vb.ensureSpace(max + 280, true);
    vb.advance(max + 280);
    buffer->uploadVB();
    IOTypedArray *target = buffer->getVBArray(1);
    EXPECT_TRUE(target->isOutRange());
    EXPECT_EQ(target->getCurPos(), 0U);
    EXPECT_EQ(buffer->getUIMeshBuffer()->getByteOffset(), 0U);
    EXPECT_EQ(manager->getVBTypedArrayLength(7, 1), 0U);
}

TEST_F(MiddlewareTest, LookupsNeverMakeBuffersAndAnswerNothingOutsideTheSegments) {
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    EXPECT_EQ(manager->getVBTypedArray(6, 0), nullptr);
    EXPECT_EQ(manager->getIBTypedArray(6, 0), nullptr);
    EXPECT_EQ(manager->getVBTypedArrayLength(6, 0), 0U);
    manager->render(0); // a format never rendered has no buffer to upload
    EXPECT_EQ(manager->getVBTypedArray(6, 0), nullptr);
    EXPECT_EQ(manager->getBufferCount(6), 1);
    manager->getMeshBuffer(6)->next();
    EXPECT_NE(manager->getVBTypedArray(6, 1), nullptr);
    EXPECT_EQ(manager->getVBTypedArray(6, 5), nullptr);
    EXPECT_EQ(manager->getIBTypedArray(6, -1), nullptr);
    EXPECT_EQ(manager->getIBTypedArrayLength(6, -1), 0U);
    EXPECT_EQ(manager->getVBTypedArray(9, 0), nullptr);
}

TEST_F(MiddlewareTest, BuffersDropWhatDoesNotFitAndGrowOnlyThroughReservations) {
    IOBuffer buffer(8);
    int resized = 0;
    buffer.setResizeCallback([&] { ++resized; });
    buffer.writeFloat(1);
    buffer.writeUint32(2);
    buffer.writeFloat(3); // past the capacity: dropped, marked
    EXPECT_EQ(buffer.getCurPos(), 8U);
    EXPECT_TRUE(buffer.isOutRange());
    EXPECT_EQ(buffer.getCapacity(), 8U);

    const uint32_t bytes[3] = {7, 8, 9};
    buffer.writeBytes(bytes, sizeof(bytes)); // reserves: grows to floor(20 x 1.25), keeps the old bytes
    EXPECT_EQ(buffer.getCapacity(), 25U);
    EXPECT_FALSE(buffer.isOutRange());
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(buffer.getCurPos(), 20U);
    float first = 0;
    std::memcpy(&first, buffer.getBuffer(), 4);
    EXPECT_EQ(first, 1.0F);

    // Without copy the write position returns to the start; a maximum reports full and calls back.
    int full = 0;
    buffer.setMaxSize(24);
    buffer.setFullCallback([&] { ++full; });
    EXPECT_TRUE(buffer.ensureSpace(8, false));
    EXPECT_EQ(full, 1);
    EXPECT_EQ(buffer.getCurPos(), 0U);
    EXPECT_EQ(resized, 2); // the end asked (28) passed the capacity before the position was reset
    buffer.resize(4, true); // never shrinks
    EXPECT_EQ(buffer.getCapacity(), 35U);
}

// A put writes into the block as it is: what does not fit is dropped and marks the buffer, nothing is reserved.
TEST_F(MiddlewareTest, APutWritesOnlyWhereTheBlockHasRoom) {
    IOBuffer buffer(6);
    const uint16_t words[3] = {0x0102, 0x0304, 0x0506};
    buffer.put(words, 4);
    EXPECT_EQ(buffer.getCurPos(), 4U);
    EXPECT_FALSE(buffer.isOutRange());
    buffer.put(words, 4); // 8 bytes would pass the 6 of the block
    EXPECT_EQ(buffer.getCurPos(), 4U);
    EXPECT_TRUE(buffer.isOutRange());
    EXPECT_EQ(buffer.getCapacity(), 6U);

    buffer.setOutRange(false);
    buffer.put(nullptr, 0);
    EXPECT_FALSE(buffer.isOutRange());
    buffer.put(&words[2], 2); // exactly the room left
    EXPECT_EQ(buffer.getCurPos(), 6U);
    EXPECT_FALSE(buffer.isOutRange());
    uint16_t written[3] = {};
    std::memcpy(written, buffer.getBuffer(), sizeof(written));
    EXPECT_EQ(written[0], 0x0102);
    EXPECT_EQ(written[1], 0x0304);
    EXPECT_EQ(written[2], 0x0506);

    IOBuffer none;
    none.put(nullptr, 0);
    EXPECT_FALSE(none.isOutRange());
    none.put(words, 2);
    EXPECT_TRUE(none.isOutRange());
    EXPECT_EQ(none.getCurPos(), 0U);
}

TEST_F(MiddlewareTest, ASharedBufferIsReplacedWhenItGrowsAndTheScriptsAreTold) {
    SharedBufferManager shared(se::Object::TypedArrayType::UINT32);
    int told = 0;
    shared.setResizeCallback([&] { ++told; });
    se::Object *before = shared.getSharedBuffer();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(shared.getSharedBuffer(), before);
    IOTypedArray *buffer = shared.getBuffer();
    buffer->writeUint32(42);
    buffer->ensureSpace(SharedBufferManager::kInitialBytes, true);
    EXPECT_EQ(told, 1);
    se::Object *after = shared.getSharedBuffer();
    ASSERT_NE(after, before);
    uint8_t *data = nullptr;
    size_t length = 0;
    after->typedArrayData(&data, &length);
    // 1.25 times the end asked, in whole elements.
    const auto grown = static_cast<size_t>(std::floor((SharedBufferManager::kInitialBytes + 4) * 1.25));
    EXPECT_EQ(length, (grown + 3) / 4 * 4);
    uint32_t kept = 0;
    std::memcpy(&kept, data, 4);
    EXPECT_EQ(kept, 42U);
    shared.setResizeCallback(nullptr);
    buffer->ensureSpace(length + 4, true);
    EXPECT_EQ(told, 1);
}

TEST_F(MiddlewareTest, TexturesHandTheirParametersOnAndSpriteFramesFillTheirDefaults) {
    IntrusivePtr<Texture2D> texture(new Texture2D());
    texture->setTexParameters(1, 2, 3, 4); // no callback: nothing
    texture->setRealTextureIndex(5);
    std::vector<int64_t> got;
    texture->setTexParamCallback([&](int32_t index, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        got = {index, a, b, c, d};
    });
    texture->setTexParameters(9729, 9728, 33071, 10497);
    EXPECT_EQ(got, (std::vector<int64_t>{5, 9729, 9728, 33071, 10497}));

    IntrusivePtr<SpriteFrame> frame(SpriteFrame::createWithTexture(texture.get(), Rect(2, 3, 10, 20)));
    EXPECT_EQ(frame->getTexture(), texture.get());
    EXPECT_FALSE(frame->isRotated());
    EXPECT_EQ(frame->getOffset().x, 0.0F);
    EXPECT_EQ(frame->getOffset().y, 0.0F);
    EXPECT_EQ(frame->getOriginalSize(), Size(10, 20));
    EXPECT_TRUE(std::isnan(frame->getAnchorPoint().x));
    EXPECT_EQ(texture->getReferenceCount(), 2);
    // Another texture replaces the frame's one reference; the same one again changes nothing.
    IntrusivePtr<Texture2D> other(new Texture2D());
    frame->initWithTexture(other.get(), Rect(0, 0, 1, 1), true, Vec2(1, 2), Size(3, 4));
    EXPECT_EQ(texture->getReferenceCount(), 1);
    frame->setTexture(other.get());
    EXPECT_EQ(other->getReferenceCount(), 2);
    EXPECT_TRUE(frame->isRotated());
}

} // namespace
} // namespace qz::middleware
