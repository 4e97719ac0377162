// Instanced buffers and the instanced queue on the recording device: how merged sub-models fill and grow blocks,
// which sub-models may share a block, what clear keeps, and the order and calls of a queue's recording.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/pipeline/RenderInstancedQueue.h"
#include "renderer/pipeline/SceneTestSupport.h"
#include "scene/InstancedBuffer.h"
#include "scene/Pass.h"

namespace qz::pipeline {
namespace {

using test::CallRecordingCommandBuffer;

// One RGBA32F row is four floats, so a sub-model built with this list carries 16 instance bytes,
// and the two-row list below gives 32. The stream is declared as 0 here, but a block's input
// assembler moves these rows to the stream of its own vertex buffer.
const std::vector<gfx::Attribute> kRow = {{"a_tint", gfx::Format::RGBA32F, false, 0, true, 5}};
const std::vector<gfx::Attribute> kTwoRows = {{"a_tint", gfx::Format::RGBA32F, false, 0, true, 5},
                                              {"a_extra", gfx::Format::RGBA32F, false, 0, true, 6}};

// Builds sub-models that differ in chosen ways, so a test can tell what splits a block. The
// helpers return raw pointers while the vectors below hold the references, so a sub-model stays
// valid only as long as its model is in `models`.
class InstancedBufferTest : public test::SceneWithModels {
protected:
    // A sub-model of its own model on `subMesh`, with instance attributes `attributes`.
    scene::SubModel *subModelOn(RenderingSubMesh *subMesh, const std::vector<gfx::Attribute> &attributes = kRow,
                                Material *with = nullptr) {
        // The model goes into `models` before its sub-model is taken, because the returned pointer
        // does not own it. The instance bytes are laid out afterwards from `attributes`, and an
        // empty list leaves the sub-model with nothing to merge.
        models.push_back(modelAt(Vec3(0.0F, 0.0F, 0.0F), with != nullptr ? with : shared(), subMesh));
        scene::SubModel *subModel = models.back()->getSubModels()[0].get();
        subModel->buildInstancedAttributeBlock(attributes);
        return subModel;
    }
    Material *shared() {
        // Made on first use and then reused, so sub-models created without a material of their own
        // agree in it. Differences between two of them then come from the geometry, the attributes
        // or the descriptor set.
        if (sharedMaterial == nullptr) sharedMaterial = material();
        return sharedMaterial;
    }
    gfx::Texture *texture() {
        // The vector may move its pointers when it grows, but the textures stay where they are, so
        // pointers returned earlier remain good.
        textures.emplace_back(device.createTexture(
            gfx::TextureInfo{gfx::TextureType::TEX2D, gfx::TextureUsageBit::SAMPLED, gfx::Format::RGBA8, 4, 4}));
        return textures.back().get();
    }

