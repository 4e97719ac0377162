/*
 * Builds a frame from what scripts declare: resource calls add or update vertices in a resource
 * graph, pass calls append vertices to a render graph and hand back builders, and value calls
 * write into the render graph's global bindings. Activation comes first: it checks the layout
 * graph, fills the shader macros and creates the light buffer, the per-layout pools and the
 * fullscreen quad. Each call to render then lets the script function run and executes whatever the
 * render graph holds. beginSetup replaces the render graph and stamps a new generation, by which
 * stale builders are told apart. The resource graph outlives setups, so adding a name it already
 * holds reuses that vertex, and render passes cached on a texture are dropped when the texture
 * behind a name changes.
 */
#include "renderer/pipeline/custom/NativePipeline.h"

#include <exception>
#include <unordered_map>
#include <utility>

#include "base/Log.h"
#include "bindings/jswrapper/SeApi.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/NativeBuilders.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "renderer/pipeline/custom/RenderGraphWrites.h"
#include "renderer/pipeline/custom/UnitError.h"

namespace qz::render {

namespace detail {
// The factory's record of its pipeline: forgotten when that pipeline goes.
void pipelineDestroyed(NativePipeline *pipeline);
} // namespace detail

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/NativePipeline";

// Element count of the light buffer made at activation. The device buffer and its CPU copy are
// both sized from it, so the two stay equal when it changes.
constexpr uint32_t kForwardLightCapacity = 16;
// The flag sets here go into ResourceDesc::flags when a vertex is created. The update methods for
// managed and window resources leave them alone, so a resource keeps the flags of its first
// declaration.
constexpr uint32_t kRenderTargetFlags = 0x358;
constexpr uint32_t kDepthStencilFlags = 0x368;
constexpr uint32_t kStorageBufferFlags = 0x304;
constexpr uint32_t kStorageTextureFlags = 0x30C;
constexpr uint32_t kShadingRateFlags = 0x38C;
// This flag and the next go into ResourceDesc::textureFlags, not into flags: one for memoryless
// textures, one for depth stencil textures.
constexpr uint32_t kMemorylessTextureFlag = 0x10;
constexpr uint32_t kDepthStencilTextureFlag = 0x40;

// One callback for the whole process, called from the destructor of a pipeline; null means nobody
// is told.
PipelineReleasedCallback g_releasedCallback = nullptr;

// The setup each live pipeline is in, by pipeline: a builder of an earlier setup, or of a pipeline gone, finds no
// match (generations are never reused).
std::unordered_map<const NativePipeline *, uint64_t> &liveSetups() {
    // An entry lives from the constructor to the destructor of its pipeline, so the size of the
    // map is the number of live pipelines.
    static std::unordered_map<const NativePipeline *, uint64_t> setups;
    return setups;
}
// Shared by all pipelines and incremented before use: the first generation handed out is 1, and
// two pipelines never carry the same number.
uint64_t g_nextGeneration = 0;

// The script function "buildRenderPipeline" of the object "jsb", found once per script engine.
se::Value &buildFunction() {
    // Undefined means "not looked up yet". It goes back to undefined when the engine cleans up or
    // when the value found is not callable, and the next frame then searches again.
    static se::Value function;
    return function;
}
// True while a clean-up hook is waiting. The lookup may repeat on many frames, and without this
// flag each of them would queue another hook; the hook clears it so that a restarted engine gets
// its own.
bool g_cleanupQueued = false;

// Used for depth stencil, storage and shading rate textures, whose texels are to be read as stored
// and not blended with their neighbours.
gfx::SamplerInfo pointSampler() {
    gfx::SamplerInfo info;
    info.minFilter = gfx::Filter::POINT;
    info.magFilter = gfx::Filter::POINT;
    return info;
}

// A view may present its texture in another format than the one the texture was created with, and
// the view's format is the one that counts for its users.
gfx::Format viewFormatOf(const gfx::Texture *texture) {
    return texture->isTextureView() ? texture->getViewInfo().format : texture->getFormat();
}

// A texture resource of `type`, `width` by `height` with `depth` slices (3D) or `layers` layers, `levels` mip levels.
ResourceDesc describeTexture(gfx::TextureType type, uint32_t width, uint32_t height, uint32_t depth, uint32_t layers,
                             uint32_t levels, gfx::Format format, gfx::SampleCount samples, uint32_t textureFlags,
                             uint32_t flags) {
    ResourceDesc desc;
    desc.dimension = getResourceDimension(type);
    desc.width = width;
    desc.height = height;
    // One field serves both meanings: a 3D texture of depth 32 with 1 layer stores 32, while a 2D
    // array of depth 1 with 6 layers stores 6. The value is narrowed to 16 bits.
    desc.depthOrArraySize = static_cast<uint16_t>(desc.dimension == 3 ? depth : layers);
    desc.mipLevels = static_cast<uint16_t>(levels);
    desc.format = format;
    desc.sampleCount = static_cast<uint32_t>(samples);
    desc.textureFlags = textureFlags;
    desc.flags = flags;
    // Kept beside the dimension so that sameShape notices a change of texture type even where
    // dimension and sizes agree.
    desc.viewType = static_cast<uint32_t>(type);
    return desc;
}

// A texture resource as the device texture `info` describes it, seen in `format`.
ResourceDesc describeTexture(const gfx::TextureInfo &info, gfx::Format format, uint32_t flags) {
    return describeTexture(info.type, info.width, info.height, info.depth, info.layerCount, info.levelCount, format,
                           info.samples, static_cast<uint32_t>(info.flags), flags);
}

// A plain 2D texture resource, one layer, one level, one sample.
ResourceDesc textureDesc(uint32_t width, uint32_t height, gfx::Format format, uint32_t textureFlags, uint32_t flags) {
    return describeTexture(gfx::TextureType::TEX2D, width, height, 1, 1, 1, format, gfx::SampleCount::X1, textureFlags,
                           flags);
}

// A buffer resource of `size` bytes.
ResourceDesc describeBuffer(uint32_t size, uint32_t flags) {
    ResourceDesc desc;
    // Dimension 0 marks a buffer, and addResource relies on the same convention. The byte size
    // travels in width.
    desc.dimension = 0;
    desc.width = size;
    desc.flags = flags;
    return desc;
}

// The bits of `bits` that `map` names (from, to), each as its counterpart.
template <size_t N>
uint32_t translateBits(uint32_t bits, const std::pair<uint32_t, uint32_t> (&map)[N]) {
    uint32_t translated = 0;
    // Bits the map does not list are dropped silently, so a new usage bit has no effect on the
    // flags until it gets an entry.
    for (const auto &[from, to] : map) {
        if ((bits & from) != 0) translated |= to;
    }
    return translated;
}

// The resource flags that let the execution use a texture as its usage allows.
uint32_t resourceFlagsOf(gfx::TextureUsageBit usage) {
    // Usage and resource flags number their bits differently, so a plain cast would be wrong: 0x4
    // and 0x8 trade places, and 0x1 and 0x2 move up. A usage of 0x6 has 0x4, giving 0x8, and 0x2,
    // giving 0x200, so the result is 0x208.
    const std::pair<uint32_t, uint32_t> map[] = {{0x10, 0x10}, {0x20, 0x20}, {0x40, 0x40}, {0x80, 0x80},
                                                 {0x8, 0x4},   {0x4, 0x8},   {0x1, 0x100}, {0x2, 0x200}};
    return translateBits(static_cast<uint32_t>(usage), map);
}

ResourceDesc describeBuffer(const gfx::BufferInfo &info) {
    // Buffers have a map of their own, though 0x1 and 0x2 end up at the same flags as for
    // textures. A usage of 0x12 becomes 0x1 | 0x200 = 0x201.
    const std::pair<uint32_t, uint32_t> map[] = {{0x10, 0x1}, {0x40, 0x2}, {0x20, 0x4}, {0x1, 0x100}, {0x2, 0x200}};
    return describeBuffer(info.size, translateBits(static_cast<uint32_t>(info.usage), map));
}

// Decides whether a custom object still fits its description or must be made again. A field added
// to ResourceDesc that affects the object has to be compared here too, or a change of it goes
// unnoticed.
bool sameShape(const ResourceDesc &a, const ResourceDesc &b) {
    return a.dimension == b.dimension && a.width == b.width && a.height == b.height &&
           a.depthOrArraySize == b.depthOrArraySize && a.mipLevels == b.mipLevels && a.format == b.format &&
           a.sampleCount == b.sampleCount && a.textureFlags == b.textureFlags && a.flags == b.flags &&
           a.viewType == b.viewType;
}

// The resource `id` holds `texture` from now on; render passes drawn into the one it held go with it.
void replaceCustomTexture(ResourceGraph &g, uint32_t id, gfx::Texture *texture, const ResourceDesc &desc) {
    CustomTextureData &data = get(CustomTextureTag{}, id, g);
    // Scripts may pass the same texture in every setup. Returning here keeps the render passes
    // cached on it.
    if (data.texture.get() == texture && sameShape(g.descs[id], desc)) return;
    // Must run before the assignment below: the old texture is the key by which its render passes
    // are found.
    if (data.texture) g.eraseRenderPassesUsing(data.texture.get());
    data.texture = texture;
    g.descs[id] = desc;
}

// A raster pass of the size and samples with a viewport over all of it, in the order of the frame's vertices.
uint32_t addRasterPass(RenderGraph &g, RenderPassData pass, uint32_t width, uint32_t height, uint32_t count,
                       uint32_t quality, const std::string &name) {
    pass.width = width;
    pass.height = height;
    pass.count = count;
    pass.quality = quality;
    // The whole target is the default; a builder can narrow it later through setViewport.
    pass.viewport = gfx::Viewport{0, 0, width, height, 0.0F, 1.0F};
    const uint32_t id = addVertex(RasterPassTag{}, name, name, std::move(pass), g);
    // Passes are listed in the order in which they were added, so the order of the script's calls
    // is the order of the frame.
    g.sortedVertices.push_back(id);
    return id;
}

// A resolve, copy or move pass holding the pairs, in the order of the frame's vertices.
template <typename Tag, typename Data, typename Pair>
void addPassOfPairs(RenderGraph &g, Data pass, PmrVector<Pair> Data::*list, const std::vector<Pair> &pairs,
                    const char *name) {
    (pass.*list).reserve(pairs.size());
    // The pairs are copied in the order given and the caller's list stays as it was, unlike in
    // addUploadPass, which empties its list.
    for (const Pair &pair : pairs) (pass.*list).emplace_back(pair);
    g.sortedVertices.push_back(addVertex(Tag{}, name, "", std::move(pass), g));
}

// The custom buffer `id` holds `buffer` made for `desc` from now on.
void replaceCustomObject(ResourceGraph &g, uint32_t id, IntrusivePtr<gfx::Buffer> buffer, const ResourceDesc &desc) {
    get(CustomBufferTag{}, id, g).buffer = std::move(buffer);
    g.descs[id] = desc;
}
// Counterpart of the buffer overload, so that addCustomResource can replace either kind by one
// call. Going through replaceCustomTexture also drops the render passes cached on the old texture.
void replaceCustomObject(ResourceGraph &g, uint32_t id, const IntrusivePtr<gfx::Texture> &texture,
                         const ResourceDesc &desc) {
    replaceCustomTexture(g, id, texture.get(), desc);
}

// The vertex of a custom buffer or texture named `name`: the existing vertex `id` (a custom one of the kind takes
// an object made anew when its description changed), else a new one holding the object `make` gives, or kNullId
// with an error line naming `operation`, the `noun` and the custom type when it gives none.
template <typename Tag, typename Data, typename Make>
uint32_t addCustomResource(ResourceGraph &g, uint32_t id, const std::string &name, const ResourceDesc &desc,
                           const char *operation, const char *noun, const std::string &type, Make make) {
    // A name already held by a vertex of another kind is returned unchanged; no object is made for
    // it.
    if (id != kNullId) {
        // The description changed: the object made for the old one no longer fits it.
        if (g.holds<Tag>(id) && !sameShape(g.descs[id], desc)) {
            // When make gives nothing, the old object stays together with its old description, so
            // the two still match, and the next call with the new description tries again.
            if (auto object = make()) replaceCustomObject(g, id, std::move(object), desc);
        }
        return id;
    }
    // Making the object is left until here, so declaring the same resource again in a later setup
    // with an unchanged description creates nothing.
    auto object = make();
    if (!object) {
        QZ_UNIT_ERROR("%s %s: no %s of the custom type %s", operation, name.c_str(), noun, type.c_str());
        return kNullId;
    }
    return addVertex(Tag{}, name, desc, kResidencyExternal, Data{std::move(object), 0}, g);
}

// Writes only what a resize changes; layers, levels, samples and flags stay. Neither child views
// nor cached render passes are touched, which is left to the caller.
void setSize(ResourceGraph &g, uint32_t v, uint32_t width, uint32_t height, gfx::Format format) {
    g.descs[v].width = width;
    g.descs[v].height = height;
    g.descs[v].format = format;
}

// Whether a set of some vertex of the layout graph holds the uniform block of that name.
bool declaresBlock(const LayoutGraphData &g, std::string_view name) {
    // The name must first resolve to a descriptor id, since the block maps are keyed by id. A
    // known id alone proves nothing, hence the walk through the sets of all layouts.
    const uint32_t id = findDescriptorId(g, name);
    if (id == kNullId) return false;
    for (const PipelineLayoutData &layout : g.layouts) {
        for (const auto &[rate, set] : layout.descriptorSets) {
            const auto &blocks = set.descriptorSetLayoutData.uniformBlocks;
            if (blocks.find(id) != blocks.end()) return true;
        }
    }
    return false;
}

} // namespace

