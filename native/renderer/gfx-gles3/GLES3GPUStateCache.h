#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

struct GLES3GPURenderPass;
struct GLES3GPUFramebuffer;
struct GLES3GPUPipelineState;
struct GLES3GPUInputAssembler;

// What the GL thread did since the device started, for tests and benchmarks: the binds that reached GL (the
// cache let them through) and the bytes uploaded into buffers. Only the thread owning the context writes them;
// they are relaxed atomics so that another thread may read them between frames, and a write is a plain store.
struct GLES3GPUCounters {
    class Count {
    public:
        void add(uint64_t n = 1) { _value.store(_value.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
        uint64_t get() const { return _value.load(std::memory_order_relaxed); }

    private:
        std::atomic<uint64_t> _value{0};
    };
    Count draws;               // glDraw* calls
    Count bufferBinds;         // glBindBuffer, glBindBufferBase and glBindBufferRange
    Count vertexArrayBinds;    // glBindVertexArray
    Count programBinds;        // glUseProgram
    Count textureBinds;        // glBindTexture and glBindSampler
    Count bufferUploads;       // buffer updates that sent bytes
    Count bufferBytesUploaded; // bytes those updates sent
    Count unchangedUpdates;    // buffer updates that sent nothing: the bytes were there already
    Count bufferBytesGiven;    // bytes the updates of GL buffers were given, sent or found unchanged
    Count vectorUploads;       // glUniform4fv calls giving a program a block read as vectors
    Count vectorBytesUploaded; // bytes those calls sent
};

// Mirror of the GL bindings the backend last set on the current context. Every command compares against it
// before a GL call and updates it after one; it never reads GL state back.
class GLES3GPUStateCache {
public:
    uint32_t glArrayBuffer{0};
    uint32_t glElementArrayBuffer{0};
    uint32_t glUniformBuffer{0};
    std::vector<uint32_t> glBindUBOs;
    std::vector<uint32_t> glBindUBOOffsets;
    uint32_t glShaderStorageBuffer{0};
    std::vector<uint32_t> glBindSSBOs;
    std::vector<uint32_t> glBindSSBOOffsets;
    uint32_t glDispatchIndirectBuffer{0};
    uint32_t glVAO{0};
    uint32_t texUnit{0};
    std::vector<uint32_t> glTextures;
    std::vector<uint32_t> glImages;
    std::vector<uint32_t> glSamplers;
    uint32_t glProgram{0};
    std::vector<bool> glEnabledAttribLocs;
    uint32_t glReadFramebuffer{0};
    uint32_t glDrawFramebuffer{0};
    uint32_t glRenderbuffer{0};
    Viewport viewport;
    Rect scissor;
    RasterizerState rs;
    DepthStencilState dss;
    BlendState bs;
    bool isCullFaceEnabled{true};
    bool isStencilTestActive{false};
    // Whether the open render pass has a depth-stencil attachment: without one no depth or stencil test applies,
    // though the surface drawn to (a window's) may have depth and stencil planes of its own.
    bool passHasDepthStencil{true};
    std::unordered_map<std::string, uint32_t> texUnitCacheMap;
    uint32_t subpassIdx{0};
    GLES3GPURenderPass *gpuRenderPass{nullptr};
    GLES3GPUFramebuffer *gpuFramebuffer{nullptr};
    GLES3GPUPipelineState *gpuPipelineState{nullptr};
    GLES3GPUInputAssembler *gpuInputAssembler{nullptr};
    uint32_t glPrimitive{0};
    Rect renderArea;
    std::vector<Color> clearColors;
    float clearDepth{1.0F};
    uint32_t clearStencil{0};
    bool initialized{false};
    // A uniform buffer's bytes changed since the last draw: the bound program's vector blocks are checked before
    // the next one, even when no state is bound in between.
    bool vectorsStale{false};
    GLES3GPUCounters counters; // not part of the mirror: reset() keeps them

    void initialize(uint32_t texUnits, uint32_t imageUnits, uint32_t uboBindings, uint32_t ssboBindings,
                    uint32_t vertexAttributes) {
        glBindUBOs.assign(uboBindings, 0);
        glBindUBOOffsets.assign(uboBindings, 0);
        glBindSSBOs.assign(ssboBindings, 0);
        glBindSSBOOffsets.assign(ssboBindings, 0);
        glTextures.assign(texUnits, 0);
        glSamplers.assign(texUnits, 0);
        glImages.assign(imageUnits, 0);
        glEnabledAttribLocs.assign(vertexAttributes, false);
        initialized = true;
    }

    void reset() {
        if (!initialized) return;
        glArrayBuffer = glElementArrayBuffer = glUniformBuffer = glShaderStorageBuffer = 0;
        glDispatchIndirectBuffer = glVAO = texUnit = glProgram = 0;
        glReadFramebuffer = glDrawFramebuffer = glRenderbuffer = 0;
        for (auto *list : {&glBindUBOs, &glBindUBOOffsets, &glBindSSBOs, &glBindSSBOOffsets, &glTextures, &glImages,
                           &glSamplers}) {
            std::fill(list->begin(), list->end(), 0U);
        }
        std::fill(glEnabledAttribLocs.begin(), glEnabledAttribLocs.end(), false);
        viewport = Viewport{};
        scissor = Rect{};
        rs = RasterizerState{};
        dss = DepthStencilState{};
        bs = BlendState{};
        isCullFaceEnabled = true;
        isStencilTestActive = false;
        passHasDepthStencil = true;
        gpuRenderPass = nullptr;
        gpuFramebuffer = nullptr;
        gpuPipelineState = nullptr;
        gpuInputAssembler = nullptr;
        glPrimitive = 0;
        subpassIdx = 0;
    }
};

} // namespace qz::gfx