    Material *sharedMaterial{nullptr};
    std::vector<IntrusivePtr<scene::Model>> models;
    std::vector<IntrusivePtr<gfx::Texture>> textures;
};

TEST_F(InstancedBufferTest, BlocksStartAt32DoubleWhenFullAndHoldAtMost1024) {
    struct Case {
        uint32_t merges;
        std::vector<std::pair<uint32_t, uint32_t>> blocks; // capacity, instances
    };
    // Capacity starts at 32 and doubles when a merge finds the block full: the 33rd merge makes it
    // 64. With 1025 merges the first block goes 32, 64, 128, 256, 512, 1024 and can grow no
    // further, so the last instance opens a second block of 32.
    const std::vector<Case> cases = {
        {1, {{32, 1}}},
        {32, {{32, 32}}},
        {33, {{64, 33}}},
        {1025, {{1024, 1024}, {32, 1}}},
    };
    RenderingSubMesh *geometry = mesh();
    scene::SubModel *subModel = subModelOn(geometry);
    const uint32_t stride = subModel->getInstancedAttributeBlock().buffer.byteLength();
    ASSERT_EQ(stride, 16U);
    for (const Case &c : cases) {
        // A new buffer for each case, since blocks outlive a clear and the capacity reached by one
        // case would show up in the next.
        IntrusivePtr<InstancedBuffer> buffer(new InstancedBuffer(subModel->getPass(0)));
        for (uint32_t i = 0; i < c.merges; ++i) {
            // Each instance carries its own number, to see that growing keeps the earlier bytes.
            const float value = static_cast<float>(i);
            // The same sub-model is merged over and over with its first four bytes rewritten, so
            // merge has to copy the bytes at once. If it kept a reference, the slots would all
            // read the last number.
            std::memcpy(subModel->getInstancedAttributeBlock().buffer.data(), &value, sizeof(value));
            buffer->merge(subModel, 0);
        }
        const auto &blocks = buffer->getInstances();
        ASSERT_EQ(blocks.size(), c.blocks.size()) << c.merges << " merges";
        // Counts the instances in the blocks before this one. For 1025 merges it is 1024 at the
        // second block, whose slot 0 must therefore hold 1024.
        uint32_t first = 0;
        for (size_t b = 0; b < blocks.size(); ++b) {
            const InstancedItem &item = blocks[b];
            EXPECT_EQ(item.capacity, c.blocks[b].first) << c.merges << " merges, block " << b;
            EXPECT_EQ(item.drawInfo.instanceCount, c.blocks[b].second) << c.merges << " merges, block " << b;
            EXPECT_EQ(item.vb->getSize(), item.capacity * stride) << c.merges << " merges, block " << b;
            EXPECT_EQ(item.stride, stride);
            // Steps of 31 hit slot 31, the last of a block of 32, and slot 1023 (33 times 31), the
            // last of a full one. In the 33-merge case slots 0 and 31 were written before the
            // block grew to 64.
            for (uint32_t k = 0; k < item.drawInfo.instanceCount; k += 31) {
                float stored = 0.0F;
                std::memcpy(&stored, item.data.data() + static_cast<size_t>(k) * stride, sizeof(stored));
                EXPECT_EQ(stored, static_cast<float>(first + k)) << c.merges << " merges, block " << b << " item " << k;
            }
            first += item.drawInfo.instanceCount;
        }
        EXPECT_TRUE(buffer->hasPendingModels());
        const scene::Pass *pass = subModel->getPass(0);
        // The pass's priority sits above the sub-model's, so it decides the order first as long as
        // the sub-model's stays below 256. Pass priority 128 with sub-model priority 3 would give
        // 8388608 + 768 = 8389376.
        EXPECT_EQ(buffer->getSortRender().hash, (pass->getPriority() << 16U) | (subModel->getPriority() << 8U));
        EXPECT_EQ(buffer->getSortRender().shaderID, shaderIdentity(subModel->getShader(0)));
    }
}

TEST_F(InstancedBufferTest, ABlockHasTheSubModelsGeometryPlusOneInstancedStream) {
    scene::SubModel *subModel = subModelOn(mesh(), kTwoRows);
    IntrusivePtr<InstancedBuffer> buffer(new InstancedBuffer(subModel->getPass(0)));
    buffer->merge(subModel, 0);
    ASSERT_EQ(buffer->getInstances().size(), 1U);
    const InstancedItem &item = buffer->getInstances()[0];
    const gfx::InputAssembler *source = subModel->getInputAssembler();
    // The mesh brings one vertex buffer and the block appends its own, so the instance rows end up
    // on stream 1. The first buffer and the index buffer are the source's own objects, not copies.
    ASSERT_EQ(item.ia->getVertexBuffers().size(), 2U);
    EXPECT_EQ(item.ia->getVertexBuffers()[0], source->getVertexBuffers()[0]);
    EXPECT_EQ(item.ia->getVertexBuffers()[1], item.vb.get());
    EXPECT_EQ(item.ia->getIndexBuffer(), source->getIndexBuffer());
    const auto &attributes = item.ia->getAttributes();
    ASSERT_EQ(attributes.size(), 3U);
    EXPECT_EQ(attributes[0].name, "a_position");
    EXPECT_FALSE(attributes[0].isInstanced);
    // Starts at 1 because the mesh's position comes first, hence the `i - 1` into the declared
    // rows. Name and location are carried over, while the stream changes from the declared 0 to 1.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(attributes[i].name, kTwoRows[i - 1].name);
        EXPECT_EQ(attributes[i].stream, 1U);
        EXPECT_TRUE(attributes[i].isInstanced);
        EXPECT_EQ(attributes[i].location, kTwoRows[i - 1].location);
    }
    EXPECT_EQ(item.drawInfo.indexCount, source->getDrawInfo().indexCount);
    EXPECT_EQ(static_cast<uint32_t>(item.vb->getUsage()), 0xAU);
    // 32 slots of two 16-byte rows each, 1024 bytes, although a single instance was merged.
    EXPECT_EQ(item.vb->getSize(), 32U * 32U);
    EXPECT_EQ(item.shader.get(), subModel->getShader(0));
    EXPECT_EQ(item.descriptorSet.get(), subModel->getDescriptorSet());

