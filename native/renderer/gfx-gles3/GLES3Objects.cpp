/*
 * Backs the device-level objects with GPU records: each init fills a record from the given info
 * and, for most kinds, passes it to a gles3 function that does the GL work. Those records refer to
 * each other by plain pointers, from framebuffer to render pass or from pipeline state to shader,
 * so what an object refers to must outlive its use. Buffers and textures also keep the device's
 * memory totals, and framebuffers register in a device map by texture so that a texture resize can
 * reach them. Descriptor sets copy their bound objects into records in update(), and the queue
 * replays recorded command buffers.
 */
#include "renderer/gfx-gles3/GLES3Objects.h"

#include <algorithm>
#include <cstring>

#include "base/Log.h"
#include "renderer/gfx-device/Hash.h"
#include "renderer/gfx-gles3/GLES3CommandBuffer.h"
#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Swapchain.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Mappings.h"

namespace qz::gfx {

namespace {

GLES3Device *device() { return GLES3Device::getInstance(); }

// The device while its GL context exists; objects destroyed after the device (shutdown order) only free their
// records.
GLES3Device *liveDevice() {
    GLES3Device *d = GLES3Device::getInstance();
    return d && d->stateCache() ? d : nullptr;
}

// A power of two has one bit set, so clearing the lowest set bit leaves nothing: 8 & 7 is 0, while
// 12 & 11 is 8. Zero would pass that test too and is ruled out first.
bool isPowerOf2(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Null passes through as null, so callers can hand over optional attachments and empty slots. The
// pointer is borrowed from the texture, which keeps ownership of the view.
GLES3GPUTextureView *viewOf(Texture *texture) {
    return texture ? static_cast<GLES3Texture *>(texture)->gpuTextureView() : nullptr;
}

} // namespace

// ---- buffers -------------------------------------------------------------------------------------------------------

void GLES3Buffer::doInit(const BufferInfo &info) {
    _gpuBuffer = std::make_unique<GLES3GPUBuffer>();
    _gpuBuffer->info = info;
    // A stride of 0 is stored as 1, so code that reads the record never meets a zero stride from
    // here. The base object's own stride is left as it was.
    _gpuBuffer->info.stride = std::max<uint32_t>(info.stride, 1);
    _gpuBuffer->count = _count;
    // One indirect record per element, sized before the create call receives the buffer.
    if (hasFlag(_usage, BufferUsageBit::INDIRECT)) _gpuBuffer->indirects.resize(_count);
    gles3CreateBuffer(device(), _gpuBuffer.get());
    device()->memoryStatus().bufferSize += _size;
    _ownsRecord = true;
}

void GLES3Buffer::doInit(const BufferViewInfo &info) {
    auto *source = static_cast<GLES3Buffer *>(info.buffer)->gpuBuffer();
    // Copies the source's record by value. The view then has a size, count and offset of its own,
    // while the GL buffer behind them is the source's, so the source has to stay alive as long as
    // the view is used.
    _gpuBuffer = std::make_unique<GLES3GPUBuffer>(*source);
    _gpuBuffer->info.size = _size;
    _gpuBuffer->count = _count;
    // Offsets add up through nested views: a view at 256 inside a view that starts at 512 gets
    // 768, measured from the start of the GL buffer.
    _gpuBuffer->glOffset = source->glOffset + info.offset;
    _ownsRecord = false; // the GL name and host memory belong to the source
}

void GLES3Buffer::doResize(uint32_t size, uint32_t count) {
    // A view has no storage of its own to resize, so only the buffer that owns its record goes on.
    if (!_gpuBuffer || !_ownsRecord) return;
    // The old size has to leave the total before the next line overwrites it in the record.
    device()->memoryStatus().bufferSize -= _gpuBuffer->info.size;
    _gpuBuffer->info.size = size;
    _gpuBuffer->count = count;
    gles3ResizeBuffer(device(), _gpuBuffer.get());
    device()->memoryStatus().bufferSize += size;
}

void GLES3Buffer::doDestroy() {
    // A view only drops its copy of the record. The owner releases the GL buffer and gives its
    // size back to the total, and does so only while the device still has its context.
    if (_gpuBuffer && _ownsRecord && liveDevice()) {
        gles3DestroyBuffer(device(), _gpuBuffer.get());
        device()->memoryStatus().bufferSize -= _gpuBuffer->info.size;
    }
    _gpuBuffer.reset();
}

// Writes at the view's place in the shared buffer (offset 0 of a plain buffer).
void GLES3Buffer::update(const void *data, uint32_t size) {
    if (!_gpuBuffer || !data) return;
    // The size is clipped to the buffer's or view's own size, so a write through a view cannot run
    // on into the neighbouring data of the shared buffer.
    gles3UpdateBuffer(device(), _gpuBuffer.get(), data, _gpuBuffer->glOffset, std::min(size, _gpuBuffer->info.size));
}

void GLES3Buffer::doUpdate(const void *data, uint32_t offset, uint32_t size) {
    if (!_gpuBuffer) return;
    // The offset counts from the start of the view: offset 64 in a view at 256 writes at 320.
    // Unlike update(const void *, uint32_t), nothing is clipped here, so the caller must keep
    // offset plus size within the buffer.
    gles3UpdateBuffer(device(), _gpuBuffer.get(), data, _gpuBuffer->glOffset + offset, size);
}

// ---- textures ------------------------------------------------------------------------------------------------------

void GLES3Texture::createView(const TextureViewInfo &view) {
    _gpuTextureView = std::make_unique<GLES3GPUTextureView>();
    // A borrowed pointer, set before the create call so that the view can be built from the
    // texture's record. The view must be gone before that record is deleted.
    _gpuTextureView->gpuTexture = _gpuTexture;
    _gpuTextureView->info = view;
    _gpuTextureView->info.texture = nullptr; // the view reads gpuTexture
    gles3CreateTextureView(device(), _gpuTextureView.get());
}

void GLES3Texture::doInit(const TextureInfo &info) {
    _gpuTexture = new GLES3GPUTexture();
    _gpuTexture->info = info;
    _gpuTexture->size = _size;
    _gpuTexture->glSamples = static_cast<int32_t>(info.samples);
    _gpuTexture->isPowerOf2 = isPowerOf2(info.width) && isPowerOf2(info.height);
    const auto externalBits = TextureFlagBit::EXTERNAL_OES | TextureFlagBit::EXTERNAL_NORMAL;
    // An external resource given without either external flag is treated as EXTERNAL_OES. The flag
    // is added to the record only, which is why the next test reads the record's flags and not
    // those of the argument.
    if (info.externalRes && !hasFlag(info.flags, externalBits)) _gpuTexture->info.flags |= TextureFlagBit::EXTERNAL_OES;
    if (hasFlag(_gpuTexture->info.flags, externalBits)) {
        // The pointer's value is itself the GL texture name; it is never dereferenced.
        _gpuTexture->glTexture = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.externalRes));
    }
    // On failure the record is deleted and the pointer cleared, leaving a texture with neither
    // record nor view. Later calls test for null: doResize returns at once and doDestroy has
    // nothing to release.
    if (!gles3CreateTexture(device(), _gpuTexture)) {
        delete _gpuTexture;
        _gpuTexture = nullptr;
        return;
    }
    device()->memoryStatus().textureSize += _size;
    // The default view spans all levels and layers, so a texture can be bound or attached without
    // a separate view object.
    TextureViewInfo whole;
    whole.type = info.type;
    whole.format = info.format;
    whole.levelCount = info.levelCount;
    whole.layerCount = info.layerCount;
    createView(whole);
}

