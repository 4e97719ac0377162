/*
 * Brings up the OpenGL ES 3 backend and runs its frame boundary. Initialisation makes the context,
 * reads extensions and limits from it, and then builds the queue, query pool and primary command
 * buffer that rely on them. In a frame, acquire records the swapchains to show, and present shows
 * them and moves the queue's draw statistics into the device. The remaining methods create backend
 * objects or pass copies and queries on to the GL layer, and teardown releases the context after
 * the objects made on it.
 */
#include "renderer/gfx-gles3/GLES3Device.h"

#include "base/Log.h"
#include "platform/FileUtils.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3CommandBuffer.h"
#include "renderer/gfx-gles3/GLES3Detection.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Mappings.h"
#include "renderer/gfx-gles3/GLES3Objects.h"
#include "renderer/gfx-gles3/GLES3Swapchain.h"

namespace qz::gfx {

// Set by the constructor and cleared by the destructor, so it names the most recently constructed
// device. The design expects one device at a time.
GLES3Device *GLES3Device::instance = nullptr;

GLES3Device::GLES3Device() {
    _api = API::GLES3;
    _deviceName = "GLES3";
    instance = this;
}

GLES3Device::~GLES3Device() {
    // Running this after an earlier destroy does no harm, because doDestroy checks and nulls what
    // it releases. The instance pointer is cleared afterwards, so getInstance still works during
    // teardown.
    doDestroy();
    instance = nullptr;
}

// With setIndices {0, 2, 1}, block counts {2, 3, 1} and sampler counts {4, 5, 6}, the block
// offsets by set become {0, 3, 2}. The raw sampler offsets are {0, 10, 4}, and subtracting each
// set's own blocks leaves {-2, 7, 3}. The first sampler of set 1 has binding 3, so its unit is 7 +
// 3 = 10. The flexible set is 1, the last in the order.
void GLES3Device::computeBindingOffsets(const BindingMappingInfo &mapping, std::vector<uint32_t> &blockOffsets,
                                        std::vector<uint32_t> &samplerOffsets, uint32_t &flexibleSet) {
    const auto &sets = mapping.setIndices;
    blockOffsets.assign(sets.size(), 0);
    samplerOffsets.assign(sets.size(), 0);
    // A set beyond the end of a count list counts as having none.
    auto at = [](const IndexList &list, uint32_t i) { return i < list.size() ? list[i] : 0U; };
    // The first set in the order keeps offset 0; each later one continues from its predecessor.
    for (size_t i = 1; i < sets.size(); ++i) {
        const uint32_t s = sets[i];
        const uint32_t p = sets[i - 1];
        if (s >= sets.size() || p >= sets.size()) continue; // setIndices must number the sets 0..n-1
        blockOffsets[s] = blockOffsets[p] + at(mapping.maxBlockCounts, p);
        samplerOffsets[s] = samplerOffsets[p] + at(mapping.maxSamplerTextureCounts, p);
    }
    // Done after the loop, because the loop chains from offsets that are not yet reduced. The
    // subtraction may wrap below zero; adding the binding number wraps it back, so -2 plus binding
    // 2 gives unit 0.
    for (uint32_t s = 0; s < samplerOffsets.size(); ++s) samplerOffsets[s] -= at(mapping.maxBlockCounts, s);
    flexibleSet = sets.empty() ? 0 : sets.back();
}

// Needs an initialised device: the state cache exists only between doInit and doDestroy.
const GLES3GPUCounters &GLES3Device::counters() const { return _gpuStateCache->counters; }

bool GLES3Device::hasExtension(const char *text) const { return gles3HasExtension(_glExtensions, text); }

// Reads _glExtensions, so that list must be filled first. Both tables are replaced as a whole.
void GLES3Device::detectFormatFeatures() {
    GLES3FormatDetection detection = gles3DetectFormatFeatures(_glExtensions);
    _formatFeatures = detection.formatFeatures;
    _textureOnlyFormats = detection.textureOnlyFormats;
}

bool GLES3Device::doInit(const DeviceInfo & /*info*/) {
    _gpuContext = std::make_unique<GLES3GPUContext>();
    _gpuStateCache = std::make_unique<GLES3GPUStateCache>();
    _textureFramebuffers = std::make_unique<GLES3TextureFramebufferMap>();
    _gpuConstants = std::make_unique<GLES3GPUConstants>();
    // Keeps working with the state cache through a raw pointer, so the cache is created before it
    // and has to be released after it.
    _gpuFramebufferCacheMap = std::make_unique<GLES3GPUFramebufferCacheMap>(_gpuStateCache.get());

    if (!_gpuContext->initialize(_gpuStateCache.get(), _gpuConstants.get())) {
        // Releases the helper objects allocated above, so a failed initialisation leaves no
        // half-built device behind.
        destroy();
        return false;
    }

    computeBindingOffsets(_info.bindingMappingInfo, _blockOffsets, _samplerOffsets, _flexibleSet);

    // Capabilities, on the context that initialise made current.
    _glExtensions = gles3SplitExtensions(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)));
    detectFormatFeatures();
    // Feature detection is fed from the device's own tables, so its answers agree with what the
    // device reports for formats.
    GLES3FormatDetection formats;
    formats.formatFeatures = _formatFeatures;
    formats.textureOnlyFormats = _textureOnlyFormats;
    GLES3FeatureDetection features = gles3DetectFeatures(_glExtensions, _gpuConstants->glMinorVersion, formats);
    _features = features.features;
    _gpuConstants->fbfLevel = features.fbfLevel;
    // Level 3 is the QCOM variant, whose non-coherent mode has to be enabled explicitly.
    if (features.fbfLevel == 3) glEnable(GL_FRAMEBUFFER_FETCH_NONCOHERENT_QCOM);
    // A driver may list the marker extension without resolving all its entry points: markers stay off then.
    _gpuConstants->debugMarker = features.debugMarker && glInsertEventMarkerEXT != nullptr &&
                                 glPushGroupMarkerEXT != nullptr && glPopGroupMarkerEXT != nullptr;

    // glGetString may return null, and building a std::string from null is undefined, so null
    // becomes an empty string.
    auto text = [](GLenum name) {
        const GLubyte *s = glGetString(name);
        return std::string(s ? reinterpret_cast<const char *>(s) : "");
    };
    _renderer = text(GL_RENDERER);
    _vendor = text(GL_VENDOR);
    _version = text(GL_VERSION);

    // Programs linked in an earlier run load from the game's writable folder, when the driver hands out binaries.
    GLint binaryFormats = 0;
    // The count starts at 0, so a query that fails leaves the program cache off.
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &binaryFormats);
    const FileUtils *files = FileUtils::getInstance();
    const std::string writable = files != nullptr ? files->getWritablePath() : std::string();
    if (binaryFormats > 0 && !writable.empty()) {
        // Program binaries are tied to the driver that produced them, so the cache receives the
        // vendor, renderer and version strings as identification. No separator is inserted after
        // the writable path, which must therefore end with one.
        _programCache = std::make_unique<GLES3ProgramCache>(writable + "program-cache/",
                                                            _vendor + '\n' + _renderer + '\n' + _version);
    }

    // Seeds the value with the current cap, so a name the driver rejects leaves the default in
    // place instead of an undefined number.
    auto query = [](GLenum name, uint32_t &out) {
        GLint value = static_cast<GLint>(out);
        glGetIntegerv(name, &value);
        out = static_cast<uint32_t>(value);
    };
    query(GL_MAX_VERTEX_ATTRIBS, _caps.maxVertexAttributes);
    query(GL_MAX_VERTEX_UNIFORM_VECTORS, _caps.maxVertexUniformVectors);
    query(GL_MAX_FRAGMENT_UNIFORM_VECTORS, _caps.maxFragmentUniformVectors);
    query(GL_MAX_UNIFORM_BUFFER_BINDINGS, _caps.maxUniformBufferBindings);
    query(GL_MAX_UNIFORM_BLOCK_SIZE, _caps.maxUniformBlockSize);
    query(GL_MAX_DRAW_BUFFERS, _caps.maxColorRenderTargets);
    query(GL_MAX_TEXTURE_IMAGE_UNITS, _caps.maxTextureUnits);
    query(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, _caps.maxVertexTextureUnits);
    query(GL_MAX_TEXTURE_SIZE, _caps.maxTextureSize);
    query(GL_MAX_CUBE_MAP_TEXTURE_SIZE, _caps.maxCubeMapTextureSize);
    query(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, _caps.uboOffsetAlignment);
    query(GL_MAX_ARRAY_TEXTURE_LAYERS, _caps.maxArrayTextureLayers);
    query(GL_MAX_3D_TEXTURE_SIZE, _caps.max3DTextureSize);
    // These limits exist from OpenGL ES 3.1 on; asking a 3.0 context would raise GL errors, so
    // there the caps keep their defaults.
    if (_gpuConstants->glMinorVersion != 0) {
        query(GL_MAX_IMAGE_UNITS, _caps.maxImageUnits);
        query(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, _caps.maxShaderStorageBlockSize);
        query(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, _caps.maxShaderStorageBufferBindings);
        query(GL_MAX_COMPUTE_SHARED_MEMORY_SIZE, _caps.maxComputeSharedMemorySize);
        query(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, _caps.maxComputeWorkGroupInvocations);
        // Work group limits are given per axis, so x, y and z are fetched by index.
        auto indexed = [](GLenum name, Size &out) {
            GLint v[3] = {0, 0, 0};
            for (GLuint i = 0; i < 3; ++i) glGetIntegeri_v(name, i, &v[i]);
            out = {static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2])};
        };
        indexed(GL_MAX_COMPUTE_WORK_GROUP_SIZE, _caps.maxComputeWorkGroupSize);
        indexed(GL_MAX_COMPUTE_WORK_GROUP_COUNT, _caps.maxComputeWorkGroupCount);
    }
    _caps.supportQuery = features.supportQuery;

    // The queue comes first because the command buffer's info below refers to it.
    _queue = createQueue();
    QueueInfo queueInfo;
    queueInfo.type = QueueType::GRAPHICS;
    _queue->initialize(queueInfo);

    _queryPool = createQueryPool();
    QueryPoolInfo queryPoolInfo;
    queryPoolInfo.type = QueryType::OCCLUSION;
    queryPoolInfo.maxQueryObjects = 32767;
    queryPoolInfo.forceWait = true;
    _queryPool->initialize(queryPoolInfo);

    CommandBufferInfo cmdBuffInfo;
    cmdBuffInfo.queue = _queue;
    cmdBuffInfo.type = CommandBufferType::PRIMARY;
    _cmdBuff = createCommandBuffer(cmdBuffInfo, false);
    _cmdBuff->initialize(cmdBuffInfo);

    // The cache object was needed earlier to initialise the context, but its sizes come from the
    // limits queried above, so this second step has to wait until here.
    _gpuStateCache->initialize(_caps.maxTextureUnits, _caps.maxImageUnits, _caps.maxUniformBufferBindings,
                               _caps.maxShaderStorageBufferBindings, _caps.maxVertexAttributes);

    QZ_LOGI("GLES3 device initialized.");
    QZ_LOGI("RENDERER: %s", _renderer.c_str());
    QZ_LOGI("VENDOR: %s", _vendor.c_str());
    QZ_LOGI("VERSION: %s", _version.c_str());
    QZ_LOGI("COMPRESSED_FORMATS: %s", features.compressedFormatsText.c_str());
    QZ_LOGI("FRAMEBUFFER_FETCH: %s", features.framebufferFetchText.c_str());
    QZ_LOGI("MULTI_SAMPLE_RENDER_TO_TEXTURE: %s", features.msrtText.c_str());
    return true;
}