    // A sub-model without instance bytes changes nothing.
    scene::SubModel *plain = subModelOn(mesh(), {});
    // With no attributes there are no bytes per instance, so merge returns without making a block,
    // and the buffer does not report pending models.
    IntrusivePtr<InstancedBuffer> untouched(new InstancedBuffer(plain->getPass(0)));
    untouched->merge(plain, 0);
    EXPECT_TRUE(untouched->getInstances().empty());
    EXPECT_FALSE(untouched->hasPendingModels());
}

TEST_F(InstancedBufferTest, OnlySubModelsAlikeInGeometryStrideAndLightingTexturesShareABlock) {
    // The rows that do not name another mesh reuse this one, so that one difference alone decides
    // whether a second block appears.
    RenderingSubMesh *geometry = mesh();
    struct Case {
        const char *what;
        std::function<scene::SubModel *()> second;
        size_t blocks;
    };
    // Returns a function that makes the sub-model later, when its case runs. It captures by value
    // because `binding` is gone once this outer call returns.
    const auto withTexture = [&](uint32_t binding) {
        return [this, geometry, binding] {
            scene::SubModel *other = subModelOn(geometry);
            other->getDescriptorSet()->bindTexture(binding, texture(), 0);
            return other;
        };
    };
    const std::vector<Case> cases = {
        {"same mesh, stride and textures", [&] { return subModelOn(geometry); }, 1},
        {"another index buffer", [&] { return subModelOn(mesh(true)); }, 2},
        {"another stride", [&] { return subModelOn(geometry, kTwoRows); }, 2},
        {"a light map", withTexture(InstancedBuffer::kLightmapBinding), 2},
        {"a probe cube map", withTexture(InstancedBuffer::kReflectionProbeCubemapBinding), 2},
        {"a probe planar map", withTexture(InstancedBuffer::kReflectionProbePlanarBinding), 2},
        {"another probe use type",
         [&] {
             // The type is changed on the sub-model before it is merged; geometry, stride and
             // textures are the same as the first one's, so the type by itself must split the
             // block.
             scene::SubModel *other = subModelOn(geometry);
             other->setReflectionProbeType(2);
             return other;
         },
         2},
    };
    for (const Case &c : cases) {
        scene::SubModel *first = subModelOn(geometry);
        IntrusivePtr<InstancedBuffer> buffer(new InstancedBuffer(first->getPass(0)));
        buffer->merge(first, 0);
        scene::SubModel *second = c.second();
        buffer->merge(second, 0);
        ASSERT_EQ(buffer->getInstances().size(), c.blocks) << c.what;
        // Sharing is seen by the count of 2 in one block. The second sub-model's descriptor set
        // replaces the first's there, so a block draws with one set whatever the number of
        // sub-models in it.
        if (c.blocks == 1) {
            EXPECT_EQ(buffer->getInstances()[0].drawInfo.instanceCount, 2U) << c.what;
            EXPECT_EQ(buffer->getInstances()[0].descriptorSet.get(), second->getDescriptorSet())
                << "the last merged sub-model's set draws the block";
        }
    }

    // Meshes without indices are told apart by their vertex buffers: each draws its own triangles.
    RenderingSubMesh *loose = mesh(false);
    scene::SubModel *a = subModelOn(loose);
    scene::SubModel *b = subModelOn(mesh(false));
    IntrusivePtr<InstancedBuffer> buffer(new InstancedBuffer(a->getPass(0)));
    buffer->merge(a, 0);
    buffer->merge(b, 0);
    // The first mesh comes back after another mesh's block was made. It must find block 0 again,
    // giving it 2 instances, so the search cannot stop at the block used last.
    buffer->merge(subModelOn(loose), 0);
    ASSERT_EQ(buffer->getInstances().size(), 2U);
    EXPECT_EQ(buffer->getInstances()[0].drawInfo.instanceCount, 2U);
    EXPECT_EQ(buffer->getInstances()[1].ia->getVertexBuffers()[0], b->getInputAssembler()->getVertexBuffers()[0]);
}

TEST_F(InstancedBufferTest, ClearKeepsEmptyBlocksThatAreNeitherUploadedNorDrawn) {
    RenderingSubMesh *geometry = mesh();
    scene::SubModel *subModel = subModelOn(geometry);
    InstancedBuffer *buffer = subModel->getPass(0)->getInstancedBuffer();
    buffer->merge(subModel, 0);
    // A new mesh has buffers of its own, so this opens a second block, which later stays empty
    // while the first is filled again.
    buffer->merge(subModelOn(mesh()), 0);
    ASSERT_EQ(buffer->getInstances().size(), 2U);
    gfx::Buffer *kept = buffer->getInstances()[0].vb.get();

    RenderInstancedQueue queue;
    queue.add(buffer);
    // Adding a buffer that is already queued leaves one entry; a second one would record its
    // blocks twice.
    queue.add(buffer);
    EXPECT_EQ(queue.getQueue().size(), 1U);

    CallRecordingCommandBuffer commands;
    // The journal prints these names in place of pointers. They can be given only after the
    // merges, because the vertex buffers come into being with their blocks.
    commands.names = {{buffer->getInstances()[0].vb.get(), "vb0"}, {buffer->getInstances()[1].vb.get(), "vb1"}};
    queue.uploadBuffers(&commands);
    // One 16-byte instance in each block: its bytes go, not the block's capacity.
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"update vb0 16", "update vb1 16"}));
    EXPECT_EQ(buffer->getInstances()[0].ia->getInstanceCount(), 1U);

    // Clearing the queue also clears the buffers in it: their counts fall to 0, while the blocks
    // and vertex buffers stay for the next fill. The contents sent earlier stay too, which is what
    // the later upload is compared with.
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(buffer->hasPendingModels());
    ASSERT_EQ(buffer->getInstances().size(), 2U);
    EXPECT_EQ(buffer->getInstances()[0].vb.get(), kept);
    EXPECT_EQ(buffer->getInstances()[0].drawInfo.instanceCount, 0U);

    // Only the block merged into again is drawn; its bytes are those it sent before, so nothing is uploaded.
    buffer->merge(subModel, 0);
    // The cleared queue has forgotten the buffer, so it has to be added again after the new merge.
    queue.add(buffer);
    commands.calls.clear();
    queue.uploadBuffers(&commands);
    EXPECT_TRUE(commands.calls.empty());
    EXPECT_EQ(buffer->getInstances()[0].ia->getInstanceCount(), 1U);
    commands.calls.clear();
    queue.recordCommandBuffer(&device, renderPass.get(), &commands);
    EXPECT_EQ(std::count(commands.calls.begin(), commands.calls.end(), "draw 1"), 1);

    buffer->setDynamicOffset(3, 80);
    // Setting index 3 on an empty list fills the indices below it with 0, and setting index 1
    // afterwards changes that entry without shortening the list.
    EXPECT_EQ(buffer->dynamicOffsets(), (std::vector<uint32_t>{0, 0, 0, 80}));
    buffer->setDynamicOffset(1, 7);
    EXPECT_EQ(buffer->dynamicOffsets(), (std::vector<uint32_t>{0, 7, 0, 80}));
}

