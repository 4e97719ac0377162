// A compute pass of the custom pipeline on the machine's GL, headless: its dispatch writes a gradient into a
// storage texture, and the next raster pass samples that texture through a full-screen quad into its target. The
// target read back is the gradient as computed from the texel coordinates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "bindings/manual/ImageComparison.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "renderer/gfx-device/Texture.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Material.h"
#include "scene/Pass.h"
#include "scene/Root.h"

namespace qz::render {
namespace {

constexpr uint32_t kSize = 64;

constexpr const char *kFillCS = R"(
precision highp float;
precision highp image2D;
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D gradient;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  imageStore(gradient, p, vec4(float(p.x) / 63.0, float(p.y) / 63.0, 0.5, 1.0));
})";

constexpr const char *kShowVS = R"(
precision highp float;
in vec2 a_position;
in vec2 a_texCoord;
out vec2 v_uv;
void main() { v_uv = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); })";

constexpr const char *kShowFS = R"(
precision highp float;
in vec2 v_uv;
uniform sampler2D qz_spotShadowMap;
out vec4 fragColor;
void main() { fragColor = texture(qz_spotShadowMap, v_uv); })";

IntrusivePtr<EffectAsset> effectOf(const char *name, const IShaderInfo &shader) {
    IntrusivePtr<EffectAsset> effect = new EffectAsset();
    effect->setName(name);
    ITechniqueInfo technique;
    IPassInfoFull pass;
    pass.program = shader.name;
    technique.passes = {pass};
    effect->setTechniques({technique});
    effect->setShaders({shader});
    EffectAsset::registerAsset(effect.get());
    static_cast<NativeProgramLibrary *>(getProgramLibrary())->registerEffect(effect.get());
    return effect;
}

IShaderInfo fillShader() {
    IShaderInfo shader;
    shader.name = "gradient-fill";
    shader.hash = 6101;
    shader.glsl3 = {"", "", std::string(kFillCS)};
    shader.images = {IImageInfo{0, "gradient", gfx::Type::IMAGE2D, 1, gfx::MemoryAccessBit::WRITE_ONLY,
                                gfx::ShaderStageFlagBit::COMPUTE}};
    shader.descriptors.resize(2);
    shader.descriptors[1].images = shader.images;
    return shader;
}

IShaderInfo showShader() {
    IShaderInfo shader;
    shader.name = "gradient-show";
    shader.hash = 6102;
    shader.glsl3 = {kShowVS, kShowFS, {}};
    shader.builtins.globals.samplerTextures = {{"qz_spotShadowMap", {}}};
    shader.attributes = {IAttributeInfo{"a_position", gfx::Format::RG32F, false, 0, false, 0, {}},
                         IAttributeInfo{"a_texCoord", gfx::Format::RG32F, false, 0, false, 1, {}}};
    shader.descriptors.resize(2);
    return shader;
}

// The gradient of the compute shader, texel (x, y) at pixel (x, y), rounded as an 8-bit target stores it.
qztest::RgbaImage expectedGradient() {
    qztest::RgbaImage image;
    image.width = kSize;
    image.height = kSize;
    image.pixels.resize(static_cast<size_t>(kSize) * kSize * 4);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            uint8_t *p = &image.pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / 63.0 + 0.5);
            p[1] = static_cast<uint8_t>(y * 255 / 63.0 + 0.5);
            p[2] = 128;
            p[3] = 255;
        }
    }
    return image;
}