// A later callback takes the place of the earlier one, and null turns the notice off.
void setPipelineReleasedCallback(PipelineReleasedCallback callback) { g_releasedCallback = callback; }

size_t NativePipeline::liveCount() { return liveSetups().size(); }

// The pointer serves only as a key and is never dereferenced, so it may name a pipeline already
// destroyed. If a builder was made in generation 5 and beginSetup has since stored 6, the answer
// is false. A new pipeline at the same address fails the match as well, because it has a higher
// generation.
bool NativePipeline::isCurrentSetup(const NativePipeline *pipeline, uint64_t generation) {
    auto it = liveSetups().find(pipeline);
    return it != liveSetups().end() && it->second == generation;
}

// ---- construction and destruction ---------------------------------------------------------------------------

NativePipeline::NativePipeline(PmrResource *mr, std::shared_ptr<NativeProgramLibrary> library)
    : unsycPool(mr),
      device(gfx::Device::getInstance()),
      globalDSManager(std::make_unique<pipeline::GlobalDSManager>()),
      memoryResource(&unsycPool),
      programLibrary(library.get()),
      programLibraryHandle(std::move(library)),
      pipelineSceneData(new pipeline::PipelineSceneData()),
      renderContext(&unsycPool),
      resourceGraph(mr),
      renderGraph(&unsycPool) {
    // A missing device is tolerated here and refused in activate. The render graph and the context
    // allocate from the pipeline's own pool, which draws on mr, and the resource graph uses mr
    // directly, so mr has to outlive the pipeline.
    if (device != nullptr) renderContext.defaultResources = std::make_unique<gfx::DefaultDeviceResources>(device);
    // The indexes are prepared before a vertex is added; beginSetup does the same for each fresh
    // render graph.
    initGraphIndexes(resourceGraph);
    initGraphIndexes(renderGraph);
    // The pipeline counts as being in a setup from birth, so builders made before the first
    // beginSetup can be matched too.
    setupGeneration = ++g_nextGeneration;
    liveSetups()[this] = setupGeneration;
    // The library gets a plain pointer back to the pipeline, which the destructor takes away
    // again.
    if (programLibrary != nullptr) programLibrary->setPipeline(this);
}