TEST_F(InstancedBufferTest, AQueueDrawsInAddOrderUntilSortedThenBlendingBuffersLast) {
    IPassInfoFull blended;
    BlendStateInfo blend;
    // The targets are optional in the blend state, so the list is assigned first; `at(0)` needs an
    // entry to change.
    blend.targets = std::vector<BlendTargetInfo>{BlendTargetInfo{}};
    blend.targets->at(0).blend = true;
    blended.blendState = blend;
    scene::SubModel *transparent = subModelOn(mesh(), kRow, material({blended}));
    scene::SubModel *opaque = subModelOn(mesh(), kRow, material());
    // Two materials give two passes, each with its own instanced buffer, so the queue has two
    // entries to order.
    InstancedBuffer *transparentBuffer = transparent->getPass(0)->getInstancedBuffer();
    InstancedBuffer *opaqueBuffer = opaque->getPass(0)->getInstancedBuffer();
    transparentBuffer->merge(transparent, 0);
    opaqueBuffer->merge(opaque, 0);
    transparentBuffer->setDynamicOffset(0, 256);

    RenderInstancedQueue queue;
    // The blending buffer is added first on purpose: the unsorted recording must show it first,
    // and sorting has to move it behind the opaque one.
    queue.add(transparentBuffer);
    queue.add(opaqueBuffer);
    CallRecordingCommandBuffer commands;
    commands.names = {{transparent->getPass(0)->getDescriptorSet(), "blendedSet"},
                      {opaque->getPass(0)->getDescriptorSet(), "opaqueSet"},
                      {transparentBuffer->getInstances()[0].ia.get(), "blendedIA"},
                      {opaqueBuffer->getInstances()[0].ia.get(), "opaqueIA"},
                      {transparent->getDescriptorSet(), "blendedLocal"},
                      {opaque->getDescriptorSet(), "opaqueLocal"},
                      {pipeline->getDescriptorSet(), "global"}};
    // Picks the material set bindings out of the journal, one per buffer here, so their order is
    // the drawing order. `rfind` with position 0 matches at the start of the line only, and the
    // journal is read anew at each call.
    const auto materialSets = [&] {
        std::vector<std::string> sets;
        for (const std::string &call : commands.calls) {
            if (call.rfind("set 1 ", 0) == 0) sets.push_back(call);
        }
        return sets;
    };
    queue.recordCommandBuffer(&device, renderPass.get(), &commands);
    EXPECT_EQ(materialSets(), (std::vector<std::string>{"set 1 blendedSet", "set 1 opaqueSet"}));

    queue.sort();
    commands.calls.clear();
    // The global set is passed with offset 512, and no local offsets are given, so the buffer's
    // own 256 is used for the local set.
    queue.recordCommandBuffer(&device, renderPass.get(), &commands, pipeline->getDescriptorSet(), 512);
    EXPECT_EQ(materialSets(), (std::vector<std::string>{"set 1 opaqueSet", "set 1 blendedSet"}));
    // Per block: the state, the global set with its offset, the local set with the buffer's offsets, the
    // geometry and the draw.
    const std::vector<std::string> blendedDraw = {"set 1 blendedSet", "pso ?",      "set 0 global 512",
                                                  "set 2 blendedLocal 256", "ia blendedIA", "draw 1"};
    // The iterator below steps back from the end by the length of `blendedDraw`; with a shorter
    // journal it would land before the beginning.
    ASSERT_GE(commands.calls.size(), blendedDraw.size());
    EXPECT_EQ(std::vector<std::string>(commands.calls.end() - static_cast<long>(blendedDraw.size()), commands.calls.end()),
              blendedDraw);

    // Local offsets given to the recording replace the buffer's own.
    commands.calls.clear();
    const std::vector<uint32_t> local = {64, 128};
    // The two given offsets take the place of the stored 256 and are not added to it, so the line
    // ends in `64 128`. Without a global set, the earlier binding with 512 must not reappear.
    queue.recordCommandBuffer(&device, renderPass.get(), &commands, nullptr, 0, &local);
    EXPECT_NE(std::find(commands.calls.begin(), commands.calls.end(), "set 2 blendedLocal 64 128"), commands.calls.end());
    EXPECT_EQ(std::find(commands.calls.begin(), commands.calls.end(), "set 0 global 512"), commands.calls.end());
}