void GLES3Texture::doInit(const TextureViewInfo &info) {
    auto *source = static_cast<GLES3Texture *>(info.texture);
    // The view shares the source's record without owning it. The source deletes that record in its
    // doDestroy, so it must outlive the view. A source without a record leaves this object without
    // a view as well.
    _gpuTexture = source ? source->gpuTexture() : nullptr;
    if (!_gpuTexture) return;
    createView(info);
}

void GLES3Texture::doInitForSwapchain(const SwapchainTextureInfo &info) {
    _gpuTexture = new GLES3GPUTexture();
    _gpuTexture->info.format = info.format;
    _gpuTexture->info.width = info.width;
    _gpuTexture->info.height = info.height;
    _gpuTexture->size = _size;
    // No storage is allocated for a swapchain texture here, and the cleared flag keeps its size
    // out of the memory total in doResize and doDestroy.
    _gpuTexture->memoryAllocated = false;
    _gpuTexture->info.usage = getFormatInfo(info.format).hasDepth ? TextureUsageBit::DEPTH_STENCIL_ATTACHMENT
                                                             : TextureUsageBit::COLOR_ATTACHMENT;
    // gles3CreateTexture is not called on this path, so the GL formats are filled in directly.
    _gpuTexture->glInternalFormat = mapGLInternalFormat(info.format);
    _gpuTexture->glFormat = mapGLFormat(info.format);
    _gpuTexture->glType = mapGLType(info.format);
    if (auto *swapchain = dynamic_cast<GLES3Swapchain *>(info.swapchain)) _gpuTexture->swapchain = swapchain->gpuSwapchain();
    TextureViewInfo whole;
    whole.format = info.format;
    createView(whole);
}