NativePipeline::~NativePipeline() {
    // The factory forgets the pipeline first: its script objects, let go of below, then find nothing to delete.
    detail::pipelineDestroyed(this);
    // The entry in liveSetups is still there at this point, so liveCount called from the callback
    // still counts this pipeline.
    if (g_releasedCallback != nullptr) g_releasedCallback(this);
    liveSetups().erase(this);
    // Another pipeline built on the same library may have registered itself since; its
    // registration must not be wiped out.
    if (programLibrary != nullptr && programLibrary->getPipeline() == this) programLibrary->setPipeline(nullptr);
    shadowSnapshots.clear();
}

// Dereferences the library without a check. The constructor accepts a null library and activate
// refuses it, so callers depend on a pipeline that has one.
LayoutGraphData &NativePipeline::layoutGraph() const { return programLibrary->layoutGraph; }

// Gives kNullId for an unknown name; the add and update methods use that to choose between
// creating, changing and ignoring.
uint32_t NativePipeline::findResource(const std::string &name) const { return resourceGraph.find(name); }

// ---- activation and the frame -----------------------------------------------------------------------------------

bool NativePipeline::activate(gfx::Swapchain *swapchainIn) {
    // Both are needed, and the message names the device first when both are missing.
    if (device == nullptr || programLibrary == nullptr) {
        QZ_UNIT_ERROR("the custom pipeline cannot activate without %s", device ? "a program library" : "a device");
        return false;
    }
    // Callers expect a bool, so exceptions from device calls and allocations end here as an error
    // line and false.
    try {
        return activateOnDevice(swapchainIn);
    } catch (const std::exception &e) {
        QZ_UNIT_ERROR("the custom pipeline failed to activate: %s", e.what());
        return false;
    }
}

bool NativePipeline::activateOnDevice(gfx::Swapchain *swapchainIn) {
    // The check of the layout graph comes before anything is changed, so a refusal by it leaves
    // the pipeline and the device as they were.
    const LayoutGraphData &g = layoutGraph();
    // The light constants need a block of their own in a pass or phase layout of the graph as loaded (the name
    // alone is always there: the built-in local layout names it).
    if (!declaresBlock(g, pipeline::UBOForwardLight::NAME)) {
        QZ_UNIT_ERROR("the layout graph has no block %s: the custom pipeline cannot activate",
                      pipeline::UBOForwardLight::NAME);
        return false;
    }

    const auto api = static_cast<uint32_t>(device->getGfxAPI());
    // Only ever raised, never lowered here. While it is set, a window with a swapchain uses that
    // swapchain's own depth stencil texture, where there is one, instead of a managed one.
    if (api == 1 || api == 2) isGLBackBuffer = true;
    device->enableAutoBarrier(false);

    // 99 vectors are enough and 98 are not. The shader macro and the scene data are given the same
    // answer, so shaders and CPU code agree on whether shadow cascades exist.
    const bool csm = device->getCapabilities().maxFragmentUniformVectors >= 99;
    // The type stored matters: the getters ask for exactly one type. The integer literals here
    // belong to getMacroInt, and the boolean ones to getMacroBool.
    macros["QZ_SHADOWMAP_FORMAT"] = pipeline::supportsFloatRenderFormat(device) ? 0 : 1;
    macros["QZ_SHADOWMAP_USE_LINEAR_DEPTH"] = 0;
    macros["QZ_SUPPORT_CASCADED_SHADOW_MAP"] = csm;
    pipelineSceneData->setCSMSupported(csm);
    macros["QZ_SHADOW_TYPE"] = 0;
    macros["QZ_DIR_SHADOW_PCF_TYPE"] = 0;
    macros["QZ_DIR_LIGHT_SHADOW_TYPE"] = 0;
    macros["QZ_CASCADED_LAYERS_TRANSITION"] = 0;
    macros["QZ_USE_HDR"] = pipelineSceneData->isHDR();
    macros["QZ_USE_FLOAT_OUTPUT"] = false;

    swapchain = swapchainIn;
    globalDSManager->activate(device);
    pipelineSceneData->activate(device);
    makeDeviceHeader(device, constantMacros);
    // Activation may run more than once. The device's command buffer is taken only when the list
    // is empty, and the resize leaves exactly one entry either way.
    if (commandBuffers.empty()) commandBuffers.push_back(device->getCommandBuffer());
    commandBuffers.resize(1);

    PipelineRenderContext &ctx = renderContext;
    // At least 1, because the rounding below divides by it.
    const uint32_t alignment = std::max(device->getCapabilities().uboOffsetAlignment, 1U);
    ForwardLightBuffer &lights = ctx.lightBuffer;
    lights.capacity = kForwardLightCapacity;
    // Rounds the size up to a multiple of the alignment, so that every element starts at an offset
    // allowed for uniform buffers. With an alignment of 256, a size of 200 gives (200 + 255) / 256
    // * 256 = 256, and a size of 300 gives 512.
    lights.elementSize = (pipeline::UBOForwardLight::SIZE + alignment - 1) / alignment * alignment;
    lights.buffer = device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
                                                         gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST,
                                                         lights.capacity * lights.elementSize, lights.elementSize});
    // The view covers one element from offset 0, while the buffer beneath it holds the full
    // capacity.
    lights.view = device->createBuffer(gfx::BufferViewInfo{lights.buffer.get(), 0, lights.elementSize});
    // The CPU copy matches the device buffer byte for byte in size and starts as zeros. Nothing
    // has been uploaded yet, so the buffer is marked as changed.
    lights.data.assign(static_cast<size_t>(lights.capacity) * lights.elementSize, 0);
    lights.device = device;
    lights.changed = true;
    lights.lights.reserve(lights.capacity);

    // Cleared first so that a repeated activation does not append a second set of entries behind
    // the old ones.
    ctx.layoutResources.clear();
    ctx.layoutResources.reserve(g.numVertices());
    for (uint32_t v = 0; v < g.numVertices(); ++v) {
        // The entry is added before the checks below, even for a vertex without a set. Entries are
        // found by vertex id, so skipping one would shift all that follow.
        LayoutNodeResources &resources = ctx.layoutResources.emplace_back();
        // A vertex owns the descriptor set of its own level only: phases the per-phase set, the
        // other vertices the per-pass set.
        const UpdateFrequency rate = g.isPhase(v) ? UpdateFrequency::PER_PHASE : UpdateFrequency::PER_PASS;
        auto set = g.layouts[v].descriptorSets.find(rate);
        if (set == g.layouts[v].descriptorSets.end()) continue;
        for (const auto &[id, block] : set->second.descriptorSetLayoutData.uniformBlocks) {
            // A count of 0 is taken as a single block: 64 bytes of members give 64 for counts 0
            // and 1, and 256 for a count of 4.
            const uint32_t size = getUniformBlockSize(block.members) * std::max(block.count, 1U);
            // An empty block gets no entry, as a buffer of zero bytes cannot be pooled.
            if (size == 0) continue;
            UniformBlockResource &r = resources.uniformBlocks[id];
            r.cpuData.assign(size, 0);
            r.memberIds.clear();
            // Runs parallel to block.members. A member without a known id is entered as kNullId
            // instead of being left out, so position i still means member i.
            for (const gfx::Uniform &m : block.members) {
                const auto found = g.uniformIds.find(std::string_view(m.name));
                r.memberIds.push_back(found == g.uniformIds.end() ? kNullId : found->second);
            }
            // The pools only learn what to create; no buffer or descriptor set is allocated in
            // this loop.
            r.bufferPool.device = device;
            r.bufferPool.bufferSize = size;
        }
        resources.descriptorSetPool.device = device;
        resources.descriptorSetPool.layout = set->second.descriptorSetLayout;
    }

    // Four vertices of four floats: two for the position and two for the texture coordinate. That
    // gives the stride of 16 bytes below and the two RG32F attributes.
    float quad[16];
    makeQuadVertexData(device, Vec4(0.0F, 0.0F, 1.0F, 1.0F), quad);
    ctx.fullscreenQuadVertexBuffer = device->createBuffer(gfx::BufferInfo{
        gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST,
        gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST, sizeof(quad), 4 * sizeof(float)});
    ctx.fullscreenQuadVertexBuffer->update(quad, sizeof(quad));
    // Two triangles share the edge between vertices 1 and 2 and run along it in opposite
    // directions, so both wind the same way.
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    ctx.fullscreenQuadIndexBuffer = device->createBuffer(gfx::BufferInfo{
        gfx::BufferUsageBit::INDEX | gfx::BufferUsageBit::TRANSFER_DST, gfx::MemoryUsageBit::DEVICE, sizeof(indices),
        sizeof(uint16_t)});
    ctx.fullscreenQuadIndexBuffer->update(indices, sizeof(indices));
    gfx::InputAssemblerInfo ia;
    ia.attributes = {{"a_position", gfx::Format::RG32F, false, 0, false, 0},
                     {"a_texCoord", gfx::Format::RG32F, false, 0, false, 1}};
    // The assembler is given plain pointers; the context holds the buffers for as long as the quad
    // is in use.
    ia.vertexBuffers = {ctx.fullscreenQuadVertexBuffer.get()};
    ia.indexBuffer = ctx.fullscreenQuadIndexBuffer.get();
    ctx.fullscreenQuad = device->createInputAssembler(ia);
    return true;
}