// A block sends the bytes from its start up to the last instance that differs from what the vertex buffer holds:
// nothing for the same instances again, up to the changed one otherwise, everything after the buffer grew.
TEST_F(InstancedBufferTest, UploadsOnlyUpToTheLastChangedInstance) {
    RenderingSubMesh *geometry = mesh();
    std::vector<scene::SubModel *> subModels;
    // 40 sub-models on one mesh are more than a new block's 32, so the later step that merges them
    // all makes it grow within a single fill.
    for (uint32_t i = 0; i < 40; ++i) subModels.push_back(subModelOn(geometry));
    // Writes straight into the instance bytes, past the sub-model's setters, so nothing but the
    // bytes themselves tells the buffer that something changed.
    const auto setValue = [](scene::SubModel *subModel, float value) {
        std::memcpy(subModel->getInstancedAttributeBlock().buffer.data(), &value, sizeof(value));
    };
    for (uint32_t i = 0; i < subModels.size(); ++i) setValue(subModels[i], static_cast<float>(i + 1));
    IntrusivePtr<InstancedBuffer> buffer(new InstancedBuffer(subModels[0]->getPass(0)));
    CallRecordingCommandBuffer commands;
    // One frame's order: clear, merge, then upload. `count` must be at least 1 on the first call,
    // since the name is taken from block 0, which the first merge makes.
    const auto frame = [&](uint32_t count) {
        buffer->clear();
        for (uint32_t i = 0; i < count; ++i) buffer->merge(subModels[i], 0);
        commands.calls.clear();
        commands.names = {{buffer->getInstances()[0].vb.get(), "vb"}};
        buffer->uploadBuffers(&commands);
        return commands.calls;
    };
    const std::vector<std::string> none;
    struct Step {
        const char *what;
        std::function<void()> change;
        uint32_t count;
        std::vector<std::string> calls;
    };
    // The steps build on each other. An instance is 16 bytes, so ten send 160; a change in the
    // fourth sends 4 x 16 = 64, the three before it included. Going from 12 to 10 and back sends
    // nothing, because the vertex buffer still holds the last two. Growing sends 40 x 16 = 640,
    // although 12 of them were already there.
    const std::vector<Step> steps = {
        {"the first frame", [] {}, 10, {"update vb 160"}},
        {"a still frame", [] {}, 10, none},
        {"the fourth instance changed", [&] { setValue(subModels[3], 100.0F); }, 10, {"update vb 64"}},
        {"changed back and forth to the same bytes", [&] { setValue(subModels[3], 100.0F); }, 10, none},
        {"two instances more", [] {}, 12, {"update vb 192"}},
        {"two instances fewer", [] {}, 10, none},
        {"the ones dropped come back unchanged", [] {}, 12, none},
        {"the block grows past its 32", [] {}, 40, {"update vb 640"}},
        {"still after growing", [] {}, 40, none},
    };
    for (const Step &step : steps) {
        step.change();
        EXPECT_EQ(frame(step.count), step.calls) << step.what;
        ASSERT_EQ(buffer->getInstances().size(), 1U) << step.what;
        const InstancedItem &item = buffer->getInstances()[0];
        // The count has to follow even when no bytes are sent: the step from 12 to 10 instances
        // uploads nothing, yet must draw two fewer.
        EXPECT_EQ(item.ia->getInstanceCount(), step.count) << step.what;
        // What the block holds is what the sub-models carry, in merge order.
        for (uint32_t i = 0; i < step.count; ++i) {
            EXPECT_EQ(std::memcmp(item.data.data() + static_cast<size_t>(i) * 16,
                                  subModels[i]->getInstancedAttributeBlock().buffer.data(), 16), 0)
                << step.what << ", instance " << i;
        }
    }
}