void GLES3Device::doDestroy() {
    // Goes first because it holds a raw pointer to the state cache released a few lines below.
    _gpuFramebufferCacheMap.reset();
    _programCache.reset();
    _gpuConstants.reset();
    _textureFramebuffers.reset();
    _gpuStateCache.reset();
    // Command buffer, query pool and queue are taken down in reverse order of creation, and before
    // the context. Nulling each pointer allows a repeated call.
    if (_cmdBuff) {
        _cmdBuff->destroy();
        delete _cmdBuff;
        _cmdBuff = nullptr;
    }
    if (_queryPool) {
        _queryPool->destroy();
        delete _queryPool;
        _queryPool = nullptr;
    }
    if (_queue) {
        _queue->destroy();
        delete _queue;
        _queue = nullptr;
    }
    if (_gpuContext) {
        _gpuContext->destroy();
        _gpuContext.reset();
    }
    _presentSwapchains.clear();
}

// Rebuilds the list that present walks. Null swapchains are skipped. The stored pointers are not
// owned and stay in the list until the next acquire or teardown, so the swapchains must outlive
// their use there.
void GLES3Device::acquire(Swapchain *const *swapchains, uint32_t count) {
    if (_gpuContext) _gpuContext->bindSurfaces(nullptr, nullptr);
    _presentSwapchains.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (auto *swapchain = static_cast<GLES3Swapchain *>(swapchains[i])) {
            _presentSwapchains.push_back(swapchain->gpuSwapchain());
        }
    }
}