// May be called twice, as both members are checked and then emptied. The object itself lives on,
// and its getters fall back to null or to a default. Only the constructor creates the two members
// that activation uses, so a pipeline is not to be activated again after this.
bool NativePipeline::destroy() {
    if (globalDSManager) {
        globalDSManager->destroy();
        globalDSManager.reset();
    }
    if (pipelineSceneData) {
        pipelineSceneData->destroy();
        pipelineSceneData = nullptr;
    }
    // A static call without a pipeline argument: the cached states it drops are not limited to
    // this pipeline.
    pipeline::PipelineStateManager::destroyAll();
    return true;
}

// The cameras are not used, since the script decides what is drawn. The function is looked up if
// need be, called without arguments, and the graph it leaves behind is executed.
void NativePipeline::render(const std::vector<scene::Camera *> & /*cameras*/) {
    se::ScriptEngine *engine = se::ScriptEngine::instance();
    se::Value &function = buildFunction();
    if (function.isUndefined() && engine != nullptr && engine->globalObject() != nullptr) {
        se::Value jsb;
        // If the object or the function is not there yet, the value stays undefined and the next
        // frame looks again.
        if (engine->globalObject()->readProperty("jsb", &jsb) && jsb.isObject()) {
            jsb.asObject()->readProperty("buildRenderPipeline", &function);
        }
        // One clean-up hook per script engine forgets the function with the engine it belongs to.
        if (!g_cleanupQueued) {
            g_cleanupQueued = true;
            engine->queueBeforeCleanupHook([]() {
                buildFunction().assignUndefined();
                g_cleanupQueued = false;
            });
        }
    }
    // Covers the script call as well as the execution: an exception from either costs this frame
    // only, and the caller can go on to the next.
    try {
        if (function.isObject() && function.asObject()->isCallable()) {
            function.asObject()->invoke(nullptr, se::EmptyValueArray, nullptr);
        } else {
            // Without the function the graph stays as the last setup left it, and is executed as it stands.
            function.assignUndefined();
        }
        executeRenderGraph(*this, renderGraph);
    } catch (const std::exception &e) {
        QZ_UNIT_ERROR("the custom pipeline skips a frame: %s", e.what());
    }
}

// Assigning a new graph keeps the address of the member, so the graph pointer in an old builder
// still leads to a graph whose vertex ids now mean other passes. The new generation is what
// exposes such a builder. The resource graph is kept, with its textures and buffers.
void NativePipeline::beginSetup() {
    renderGraph = RenderGraph(memoryResource);
    initGraphIndexes(renderGraph);
    // Snapshots are shared within one setup only; a later one has to see the camera and the light
    // as they are by then.
    shadowSnapshots.clear();
    setupGeneration = ++g_nextGeneration;
    liveSetups()[this] = setupGeneration;
}

void NativePipeline::onGlobalPipelineStateChanged() {
    if (pipelineSceneData) pipelineSceneData->updatePipelineSceneData();
}

// Null after destroy, as is getDescriptorSet. The overload that takes a shader name does not
// depend on this manager and reads the layout graph instead.
gfx::DescriptorSetLayout *NativePipeline::getDescriptorSetLayout() const {
    return globalDSManager ? globalDSManager->getDescriptorSetLayout() : nullptr;
}

gfx::DescriptorSet *NativePipeline::getDescriptorSet() const {
    return globalDSManager ? globalDSManager->getGlobalDescriptorSet() : nullptr;
}

// Once the scene data is gone the answer is 1, which scales nothing, and setShadingScale ignores
// its value.
float NativePipeline::getShadingScale() const { return pipelineSceneData ? pipelineSceneData->getShadingScale() : 1.0F; }

void NativePipeline::setShadingScale(float scale) {
    if (pipelineSceneData) pipelineSceneData->setShadingScale(scale);
}

// Returns a reference, so a missing name needs a string that outlives the call: the static empty
// one. A macro that exists but holds another type makes std::get throw.
const std::string &NativePipeline::getMacroString(const std::string &name) const {
    static const std::string empty;
    auto it = macros.find(name);
    return it == macros.end() ? empty : std::get<std::string>(it->second);
}

// A missing macro reads as 0, the same as one set to 0. A macro stored as a bool, such as
// QZ_USE_FLOAT_OUTPUT, throws here.
int32_t NativePipeline::getMacroInt(const std::string &name) const {
    auto it = macros.find(name);
    return it == macros.end() ? 0 : std::get<int32_t>(it->second);
}

// A missing macro reads as false. One stored as an integer, such as QZ_SHADOW_TYPE, throws instead
// of being converted.
bool NativePipeline::getMacroBool(const std::string &name) const {
    auto it = macros.find(name);
    return it == macros.end() ? false : std::get<bool>(it->second);
}

const CascadeSnapshot *NativePipeline::getOrCreateShadowSnapshot(const scene::Camera *camera,
                                                                 const scene::DirectionalLight *light) {
    if (!pipelineSceneData) return nullptr;
    // The namespace is spelled out because the member function of the same name would otherwise
    // hide the free one.
    return render::getOrCreateShadowSnapshot(shadowSnapshots, *pipelineSceneData, camera, light);
}

// ---- resources ----------------------------------------------------------------------------------------------

bool NativePipeline::containsResource(const std::string &name) const { return findResource(name) != kNullId; }

uint32_t NativePipeline::addRenderTarget(const std::string &name, gfx::Format format, uint32_t width,
                                         uint32_t height, uint8_t residency) {
    // For a known name only the size and the format are taken over; the residency given now is
    // ignored in favour of the first one.
    if (const uint32_t id = findResource(name); id != kNullId) {
        updateRenderTarget(name, width, height, format);
        return id;
    }
    return addVertex(ManagedTextureTag{}, name, textureDesc(width, height, format, 0, kRenderTargetFlags), residency,
                     PipelineTextureData{}, resourceGraph);
}