// Fills of three sub-models, one after another as frames make them: a still fill uploads nothing, and each kind
// of change between two fills reaches the next fill's instance bytes, also when the merges repeat the last fill's.
TEST_F(InstancedBufferTest, EachChangeBetweenFillsReachesTheNextFillsInstanceBytes) {
    using gfx::Format;
    // Four rows make 64 bytes, or 16 floats: the world rows are floats 0 to 11 and the tint is
    // floats 12 to 15, which is where the two helpers below write into `expected`.
    const std::vector<gfx::Attribute> layout = {{"a_matWorld0", Format::RGBA32F, false, 0, true, 6},
                                                {"a_matWorld1", Format::RGBA32F, false, 0, true, 7},
                                                {"a_matWorld2", Format::RGBA32F, false, 0, true, 8},
                                                {"a_tint", Format::RGBA32F, false, 0, true, 5}};
    RenderingSubMesh *geometry = mesh();
    std::vector<scene::SubModel *> subModels;
    for (int i = 0; i < 3; ++i) subModels.push_back(subModelOn(geometry, layout));
    ASSERT_EQ(subModels[0]->getInstancedAttributeBlock().buffer.byteLength(), 64U);
    // Each sub-model's 16 floats as the changes below make them: three world rows, then the tint.
    std::vector<std::vector<float>> expected(3, std::vector<float>(16, 0.0F));
    // The matrix keeps its translation in elements 12 to 14, while the instance rows have it as
    // their fourth floats. `translate(1, 1, 2, 3)` gives sub-model 1 the rows (1, 0, 0, 1), (0, 1,
    // 0, 2) and (0, 0, 1, 3); the constant last row is not stored, and the tint is left alone.
    const auto translate = [&](uint32_t i, float x, float y, float z) {
        Mat4 m; // identity
        m.m[12] = x;
        m.m[13] = y;
        m.m[14] = z;
        subModels[i]->writeInstancedWorldMatrix(m, subModels[i]->getWorldMatrixAttributeIndex());
        const std::vector<float> rows = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z};
        std::copy(rows.begin(), rows.end(), expected[i].begin());
    };
    const auto tint = [&](uint32_t i, float r, float g, float b, float a) {
        Float32Array value(4);
        value[0] = r;
        value[1] = g;
        value[2] = b;
        value[3] = a;
        subModels[i]->setInstancedAttribute("a_tint", value);
        std::copy_n(value.data(), 4, expected[i].begin() + 12);
    };

    IntrusivePtr<InstancedBuffer> buffer(new InstancedBuffer(subModels[0]->getPass(0)));
    CallRecordingCommandBuffer commands;
    struct Step {
        const char *what;
        std::function<void()> change;
        std::vector<uint32_t> order;               // the sub-models merged, in turn
        std::vector<std::string> calls;            // the uploads
        std::vector<std::vector<uint32_t>> blocks; // the sub-models each block holds, slot by slot
    };
    const std::vector<std::string> none;
    // An upload reaches to the end of the last differing slot, 64 bytes each. Turning 0, 1, 2 into
    // 2, 1, 0 leaves the middle slot as it was but changes the last, so 192 go. Dropping the
    // middle one puts sub-model 0 in slot 1, so 128 go. In the final step sub-model 1 joins block
    // 0 behind sub-model 2, though sub-model 0 in block 1 was merged between them.
    const std::vector<Step> steps = {
        {"the first fill", [] {}, {0, 1, 2}, {"update vb0 192"}, {{0, 1, 2}}},
        {"a still fill", [] {}, {0, 1, 2}, none, {{0, 1, 2}}},
        {"the second's world rows", [&] { translate(1, 1, 2, 3); }, {0, 1, 2}, {"update vb0 128"}, {{0, 1, 2}}},
        {"the third's tint", [&] { tint(2, 0.5F, 0.25F, 1, 1); }, {0, 1, 2}, {"update vb0 192"}, {{0, 1, 2}}},
        {"the same rows written again", [&] { translate(1, 1, 2, 3); }, {0, 1, 2}, none, {{0, 1, 2}}},
        {"the first's rows and tint", [&] {
             translate(0, -4, 0, 8);
             tint(0, 1, 0, 0, 1);
         }, {0, 1, 2},
         {"update vb0 64"}, {{0, 1, 2}}},
        {"the order turned round", [] {}, {2, 1, 0}, {"update vb0 192"}, {{2, 1, 0}}},
        {"still after turning", [] {}, {2, 1, 0}, none, {{2, 1, 0}}},
        {"the middle one left out", [] {}, {2, 0}, {"update vb0 128"}, {{2, 0}}},
        {"the last one gets a light map",
         [&] { subModels[0]->getDescriptorSet()->bindTexture(InstancedBuffer::kLightmapBinding, texture(), 0); },
         {2, 0}, {"update vb1 64"}, {{2}, {0}}},
        {"still with two blocks", [] {}, {2, 0}, none, {{2}, {0}}},
        {"the one left out comes back, changed", [&] { translate(1, 5, 6, 7); }, {2, 0, 1}, {"update vb0 128"},
         {{2, 1}, {0}}},
    };
    for (const Step &step : steps) {
        step.change();
        buffer->clear();
        for (uint32_t i : step.order) buffer->merge(subModels[i], 0);
        commands.calls.clear();
        // Names are rebuilt for each fill because the light map step adds a block, whose vertex
        // buffer had no name before.
        commands.names.clear();
        for (size_t b = 0; b < buffer->getInstances().size(); ++b) {
            commands.names.emplace_back(buffer->getInstances()[b].vb.get(), "vb" + std::to_string(b));
        }
        buffer->uploadBuffers(&commands);
        EXPECT_EQ(commands.calls, step.calls) << step.what;
        const auto &blocks = buffer->getInstances();
        ASSERT_EQ(blocks.size(), step.blocks.size()) << step.what;
        for (size_t b = 0; b < blocks.size(); ++b) {
            ASSERT_EQ(blocks[b].drawInfo.instanceCount, step.blocks[b].size()) << step.what << ", block " << b;
            for (size_t slot = 0; slot < step.blocks[b].size(); ++slot) {
                std::vector<float> held(16);
                std::memcpy(held.data(), blocks[b].data.data() + slot * 64, 64);
                // The slot is compared with the sub-model the step lists for it, so bytes left
                // over from an earlier order are caught even when the upload sizes agree.
                EXPECT_EQ(held, expected[step.blocks[b][slot]]) << step.what << ", block " << b << " slot " << slot;
            }
        }
    }

    // A still fill changes no draw either: the runs other queues keep stand.
    const uint64_t draws = gfx::InputAssembler::getDrawInfoRevision();
    // Repeats the last step's merges exactly. The counts drop to 0 and climb back in between, and
    // that must not show in the revision, which is shared by the input assemblers and so would
    // reveal a rewrite of either block.
    buffer->clear();
    for (uint32_t i : steps.back().order) buffer->merge(subModels[i], 0);
    buffer->uploadBuffers(&commands);
    EXPECT_EQ(gfx::InputAssembler::getDrawInfoRevision(), draws);
}