class ComputePicturesGLES3 : public testing::Test {
protected:
    void SetUp() override {
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        owned = std::make_unique<gfx::GLES3Device>();
        ASSERT_TRUE(owned->initialize(info)) << "the headless GLES3 device did not start";
        device = owned.get();
        if (!device->hasFeature(gfx::Feature::COMPUTE_SHADER)) GTEST_SKIP() << "no compute shaders on this GL";
        const std::string bytes = test::layout::fixture("forward");
        module = Factory::init(device, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_NE(module, nullptr);
        root = std::make_unique<Root>(device);
        root->initialize();
        ASSERT_TRUE(root->setRenderPipeline(nullptr));
        pipeline = dynamic_cast<NativePipeline *>(root->getPipeline());
        ASSERT_NE(pipeline, nullptr);
    }
    void TearDown() override {
        if (device == nullptr) return;
        fill = nullptr;
        show = nullptr;
        gradient = nullptr;
        for (IntrusivePtr<EffectAsset> *effect : {&fillEffect, &showEffect}) {
            if (*effect) EffectAsset::remove(effect->get());
            *effect = nullptr;
        }
        root.reset();
        pipeline::PipelineStateManager::destroyAll();
        if (module != nullptr) Factory::destroy(module);
        device->destroy();
    }

    std::unique_ptr<gfx::GLES3Device> owned;
    gfx::GLES3Device *device{nullptr};
    RenderingModule *module{nullptr};
    std::unique_ptr<Root> root;
    NativePipeline *pipeline{nullptr};
    IntrusivePtr<EffectAsset> fillEffect;
    IntrusivePtr<EffectAsset> showEffect;
    IntrusivePtr<Material> fill;
    IntrusivePtr<Material> show;
    IntrusivePtr<gfx::Texture> gradient;
};

TEST_F(ComputePicturesGLES3, ARasterPassSamplesTheGradientTheComputePassBeforeItWrote) {
    fillEffect = effectOf("gradient-fill-effect", fillShader());
    showEffect = effectOf("gradient-show-effect", showShader());
    IMaterialInfo info;
    info.effectAsset = fillEffect.get();
    fill = new Material();
    fill->initialize(info);
    info.effectAsset = showEffect.get();
    show = new Material();
    show->initialize(info);

    gradient = device->createTexture(gfx::TextureInfo{gfx::TextureType::TEX2D,
                                                      gfx::TextureUsageBit::STORAGE | gfx::TextureUsageBit::SAMPLED,
                                                      gfx::Format::RGBA8, kSize, kSize});
    // The material's set holds the one storage image of the program, at binding 0.
    scene::Pass *fillPass = (*fill->getPasses())[0].get();
    gfx::DescriptorSet *fillSet = fillPass->getDescriptorSet();
    ASSERT_NE(fillSet, nullptr);
    const auto &bindings = fillSet->getLayout()->getBindings();
    ASSERT_EQ(bindings.size(), 1U);
    EXPECT_EQ(bindings[0].descriptorType, gfx::DescriptorType::STORAGE_IMAGE);
    fillSet->bindTexture(bindings[0].binding, gradient.get(), 0);
    fillSet->update();

    gfx::SamplerInfo point;
    point.minFilter = gfx::Filter::POINT;
    point.magFilter = gfx::Filter::POINT;
    point.mipFilter = gfx::Filter::NONE;
    for (int frame = 0; frame < 2; ++frame) {
        pipeline->beginSetup();
        pipeline->addExternalTexture("gradient", gradient.get(), 0x4 | 0x8);
        pipeline->addRenderTarget("shown", gfx::Format::RGBA8, kSize, kSize, kResidencyManaged);
        std::unique_ptr<ComputePassBuilder> compute(pipeline->addComputePass("default"));
        compute->addStorageImage("gradient", kAccessWrite, "gradient");
        std::unique_ptr<ComputeQueueBuilder> dispatches(compute->addQueue("default", ""));
        dispatches->addDispatch(kSize / 8, kSize / 8, 1, fill.get(), 0);
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(kSize, kSize, "default"));
        pass->addRenderTarget("shown", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{0, 0, 0, 1});
        pass->addTexture("gradient", "qz_spotShadowMap", device->getSampler(point), 0);
        std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
        queue->addFullscreenQuad(show.get(), 0, 0);
        pipeline->endSetup();
        executeRenderGraph(*pipeline, pipeline->renderGraph);
    }

    gfx::Texture *target = pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find("shown"));
    ASSERT_NE(target, nullptr);
    std::string bytes(static_cast<size_t>(kSize) * kSize * 4, '\0');
    gfx::BufferTextureCopy region;
    region.texExtent = {kSize, kSize, 1};
    uint8_t *destinations[] = {reinterpret_cast<uint8_t *>(bytes.data())};
    device->copyTextureToBuffers(target, destinations, &region, 1);
    const qztest::RgbaImage actual = qztest::imageFrom(bytes, kSize, kSize, 4, false);
    const qztest::ImageComparison result = qztest::compareImages("custom-compute-gradient", actual, expectedGradient(), 2);
    EXPECT_TRUE(result.matches) << result.report;
}

} // namespace
} // namespace qz::render