void GLES3Texture::doDestroy() {
    // The view holds a plain pointer to the texture record, so it goes first.
    _gpuTextureView.reset();
    if (_gpuTexture && !_isTextureView) {
        if (liveDevice()) {
            if (_gpuTexture->memoryAllocated) device()->memoryStatus().textureSize -= _gpuTexture->size;
            gles3DestroyTexture(device(), _gpuTexture);
            // The map is keyed by the record's address. The entry must go before the record is
            // deleted, or a new record allocated at the same address would inherit the old list of
            // framebuffers.
            device()->textureFramebuffers()->erase(_gpuTexture);
        }
        delete _gpuTexture;
    }
    _gpuTexture = nullptr;
}

void GLES3Texture::doResize(uint32_t width, uint32_t height, uint32_t size) {
    if (!_gpuTexture || _isTextureView) return;
    // The old size is taken off while the record still holds it; the new one is added at the end.
    if (_gpuTexture->memoryAllocated) device()->memoryStatus().textureSize -= _gpuTexture->size;
    _gpuTexture->info.width = width;
    _gpuTexture->info.height = height;
    _gpuTexture->size = size;
    _gpuTexture->info.levelCount = _info.levelCount;
    _gpuTexture->isPowerOf2 = isPowerOf2(width) && isPowerOf2(height);
    // The texture is resized before its framebuffers are updated, so that the update works with
    // the resized texture.
    gles3ResizeTexture(device(), _gpuTexture);
    gles3UpdateFramebuffers(device(), device()->textureFramebuffers(), _gpuTexture);
    if (_gpuTexture->memoryAllocated) device()->memoryStatus().textureSize += size;
}

// ---- samplers and barriers -----------------------------------------------------------------------------------------

GLES3Sampler::GLES3Sampler(const SamplerInfo &info) : Sampler(info), _gpuSampler(std::make_unique<GLES3GPUSampler>()) {
    _gpuSampler->info = info;
    gles3CreateSampler(device(), _gpuSampler.get());
}

GLES3Sampler::~GLES3Sampler() {
    // One sampler record can hold several GL sampler objects, and each is deleted by name. Without
    // a live context the names are left alone.
    for (auto &entry : _gpuSampler->glSamplers) {
        if (liveDevice()) glDeleteSamplers(1, &entry.second);
    }
}

GLES3GeneralBarrier::GLES3GeneralBarrier(const GeneralBarrierInfo &info)
    : GeneralBarrier(info), _gpuBarrier(std::make_unique<GLES3GPUGeneralBarrier>()) {
    _gpuBarrier->info = info;
    gles3CreateGeneralBarrier(device(), _gpuBarrier.get());
}

// ---- shaders -------------------------------------------------------------------------------------------------------

void GLES3Shader::doInit(const ShaderInfo &info) {
    _gpuShader = std::make_unique<GLES3GPUShader>();
    ShaderInfo &record = _gpuShader->info;
    record = info;
    // The copy made by the line above includes the stage list with its source text. It is dropped,
    // since the stages are kept in gpuStages instead.
    record.stages.clear();
    for (auto &stage : _info.stages) {
        _gpuShader->gpuStages.push_back({stage.stage, stage.source, 0});
        // Swapping with an empty temporary gives the string's memory to the temporary, which frees
        // it at once; clear() may keep the capacity allocated.
        std::string().swap(stage.source); // the text lives in the GPU record only
    }
    // The first pipeline state comes with the first frame that draws with the shader: compiling now, while the
    // scripts go on building that frame, takes the compile off the frame's way.
    gles3BuildProgramEarly(device(), _gpuShader.get());
}

