#pragma once

// What the pipelines' instanced queues read of and do to an instanced buffer, as plain functions and handles. The
// buffers belong to the scene's passes, so the scene side implements these (scene/InstancedDraws.cpp): the
// pipelines hold, sort, upload and draw the buffers without their class. Main thread only.

#include <cstdint>
#include <vector>

#include "renderer/core/PassDraws.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz {
class RefCounted;
} // namespace qz

namespace qz::pipeline {
class InstancedBuffer;
struct RenderPass;
} // namespace qz::pipeline

namespace qz::render {

// The buffer's counted base, which a holder counts references on.
const RefCounted *refCountedOf(const pipeline::InstancedBuffer *buffer);
// The pass whose draws the buffer gathers, or null.
const scene::Pass *passOf(const pipeline::InstancedBuffer &buffer);
// Whether a sub-model merged into the buffer since its last clear.
bool hasPendingModels(const pipeline::InstancedBuffer &buffer);
// A count of the merges, clears and destroys the buffer went through: while it stands, so do its instances.
uint64_t changeCountOf(const pipeline::InstancedBuffer &buffer);
// The record the buffer sorts by.
const pipeline::RenderPass &sortRecordOf(const pipeline::InstancedBuffer &buffer);
// How many instance blocks the instanced buffer holds.
uint32_t instanceBlockCountOf(const pipeline::InstancedBuffer &buffer);
// The pass the buffer's instances draw with, or null when the buffer holds no instance this frame.
const scene::Pass *drawnPassOf(const pipeline::InstancedBuffer &buffer);
// The dynamic offsets the buffer's local sets bind with.
const std::vector<uint32_t> &dynamicOffsetsOf(const pipeline::InstancedBuffer &buffer);
// One instance block of the buffer as its draw binds it (the pass left null: it is the buffer's), with its draw
// range; a block of no instance has a zero instance count.
struct InstanceBlockDraw {
    SubModelPassDraw draw;
    const gfx::DrawInfo *drawInfo{nullptr};
};
InstanceBlockDraw instanceBlockDrawOf(const pipeline::InstancedBuffer &buffer, uint32_t block);
// The pass's instanced buffer of `key` (the additive queue's light index, 0 for the other queues) when its draws
// are instanced, else null.
pipeline::InstancedBuffer *instancedBufferOf(scene::Pass *pass, uint32_t key = 0);
// Appends the sub-model's instance bytes, drawn with its pass at `passIndex` (or with the shader given), to the
// buffer.
void mergeInstances(pipeline::InstancedBuffer &buffer, scene::SubModel *subModel, uint32_t passIndex,
                    gfx::Shader *shaderImplant = nullptr);
// Writes into their slots the instance bytes of the sub-models merged since the buffer's last clear that changed
// since their merge; false when one no longer fits its block (InstancedBuffer::rewriteChangedInstances).
bool rewriteChangedInstances(pipeline::InstancedBuffer &buffer);
// Every block's instance count becomes 0.
void clearInstances(pipeline::InstancedBuffer &buffer);
// Uploads what changed in the blocks and sets their draw counts.
void uploadInstances(pipeline::InstancedBuffer &buffer, gfx::CommandBuffer *cmdBuffer);

} // namespace qz::render