// Copies the queue's totals before zeroing them, so the device's numbers cover the work counted
// since the previous present and stay readable until the next one.
void GLES3Device::present() {
    auto *queue = static_cast<GLES3Queue *>(_queue);
    if (queue) {
        _numDrawCalls = queue->numDrawCalls;
        _numInstances = queue->numInstances;
        _numTriangles = queue->numTriangles;
    }
    for (GLES3GPUSwapchain *swapchain : _presentSwapchains) {
        if (swapchain && _gpuContext) _gpuContext->present(swapchain);
    }
    if (queue) queue->numDrawCalls = queue->numInstances = queue->numTriangles = 0;
}

// An agent gets the primary class even when the info asks for a secondary buffer; other secondary
// requests get GLES3CommandBuffer.
CommandBuffer *GLES3Device::createCommandBuffer(const CommandBufferInfo &info, bool hasAgent) {
    if (hasAgent || info.type == CommandBufferType::PRIMARY) return new GLES3PrimaryCommandBuffer();
    return new GLES3CommandBuffer();
}
// Expanded once per entry of QZ_GFX_OBJECT_KINDS to define that kind's factory. Just the kind and
// the factory name are used; the other arguments are there to fit the list's signature. Sampler
// and general barrier factories are written out below.
#define QZ_GFX_GLES3_FACTORY_(Kind, params, createArgs, factory, ...)                                                 \
    QZ_GFX_BACKEND_FACTORY_(GLES3Device, GLES3, Kind, factory)