void GLES3Shader::doDestroy() {
    if (_gpuShader && liveDevice()) gles3DestroyShader(device(), _gpuShader.get());
    _gpuShader.reset();
}

// ---- input assemblers ----------------------------------------------------------------------------------------------

void GLES3InputAssembler::doInit(const InputAssemblerInfo & /*info*/) {
    GLES3GPUInputAssembler made;
    made.attributes = _sources->attributes;
    for (Buffer *buffer : _sources->vertexBuffers) {
        // A missing vertex buffer stays in the list as null, so the positions still match those of
        // the source list.
        made.gpuVertexBuffers.push_back(buffer ? static_cast<GLES3Buffer *>(buffer)->gpuBuffer() : nullptr);
    }
    if (Buffer *index = _sources->indexBuffer) made.gpuIndexBuffer = static_cast<GLES3Buffer *>(index)->gpuBuffer();
    if (Buffer *indirect = _sources->indirectBuffer) {
        made.gpuIndirectBuffer = static_cast<GLES3Buffer *>(indirect)->gpuBuffer();
    }
    // The record comes back with shared ownership, so several assemblers can hold the same one.
    // That is why doDestroy looks at the use count before it tears down the GL side.
    _gpuInputAssembler = gles3AcquireInputAssembler(device(), std::move(made));
}

void GLES3InputAssembler::doDestroy() {
    // The last assembler of its buffers takes the GL side down with it.
    if (_gpuInputAssembler && _gpuInputAssembler.use_count() == 1) {
        if (GLES3Device *d = GLES3Device::getInstance()) gles3DestroyInputAssembler(d, _gpuInputAssembler.get());
    }
    _gpuInputAssembler.reset();
}

// ---- render passes and framebuffers --------------------------------------------------------------------------------

void GLES3RenderPass::doInit(const RenderPassInfo &info) {
    _gpuRenderPass = std::make_unique<GLES3GPURenderPass>();
    auto *rp = _gpuRenderPass.get();
    rp->info = info;
    const auto n = static_cast<uint32_t>(rp->info.colorAttachments.size());
    if (rp->info.subpasses.empty()) {
        // One subpass that writes every colour attachment and the depth-stencil attachment.
        SubpassInfo subpass;
        // Attachments are numbered with the colours first, then depth-stencil, then its resolve
        // target. With two colours the subpass gets colours 0 and 1, depth-stencil 2 and resolve
        // 3.
        for (uint32_t i = 0; i < n; ++i) subpass.colors.push_back(i);
        if (rp->info.depthStencilAttachment.format != Format::UNKNOWN) subpass.depthStencil = n;
        if (rp->info.depthStencilResolveAttachment.format != Format::UNKNOWN) subpass.depthStencilResolve = n + 1;
        rp->info.subpasses.push_back(subpass);
    } else {
        for (auto &subpass : rp->info.subpasses) {
            // A depth-stencil index at or past the colour count is brought to n: with two colours,
            // 5 becomes 2. INVALID_INDEX means no attachment and is kept. Only the record's copy
            // of the subpasses changes.
            if (subpass.depthStencil != INVALID_INDEX && subpass.depthStencil >= n) subpass.depthStencil = n;
            if (subpass.depthStencilResolve != INVALID_INDEX && subpass.depthStencil >= n) subpass.depthStencilResolve = n + 1;
        }
    }
    gles3CreateRenderPass(device(), rp);
}

void GLES3RenderPass::doDestroy() { _gpuRenderPass.reset(); }

void GLES3Framebuffer::doInit(const FramebufferInfo & /*info*/) {
    _gpuFramebuffer = std::make_unique<GLES3GPUFramebuffer>();
    auto *fb = _gpuFramebuffer.get();
    fb->gpuRenderPass = static_cast<GLES3RenderPass *>(_renderPass)->gpuRenderPass();
    auto *map = device()->textureFramebuffers();
    // Lists this framebuffer under the texture's record, which texture views share with their
    // source, so resizing the source also finds framebuffers attached through a view. Missing
    // textures are skipped.
    auto track = [&](Texture *texture) {
        if (!texture) return;
        if (auto *t = static_cast<GLES3Texture *>(texture)->gpuTexture()) (*map)[t].push_back(fb);
    };
    for (Texture *texture : _colorTextures) {
        // A null texture still takes a place, which keeps each view at the index of its colour
        // attachment.
        fb->gpuColorViews.push_back(viewOf(texture));
        track(texture);
    }
    fb->gpuDepthStencilView = viewOf(_depthStencilTexture);
    fb->gpuDepthStencilResolveView = viewOf(_depthStencilResolveTexture);
    track(_depthStencilTexture);
    track(_depthStencilResolveTexture);
    gles3CreateFramebuffer(device(), fb);
}

