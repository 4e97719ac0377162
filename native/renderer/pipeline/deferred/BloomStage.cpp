/*
 * Records a camera's bloom effect as a chain of frame-graph passes: a prefilter of the lit colour,
 * n downsamples, n upsamples and a combine that adds the result back for the post-process stage.
 * For each camera, render checks that bloom can run, creates the shared buffers on first use, then
 * adds the passes in chain order, each reading the texture the one before it wrote. The setup
 * callbacks choose textures and uniform values; the execute callbacks all go through
 * drawBloomPass. The walk down and up the sizes is kept in _renderArea, which render changes
 * between passes, so the order of the blocks in render matters.
 */
#include "renderer/pipeline/deferred/BloomStage.h"

#include <string>

#include "base/Log.h"
#include "base/RenderPhase.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/StageTargets.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"

namespace qz::pipeline {

namespace {

// The handles of the passes and textures, interned once and shared by every bloom stage. The
// per-level arrays are filled for all MAX_ITERATIONS levels whatever the iteration setting is, so
// changing that setting needs no new names.
struct BloomNames {
    framegraph::NameHandle prefilterPass = framegraph::intern("bloomPrefilterPass");
    framegraph::NameHandle combinePass = framegraph::intern("bloomCombinePass");
    framegraph::NameHandle prefilterTex = framegraph::intern("prefilterTex");
    framegraph::NameHandle downsamplePass[BloomStage::MAX_ITERATIONS];
    framegraph::NameHandle downsampleTex[BloomStage::MAX_ITERATIONS];
    framegraph::NameHandle upsamplePass[BloomStage::MAX_ITERATIONS];
    framegraph::NameHandle upsampleTex[BloomStage::MAX_ITERATIONS];
    // Level 0 gives "bloomDownsamplePass0", "bloomDownsampleTex0" and so on; the suffix keeps the
    // levels apart in the graph, where a texture is found by its name.
    BloomNames() {
        for (int i = 0; i < BloomStage::MAX_ITERATIONS; ++i) {
            const std::string level = std::to_string(i);
            downsamplePass[i] = framegraph::intern("bloomDownsamplePass" + level);
            downsampleTex[i] = framegraph::intern("bloomDownsampleTex" + level);
            upsamplePass[i] = framegraph::intern("bloomUpsamplePass" + level);
            upsampleTex[i] = framegraph::intern("bloomUpsampleTex" + level);
        }
    }
};
// Built on the first call and kept for the life of the program; later calls return the same
// object.
const BloomNames &bloomNames() {
    static const BloomNames names;
    return names;
}

// Every texture of the chain is rendered to by one pass and sampled by a later one, hence both
// usage bits. The half-float format keeps colours brighter than 1, which an 8-bit format would
// clip.
gfx::TextureInfo bloomTexture(uint32_t width, uint32_t height) {
    return targetInfo(gfx::TextureUsageBit::SAMPLED | gfx::TextureUsageBit::COLOR_ATTACHMENT, gfx::Format::RGBA16F,
                      width, height);
}

// A pass of the chain that reads one texture into another: the prefilter and, with their level, the scaling passes.
struct PrefilterRenderData {
    TextureHandle input;
    TextureHandle output;
    gfx::Sampler *sampler{nullptr};
    gfx::Buffer *buffer{nullptr};
    // Uploaded whole as the pass's 16-byte uniform. The prefilter sets only [2], the threshold;
    // the scaling passes set [0] and [1], a width and a height. Elements not set stay zero.
    std::array<float, 4> value{};
};

struct ScalingSampleRenderData : PrefilterRenderData {
    // Counts from 0 separately on the way down and on the way up. It picks the material pass and
    // the descriptor-set slot when the pass executes.
    int32_t level{0};
};

struct CombineRenderData {
    TextureHandle lit;
    TextureHandle bloom;
    TextureHandle output;
    gfx::Sampler *sampler{nullptr};
    gfx::Buffer *buffer{nullptr};
    // Only [3], the intensity, is set.
    std::array<float, 4> value{};
};

} // namespace

// One static record shared by all callers, handed out by non-const reference, so a change made
// through it is seen by everyone. Its queue names the same "default" phase that activate looks up.
RenderStageInfo &BloomStage::getInitializeInfo() {
    static RenderStageInfo info{"BloomStage", 19, 0, {IntrusivePtr<RenderQueueDesc>(new RenderQueueDesc(true, 1, {"default"}))}};
    return info;
}

BloomStage::BloomStage() = default;
BloomStage::~BloomStage() = default;

void BloomStage::activate(RenderPipeline *pipeline, RenderFlow *flow) {
    RenderStage::activate(pipeline, flow);
    _phaseID = pipeline::getPhaseID("default");
}

// Touching bloomNames here interns all the names before the first frame that needs them. The
// result is true whatever the base class returns.
bool BloomStage::initialize(const RenderStageInfo &info) {
    RenderStage::initialize(info);
    (void)bloomNames();
    return true;
}

// Gives the stage's own descriptor set for a slot, made with the layout of the material's set. The
// set is kept between frames and replaced only when the layout object changes. Passes recorded
// into one command buffer bind different inputs, so each has its own slot; with a shared set a
// later pass would overwrite the bindings of an earlier one. Returns null when there is no
// material set or layout. The slot keeps ownership of the returned set.
gfx::DescriptorSet *BloomStage::setFor(size_t slot, const gfx::DescriptorSet *materialSet) {
    gfx::DescriptorSetLayout *layout = materialSet ? materialSet->getLayout() : nullptr;
    if (layout == nullptr) return nullptr;
    if (!_sets[slot] || _sets[slot]->getLayout() != layout) {
        _sets[slot] = _device->createDescriptorSet(gfx::DescriptorSetInfo{layout});
    }
    return _sets[slot].get();
}

// The descriptor sets, which bind the buffers, are let go before them. Clearing _prefilterUBO also
// makes ensureBuffers create everything again if the stage renders later.
void BloomStage::destroy() {
    for (auto &set : _sets) set = nullptr;
    _prefilterUBO = nullptr;
    _combineUBO = nullptr;
    for (auto &b : _downsampleUBO) b = nullptr;
    for (auto &b : _upsampleUBO) b = nullptr;
    RenderStage::destroy();
}

// Borrowed pointers, still owned by the stage. Entries are null until ensureBuffers has run, and
// again after destroy.
std::array<gfx::Buffer *, BloomStage::MAX_ITERATIONS> BloomStage::getDownsampleUBO() const {
    std::array<gfx::Buffer *, MAX_ITERATIONS> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = _downsampleUBO[i].get();
    return out;
}

std::array<gfx::Buffer *, BloomStage::MAX_ITERATIONS> BloomStage::getUpsampleUBO() const {
    std::array<gfx::Buffer *, MAX_ITERATIONS> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = _upsampleUBO[i].get();
    return out;
}

// The gate for render: gives the deferred scene data, or null when this camera gets no bloom. The
// pipeline is tested before it is asked anything, and the cast gives null for scene data of
// another kind. No render objects or no command buffer also means no bloom.
DeferredPipelineSceneData *BloomStage::bloomSceneData(const scene::Camera *camera) {
    RenderPipeline *pipeline = _pipeline;
    if (camera == nullptr || pipeline == nullptr || _device == nullptr || !pipeline->getBloomEnabled()) return nullptr;
    auto *sceneData = dynamic_cast<DeferredPipelineSceneData *>(pipeline->getPipelineSceneData());
    if (sceneData == nullptr || sceneData->getRenderObjects().empty() || pipeline->getCommandBuffers().empty()) {
        return nullptr;
    }
    if (!sceneData->isBloomUsable()) {
        // The later stages of this frame then read the lit image as it is.
        QZ_LOGE("The bloom effect needs %d passes: bloom is off.",
                static_cast<int>(DeferredPipelineSceneData::BLOOM_PASSES_NEEDED));
        // With bloom switched off, later calls leave at the first test, so the error is not logged
        // again every frame unless bloom is turned back on.
        pipeline->setBloomEnabled(false);
        return nullptr;
    }
    return sceneData;
}

// _prefilterUBO stands for the whole group: all buffers and the sampler are made together, so one
// test is enough. Each buffer holds 16 bytes, the four floats of a pass's value array.
void BloomStage::ensureBuffers() {
    if (_prefilterUBO) return;
    const gfx::BufferInfo info{gfx::BufferUsageBit::UNIFORM, gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST,
                               16, 1};
    _prefilterUBO = _device->createBuffer(info);
    _combineUBO = _device->createBuffer(info);
    for (int i = 0; i < MAX_ITERATIONS; ++i) {
        _downsampleUBO[i] = _device->createBuffer(info);
        _upsampleUBO[i] = _device->createBuffer(info);
    }
    // Linear filtering blends neighbouring texels while scaling, and clamping keeps samples past
    // an edge from wrapping round to the opposite side of the image.
    _sampler = _device->getSampler({gfx::Filter::LINEAR, gfx::Filter::LINEAR, gfx::Filter::NONE, gfx::Address::CLAMP,
                                    gfx::Address::CLAMP, gfx::Address::CLAMP, 0, gfx::ComparisonFunc::ALWAYS});
}

// The colour attachment every bloom pass writes: cleared to the camera's clear colour (its alpha always; its
// colour when the camera clears colour), read by the next pass's fragment shader.
framegraph::PassAttachmentDesc BloomStage::clearedAttachment(const scene::Camera *camera) {
    // Must come before _clearColors[0] is read below, as it takes the colour from this camera's
    // record.
    takeClearColor(_pipeline->cameraRecord(camera));
    framegraph::PassAttachmentDesc attachment;
    attachment.usage = framegraph::AttachmentUsage::COLOR;
    attachment.loadOp = gfx::LoadOp::CLEAR;
    attachment.clearColor = _clearColors[0];
    // The old contents are cleared on load, so no earlier access has to be waited for or kept.
    attachment.beginAccesses = gfx::AccessFlagBit::NONE;
    attachment.endAccesses = gfx::AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE;
    return attachment;
}

// The execute step every bloom pass shares: the material pass and shader of its role, its quad, one input (two
// for combine) and its uniform value.
void BloomStage::drawBloomPass(uint32_t cameraOffset, size_t slot, scene::Pass *pass, gfx::Shader *shader,
                               gfx::InputAssembler *quad, gfx::Buffer *buffer, const std::array<float, 4> &value,
                               gfx::Texture *input, gfx::Texture *second, const framegraph::PassResourceTable &table) {
    RenderPipeline *p = _pipeline;
    gfx::CommandBuffer *cmd = p->getCommandBuffers()[0];
    const uint32_t offsets[] = {cameraOffset};
    cmd->bindDescriptorSet(globalSet, p->getDescriptorSet(), 1, offsets);
    // With any of these missing nothing is drawn, and the target keeps just its clear colour.
    if (pass == nullptr || shader == nullptr || quad == nullptr) return;
    const PassRecord record = PipelineStateManager::recordOf(pass);
    gfx::PipelineState *state =
        PipelineStateManager::getOrCreatePipelineState(record.states, shader, quad, table.renderPass, 0);
    cmd->updateBuffer(buffer, value.data(), 16);
    // The material's own set only supplies the layout; the bindings go into the stage's set for
    // this slot.
    gfx::DescriptorSet *set = setFor(slot, record.descriptorSet);
    if (set == nullptr) return;
    // The binding numbers must match the bloom shaders: 0 is the uniform, 1 the input and 2 the
    // second input, which only combine passes. The update has to follow the binds and precede the
    // use of the set in the command buffer.
    set->bindBuffer(0, buffer, 0);
    set->bindTexture(1, input, 0);
    set->bindSampler(1, _sampler, 0);
    if (second != nullptr) {
        set->bindTexture(2, second, 0);
        set->bindSampler(2, _sampler, 0);
    }
    set->update();
    cmd->bindDescriptorSet(materialSet, set, 0, nullptr);
    cmd->bindPipelineState(state);
    cmd->bindInputAssembler(quad);
    cmd->draw(quad);
}

// Adds 2n + 2 passes to the frame graph for one camera. Setup callbacks capture locals by
// reference and read _renderArea as it stands, so they rely on running inside addPass. Execute
// callbacks copy what they need from the locals, because they run after this function has moved
// on.
void BloomStage::render(scene::Camera *camera) {
    DeferredPipelineSceneData *sceneData = bloomSceneData(camera);
    if (sceneData == nullptr) return;
    RenderPipeline *pipeline = _pipeline;
    ensureBuffers();
    const framegraph::PassAttachmentDesc attachment = clearedAttachment(camera);

    // The parameters of the pipeline's stage of this name; a pipeline without one uses this stage's own.
    const auto *named = dynamic_cast<const BloomStage *>(pipeline->getRenderstageByName("BloomStage"));
    const BloomStage &params = named != nullptr ? *named : *this;
    // Levels index arrays of MAX_ITERATIONS entries and the last level is read at n - 1, so the
    // code relies on n lying between 1 and MAX_ITERATIONS.
    const int32_t n = params._iterations;

    _renderArea = RenderPipeline::getRenderArea(camera);
    // Taken while _renderArea is still the camera's full area; the halving below is only for the
    // size of the prefilter's output.
    _inputAssembler = pipeline->getIAByRenderArea(_renderArea);
    _renderArea.width >>= 1U;
    _renderArea.height >>= 1U;
    const float s = sceneData->getShadingScale();
    // Applies the shading scale and drops the fraction: 135 at a scale of 0.5 gives 67.
    const auto scaled = [s](uint32_t v) { return static_cast<uint32_t>(static_cast<float>(v) * s); };
    const BloomNames &names = bloomNames();
    framegraph::FrameGraph &graph = pipeline->getFrameGraph();
    const uint32_t cameraOffset = pipeline->getPipelineUBO()->currentCameraOffset();

    // Two quads. The camera's area quad maps the screen onto the camera's part of the textures made at the
    // pipeline's size (the lit colour, and "combineTex", which the post-process stage reads the same way); the
    // whole-texture quad serves the passes that only read and write the bloom chain's own textures, which are made
    // at the size of the camera's area. With a camera that covers less than the pipeline's size (a small window
    // beside a larger one) the two differ.
    _fullInputAssembler = pipeline->getIAByRenderArea(gfx::Rect{0, 0, pipeline->getWidth(), pipeline->getHeight()});
    const auto draw = [this, cameraOffset](auto &&...args) { drawBloomPass(cameraOffset, args...); };

    const auto outputWidth = pipeline->getWidth();
    const auto outputHeight = pipeline->getHeight();
    auto prefilterSetup = [&](framegraph::PassRecordBuilder &builder, PrefilterRenderData &data) {
        data.sampler = _sampler;
        data.input = readInput(builder, RenderPipelineNames::fgStrHandleOutColorTexture(),
                               bloomTexture(scaled(outputWidth), scaled(outputHeight)));
        data.output = writeOutput(builder, names.prefilterTex,
                                  bloomTexture(scaled(_renderArea.width), scaled(_renderArea.height)), attachment);
        data.buffer = _prefilterUBO.get();
        data.value[2] = params._threshold;
    };
    graph.addPass<PrefilterRenderData>(
        PREFILTER_INSERT_POINT, names.prefilterPass, prefilterSetup,
        [this, draw, sceneData](const PrefilterRenderData &data, const framegraph::PassResourceTable &table) {
            draw(0, sceneData->getBloomPrefilterPass(), sceneData->getBloomPrefilterShader(), _inputAssembler,
                 data.buffer, data.value,
                 table.getRead(data.input), nullptr, table);
        });

    // Each level halves the area again. For a camera 1920 wide, scale 1 and n = 2, the prefilter
    // writes 960 and the levels write 480 and 240.
    for (int32_t i = 0; i < n; ++i) {
        _renderArea.width >>= 1U;
        _renderArea.height >>= 1U;
        auto setup = [&, i](framegraph::PassRecordBuilder &builder, ScalingSampleRenderData &data) {
            data.sampler = _sampler;
            data.level = i;
            const gfx::TextureInfo desc = bloomTexture(scaled(_renderArea.width), scaled(_renderArea.height));
            data.input = readInput(builder, i == 0 ? names.prefilterTex : names.downsampleTex[i - 1], desc);
            data.output = writeOutput(builder, names.downsampleTex[i], desc, attachment);
            data.buffer = _downsampleUBO[i].get();
            // Twice the output size, which is about the size of the input: level 0 of that example
            // writes 480 and passes 960.
            data.value[0] = static_cast<float>(scaled(_renderArea.width) * 2);
            data.value[1] = static_cast<float>(scaled(_renderArea.height) * 2);
        };
        graph.addPass<ScalingSampleRenderData>(
            static_cast<uint16_t>(PREFILTER_INSERT_POINT + 1 + i), names.downsamplePass[i], setup,
            [this, draw, sceneData](const ScalingSampleRenderData &data, const framegraph::PassResourceTable &table) {
                draw(1 + data.level, sceneData->getBloomDownsamplePasses()[data.level],
                     sceneData->getBloomDownsampleShader(), _fullInputAssembler, data.buffer, data.value, table.getRead(data.input), nullptr, table);
            });
    }

    // Climbs back from the smallest texture. In the same example level 0 reads the 240 texture and
    // writes 480, then level 1 reads that and writes 960. Bits dropped by the right shifts do not
    // return, so odd sizes come back slightly smaller.
    for (int32_t i = 0; i < n; ++i) {
        _renderArea.width <<= 1U;
        _renderArea.height <<= 1U;
        auto setup = [&, i](framegraph::PassRecordBuilder &builder, ScalingSampleRenderData &data) {
            data.sampler = _sampler;
            data.level = i;
            const gfx::TextureInfo desc = bloomTexture(scaled(_renderArea.width), scaled(_renderArea.height));
            data.input = readInput(builder, i == 0 ? names.downsampleTex[n - 1] : names.upsampleTex[i - 1], desc);
            data.output = writeOutput(builder, names.upsampleTex[i], desc, attachment);
            data.buffer = _upsampleUBO[i].get();
            // Half the output size, so again about the size of the input: 240 when writing 480.
            data.value[0] = static_cast<float>(scaled(_renderArea.width) >> 1U);
            data.value[1] = static_cast<float>(scaled(_renderArea.height) >> 1U);
        };
        graph.addPass<ScalingSampleRenderData>(
            static_cast<uint16_t>(PREFILTER_INSERT_POINT + 1 + n + i), names.upsamplePass[i], setup,
            [this, draw, sceneData](const ScalingSampleRenderData &data, const framegraph::PassResourceTable &table) {
                // Slots follow the chain: 0 for the prefilter, then MAX_ITERATIONS for the way
                // down, then the way up. The offset uses MAX_ITERATIONS, not n, so a level keeps
                // its slot when the iteration count changes.
                draw(1 + MAX_ITERATIONS + data.level, sceneData->getBloomUpsamplePasses()[data.level],
                     sceneData->getBloomUpsampleShader(), _fullInputAssembler, data.buffer,
                     data.value, table.getRead(data.input), nullptr, table);
            });
    }

    _renderArea.width <<= 1U;
    _renderArea.height <<= 1U;
    // The combined image takes the lit colour's place for the post-process stage, so it is made like it: at the
    // pipeline's size, drawn in the camera's viewport. With one camera on the largest window that is the camera's
    // area.
    const gfx::Viewport viewport = pipeline->getViewport(camera);
    const gfx::Rect scissor = pipeline->getScissor(camera);
    auto combineSetup = [&](framegraph::PassRecordBuilder &builder, CombineRenderData &data) {
        data.sampler = _sampler;
        const gfx::TextureInfo litDesc = bloomTexture(scaled(outputWidth), scaled(outputHeight));
        data.lit = readInput(builder, RenderPipelineNames::fgStrHandleOutColorTexture(), litDesc);
        data.bloom = readInput(builder, names.upsampleTex[n - 1],
                               bloomTexture(scaled(_renderArea.width), scaled(_renderArea.height)));
        data.output = writeOutput(builder, RenderPipelineNames::fgStrHandleBloomOutTexture(), litDesc, attachment);
        data.buffer = _combineUBO.get();
        data.value[3] = params._intensity;
        // The output has the pipeline's size but the camera may cover only part of it, so this
        // pass sets its viewport and scissor explicitly.
        builder.setViewport(viewport, scissor);
    };
    // Insert points rise along the chain. With n = 2 the offsets from PREFILTER_INSERT_POINT are 0
    // for the prefilter, 1 and 2 down, 3 and 4 up, and 5 here.
    graph.addPass<CombineRenderData>(
        static_cast<uint16_t>(PREFILTER_INSERT_POINT + 1 + 2 * n), names.combinePass, combineSetup,
        [this, draw, sceneData](const CombineRenderData &data, const framegraph::PassResourceTable &table) {
            draw(PASS_SLOTS - 1, sceneData->getBloomCombinePass(), sceneData->getBloomCombineShader(), _inputAssembler,
                 data.buffer, data.value,
                 table.getRead(data.lit), table.getRead(data.bloom), table);
        });
}

} // namespace qz::pipeline