QZ_GFX_OBJECT_KINDS(QZ_GFX_GLES3_FACTORY_)
#undef QZ_GFX_GLES3_FACTORY_
Sampler *GLES3Device::createSampler(const SamplerInfo &info) { return new GLES3Sampler(info); }
GeneralBarrier *GLES3Device::createGeneralBarrier(const GeneralBarrierInfo &info) { return new GLES3GeneralBarrier(info); }

void GLES3Device::copyBuffersToTexture(const uint8_t *const *buffers, Texture *dst, const BufferTextureCopy *regions,
                                       uint32_t count) {
    auto *texture = static_cast<GLES3Texture *>(dst);
    // A missing texture or GL object makes the copy a silent no-op, so callers get no sign that
    // nothing was uploaded.
    if (!texture || !texture->gpuTexture()) return;
    gles3CopyBuffersToTexture(this, buffers, texture->gpuTexture(), regions, count);
}

void GLES3Device::copyTextureToBuffers(Texture *src, uint8_t *const *buffers, const BufferTextureCopy *regions,
                                       uint32_t count) {
    auto *texture = static_cast<GLES3Texture *>(src);
    // Reading back goes through the texture view, whereas uploading uses the texture itself.
    if (!texture || !texture->gpuTextureView()) return;
    gles3CopyTextureToBuffers(this, texture->gpuTextureView(), buffers, regions, count);
}

void GLES3Device::getQueryPoolResults(QueryPool *queryPool) {
    if (_cmdBuff && queryPool) static_cast<GLES3CommandBuffer *>(_cmdBuff)->getQueryPoolResults(queryPool);
}

// Picks the target the texture would use: a renderbuffer when the format allows it and the usage
// has nothing beyond attachment bits, otherwise a multisample texture. One extra usage bit is
// enough to switch.
SampleCount GLES3Device::getMaxSampleCount(Format format, TextureUsageBit usage, TextureFlagBit /*flags*/) const {
    const auto attachments = TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::DEPTH_STENCIL_ATTACHMENT;
    const bool renderbuffer = !isTextureOnly(format) && static_cast<uint32_t>(usage & ~attachments) == 0;
    const GLenum target = renderbuffer ? GL_RENDERBUFFER : GL_TEXTURE_2D_MULTISAMPLE;
    GLint samples = 1;
    // GL lists sample counts in descending order, so asking for one value yields the maximum. If
    // the query writes nothing, for instance because a 3.0 context rejects the multisample texture
    // target, the answer stays 1.
    glGetInternalformativ(target, mapGLInternalFormat(format), GL_SAMPLES, 1, &samples);
    return static_cast<SampleCount>(samples);
}

void GLES3Device::makeCurrent(bool bound) {
    if (_gpuContext) _gpuContext->makeCurrent(bound);
}

// A request for 100 bytes and then 50 returns the same memory with its old contents; 200 then
// reallocates, zero-fills and invalidates the earlier pointer. Use the result before asking again.
uint8_t *GLES3Device::stagingBuffer(uint32_t size) {
    if (_stagingBuffer.size() < size) _stagingBuffer.assign(size, 0);
    return _stagingBuffer.data();
}

void registerGLES3Device() {
    // Construction is deferred until the manager runs the lambda, whose caller receives a raw
    // pointer to a new device.
    DeviceManager::registerBackend("GLES3", []() -> Device * { return new GLES3Device(); });
}

} // namespace qz::gfx