void GLES3Framebuffer::doDestroy() {
    if (!_gpuFramebuffer) return;
    if (liveDevice()) {
        auto *map = device()->textureFramebuffers();
        // The lists hold plain pointers, so this framebuffer has to leave every one of them before
        // it is freed. The same texture may have been attached twice, and remove() takes out all
        // occurrences. Lists left empty are erased, with erase() supplying the next iterator since
        // the current one becomes invalid.
        for (auto it = map->begin(); it != map->end();) {
            auto &list = it->second;
            list.erase(std::remove(list.begin(), list.end(), _gpuFramebuffer.get()), list.end());
            it = list.empty() ? map->erase(it) : std::next(it);
        }
        gles3DestroyFramebuffer(device(), _gpuFramebuffer.get());
    }
    _gpuFramebuffer.reset();
}

// ---- descriptors and layouts ---------------------------------------------------------------------------------------

void GLES3DescriptorSetLayout::doInit(const DescriptorSetLayoutInfo & /*info*/) {
    _gpuLayout = std::make_unique<GLES3GPUDescriptorSetLayout>();
    _gpuLayout->bindings = _bindings;
    for (const auto &binding : _bindings) {
        if (hasFlag(binding.descriptorType, DescriptorType::DYNAMIC_UNIFORM_BUFFER | DescriptorType::DYNAMIC_STORAGE_BUFFER)) {
            // The binding number is repeated once per array element, because each element takes
            // its own dynamic offset: binding 1 with count 2 and then binding 3 with count 1 give
            // 1, 1, 3.
            for (uint32_t j = 0; j < binding.count; ++j) _gpuLayout->dynamicBindings.push_back(binding.binding);
        }
    }
    _gpuLayout->hash = 0;
    for (const auto &binding : _bindings) {
        _gpuLayout->hash = hashCombine(_gpuLayout->hash, binding.binding);
        _gpuLayout->hash = hashCombine(_gpuLayout->hash, static_cast<uint32_t>(binding.descriptorType));
        _gpuLayout->hash = hashCombine(_gpuLayout->hash, binding.count);
        _gpuLayout->hash = hashCombine(_gpuLayout->hash, static_cast<uint32_t>(binding.stageFlags));
        // Immutable samplers enter the hash by their own hash, so layouts that differ only in them
        // can be told apart. Null entries add nothing.
        for (const Sampler *sampler : binding.immutableSamplers) {
            if (sampler) _gpuLayout->hash = hashCombine(_gpuLayout->hash, sampler->getHash());
        }
    }
    _gpuLayout->bindingIndices = _bindingIndices;
    _gpuLayout->descriptorIndices = _descriptorIndices;
    _gpuLayout->descriptorCount = _descriptorCount;
}

void GLES3DescriptorSetLayout::doDestroy() { _gpuLayout.reset(); }

void GLES3DescriptorSet::doInit(const DescriptorSetInfo & /*info*/) {
    _gpuDescriptorSet = GLES3GPUDescriptorSet{};
    auto *layout = static_cast<GLES3DescriptorSetLayout *>(_layout)->gpuDescriptorSetLayout();
    // Points into the layout's record instead of copying the table, so the layout must outlive the
    // set.
    _gpuDescriptorSet.descriptorIndices = &layout->descriptorIndices;
}

