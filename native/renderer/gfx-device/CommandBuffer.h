/*
 * Defines the recording interface that backends implement. The virtual calls are generated from
 * one macro list, and the inline convenience overloads fill in defaults or unpack vectors and
 * forward to them, so a backend need not implement the short forms. initialize and destroy do the
 * common bookkeeping around the doInit and doDestroy hooks. The same list yields the function
 * types in calls, which keeps partial overrides in step with the interface.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/DeviceApi.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class Buffer;
class DrawRun;
class Texture;
class Queue;
class QueryPool;
class RenderPass;
class Framebuffer;
class PipelineState;
class DescriptorSet;
class InputAssembler;
class GeneralBarrier;
class BufferBarrier;
class TextureBarrier;

using CustomCommand = std::function<void(void *)>;

// Records (or, for immediate backends, executes) device commands. The recording operations come from
// QZ_GFX_COMMAND_BUFFER_CALLS; all but two are pure here. The statistics are counted by the backend while
// recording. Backends declare their overrides with QZ_GFX_COMMAND_BUFFER_OVERRIDES (or QZ_GFX_OVERRIDE_CALLS),
// which also keeps the convenience forms below visible.
class CommandBuffer : public RefCounted, public GFXObject {
public:
    CommandBuffer();
    ~CommandBuffer() override;

    // Type and queue are stored before doInit runs, so the hook can already use the getters.
    void initialize(const CommandBufferInfo &info);
    // doDestroy runs first and still sees the type and queue, which are reset after it.
    void destroy();

// Each list entry becomes one virtual function; its base column, PURE or NOOP, is pasted into a
// macro name that supplies the ending.
#define QZ_GFX_COMMAND_BUFFER_VIRTUAL_(operation, params, base, carry, actorArgs, message)                             \
    virtual void operation params QZ_PP_CAT(QZ_GFX_COMMAND_BUFFER_BASE_, base)
// The semicolon belongs to the ending, because the other ending is a body and needs none.
#define QZ_GFX_COMMAND_BUFFER_BASE_PURE = 0;
#define QZ_GFX_COMMAND_BUFFER_BASE_NOOP {}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter" // the bodies that do nothing
    QZ_GFX_COMMAND_BUFFER_CALLS(QZ_GFX_COMMAND_BUFFER_VIRTUAL_)
#pragma GCC diagnostic pop
#undef QZ_GFX_COMMAND_BUFFER_BASE_NOOP
#undef QZ_GFX_COMMAND_BUFFER_BASE_PURE
#undef QZ_GFX_COMMAND_BUFFER_VIRTUAL_
    // Records a run of draws (DrawRun.h). Here: the run's binds and draws as the calls above, one by one.
    virtual void drawRun(const DrawRun &run);
    virtual uint32_t getNumDrawCalls() const { return _numDrawCalls; }
    virtual uint32_t getNumInstances() const { return _numInstances; }
    virtual uint32_t getNumTris() const { return _numTriangles; }

    // Convenience forms.
    void begin() { begin(nullptr, 0, nullptr); }
    void begin(RenderPass *renderPass) { begin(renderPass, 0, nullptr); }
    void begin(RenderPass *renderPass, uint32_t subpass) { begin(renderPass, subpass, nullptr); }
    // The number of colours is not passed on, so the vector has to hold as many as the backend
    // reads for this render pass.
    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea,
                         const std::vector<Color> &colors, float depth, uint32_t stencil,
                         const std::vector<CommandBuffer *> &secondaryCBs) {
        beginRenderPass(renderPass, fbo, renderArea, colors.data(), depth, stencil, secondaryCBs.data(),
                        static_cast<uint32_t>(secondaryCBs.size()));
    }
    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea,
                         const std::vector<Color> &colors, float depth, uint32_t stencil) {
        beginRenderPass(renderPass, fbo, renderArea, colors.data(), depth, stencil, nullptr, 0);
    }
    void beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea, const Color *colors,
                         float depth, uint32_t stencil) {
        beginRenderPass(renderPass, fbo, renderArea, colors, depth, stencil, nullptr, 0);
    }
    void bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet) {
        bindDescriptorSet(set, descriptorSet, 0, nullptr);
    }
    void bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet, const std::vector<uint32_t> &dynamicOffsets) {
        bindDescriptorSet(set, descriptorSet, static_cast<uint32_t>(dynamicOffsets.size()), dynamicOffsets.data());
    }
    // Defined in the source file because InputAssembler is only declared here; ia must not be
    // null.
    void draw(InputAssembler *ia);
    void execute(const std::vector<CommandBuffer *> &cmdBuffs) {
        execute(cmdBuffs.data(), static_cast<uint32_t>(cmdBuffs.size()));
    }
    void blitTexture(Texture *srcTexture, Texture *dstTexture, const std::vector<TextureBlit> &regions,
                     Filter filter) {
        blitTexture(srcTexture, dstTexture, regions.data(), static_cast<uint32_t>(regions.size()), filter);
    }
    void pipelineBarrier(const GeneralBarrier *barrier) { pipelineBarrier(barrier, nullptr, nullptr, 0, nullptr, nullptr, 0); }
    // Both counts come from the barrier vectors, so buffers and textures must be at least as long
    // as their barrier vectors.
    void pipelineBarrier(const GeneralBarrier *barrier, const std::vector<BufferBarrier *> &bufferBarriers,
                         const std::vector<Buffer *> &buffers, const std::vector<TextureBarrier *> &textureBarriers,
                         const std::vector<Texture *> &textures) {
        pipelineBarrier(barrier, bufferBarriers.data(), buffers.data(), static_cast<uint32_t>(bufferBarriers.size()),
                        textureBarriers.data(), textures.data(), static_cast<uint32_t>(textureBarriers.size()));
    }

    Queue *getQueue() const { return _queue; }
    CommandBufferType getType() const { return _type; }

protected:
    virtual void doInit(const CommandBufferInfo &info) = 0;
    virtual void doDestroy() = 0;

    // A plain pointer that takes no reference; null before initialize and after destroy.
    Queue *_queue{nullptr};
    CommandBufferType _type{CommandBufferType::PRIMARY};
    // This class just starts the counters at zero; destroy leaves them as they are, so resetting
    // them is up to the backend.
    uint32_t _numDrawCalls{0};
    uint32_t _numInstances{0};
    uint32_t _numTriangles{0};
};

// The signature of every recording call, for classes that override only some: QZ_GFX_OVERRIDE_CALLS.
namespace calls {
// Expands to function type aliases, from which a class can declare a member without repeating its
// parameters. A name listed twice with different parameters would not compile.
#define QZ_GFX_COMMAND_BUFFER_SIGNATURE_(operation, params, base, carry, actorArgs, message) using operation = void params;
QZ_GFX_COMMAND_BUFFER_CALLS(QZ_GFX_COMMAND_BUFFER_SIGNATURE_)
#undef QZ_GFX_COMMAND_BUFFER_SIGNATURE_
} // namespace calls

} // namespace qz::gfx
