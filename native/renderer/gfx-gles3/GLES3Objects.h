#pragma once

// The GLES3 device objects. Each fills its GPU record from the base object's fields and runs the command
// functions on initialise, resize and destroy.

#include <memory>
#include <mutex>
#include <unordered_map>

#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-gles3/GLES3GPUObjects.h"

namespace qz::gfx {

class GLES3Buffer final : public Buffer {
public:
    GLES3Buffer() { _typedID = generateTypedID<GLES3Buffer>(); }
    ~GLES3Buffer() override { destroy(); }
    using Buffer::update;
    void update(const void *data, uint32_t size) override;
    GLES3GPUBuffer *gpuBuffer() const { return _gpuBuffer.get(); }

protected:
    void doInit(const BufferInfo &info) override;
    void doInit(const BufferViewInfo &info) override;
    void doResize(uint32_t size, uint32_t count) override;
    void doDestroy() override;
    void doUpdate(const void *data, uint32_t offset, uint32_t size) override;

private:
    bool _ownsRecord{true}; // first: it takes the room after the base's last field
    std::unique_ptr<GLES3GPUBuffer> _gpuBuffer;
};

class GLES3Texture final : public Texture {
public:
    GLES3Texture() { _typedID = generateTypedID<GLES3Texture>(); }
    ~GLES3Texture() override { destroy(); }
    GLES3GPUTexture *gpuTexture() const { return _gpuTexture; }
    GLES3GPUTextureView *gpuTextureView() const { return _gpuTextureView.get(); }
    uint32_t getGLTextureHandle() const override {
        if (!_gpuTexture) return 0;
        return _gpuTexture->glTexture ? _gpuTexture->glTexture : _gpuTexture->glRenderbuffer;
    }

protected:
    void doInit(const TextureInfo &info) override;
    void doInit(const TextureViewInfo &info) override;
    void doInitForSwapchain(const SwapchainTextureInfo &info) override;
    void doDestroy() override;
    void doResize(uint32_t width, uint32_t height, uint32_t size) override;

private:
    // The GPU view of the record's levels and layers; its texture field is not read.
    void createView(const TextureViewInfo &view);
    GLES3GPUTexture *_gpuTexture{nullptr}; // owned unless this is a view
    std::unique_ptr<GLES3GPUTextureView> _gpuTextureView;
};

class GLES3Sampler final : public Sampler {
public:
    explicit GLES3Sampler(const SamplerInfo &info);
    ~GLES3Sampler() override;
    GLES3GPUSampler *gpuSampler() const { return _gpuSampler.get(); }

private:
    std::unique_ptr<GLES3GPUSampler> _gpuSampler;
};

class GLES3GeneralBarrier final : public GeneralBarrier {
public:
    explicit GLES3GeneralBarrier(const GeneralBarrierInfo &info);
    GLES3GPUGeneralBarrier *gpuBarrier() const { return _gpuBarrier.get(); }

private:
    std::unique_ptr<GLES3GPUGeneralBarrier> _gpuBarrier;
};

class GLES3Shader final : public Shader {
public:
    GLES3Shader() { _typedID = generateTypedID<GLES3Shader>(); }
    ~GLES3Shader() override { destroy(); }
    GLES3GPUShader *gpuShader() const { return _gpuShader.get(); }

protected:
    void doInit(const ShaderInfo &info) override;
    void doDestroy() override;

private:
    std::unique_ptr<GLES3GPUShader> _gpuShader;
};

class GLES3InputAssembler final : public InputAssembler {
public:
    GLES3InputAssembler() { _typedID = generateTypedID<GLES3InputAssembler>(); }
    ~GLES3InputAssembler() override { destroy(); }
    GLES3GPUInputAssembler *gpuInputAssembler() const { return _gpuInputAssembler.get(); }
    // Starts fetching what binding the assembler reads of it (its record is shared and stays in cache).
    void prefetch() const { __builtin_prefetch(&_gpuInputAssembler); }

protected:
    void doInit(const InputAssemblerInfo &info) override;
    void doDestroy() override;

private:
    std::shared_ptr<GLES3GPUInputAssembler> _gpuInputAssembler; // shared with assemblers of the same buffers
};

class GLES3RenderPass final : public RenderPass {
public:
    GLES3RenderPass() { _typedID = generateTypedID<GLES3RenderPass>(); }
    ~GLES3RenderPass() override { destroy(); }
    GLES3GPURenderPass *gpuRenderPass() const { return _gpuRenderPass.get(); }

protected:
    void doInit(const RenderPassInfo &info) override;
    void doDestroy() override;

private:
    std::unique_ptr<GLES3GPURenderPass> _gpuRenderPass;
};

class GLES3Framebuffer final : public Framebuffer {
public:
    GLES3Framebuffer() { _typedID = generateTypedID<GLES3Framebuffer>(); }
    ~GLES3Framebuffer() override { destroy(); }
    GLES3GPUFramebuffer *gpuFramebuffer() const { return _gpuFramebuffer.get(); }

protected:
    void doInit(const FramebufferInfo &info) override;
    void doDestroy() override;

private:
    std::unique_ptr<GLES3GPUFramebuffer> _gpuFramebuffer;
};

class GLES3DescriptorSetLayout final : public DescriptorSetLayout {
public:
    GLES3DescriptorSetLayout() { _typedID = generateTypedID<GLES3DescriptorSetLayout>(); }
    ~GLES3DescriptorSetLayout() override { destroy(); }
    GLES3GPUDescriptorSetLayout *gpuDescriptorSetLayout() const { return _gpuLayout.get(); }

protected:
    void doInit(const DescriptorSetLayoutInfo &info) override;
    void doDestroy() override;

private:
    std::unique_ptr<GLES3GPUDescriptorSetLayout> _gpuLayout;
};

class GLES3DescriptorSet final : public DescriptorSet {
public:
    GLES3DescriptorSet() { _typedID = generateTypedID<GLES3DescriptorSet>(); }
    ~GLES3DescriptorSet() override { destroy(); }
    void update() override;
    void forceUpdate() override;
    // Starts fetching what binding the set and drawing with it will read, for a draw some draws ahead of the one
    // being issued: the records of a frame's thousands of sets are out of cache by the time it comes back to
    // them, and each is a chain of pointers. Step 0 fetches the set's own record, step 1 the buffer records its
    // descriptors name, step 2 their host-copy records, step 3 the host copies' bytes; a step reads only what
    // the one before fetched (given a draw earlier). A set waiting for its update goes no further than step 0.
    void prefetch(uint32_t step) const;
    // Null before initialisation and after destruction.
    GLES3GPUDescriptorSet *gpuDescriptorSet() {
        return _gpuDescriptorSet.descriptorIndices != nullptr ? &_gpuDescriptorSet : nullptr;
    }
    const GLES3GPUDescriptorSet *gpuDescriptorSet() const {
        return _gpuDescriptorSet.descriptorIndices != nullptr ? &_gpuDescriptorSet : nullptr;
    }

protected:
    void doInit(const DescriptorSetInfo &info) override;
    void doDestroy() override;

private:
    void growDescriptors(size_t count);