// Grows the records to `count` descriptors, each new one of its binding's type: a set holds records up to the
// last descriptor bound, as the slots it is given are kept (most sets of a large layout bind one buffer).
void GLES3DescriptorSet::growDescriptors(size_t count) {
    auto &descriptors = _gpuDescriptorSet.gpuDescriptors;
    if (count <= descriptors.size()) return;
    const size_t from = descriptors.size();
    descriptors.resize(count);
    const auto *layout = static_cast<GLES3DescriptorSetLayout *>(_layout)->gpuDescriptorSetLayout();
    for (const auto &binding : layout->bindings) {
        if (binding.binding >= layout->descriptorIndices.size()) continue;
        const uint32_t first = layout->descriptorIndices[binding.binding];
        for (uint32_t j = 0; j < binding.count; ++j) {
            // Only the newly added range gets its type. Growing from 2 to 5 with a binding that
            // covers descriptors 1 to 3 sets 2 and 3; descriptor 1 got its type when it was added.
            if (first + j >= from && first + j < count) descriptors[first + j].type = binding.descriptorType;
        }
    }
}

// Copies the GPU records of the bound objects into the set's descriptors, and does nothing when no
// binding changed since the last call. An empty slot leaves its descriptor as it was.
QZ_GLES3_DRAW_PATH
void GLES3DescriptorSet::update() {
    if (!_isDirty || gpuDescriptorSet() == nullptr) return;
    const auto &buffers = bufferSlots();
    const auto &textures = textureSlots();
    const auto &samplers = samplerSlots();
    // The longest slot list decides the size, limited by the layout: three buffers and no textures
    // or samplers in a layout of 40 descriptors make 3 records.
    growDescriptors(std::min<size_t>(std::max({buffers.size(), textures.size(), samplers.size()}), descriptorCount()));
    auto &descriptors = _gpuDescriptorSet.gpuDescriptors;
    for (size_t i = 0; i < descriptors.size(); ++i) {
        GLES3GPUDescriptor &d = descriptors[i];
        const auto type = static_cast<uint32_t>(d.type);
        // The low four type bits select the buffer branch and the next five the sampler and
        // texture branch. A type with none of these bits is left alone.
        if (type & 0x0FU) {
            if (i < buffers.size() && buffers[i].object) d.gpuBuffer = static_cast<GLES3Buffer *>(buffers[i].object)->gpuBuffer();
        } else if (type & 0x1F0U) {
            // The bound sampler is stored before the texture is looked at, so the point sampler
            // chosen below for depth and stencil formats replaces it. In the other order the bound
            // sampler would win.
            if (i < samplers.size() && samplers[i].object) {
                d.gpuSampler = static_cast<GLES3Sampler *>(samplers[i].object)->gpuSampler();
            }
            if (i < textures.size() && textures[i].object) {
                Texture *texture = textures[i].object;
                d.gpuTextureView = viewOf(texture);
                const FormatInfo &format = getFormatInfo(texture->getFormat());
                if (format.hasDepth || format.hasStencil) {
                    // Depth and stencil are sampled unfiltered, whatever sampler was bound.
                    SamplerInfo point;
                    point.minFilter = point.magFilter = Filter::POINT;
                    point.mipFilter = Filter::NONE;
                    d.gpuSampler = static_cast<GLES3Sampler *>(device()->getSampler(point))->gpuSampler();
                }
            }
        }
    }
    _isDirty = false;
}

// Loads the data a draw will read into the cache in stages. Step 0 fetches the set, step 1 its
// buffer records, step 2 the contents records and any later step the bytes. Each step reads what
// the one before fetched, so the steps should run in order with other work in between.
QZ_GLES3_DRAW_PATH
void GLES3DescriptorSet::prefetch(uint32_t step) const {
    if (step == 0) {
        __builtin_prefetch(&_isDirty);
        __builtin_prefetch(&_gpuDescriptorSet);
        // Touches the last byte of the record as well, since it may end on a later cache line than
        // it starts on.
        __builtin_prefetch(reinterpret_cast<const char *>(&_gpuDescriptorSet + 1) - 1);
        return;
    }
    // The descriptors of a dirty set are about to be rewritten by update(), so following their
    // present pointers could fetch the wrong buffers.
    if (_isDirty) return;
    // A few descriptors at most: a per-draw set binds one buffer or a handful.
    const auto &descriptors = _gpuDescriptorSet.gpuDescriptors;
    const size_t count = std::min<size_t>(descriptors.size(), 4);
    for (size_t i = 0; i < count; ++i) {
        const GLES3GPUBuffer *buffer = descriptors.data()[i].gpuBuffer;
        if (buffer == nullptr) continue;
        if (step == 1) {
            __builtin_prefetch(buffer);
            __builtin_prefetch(reinterpret_cast<const char *>(buffer + 1) - 1);
            continue;
        }
        const GLES3GPUBufferContents *contents = buffer->contents.get();
        if (contents == nullptr) continue;
        if (step == 2) {
            __builtin_prefetch(contents);
            __builtin_prefetch(reinterpret_cast<const char *>(contents + 1) - 1);
            continue;
        }
        // The bound range as a vector block reads it (at most 256 bytes).
        const size_t stored = contents->bytes.size();
        if (buffer->glOffset >= stored) continue;
        const uint8_t *bytes = contents->bytes.data() + buffer->glOffset;
        // With 1024 bytes stored, an offset of 960 and a bound size of 256, only the 64 bytes that
        // remain are fetched.
        const size_t length = std::min<size_t>({stored - buffer->glOffset, buffer->info.size, 256});
        // Steps by 64 bytes: a length of 150 touches 0, 64 and 128, and the line after the loop
        // touches 149. That last one matters when the start is not aligned, as the range can then
        // reach one more cache line.
        for (size_t at = 0; at < length; at += 64) __builtin_prefetch(bytes + at);
        __builtin_prefetch(bytes + length - 1);
    }
}