// Sub-models of several meshes interleaved land in their own mesh's block, and a full block passes the next one
// of its mesh to a new block, whatever the number of blocks the lookup goes through.
TEST_F(InstancedBufferTest, InterleavedMeshesEachFillTheirOwnBlocks) {
    constexpr uint32_t kMeshes = 6;
    std::vector<scene::SubModel *> subModels;
    // Even meshes have indices and odd ones do not, so both ways of telling geometry apart are
    // mixed in one lookup.
    for (uint32_t m = 0; m < kMeshes; ++m) subModels.push_back(subModelOn(mesh(m % 2 == 0)));
    IntrusivePtr<InstancedBuffer> buffer(new InstancedBuffer(subModels[0]->getPass(0)));
    const uint32_t perMesh = InstancedBuffer::kMaxInstancesPerBlock + 5;
    // Goes round the meshes, so no merge follows one of the same mesh. Each mesh gets 1024 + 5 =
    // 1029 instances, which fill one block and put 5 in a second.
    for (uint32_t i = 0; i < perMesh; ++i) {
        for (scene::SubModel *subModel : subModels) buffer->merge(subModel, 0);
    }
    const auto &blocks = buffer->getInstances();
    ASSERT_EQ(blocks.size(), 2U * kMeshes);
    for (uint32_t m = 0; m < kMeshes; ++m) {
        const gfx::InputAssembler *source = subModels[m]->getInputAssembler();
        std::vector<uint32_t> counts;
        for (const InstancedItem &item : blocks) {
            // Finds a mesh's blocks by their first vertex buffer, as half of the meshes have no
            // index buffer to go by. The counts come in block order, so the full block must
            // precede its overflow.
            if (item.ia->getVertexBuffers()[0] == source->getVertexBuffers()[0]) counts.push_back(item.drawInfo.instanceCount);
        }
        EXPECT_EQ(counts, (std::vector<uint32_t>{InstancedBuffer::kMaxInstancesPerBlock, 5})) << "mesh " << m;
    }
    // Blocks are made in the order their first instance came: the six full ones, then the six overflows.
    for (uint32_t b = 0; b < blocks.size(); ++b) {
        EXPECT_EQ(blocks[b].ia->getVertexBuffers()[0], subModels[b % kMeshes]->getInputAssembler()->getVertexBuffers()[0])
            << "block " << b;
    }
    // After destroy the buffer starts over.
    buffer->destroy();
    // `blocks` still refers to the buffer's own list, so the single block seen through it shows
    // that destroy dropped the twelve and that the buffer can be filled again.
    buffer->merge(subModels[0], 0);
    ASSERT_EQ(blocks.size(), 1U);
    EXPECT_EQ(blocks[0].drawInfo.instanceCount, 1U);
}

TEST_F(InstancedBufferTest, ABlockKeepsDrawingFromItsGeometryAfterTheMeshIsGone) {
    RenderingSubMesh *geometry = mesh();
    scene::SubModel *subModel = subModelOn(geometry);
    IntrusivePtr<InstancedBuffer> buffer(new InstancedBuffer(subModel->getPass(0)));
    buffer->merge(subModel, 0);
    gfx::Buffer *vertices = subModel->getInputAssembler()->getVertexBuffers()[0];
    // The model is destroyed and released and then the meshes are dropped, which takes away the
    // other holders of the vertex buffer. `vertices` is a plain pointer that adds no reference, so
    // reading its count below relies on the block's input assembler keeping it alive.
    models.back()->destroy();
    models.pop_back();
    meshes.clear();
    EXPECT_EQ(vertices->getReferenceCount(), 1) << "only the block still holds the vertices";
    EXPECT_EQ(buffer->getInstances()[0].ia->getVertexBuffers()[0], vertices);
}

} // namespace
} // namespace qz::pipeline