    GLES3GPUDescriptorSet _gpuDescriptorSet; // held in the object: every set has one
};

class GLES3PipelineLayout final : public PipelineLayout {
public:
    GLES3PipelineLayout() { _typedID = generateTypedID<GLES3PipelineLayout>(); }
    ~GLES3PipelineLayout() override { destroy(); }
    GLES3GPUPipelineLayout *gpuPipelineLayout() const { return _gpuLayout.get(); }

protected:
    void doInit(const PipelineLayoutInfo &info) override;
    void doDestroy() override;

private:
    std::unique_ptr<GLES3GPUPipelineLayout> _gpuLayout;
};

class GLES3PipelineState final : public PipelineState {
public:
    GLES3PipelineState() { _typedID = generateTypedID<GLES3PipelineState>(); }
    ~GLES3PipelineState() override { destroy(); }
    GLES3GPUPipelineState *gpuPipelineState() const { return _gpuPipelineState.get(); }

    // Points the fragment outputs of a later subpass at the colour slots that subpass writes, by rewriting the
    // location digit of each "layout(location = N) out" (or inout) declaration in order. False when the subpass
    // is not in the render pass.
    static bool patchSubpassOutputs(GLES3GPUShader *gpuShader, const GLES3GPURenderPass *gpuRenderPass, uint32_t subpass);

protected:
    void doInit(const PipelineStateInfo &info) override;
    void doDestroy() override;

private:
    std::unique_ptr<GLES3GPUPipelineState> _gpuPipelineState;
};

class GLES3QueryPool final : public QueryPool {
public:
    GLES3QueryPool() { _typedID = generateTypedID<GLES3QueryPool>(); }
    ~GLES3QueryPool() override { destroy(); }
    GLES3GPUQueryPool *gpuQueryPool() const { return _gpuQueryPool.get(); }

    // Ids of the queries ended since the last reset, in end order; the n-th uses the n-th GL query name.
    std::vector<uint32_t> ids;
    // Replaces the readable results (per id, the sum over its queries).
    void setResults(std::unordered_map<uint32_t, uint64_t> &&results) {
        std::lock_guard<std::mutex> lock(_mutex);
        _results = std::move(results);
    }

protected:
    void doInit(const QueryPoolInfo &info) override;
    void doDestroy() override;

private:
    std::unique_ptr<GLES3GPUQueryPool> _gpuQueryPool;
};

class GLES3Queue final : public Queue {
public:
    GLES3Queue() { _typedID = generateTypedID<GLES3Queue>(); }
    ~GLES3Queue() override { destroy(); }
    void submit(CommandBuffer *const *cmdBuffs, uint32_t count) override;

    uint32_t numDrawCalls{0};
    uint32_t numInstances{0};
    uint32_t numTriangles{0};

protected:
    void doInit(const QueueInfo & /*info*/) override {}
    void doDestroy() override {}
};

} // namespace qz::gfx