// Reads all slots again even if no binding changed, which picks up a bound object whose GPU record
// or view has been replaced.
void GLES3DescriptorSet::forceUpdate() {
    _isDirty = true;
    update();
}

void GLES3DescriptorSet::doDestroy() { _gpuDescriptorSet = GLES3GPUDescriptorSet{}; }

void GLES3PipelineLayout::doInit(const PipelineLayoutInfo & /*info*/) {
    _gpuLayout = std::make_unique<GLES3GPUPipelineLayout>();
    uint32_t offset = 0;
    for (DescriptorSetLayout *setLayout : _setLayouts) {
        auto *gpuSetLayout = static_cast<GLES3DescriptorSetLayout *>(setLayout)->gpuDescriptorSetLayout();
        std::vector<int32_t> indices(gpuSetLayout->bindingIndices.size(), -1);
        const auto &dynamic = gpuSetLayout->dynamicBindings;
        for (uint32_t j = 0; j < dynamic.size(); ++j) {
            const uint32_t b = dynamic[j];
            // Stores the position of the binding's first dynamic offset among those of all sets;
            // -1 marks a binding without any. With dynamic bindings 1, 1, 3 and an offset of 0,
            // binding 1 gets 0 and binding 3 gets 2, and the next set starts at 3. The test for a
            // negative value keeps later array elements from overwriting the first.
            if (b < indices.size() && indices[b] < 0) indices[b] = static_cast<int32_t>(offset + j);
        }
        _gpuLayout->dynamicOffsetIndices.push_back(std::move(indices));
        _gpuLayout->dynamicOffsetOffsets.push_back(offset);
        _gpuLayout->setLayouts.push_back(gpuSetLayout);
        offset += static_cast<uint32_t>(dynamic.size());
        _gpuLayout->hash = hashCombine(_gpuLayout->hash, gpuSetLayout->hash);
    }
    // The closing entry holds the total, so the number of dynamic offsets of set i is entry i + 1
    // minus entry i, for the last set too.
    _gpuLayout->dynamicOffsetOffsets.push_back(offset);
    _gpuLayout->dynamicOffsetCount = offset;
    _gpuLayout->dynamicOffsets.assign(offset, 0);
}

void GLES3PipelineLayout::doDestroy() { _gpuLayout.reset(); }

// ---- pipeline states -----------------------------------------------------------------------------------------------