// Without a swapchain the texture is a managed one; with one, the vertex refers to the swapchain's
// own depth stencil texture. In both cases two child views are added below it.
uint32_t NativePipeline::addDepthStencilOn(const std::string &name, gfx::Format format, uint32_t width,
                                           uint32_t height, uint8_t residency, gfx::Swapchain *on) {
    if (const uint32_t id = findResource(name); id != kNullId) {
        updateDepthStencilOf(id, width, height, format, on);
        return id;
    }
    ResourceGraph &g = resourceGraph;
    const ResourceDesc desc = textureDesc(width, height, format, kDepthStencilTextureFlag, kDepthStencilFlags);
    uint32_t id = kNullId;
    if (on == nullptr) {
        id = addVertex(ManagedTextureTag{}, name, desc, residency, PipelineTextureData{}, g);
    } else {
        SwapchainData data;
        data.swapchain = on;
        data.isDepthStencil = true;
        data.texture = on->getDepthStencilTexture();
        id = addVertex(SwapchainTag{}, name, desc, residency, std::move(data), g);
    }
    g.samplerInfos[id] = pointSampler();
    // Plane 0 is the depth and plane 1 the stencil, each reachable by a name of its own: "main"
    // gets the children "main/depth" and "main/stencil". Shaders can thus bind one plane without
    // the other.
    for (uint16_t plane = 0; plane < 2; ++plane) {
        SubrangeViewData view;
        view.format = gfx::Format::DEPTH_STENCIL;
        view.firstPlane = plane;
        const std::string viewName = name + (plane == 0 ? "/depth" : "/stencil");
        const uint32_t child = addVertex(SubrangeViewTag{}, viewName, desc, residency, std::move(view), g, id);
        g.samplerInfos[child] = pointSampler();
    }
    return id;
}

uint32_t NativePipeline::addDepthStencil(const std::string &name, gfx::Format format, uint32_t width,
                                         uint32_t height, uint8_t residency) {
    return addDepthStencilOn(name, format, width, height, residency, nullptr);
}

void NativePipeline::updateDepthStencilOf(uint32_t id, uint32_t width, uint32_t height, gfx::Format format,
                                          gfx::Swapchain *on) {
    ResourceGraph &g = resourceGraph;
    ResourceDesc &desc = g.descs[id];
    // UNKNOWN means "keep the format", except for a swapchain's own depth stencil, whose present
    // format is read from its texture. This is settled first because the comparisons below need
    // the final format.
    if (format == gfx::Format::UNKNOWN) {
        format = on != nullptr && isGLBackBuffer && on->getDepthStencilTexture() != nullptr
                     ? viewFormatOf(on->getDepthStencilTexture())
                     : desc.format;
    }
    if (g.holds<ManagedTextureTag>(id)) {
        // Scripts repeat their declarations in each setup; an unchanged one must not throw away
        // cached render passes.
        if (desc.width == width && desc.height == height && desc.format == format) return;
        setSize(g, id, width, height, format);
        // The depth and stencil views carry descriptions of their own, which would otherwise keep
        // the old size.
        for (uint32_t child : g.vertices[id].outEdges) setSize(g, child, width, height, format);
        g.eraseRenderPassesUsing(g.textureOf(id));
    } else if (g.holds<SwapchainTag>(id)) {
        SwapchainData &data = get(SwapchainTag{}, id, g);
        // Size and format are not enough here: a swapchain can replace its texture at the same
        // size, which only the generation shows. With no swapchain given the test cannot pass, and
        // the description is written again.
        if (desc.width == width && desc.height == height && desc.format == format && on != nullptr &&
            data.swapchain == on && data.generation == on->getGeneration()) {
            return;
        }
        setSize(g, id, width, height, format);
        // Without a swapchain of its own to take, the record keeps the one it has.
        if (on != nullptr) {
            data.swapchain = on;
            data.generation = on->getGeneration();
            data.texture = on->getDepthStencilTexture();
        }
        g.eraseRenderPassesUsing(data.texture);
    }
}

// Passes no swapchain, so a vertex backed by one keeps it and only its description changes. An
// unknown name is ignored.
void NativePipeline::updateDepthStencil(const std::string &name, uint32_t width, uint32_t height, gfx::Format format) {
    if (const uint32_t id = findResource(name); id != kNullId) updateDepthStencilOf(id, width, height, format, nullptr);
}

void NativePipeline::updateRenderTarget(const std::string &name, uint32_t width, uint32_t height, gfx::Format format) {
    const uint32_t id = findResource(name);
    // Windows, external textures and custom textures are left alone, because their size follows
    // the object behind them.
    if (id == kNullId || !resourceGraph.holds<ManagedTextureTag>(id)) return;
    ResourceGraph &g = resourceGraph;
    if (format == gfx::Format::UNKNOWN) format = g.descs[id].format;
    const ResourceDesc &desc = g.descs[id];
    // Compared after UNKNOWN has been resolved, so a call that repeats the size and leaves the
    // format open counts as unchanged and keeps the cached render passes.
    if (desc.width == width && desc.height == height && desc.format == format) return;
    setSize(g, id, width, height, format);
    for (uint32_t child : g.vertices[id].outEdges) setSize(g, child, width, height, format);
    g.eraseRenderPassesUsing(g.textureOf(id));
}

// The format argument is ignored: the format is read from the colour texture that the window
// really has.
uint32_t NativePipeline::addRenderWindow(const std::string &name, gfx::Format /*format*/, uint32_t width,
                                         uint32_t height, scene::RenderWindow *window,
                                         const std::string &depthStencilName) {
    if (const uint32_t id = findResource(name); id != kNullId) {
        updateRenderWindow(name, window, depthStencilName);
        return id;
    }
    // A window stands for its framebuffer's first colour texture: without one there is nothing to render to.
    const WindowTargets targets = windowTargetsOf(window);
    gfx::Framebuffer *framebuffer = targets.framebuffer;
    if (framebuffer == nullptr || framebuffer->getColorTextures().empty() || framebuffer->getColorTextures()[0] == nullptr) {
        QZ_UNIT_ERROR("addRenderWindow %s: the window has no colour texture", name.c_str());
        return kNullId;
    }
    gfx::Swapchain *windowSwapchain = targets.swapchain;
    if (!depthStencilName.empty()) {
        // The swapchain's depth stencil is used only with isGLBackBuffer set and a texture
        // present. In all other cases a managed texture takes the name, so passes can refer to it
        // without knowing which of the two it is.
        if (windowSwapchain != nullptr && isGLBackBuffer && windowSwapchain->getDepthStencilTexture() != nullptr) {
            addDepthStencilOn(depthStencilName, viewFormatOf(windowSwapchain->getDepthStencilTexture()), width, height,
                              kResidencyBackbuffer, windowSwapchain);
        } else {
            addDepthStencilOn(depthStencilName, gfx::Format::DEPTH_STENCIL, width, height, kResidencyManaged, nullptr);
        }
    }
    gfx::Texture *color = framebuffer->getColorTextures()[0];
    ResourceDesc desc = textureDesc(width, height, viewFormatOf(color), 0, kRenderTargetFlags);
    SwapchainData data;
    uint8_t residency = kResidencyExternal;
    // A vertex refers either to a swapchain or to a render window, never to both. Only the
    // window's texture may have more than one sample, so its count is copied into the description,
    // which starts at one.
    if (windowSwapchain != nullptr) {
        data.swapchain = windowSwapchain;
        data.texture = windowSwapchain->getColorTexture();
        residency = kResidencyBackbuffer;
    } else {
        data.renderWindow = window;
        data.texture = color;
        desc.sampleCount = static_cast<uint32_t>(color->getInfo().samples);
    }
    return addVertex(SwapchainTag{}, name, desc, residency, std::move(data), resourceGraph);
}

