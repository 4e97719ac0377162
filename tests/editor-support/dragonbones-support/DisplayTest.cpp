// The armature display: draws cut by texture and blend mode, the blend factors, child armatures drawn in place,
// the bone matrices and debug lines it publishes, and the events it lets through.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "2d/renderer/RenderDrawInfo.h"
#include "editor-support/dragonbones-support/DragonBonesAdapterFixtures.h"
#include "scene/Pass.h"

namespace qz::test {
namespace {

using dragonBones::QZArmatureDisplay;
using dragonBones::QZSlot;

class DragonBonesDisplayTest : public DragonBonesAdapterFixture {
protected:
    // In the clock: the manager's frame steps and renders it.
    QZArmatureDisplay *shown(const std::string &name) {
        QZArmatureDisplay *display = build(name);
        if (display != nullptr) factory->add(display->armature());
        return display;
    }
    using SingleVertex = middleware::SingleColorVertex;
    const SingleVertex *vertices() { return reinterpret_cast<const SingleVertex *>(vertexFloats(6)); }
};

TEST_F(DragonBonesDisplayTest, SlotsOfOneTextureAndModeShareADrawAndANewModeOpensAnother) {
    QZArmatureDisplay *duo = shown("duo");
    ASSERT_NE(duo, nullptr);
    step();
    // a, b (normal); c (add); m, r, t (normal again).
    ASSERT_EQ(draws().size(), 3U);
    EXPECT_EQ(draws()[0]->getIbCount(), 12U);
    EXPECT_EQ(draws()[1]->getIndexOffset(), 12U);
    EXPECT_EQ(draws()[1]->getIbCount(), 6U);
    EXPECT_EQ(draws()[2]->getIndexOffset(), 18U);
    EXPECT_EQ(draws()[2]->getIbCount(), 6U + 3U + 24U);
    EXPECT_EQ(draws()[0]->getTexture(), pageTexture->getGFXTexture());
    // The second slot's indices count from its own first vertex in the shared buffer.
    EXPECT_EQ(std::vector<uint16_t>(indices(6) + 6, indices(6) + 12), (std::vector<uint16_t>{4, 5, 6, 5, 7, 6}));
    // Vertices in the node's space: slot a's quad centred on its bone (the origin), its first corner the image's
    // lower left one (the bottom of its region) below and left of the bone on a y-up screen; b keeps its alpha.
    EXPECT_FLOAT_EQ(vertices()[0].x, -8);
    EXPECT_FLOAT_EQ(vertices()[0].y, -8);
    EXPECT_EQ(vertices()[4].color, (middleware::ColorB{255, 255, 255, 127}));
    // Draw infos and materials are reused from frame to frame.
    const RenderDrawInfo *first = draws()[0];
    step();
    EXPECT_EQ(draws()[0], first);
    EXPECT_EQ(duo->getMaterialCount(), 2U);
    const auto &passes = draws()[1]->getMaterial()->getPasses();
    ASSERT_TRUE(passes && !passes->empty());
    EXPECT_EQ((*passes)[0]->getBlendState().targets[0].blendDst, gfx::BlendFactor::ONE);
    EXPECT_EQ((*passes)[0]->getDefines().at("USE_LOCAL"), MacroValue{false});
    EXPECT_EQ((*passes)[0]->getDefines().count("TWO_COLORED"), 0U);
}

TEST_F(DragonBonesDisplayTest, BlendModesGiveTheirFactors) {
    using F = gfx::BlendFactor;
    struct Case {
        dragonBones::BlendMode mode;
        bool premultiplied;
        F source, destination;
    };
    const std::vector<Case> cases = {
        {dragonBones::BlendMode::Normal, false, F::SRC_ALPHA, F::ONE_MINUS_SRC_ALPHA},
        {dragonBones::BlendMode::Normal, true, F::ONE, F::ONE_MINUS_SRC_ALPHA},
        {dragonBones::BlendMode::Add, false, F::SRC_ALPHA, F::ONE},
        {dragonBones::BlendMode::Add, true, F::ONE, F::ONE},
        {dragonBones::BlendMode::Multiply, false, F::DST_COLOR, F::ONE_MINUS_SRC_ALPHA},
        {dragonBones::BlendMode::Screen, false, F::ONE, F::ONE_MINUS_SRC_COLOR},
        {dragonBones::BlendMode::Darken, false, F::SRC_ALPHA, F::ONE_MINUS_SRC_ALPHA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        F source{};
        F destination{};
        dragonBones::dragonBonesBlendFactors(static_cast<int>(c.mode), c.premultiplied, &source, &destination);
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(destination, c.destination);
    }
}

TEST_F(DragonBonesDisplayTest, AChildArmatureIsDrawnInPlaceWithItsSlotsAlpha) {
    QZArmatureDisplay *outer = shown("outer");
    ASSERT_NE(outer, nullptr);
    QZSlot *holder = slotOf(outer, "holder");
    ASSERT_NE(holder->getChildArmature(), nullptr);
    auto *inner = dynamic_cast<QZArmatureDisplay *>(holder->getChildArmature()->getProxy());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getRootDisplay(), outer);
    step();
    ASSERT_EQ(draws().size(), 1U);
    EXPECT_EQ(draws()[0]->getIbCount(), 18U);
    // first (white), then the child's dot, then last.
    const float p = 127.0F / 255.0F;
    const auto childAlpha = static_cast<uint8_t>(static_cast<int>(255.0F * 1.0F * p));
    EXPECT_EQ(vertices()[0].color, (middleware::ColorB{255, 255, 255, 255}));
    EXPECT_EQ(vertices()[4].color, (middleware::ColorB{255, 127, 127, childAlpha}));
    EXPECT_EQ(vertices()[8].color, (middleware::ColorB{255, 255, 255, 255}));
    // The dot sits at the hub (3 along) of the holder's bone (5 along): its quad's left edge at 8 - 8.
    EXPECT_FLOAT_EQ(vertices()[4].x, 0);
    // The child's own display draws nothing by itself, and its points convert through the holder.
    const std::size_t written = manager()->getMeshBuffer(6)->getVB().getCurPos();
    inner->setRenderEntity(entity.get());
    inner->dbRender();
    EXPECT_EQ(manager()->getMeshBuffer(6)->getVB().getCurPos(), written);
    EXPECT_EQ(draws().size(), 1U);
    // A point 2 above the child's origin (y up) stays 2 above the unturned holder's bone, 5 along.
    const Vec2 &root = inner->convertToRootSpace(1, 2);
    EXPECT_FLOAT_EQ(root.x, 6);
    EXPECT_FLOAT_EQ(root.y, 2);
    inner->setRenderEntity(nullptr);
}

TEST_F(DragonBonesDisplayTest, BoneMatricesNegateTheYColumnAndDebugLinesHaveLengthsOfAtLeastFive) {
    QZArmatureDisplay *duo = shown("duo");
    ASSERT_NE(duo, nullptr);
    duo->setAttachEnabled(true);
    duo->setDebugBonesEnabled(true);
    step();
    const auto &bones = duo->armature()->getBones();
    ASSERT_EQ(bones.size(), 3U);
    // The display's matrices start at the word its shared offset names.
    uint8_t *offsetBytes = nullptr;
    size_t offsetLength = 0;
    ASSERT_TRUE(duo->getSharedBufferOffset() && duo->getSharedBufferOffset()->typedArrayData(&offsetBytes, &offsetLength));
    uint32_t start = 0;
    std::memcpy(&start, offsetBytes, 4);
    EXPECT_EQ(start, manager()->getAttachInfoMgr()->getBuffer()->getCurPos() / 4 - 16 * 3);
    const auto *attach =
        reinterpret_cast<const float *>(manager()->getAttachInfoMgr()->getBuffer()->getBuffer()) + start;
    ASSERT_NE(duo->getDebugBuffer(), nullptr);
    const auto *debug = reinterpret_cast<const float *>(duo->getDebugBuffer()->getBuffer());
    EXPECT_EQ(debug[0], 12.0F);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        SCOPED_TRACE(i);
        const dragonBones::Matrix &m = bones[i]->globalTransformMatrix;
        const float *matrix = attach + i * 16;
        EXPECT_EQ(matrix[0], m.a);
        EXPECT_EQ(matrix[1], m.b);
        EXPECT_EQ(matrix[4], -m.c);
        EXPECT_EQ(matrix[5], -m.d);
        EXPECT_EQ(matrix[12], m.tx);
        EXPECT_EQ(matrix[13], m.ty);
        EXPECT_EQ(matrix[10], 1.0F);
        EXPECT_EQ(matrix[15], 1.0F);
        const float length = std::max(5.0F, bones[i]->getBoneData()->length);
        const float *line = debug + 1 + i * 4;
        EXPECT_EQ(line[0], m.tx);
        EXPECT_EQ(line[1], m.ty);
        EXPECT_FLOAT_EQ(line[2], m.tx + length * m.a);
        EXPECT_FLOAT_EQ(line[3], m.ty + length * m.b);
    }
    // The root has no length, "arm" 3, "far" 40.
    EXPECT_FLOAT_EQ(debug[1 + 4 + 2], bones[1]->globalTransformMatrix.tx + 5 * bones[1]->globalTransformMatrix.a);
}

// An armature of `count` root bones, bone i at x = i, no slots.
std::string manyBonesJson(std::size_t count) {
    std::string json = R"({"name": "many", "version": "5.5", "armature": [{"name": "many", "bone": [)";
    for (std::size_t i = 0; i < count; ++i) {
        json += (i > 0 ? "," : "") + std::string(R"({"name": "b)") + std::to_string(i) + R"(", "transform": {"x": )" +
                std::to_string(i) + "}}";
    }
    return json + R"(], "animation": [{"name": "idle", "duration": 1}]}]})";
}

TEST_F(DragonBonesDisplayTest, TheDebugBufferTakesLinesWhileTheyFitAndPublishesNoneWhenTheyDoNot) {
    // 400 KiB of floats: the count, then 4 per bone, so 25599 bones fit and 25600 do not.
    ASSERT_EQ(QZArmatureDisplay::kMaxDebugBufferBytes, 409600U);
    struct Case {
        std::size_t bones;
        bool fits;
    };
    const Case cases[] = {{25599, true}, {25600, false}, {25601, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bones);
        const std::string name = "many" + std::to_string(c.bones);
        ASSERT_NE(factory->parseDragonBonesData(manyBonesJson(c.bones).c_str(), name), nullptr);
        QZArmatureDisplay *display = factory->buildArmatureDisplay("many", name);
        ASSERT_NE(display, nullptr);
        display->setRenderEntity(entity.get());
        display->setMaterial(spriteMaterial);
        factory->add(display->armature());
        display->setAttachEnabled(true);
        display->setDebugBonesEnabled(true);
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            step();
            ASSERT_NE(display->getDebugBuffer(), nullptr);
            const auto *debug = reinterpret_cast<const float *>(display->getDebugBuffer()->getBuffer());
            EXPECT_EQ(display->getDebugBuffer()->isOutRange(), !c.fits);
            if (c.fits) {
                EXPECT_EQ(debug[0], static_cast<float>(c.bones * 4));
                const float *last = debug + 1 + (c.bones - 1) * 4;
                const auto x = static_cast<float>(c.bones - 1);
                EXPECT_EQ(last[0], x);
                EXPECT_EQ(last[1], 0.0F);
                EXPECT_EQ(last[2], x + 5.0F);
                EXPECT_EQ(last[3], 0.0F);
            } else {
                EXPECT_EQ(debug[0], 0.0F); // no lines rather than a cut list
            }
            // The bone matrices go on in full either way.
            uint8_t *offsetBytes = nullptr;
            size_t offsetLength = 0;
            ASSERT_TRUE(display->getSharedBufferOffset()->typedArrayData(&offsetBytes, &offsetLength));
            uint32_t start = 0;
            std::memcpy(&start, offsetBytes, 4);
            const middleware::IOTypedArray *attachBuffer = manager()->getAttachInfoMgr()->getBuffer();
            ASSERT_EQ(attachBuffer->getCurPos() / 4, start + 16 * c.bones);
            const auto *attach = reinterpret_cast<const float *>(attachBuffer->getBuffer()) + start;
            EXPECT_EQ(attach[(c.bones - 1) * 16 + 12], static_cast<float>(c.bones - 1));
        }
        factory->remove(display->armature());
        display->setRenderEntity(nullptr);
        display->armature()->dispose();
    }
}

TEST_F(DragonBonesDisplayTest, OnlyRegisteredEventTypesReachTheCallbackAndSoundsAlsoReachTheEventManager) {
    QZArmatureDisplay *duo = shown("duo");
    ASSERT_NE(duo, nullptr);
    std::vector<std::string> heard;
    duo->setDBEventCallback([&](dragonBones::EventObject *event) { heard.push_back(event->type + ":" + event->name); });
    duo->addDBEventListener(dragonBones::EventObject::FRAME_EVENT, nullptr);
    duo->addDBEventListener(dragonBones::EventObject::COMPLETE, nullptr);
    duo->removeDBEventListener(dragonBones::EventObject::COMPLETE);
    std::vector<std::string> sounds;
    QZArmatureDisplay *manager = factory->getSoundEventManager();
    ASSERT_NE(manager, nullptr);
    manager->setDBEventCallback([&](dragonBones::EventObject *event) { sounds.push_back(event->name); });
    manager->addDBEventListener(dragonBones::EventObject::SOUND_EVENT, nullptr);

    duo->getAnimation()->play("loop");
    // 0.6 s of a 1-second loop whose event and sound sit at 0.5 s; the queued events go out with the next step.
    for (int i = 0; i < 7; ++i) factory->update(0.1F);
    EXPECT_EQ(heard, (std::vector<std::string>{"frameEvent:hit"}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"step"}));
    EXPECT_TRUE(duo->hasDBEventListener(dragonBones::EventObject::FRAME_EVENT));
    EXPECT_FALSE(duo->hasDBEventListener(dragonBones::EventObject::COMPLETE));
}

TEST_F(DragonBonesDisplayTest, ADisplayThatDiesTakesItsDrawInfosOutOfItsEntity) {
    QZArmatureDisplay *duo = shown("duo");
    ASSERT_NE(duo, nullptr);
    step();
    ASSERT_FALSE(draws().empty());
    // The armature goes back to its pool on the next step, and with it the display's last reference.
    duo->dispose();
    factory->update(0);
    EXPECT_TRUE(draws().empty());
}

} // namespace
} // namespace qz::test