void GLES3PipelineState::doInit(const PipelineStateInfo & /*info*/) {
    _gpuPipelineState = std::make_unique<GLES3GPUPipelineState>();
    auto *ps = _gpuPipelineState.get();
    ps->glPrimitive = mapGLPrimitive(_primitive);
    ps->gpuShader = _shader ? static_cast<GLES3Shader *>(_shader)->gpuShader() : nullptr;
    ps->rs = _rasterizerState;
    ps->dss = _depthStencilState;
    ps->bs = _blendState;
    // Splits the mask into single-bit values in ascending order: a mask of 5 gives 1 and 4.
    for (uint32_t shift = 0; shift <= 30; ++shift) {
        const uint32_t bit = 1U << shift;
        if (static_cast<uint32_t>(_dynamicStates) & bit) ps->dynamicStates.push_back(bit);
    }
    ps->gpuRenderPass = _renderPass ? static_cast<GLES3RenderPass *>(_renderPass)->gpuRenderPass() : nullptr;
    ps->gpuPipelineLayout = _pipelineLayout ? static_cast<GLES3PipelineLayout *>(_pipelineLayout)->gpuPipelineLayout() : nullptr;
    // The GL program is built by the first pipeline state that uses the shader; the sources are not needed after.
    if (ps->gpuShader && ps->gpuShader->glProgram == 0) {
        // The output locations must be rewritten before the program is created from the sources,
        // and the sources are cleared straight after. Pipeline states that find a program already
        // built skip all three steps.
        patchSubpassOutputs(ps->gpuShader, ps->gpuRenderPass, _subpass);
        gles3CreateShader(device(), ps->gpuShader, ps->gpuPipelineLayout);
        for (auto &stage : ps->gpuShader->gpuStages) stage.source.clear();
    }
}

// Rewrites the output locations in the fragment source to the draw buffer slots of the given
// subpass. With slots 1 and 0, the output at location 0 moves to 1 and the one at location 1 moves
// to 0. Passes with fewer than two subpasses and shaders without a fragment stage need no change.
bool GLES3PipelineState::patchSubpassOutputs(GLES3GPUShader *shader, const GLES3GPURenderPass *rp, uint32_t subpass) {
    if (!rp || rp->info.subpasses.size() < 2) return true;
    auto stage = std::find_if(shader->gpuStages.begin(), shader->gpuStages.end(),
                              [](const GLES3GPUShaderStage &s) { return s.type == ShaderStageFlagBit::FRAGMENT; });
    if (stage == shader->gpuStages.end()) return true;
    if (subpass >= rp->drawBuffers.size()) {
        QZ_LOGE_AT_SOURCE("Subpass %u is out of range of a render pass with %zu subpasses.", subpass, rp->drawBuffers.size());
        return false;
    }
    const auto &slots = rp->drawBuffers[subpass];
    std::string &source = stage->source;
    size_t p = 0;
    for (size_t g = 0; g < slots.size(); ++g) {
        const std::string out = "layout(location = " + std::to_string(g) + ") out";
        const std::string inout = "layout(location = " + std::to_string(g) + ") inout";
        size_t q = source.find(out, p);
        if (q == std::string::npos) q = source.find(inout, p);
        if (q == std::string::npos) continue;
        // The text before the location digit is 18 characters long, so p lands on the digit. The
        // next search starts there, past the beginning of this declaration, so a location just
        // rewritten from 0 to 1 is not taken for the original 1. This relies on the outputs being
        // declared in ascending order of location.
        p = q + 18;
        source[p] = static_cast<char>('0' + (slots[g] % 256));
    }
    return true;
}

void GLES3PipelineState::doDestroy() { _gpuPipelineState.reset(); }

// ---- queries and queues --------------------------------------------------------------------------------------------

void GLES3QueryPool::doInit(const QueryPoolInfo &info) {
    // Without query support the pool stays without a record, and doDestroy then has nothing to
    // release.
    if (!device()->getCapabilities().supportQuery) return;
    _gpuQueryPool = std::make_unique<GLES3GPUQueryPool>();
    _gpuQueryPool->info = info;
    gles3CreateQueryPool(device(), _gpuQueryPool.get());
}

void GLES3QueryPool::doDestroy() {
    if (_gpuQueryPool && liveDevice()) gles3DestroyQueryPool(device(), _gpuQueryPool.get());
    _gpuQueryPool.reset();
}

// Replays the command buffers in array order, skipping null entries. The queue's counters are
// added to and not reset here, so they run on over several submits.
void GLES3Queue::submit(CommandBuffer *const *cmdBuffs, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!cmdBuffs[i]) continue;
        static_cast<GLES3CommandBuffer *>(cmdBuffs[i])->replayOldestPackage(); // one package per buffer per submit
        numDrawCalls += cmdBuffs[i]->getNumDrawCalls();
        numInstances += cmdBuffs[i]->getNumInstances();
        numTriangles += cmdBuffs[i]->getNumTris();
    }
}

} // namespace qz::gfx