void NativePipeline::updateRenderWindow(const std::string &name, scene::RenderWindow *window,
                                        const std::string &depthStencilName) {
    const uint32_t id = findResource(name);
    if (id == kNullId) return;
    ResourceGraph &g = resourceGraph;
    uint32_t width = 0;
    uint32_t height = 0;
    const WindowTargets targets = windowTargetsOf(window);
    if (g.holds<SwapchainTag>(id)) {
        gfx::Framebuffer *framebuffer = targets.framebuffer;
        if (framebuffer == nullptr || framebuffer->getColorTextures().empty() ||
            framebuffer->getColorTextures()[0] == nullptr) {
            QZ_UNIT_ERROR("updateRenderWindow %s: the window has no colour texture", name.c_str());
            return;
        }
        SwapchainData &data = get(SwapchainTag{}, id, g);
        // Scripts name their windows again in every setup: only a window that now renders to another texture
        // makes the passes cached on the old one stale. A swapchain that changed in place is noticed by its
        // generation when the frame begins.
        gfx::Swapchain *windowSwapchain = targets.swapchain;
        gfx::Texture *next =
            windowSwapchain != nullptr ? windowSwapchain->getColorTexture() : framebuffer->getColorTextures()[0];
        // Has to happen while data.texture still names the old texture; a few lines further down
        // it is overwritten.
        if (next != data.texture) g.eraseRenderPassesUsing(data.texture);
        if (windowSwapchain != nullptr) {
            width = windowSwapchain->getWidth();
            height = windowSwapchain->getHeight();
            // Generations are counted per swapchain, so a number taken from another one says
            // nothing. kNullId marks it as not yet seen, while the same swapchain keeps its
            // number.
            if (data.swapchain != windowSwapchain) data.generation = kNullId;
            data.swapchain = windowSwapchain;
            data.renderWindow = nullptr;
            data.texture = windowSwapchain->getColorTexture();
        } else {
            gfx::Texture *color = framebuffer->getColorTextures()[0];
            width = color->getWidth();
            height = color->getHeight();
            // Clearing the swapchain keeps the rule from addRenderWindow when a window changes
            // from on-screen to off-screen; the other branch clears the window in the same way.
            data.swapchain = nullptr;
            data.renderWindow = window;
            data.generation = kNullId;
            data.texture = color;
        }
    } else if (g.holds<FramebufferTag>(id)) {
        if (window != nullptr) {
            width = targets.width;
            height = targets.height;
            get(FramebufferTag{}, id, g).framebuffer = targets.framebuffer;
        }
    }
    g.descs[id].width = width;
    g.descs[id].height = height;
    // Goes through the add method on purpose: it creates the depth stencil if the name is new and
    // updates it otherwise. The size is the one just read from the window, so depth and colour
    // stay equal in size.
    if (!depthStencilName.empty() && window != nullptr) {
        gfx::Swapchain *windowSwapchain = targets.swapchain;
        if (windowSwapchain != nullptr && isGLBackBuffer && windowSwapchain->getDepthStencilTexture() != nullptr) {
            addDepthStencilOn(depthStencilName, viewFormatOf(windowSwapchain->getDepthStencilTexture()), width, height,
                              kResidencyBackbuffer, windowSwapchain);
        } else {
            addDepthStencilOn(depthStencilName, gfx::Format::DEPTH_STENCIL, width, height, kResidencyManaged, nullptr);
        }
    }
}

uint32_t NativePipeline::addBuffer(const std::string &name, uint32_t size, uint32_t flags, uint8_t residency) {
    // Only the size of an existing buffer changes; its flags and residency stay as first declared.
    if (const uint32_t id = findResource(name); id != kNullId) {
        updateResource(name, gfx::Format::UNKNOWN, size, 0, 0, 0, 0, gfx::SampleCount::X1);
        return id;
    }
    return addVertex(ManagedBufferTag{}, name, describeBuffer(size, flags), residency, PipelineBufferData{},
                     resourceGraph);
}

void NativePipeline::updateBuffer(const std::string &name, uint32_t size) {
    // For a managed buffer updateResource reads the width alone, which carries the size in bytes;
    // the remaining arguments are fillers.
    updateResource(name, gfx::Format::UNKNOWN, size, 0, 0, 0, 0, gfx::SampleCount::X1);
}

uint32_t NativePipeline::addExternalTexture(const std::string &name, gfx::Texture *texture, uint32_t flags) {
    // A known name is returned as it is, without taking the new texture; updateExternalTexture is
    // the way to exchange it.
    if (const uint32_t id = findResource(name); id != kNullId) return id;
    if (texture == nullptr) {
        QZ_UNIT_ERROR("addExternalTexture %s: the texture is missing", name.c_str());
        return kNullId;
    }
    return addVertex(CustomTextureTag{}, name, describeTexture(texture->getInfo(), viewFormatOf(texture), flags),
                     kResidencyExternal, CustomTextureData{texture, 0}, resourceGraph);
}

void NativePipeline::updateExternalTexture(const std::string &name, gfx::Texture *texture) {
    const uint32_t id = findResource(name);
    // An unknown name, a null texture or a vertex of another kind leaves everything as it was.
    if (id == kNullId || texture == nullptr || !resourceGraph.holds<CustomTextureTag>(id)) return;
    // Everything but the flags is described anew from the texture. The flags came from the caller
    // of addExternalTexture and cannot be read back from it.
    replaceCustomTexture(resourceGraph, id, texture, describeTexture(texture->getInfo(), viewFormatOf(texture),
                                                                     resourceGraph.descs[id].flags));
}

uint32_t NativePipeline::addTexture(const std::string &name, gfx::TextureType type, gfx::Format format,
                                    uint32_t width, uint32_t height, uint32_t depth, uint32_t arraySize,
                                    uint32_t mipLevels, gfx::SampleCount sampleCount, uint32_t flags,
                                    uint8_t residency) {
    // The type, the flags and the residency of an existing texture are not changed by a second
    // call.
    if (const uint32_t id = findResource(name); id != kNullId) {
        updateResource(name, format, width, height, depth, arraySize, mipLevels, sampleCount);
        return id;
    }
    // The residency alone does not reach the device texture; the flag tells its creation that no
    // memory needs to back it.
    const uint32_t textureFlags = residency == kResidencyMemoryless ? kMemorylessTextureFlag : 0;
    const ResourceDesc desc = describeTexture(type, width, height, depth, arraySize, mipLevels, format, sampleCount,
                                              textureFlags, flags);
    return addVertex(ManagedTextureTag{}, name, desc, residency, PipelineTextureData{}, resourceGraph);
}

void NativePipeline::updateTexture(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                                   uint32_t depth, uint32_t arraySize, uint32_t mipLevels,
                                   gfx::SampleCount sampleCount) {
    updateResource(name, format, width, height, depth, arraySize, mipLevels, sampleCount);
}

uint32_t NativePipeline::addResource(const std::string &name, uint8_t dimension, gfx::Format format, uint32_t width,
                                     uint32_t height, uint32_t depth, uint32_t arraySize, uint32_t mipLevels,
                                     gfx::SampleCount sampleCount, uint32_t flags, uint8_t residency) {
    if (const uint32_t id = findResource(name); id != kNullId) {
        updateResource(name, format, width, height, depth, arraySize, mipLevels, sampleCount);
        return id;
    }
    // Dimension 0 means a buffer, whose size in bytes is the width. For the others the texture
    // type follows from the dimension and the array size together.
    if (dimension != 0) {
        return addTexture(name, getTextureType(dimension, arraySize), format, width, height, depth, arraySize,
                          mipLevels, sampleCount, flags, residency);
    }
    return addBuffer(name, width, flags, residency);
}

void NativePipeline::updateResource(const std::string &name, gfx::Format format, uint32_t width, uint32_t height,
                                    uint32_t depth, uint32_t arraySize, uint32_t mipLevels,
                                    gfx::SampleCount sampleCount) {
    const uint32_t id = findResource(name);
    if (id == kNullId) return;
    ResourceGraph &g = resourceGraph;
    ResourceDesc &desc = g.descs[id];
    // Only managed buffers and textures are handled; for external, custom and window vertices the
    // call has no effect.
    if (g.holds<ManagedBufferTag>(id)) {
        desc.width = width;
    } else if (g.holds<ManagedTextureTag>(id)) {
        if (format == gfx::Format::UNKNOWN) format = desc.format;
        // The same choice as in describeTexture, so old and new values mean the same thing: for a
        // 3D texture the depth is compared, for the others the array size.
        const auto depthOrArraySize = static_cast<uint16_t>(desc.dimension == 3 ? depth : arraySize);
        const auto samples = static_cast<uint32_t>(sampleCount);
        if (desc.width == width && desc.height == height && desc.depthOrArraySize == depthOrArraySize &&
            desc.mipLevels == mipLevels && desc.format == format && desc.sampleCount == samples) {
            return;
        }
        desc.width = width;
        desc.height = height;
        desc.depthOrArraySize = depthOrArraySize;
        desc.mipLevels = static_cast<uint16_t>(mipLevels);
        desc.format = format;
        desc.sampleCount = samples;
        // Reached only after a real change: passes built for the old texture no longer match what
        // the description now asks for.
        g.eraseRenderPassesUsing(g.textureOf(id));
    }
}

uint32_t NativePipeline::addStorageBuffer(const std::string &name, gfx::Format format, uint32_t size,
                                          uint8_t residency) {
    if (const uint32_t id = findResource(name); id != kNullId) {
        updateStorageBuffer(name, size, format);
        return id;
    }
    ResourceDesc desc = describeBuffer(size, kStorageBufferFlags);
    // describeBuffer sets only the dimension, the width and the flags. A storage buffer also
    // carries a format, and counts as one row, one layer and one level.
    desc.height = 1;
    desc.depthOrArraySize = 1;
    desc.mipLevels = 1;
    desc.format = format;
    return addVertex(ManagedBufferTag{}, name, desc, residency, PipelineBufferData{}, resourceGraph);
}

uint32_t NativePipeline::addStorageTexture(const std::string &name, gfx::Format format, uint32_t width,
                                           uint32_t height, uint8_t residency) {
    if (const uint32_t id = findResource(name); id != kNullId) {
        updateStorageTexture(name, width, height, format);
        return id;
    }
    const uint32_t id = addVertex(ManagedTextureTag{}, name, textureDesc(width, height, format, 0, kStorageTextureFlags),
                                  residency, PipelineTextureData{}, resourceGraph);
    // The sampler is set at creation only; updates leave it in place.
    resourceGraph.samplerInfos[id] = pointSampler();
    return id;
}

uint32_t NativePipeline::addShadingRateTexture(const std::string &name, uint32_t width, uint32_t height,
                                               uint8_t residency) {
    if (const uint32_t id = findResource(name); id != kNullId) {
        updateShadingRateTexture(name, width, height);
        return id;
    }
    // The format is fixed at one unsigned byte per texel, which is why neither this method nor its
    // update takes one.
    const uint32_t id = addVertex(ManagedTextureTag{}, name,
                                  textureDesc(width, height, gfx::Format::R8UI, 0, kShadingRateFlags), residency,
                                  PipelineTextureData{}, resourceGraph);
    resourceGraph.samplerInfos[id] = pointSampler();
    return id;
}

void NativePipeline::updateStorageBuffer(const std::string &name, uint32_t size, gfx::Format format) {
    const uint32_t id = findResource(name);
    if (id == kNullId || !resourceGraph.holds<ManagedBufferTag>(id)) return;
    ResourceDesc &desc = resourceGraph.descs[id];
    // UNKNOWN keeps the format the buffer has, as in the texture updates.
    if (format == gfx::Format::UNKNOWN) format = desc.format;
    desc.width = size;
    desc.format = format;
}

void NativePipeline::updateStorageTexture(const std::string &name, uint32_t width, uint32_t height,
                                          gfx::Format format) {
    const uint32_t id = findResource(name);
    // A name that is unknown or belongs to another kind of resource is ignored without an error
    // line.
    if (id == kNullId || !resourceGraph.holds<ManagedTextureTag>(id)) return;
    if (format == gfx::Format::UNKNOWN) format = resourceGraph.descs[id].format;
    setSize(resourceGraph, id, width, height, format);
}

void NativePipeline::updateShadingRateTexture(const std::string &name, uint32_t width, uint32_t height) {
    const uint32_t id = findResource(name);
    if (id == kNullId || !resourceGraph.holds<ManagedTextureTag>(id)) return;
    resourceGraph.descs[id].width = width;
    resourceGraph.descs[id].height = height;
}

uint32_t NativePipeline::addCustomBuffer(const std::string &name, const gfx::BufferInfo &info,
                                         const std::string &type) {
    // Without a factory for custom resources the answer is kNullId and no error is logged; an
    // error line appears only when a factory is there and makes nothing.
    if (!customResources) return kNullId;
    return addCustomResource<CustomBufferTag, CustomBufferData>(
        resourceGraph, findResource(name), name, describeBuffer(info), "addCustomBuffer", "buffer", type,
        [&] { return customResources->createCustomBuffer(type, info); });
}

uint32_t NativePipeline::addCustomTexture(const std::string &name, const gfx::TextureInfo &info,
                                          const std::string &type) {
    // The description comes from the requested info and not from the finished texture, so it can
    // be compared with the old one before anything is made. Its flags are derived from the usage,
    // whereas addExternalTexture takes them from the caller.
    if (!customResources) return kNullId;
    return addCustomResource<CustomTextureTag, CustomTextureData>(
        resourceGraph, findResource(name), name, describeTexture(info, info.format, resourceFlagsOf(info.usage)),
        "addCustomTexture", "texture", type, [&] { return customResources->createCustomTexture(type, info); });
}

// ---- passes -------------------------------------------------------------------------------------------------

NativeRenderPassBuilder *NativePipeline::addRenderPass(uint32_t width, uint32_t height, const std::string &passName) {
    // One sample and quality 0, so no multisampling. The caller owns the builder; the pass belongs
    // to the graph and stays there when the builder is deleted, or when its allocation fails and
    // null is returned.
    RenderGraph &g = renderGraph;
    const uint32_t id = addRasterPass(g, RenderPassData(memoryResource), width, height, 1, 0, passName);
    // The pass name also selects the layout: the search starts at the top of the layout graph,
    // with kNullId as the parent.
    const uint32_t layoutID = lookupLayoutID(kNullId, passName, layoutGraph());
    auto *builder = new (std::nothrow) NativeRenderPassBuilder(this, &g, id, &layoutGraph(), layoutID);
    if (builder != nullptr) applyPassGlobalConstants(width, height, *builder);
    return builder;
}

NativeMultisampleRenderPassBuilder *NativePipeline::addMultisampleRenderPass(uint32_t width, uint32_t height,
                                                                             uint32_t count, uint32_t quality,
                                                                             const std::string &passName) {
    RenderGraph &g = renderGraph;
    const uint32_t id = addRasterPass(g, RenderPassData(memoryResource), width, height, count, quality, passName);
    const uint32_t layoutID = lookupLayoutID(kNullId, passName, layoutGraph());
    // The pass gets one unnamed subpass at once, with the same count and quality. The builder
    // needs the ids of both levels, and both layouts.
    const auto [subpassLayoutID, subpassID] =
        addSubpassToPass(get(RasterPassTag{}, id, g), g, id, layoutGraph(), layoutID, "", count, quality);
    auto *builder = new (std::nothrow) NativeMultisampleRenderPassBuilder(this, &g, id, &layoutGraph(), layoutID,
                                                                          subpassID, subpassLayoutID);
    if (builder != nullptr) applyPassGlobalConstants(width, height, *builder);
    return builder;
}

NativeComputePassBuilder *NativePipeline::addComputePass(const std::string &passName) {
    RenderGraph &g = renderGraph;
    // A compute pass has no size and no viewport, so unlike the raster passes it gets no global
    // constants from here.
    const uint32_t id = addVertex(ComputePassTag{}, passName, passName, ComputePassData(memoryResource), g);
    g.sortedVertices.push_back(id);
    const uint32_t layoutID = lookupLayoutID(kNullId, passName, layoutGraph());
    return new (std::nothrow) NativeComputePassBuilder(this, &g, id, &layoutGraph(), layoutID);
}

void NativePipeline::addResolvePass(const std::vector<ResolvePair> &resolvePairs) {
    addPassOfPairs<ResolvePassTag>(renderGraph, ResolvePassData(memoryResource), &ResolvePassData::resolvePairs,
                                   resolvePairs, "Resolve");
}

void NativePipeline::addCopyPass(const std::vector<CopyPair> &copyPairs) {
    addPassOfPairs<CopyPassTag>(renderGraph, CopyPassData(memoryResource), &CopyPassData::copyPairs, copyPairs,
                                "Copy");
}

void NativePipeline::addUploadPass(std::vector<UploadPair> &uploadPairs) {
    // An upload is a copy pass too, with uploadPairs filled in place of copyPairs.
    CopyPassData pass(memoryResource);
    pass.uploadPairs.reserve(uploadPairs.size());
    // The pairs are moved because their contents can be large. Clearing the list afterwards keeps
    // the caller from using entries whose contents are gone.
    for (UploadPair &pair : uploadPairs) pass.uploadPairs.emplace_back(std::move(pair));
    uploadPairs.clear();
    renderGraph.sortedVertices.push_back(addVertex(CopyPassTag{}, "Upload", "", std::move(pass), renderGraph));
}

void NativePipeline::addMovePass(const std::vector<MovePair> &movePairs) {
    addPassOfPairs<MovePassTag>(renderGraph, MovePassData(memoryResource), &MovePassData::movePairs, movePairs, "Move");
}

void NativePipeline::addBuiltinReflectionProbePass(const scene::Camera *camera) {
    if (camera == nullptr) return;
    // A member and not a local, so the list can keep its storage from one setup to the next.
    std::vector<PlanarProbeView> &probes = planarProbes;
    collectPlanarProbes(probes);
    for (const PlanarProbeView &probe : probes) {
        const uint32_t face = 0;
        // With face 0 the names become "reflectionProbePassColorCamera0" and
        // "reflectionProbePassDSCamera0".
        const std::string suffix = "Camera" + std::to_string(face);
        const std::string colorName = "reflectionProbePassColor" + suffix;
        const std::string depthName = "reflectionProbePassDS" + suffix;
        const uint32_t width = probe.width;
        const uint32_t height = probe.height;
        // The two resources are created in the first setup only, since the resource graph keeps
        // them; the updates below then follow the window and the size of the probe.
        if (!containsResource(colorName)) {
            addRenderWindow(colorName, gfx::Format::RGBA8, width, height, probe.window, "");
            addDepthStencilOn(depthName, gfx::Format::DEPTH_STENCIL, width, height, kResidencyExternal, nullptr);
        }
        updateRenderWindow(colorName, probe.window, "");
        if (const uint32_t ds = findResource(depthName); ds != kNullId) {
            updateDepthStencilOf(ds, width, height, gfx::Format::DEPTH_STENCIL, nullptr);
        }
        // Added under the name "default" because that name selects the layout; the pass gets its
        // own name only afterwards. The builder is deleted at the end of the round, while its pass
        // stays in the graph.
        std::unique_ptr<NativeRenderPassBuilder> pass(addRenderPass(width, height, "default"));
        if (!pass) continue;
        pass->setName("ReflectionProbePass" + std::to_string(face));
        pass->setViewport(gfx::Viewport{0, 0, width, height, 0.0F, 1.0F});
        const uint32_t clearFlags = probe.clearFlag;
        // One of the two bits in 0x9 is enough to clear the colour, but depth and stencil are
        // cleared only if both bits in 0x6 are set. Flags of 0x1 clear the colour alone, 0x7
        // clears everything, and 0x2 loads everything.
        pass->addRenderTarget(colorName, (clearFlags & 0x9U) != 0 ? gfx::LoadOp::CLEAR : gfx::LoadOp::LOAD,
                              gfx::StoreOp::STORE, probe.clearColor);
        pass->addDepthStencil(depthName, (clearFlags & 0x6U) == 0x6U ? gfx::LoadOp::CLEAR : gfx::LoadOp::LOAD,
                              gfx::StoreOp::STORE, probe.clearDepth, static_cast<uint8_t>(probe.clearStencil),
                              clearFlags);
        std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(1, "reflect-map", ""));
        if (!queue) continue;
        LightInfo light;
        light.probe = probe.probe;
        // The const_cast is there because the builder takes a camera that is not const.
        queue->addSceneOfCamera(const_cast<scene::Camera *>(camera), light, 0x2001);
        // The scene is requested with the caller's camera, but the constants come from the probe's
        // own camera, so the image is drawn from the probe's point of view.
        queue->setBuiltinCameraConstants(probe.camera);
    }
}

gfx::DescriptorSetLayout *NativePipeline::getDescriptorSetLayout(const std::string &shaderName,
                                                                 UpdateFrequency freq) {
    const LayoutGraphData &g = layoutGraph();
    // Null either for a shader the layout graph does not know or for one without a set at that
    // frequency. The pointer returned stays owned by the layout graph.
    auto it = g.shaderLayoutIndex.find(std::string_view(shaderName));
    if (it == g.shaderLayoutIndex.end()) return nullptr;
    const DescriptorSetMap &sets = g.layouts[it->second].descriptorSets;
    auto set = sets.find(freq);
    return set == sets.end() ? nullptr : set->second.descriptorSetLayout.get();
}

// ---- values and built-in constants on the whole graph --------------------------------------------------------

void NativePipeline::setMat4(const std::string &name, const Mat4 &mat) {
    // This setter and the ones below write into the bindings of the render graph as a whole,
    // finding the slot by name in the layout graph. beginSetup replaces that graph, so values have
    // to be set again in every setup.
    writeMat4(renderGraph.globalBindings, layoutGraph(), name, mat);
}
void NativePipeline::setQuaternion(const std::string &name, const Quaternion &q) {
    // Quaternions and colours have no slot type of their own and are written as four floats in the
    // order x, y, z, w.
    writeVec4(renderGraph.globalBindings, layoutGraph(), name, q.x, q.y, q.z, q.w);
}
void NativePipeline::setColor(const std::string &name, const gfx::Color &c) {
    writeVec4(renderGraph.globalBindings, layoutGraph(), name, c.x, c.y, c.z, c.w);
}
void NativePipeline::setVec4(const std::string &name, const Vec4 &vec) {
    writeVec4(renderGraph.globalBindings, layoutGraph(), name, vec);
}
void NativePipeline::setVec2(const std::string &name, const Vec2 &vec) {
    writeVec2(renderGraph.globalBindings, layoutGraph(), name, vec);
}
void NativePipeline::setFloat(const std::string &name, float v) {
    writeFloat(renderGraph.globalBindings, layoutGraph(), name, v);
}
void NativePipeline::setArrayBuffer(const std::string &name, const ArrayBuffer *buffer) {
    writeArrayBuffer(renderGraph.globalBindings, layoutGraph(), name, buffer);
}
void NativePipeline::setBuffer(const std::string &name, gfx::Buffer *buffer) {
    writeBuffer(renderGraph.globalBindings, layoutGraph(), name, buffer);
}
void NativePipeline::setTexture(const std::string &name, gfx::Texture *texture) {
    writeTexture(renderGraph.globalBindings, layoutGraph(), name, texture);
}
void NativePipeline::setSampler(const std::string &name, gfx::Sampler *sampler) {
    writeSampler(renderGraph.globalBindings, layoutGraph(), name, sampler);
}

} // namespace qz::render
