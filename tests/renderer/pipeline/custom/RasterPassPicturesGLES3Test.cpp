// Raster passes of the custom pipeline drawn on the machine's GL (headless) and read back, each against the picture
// this test computes from the geometry and the shaders' arithmetic: a G-buffer and lighting graph as one pass of two
// subpasses (the lighting subpass reading the G-buffer's targets as inputs) and as two passes (the second sampling
// them); a 4x multisample pass resolved into its target, whose rotated quad has edges of partial coverage; and a
// depth-stencil target whose depth and stencil planes are cleared or kept apart from one pass to the next. Row 0 of a
// read-back is the bottom row, as GL keeps it; a failing comparison leaves the actual, expected and difference images
// as PNG files beside the test log.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "bindings/manual/ImageComparison.h"
#include "core/QZObject.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Material.h"
#include "scene/Root.h"

namespace qz::render {
namespace {

using Rgba = std::array<int, 4>;

constexpr uint32_t kSize = 32;

// The full-screen quad's corners span clip space; `PLACE` maps them to where a draw goes.
std::string vertexShader(const std::string &place) {
    return "precision highp float;\nin vec2 a_position;\nin vec2 a_texCoord;\n"
           "void main() {\n  vec2 p = a_position;\n  float z = 0.0;\n" +
           place + "\n  gl_Position = vec4(p, z, 1.0);\n}\n";
}

// The G-buffer: albedo and normal vary across the target in ways no flip or shift leaves alone.
constexpr const char *kGBufferFS = R"(precision highp float;
layout(location = 0) out vec4 albedo;
layout(location = 1) out vec4 normal;
void main() {
  vec2 f = gl_FragCoord.xy / 32.0;
  albedo = vec4(f.x, f.y, 0.25, 1.0);
  normal = vec4(1.0 - f.x, 0.75, f.y * f.x, 1.0);
})";

// The lighting of both graphs, on the G-buffer's two texels.
constexpr const char *kLight = R"(
vec4 light(vec4 albedo, vec4 normal) {
  return vec4(albedo.r * normal.r, albedo.g * normal.g, albedo.b + normal.b * 0.5, 1.0);
})";

// The lighting subpass reads the G-buffer where it stands: the two targets are inputs of the subpass.
std::string lightingFromInputs() {
    return std::string("#extension GL_EXT_shader_framebuffer_fetch : require\nprecision highp float;\n"
                       "layout(location = 0) inout vec4 albedo;\nlayout(location = 1) inout vec4 normal;\n"
                       "layout(location = 2) out vec4 lit;\n") +
           kLight + "\nvoid main() { lit = light(albedo, normal); }\n";
}

// The lighting pass of the two-pass graph samples the targets the pass before drew, under two pass-rate slots.
std::string lightingFromTextures() {
    return std::string("precision highp float;\nuniform sampler2D qz_shadowMap;\nuniform sampler2D qz_spotShadowMap;\n"
                       "out vec4 lit;\n") +
           kLight +
           "\nvoid main() {\n  ivec2 at = ivec2(gl_FragCoord.xy);\n"
           "  lit = light(texelFetch(qz_shadowMap, at, 0), texelFetch(qz_spotShadowMap, at, 0));\n}\n";
}

std::string solidFS(const char *rgba) {
    return std::string("precision highp float;\nout vec4 colour;\nvoid main() { colour = vec4(") + rgba + "); }\n";
}

// 8-bit unsigned normalised storage of a value in [0, 1].
int unorm8(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }
double stored(double v) { return unorm8(v) / 255.0; }

// The lit colour at pixel (x, y) from the G-buffer as the targets store it.
Rgba litPixel(uint32_t x, uint32_t y) {
    const double fx = (x + 0.5) / kSize;
    const double fy = (y + 0.5) / kSize;
    const double albedo[3] = {stored(fx), stored(fy), stored(0.25)};
    const double normal[3] = {stored(1.0 - fx), stored(0.75), stored(fy * fx)};
    return {unorm8(albedo[0] * normal[0]), unorm8(albedo[1] * normal[1]), unorm8(albedo[2] + normal[2] * 0.5), 255};
}

class RasterPassPicturesGLES3 : public gfx::testing_gles3::GLES3DeviceTest {
protected:
    void SetUp() override {
        GLES3DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string bytes = test::layout::fixture("forward");
        module = Factory::init(device, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_NE(module, nullptr);
        library = static_cast<NativeProgramLibrary *>(getProgramLibrary());
        root = std::make_unique<Root>(device);
        root->initialize();
        ASSERT_TRUE(root->setRenderPipeline(nullptr));
        pipeline = dynamic_cast<NativePipeline *>(root->getPipeline());
        ASSERT_NE(pipeline, nullptr);
    }
    void TearDown() override {
        materials.clear();
        root.reset();
        pipeline::PipelineStateManager::destroyAll();
        if (module != nullptr) Factory::destroy(module);
        QZObject::deferredDestroy();
        GLES3DeviceTest::TearDown();
    }

    // A material of one pass whose program draws the full-screen quad with these shaders and states.
    Material *material(const std::string &name, const std::string &vs, const std::string &fs,
                       IPassInfoFull pass = {}, const std::vector<std::string> &sampledSlots = {}) {
        IShaderInfo shader;
        shader.name = name;
        shader.hash = static_cast<uint32_t>(1000 + materials.size());
        shader.glsl3 = {vs, fs, {}};
        shader.attributes = {IAttributeInfo{"a_position", gfx::Format::RG32F, false, 0, false, 0, {}},
                             IAttributeInfo{"a_texCoord", gfx::Format::RG32F, false, 0, false, 1, {}}};
        for (const std::string &slot : sampledSlots) shader.builtins.globals.samplerTextures.push_back({slot, {}});
        shader.descriptors.resize(2);
        IntrusivePtr<EffectAsset> effect = new EffectAsset();
        effect->setName(name + "-effect");
        pass.program = name;
        RasterizerStateInfo rasterizer;
        rasterizer.cullMode = gfx::CullMode::NONE;
        pass.rasterizerState = rasterizer;
        ITechniqueInfo technique;
        technique.passes = {pass};
        effect->setTechniques({technique});
        effect->setShaders({shader});
        library->registerEffect(effect.get());
        IMaterialInfo info;
        info.effectAsset = effect.get();
        IntrusivePtr<Material> m = new Material();
        m->initialize(info);
        effects.push_back(effect);
        materials.push_back(m);
        return m.get();
    }

    void addTarget(const char *name, gfx::SampleCount samples = gfx::SampleCount::X1) {
        pipeline->addRenderTarget(name, gfx::Format::RGBA8, kSize, kSize, kResidencyManaged);
        if (samples != gfx::SampleCount::X1) {
            pipeline->updateResource(name, gfx::Format::RGBA8, kSize, kSize, 1, 1, 1, samples);
        }
    }

    // One frame with no error line; the target read back as an image (top row first).
    qztest::RgbaImage drawAndRead(const char *target) {
        const std::string log = gfx::test::captureLog([&] { executeRenderGraph(*pipeline, pipeline->renderGraph); });
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
        gfx::Texture *texture = pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find(target));
        std::string pixels(static_cast<size_t>(kSize) * kSize * 4, '\0');
        if (texture == nullptr) {
            ADD_FAILURE() << target << " has no texture";
            return qztest::imageFrom(pixels, kSize, kSize, 4, true);
        }
        gfx::BufferTextureCopy region;
        region.texExtent = {kSize, kSize, 1};
        uint8_t *destinations[] = {reinterpret_cast<uint8_t *>(pixels.data())};
        device->copyTextureToBuffers(texture, destinations, &region, 1);
        return qztest::imageFrom(pixels, kSize, kSize, 4, true);
    }

    // The image of a picture given pixel by pixel with row 0 at the bottom.
    template <typename F>
    static qztest::RgbaImage computed(F pixel) {
        qztest::RgbaImage image;
        image.width = image.height = kSize;
        image.pixels.resize(static_cast<size_t>(kSize) * kSize * 4);
        for (uint32_t y = 0; y < kSize; ++y) {
            for (uint32_t x = 0; x < kSize; ++x) {
                const Rgba p = pixel(x, y);
                for (int c = 0; c < 4; ++c) {
                    image.pixels[((kSize - 1 - y) * kSize + x) * 4 + c] = static_cast<uint8_t>(p[c]);
                }
            }
        }
        return image;
    }
    static void expectImage(const std::string &name, const qztest::RgbaImage &actual,
                            const qztest::RgbaImage &expected, int tolerance) {
        const qztest::ImageComparison result = qztest::compareImages(name, actual, expected, 4, tolerance, 0.0);
        EXPECT_TRUE(result.matches) << result.report;
    }

    RenderingModule *module{nullptr};
    NativeProgramLibrary *library{nullptr};
    std::unique_ptr<Root> root;
    NativePipeline *pipeline{nullptr};
    std::vector<IntrusivePtr<EffectAsset>> effects;
    std::vector<IntrusivePtr<Material>> materials;
};

TEST_F(RasterPassPicturesGLES3, AGBufferAndLightingPassOfTwoSubpassesDrawsWhatTwoPassesDraw) {
    if (!device->hasFeature(gfx::Feature::SUBPASS_COLOR_INPUT)) GTEST_SKIP() << "no subpass colour inputs";
    const std::string vs = vertexShader("");
    Material *gbuffer = material("gbuffer", vs, kGBufferFS);
    Material *fromInputs = material("lighting-inputs", vs, lightingFromInputs());
    Material *fromTextures = material("lighting-textures", vs, lightingFromTextures(), {},
                                      {"qz_shadowMap", "qz_spotShadowMap"});
    const qztest::RgbaImage expected = computed(litPixel);

    // One pass: the G-buffer subpass writes albedo and normal, the lighting subpass reads them as inputs.
    pipeline->beginSetup();
    addTarget("albedo");
    addTarget("normal");
    addTarget("lit");
    {
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(kSize, kSize, "default"));
        std::unique_ptr<RenderSubpassBuilder> first(pass->addRenderSubpass(""));
        first->addRenderTarget("albedo", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        first->addRenderTarget("normal", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        std::unique_ptr<RenderQueueBuilder>(first->addQueue(0, "default", ""))->addFullscreenQuad(gbuffer, 0, 0);
        std::unique_ptr<RenderSubpassBuilder> second(pass->addRenderSubpass(""));
        second->addRenderTarget("albedo", kAccessRead, "_", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, {});
        second->addRenderTarget("normal", kAccessRead, "_", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, {});
        second->addRenderTarget("lit", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {1, 0, 1, 1});
        std::unique_ptr<RenderQueueBuilder>(second->addQueue(0, "default", ""))->addFullscreenQuad(fromInputs, 0, 0);
    }
    pipeline->endSetup();
    const qztest::RgbaImage subpasses = drawAndRead("lit");
    expectImage("gbuffer-subpasses", subpasses, expected, 2);

    // Two passes: the first writes the G-buffer, the second samples it.
    pipeline->beginSetup();
    addTarget("albedo");
    addTarget("normal");
    addTarget("lit");
    {
        std::unique_ptr<RenderPassBuilder> first(pipeline->addRenderPass(kSize, kSize, "default"));
        first->addRenderTarget("albedo", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        first->addRenderTarget("normal", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
        std::unique_ptr<RenderQueueBuilder>(first->addQueue(0, "default", ""))->addFullscreenQuad(gbuffer, 0, 0);
        std::unique_ptr<RenderPassBuilder> second(pipeline->addRenderPass(kSize, kSize, "default"));
        second->addRenderTarget("lit", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {1, 0, 1, 1});
        second->addTexture("albedo", "qz_shadowMap", nullptr, 0);
        second->addTexture("normal", "qz_spotShadowMap", nullptr, 0);
        std::unique_ptr<RenderQueueBuilder>(second->addQueue(0, "default", ""))->addFullscreenQuad(fromTextures, 0, 0);
    }
    pipeline->endSetup();
    const qztest::RgbaImage passes = drawAndRead("lit");
    expectImage("gbuffer-two-passes", passes, expected, 2);
    expectImage("gbuffer-subpasses-against-passes", subpasses, passes, 1);
}

// A square of half the target's width turned by 30 degrees, white on black, through 4 samples a pixel resolved at
// the end of the pass. Pixels the square covers or misses entirely are exact; pixels its edges cross show the
// share of samples inside.
TEST_F(RasterPassPicturesGLES3, AMultisamplePassResolvesPartialCoverageAtTheEdgesOfARotatedQuad) {
    constexpr double kTurn = 0.5235987755982988; // 30 degrees
    Material *square = material("turned-square", vertexShader("  p = mat2(cos(0.5235988), sin(0.5235988), "
                                                              "-sin(0.5235988), cos(0.5235988)) * (p * 0.5);"),
                                solidFS("1.0, 1.0, 1.0, 1.0"));
    pipeline->beginSetup();
    addTarget("samples", gfx::SampleCount::X4);
    addTarget("target");
    {
        std::unique_ptr<MultisampleRenderPassBuilder> pass(
            pipeline->addMultisampleRenderPass(kSize, kSize, 4, 0, "default"));
        pass->addRenderTarget("samples", gfx::LoadOp::CLEAR, gfx::StoreOp::DISCARD, {0, 0, 0, 1});
        pass->resolveRenderTarget("samples", "target");
        std::unique_ptr<RenderQueueBuilder>(pass->addQueue(0, "default", ""))->addFullscreenQuad(square, 0, 0);
    }
    pipeline->endSetup();
    const qztest::RgbaImage actual = drawAndRead("target");

    // The share of each pixel inside the square, from a 16 x 16 grid of points over the pixel: the point turned
    // back by 30 degrees lies within [-0.5, 0.5] on both axes.
    const auto coverage = [&](uint32_t x, uint32_t y) {
        int inside = 0;
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                const double px = (x + (i + 0.5) / 16) / kSize * 2 - 1;
                const double py = (y + (j + 0.5) / 16) / kSize * 2 - 1;
                const double u = std::cos(kTurn) * px + std::sin(kTurn) * py;
                const double v = -std::sin(kTurn) * px + std::cos(kTurn) * py;
                inside += std::abs(u) <= 0.5 && std::abs(v) <= 0.5;
            }
        }
        return inside / 256.0;
    };
    // Edge pixels take what was drawn; they are judged below. Every other pixel is white or black exactly.
    const qztest::RgbaImage expected = computed([&](uint32_t x, uint32_t y) -> Rgba {
        const double c = coverage(x, y);
        if (c == 1.0) return {255, 255, 255, 255};
        if (c == 0.0) return {0, 0, 0, 255};
        const uint8_t *p = &actual.pixels[((kSize - 1 - y) * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    });
    expectImage("msaa-resolve", actual, expected, 0);

    // Pixels about half covered show an intermediate grey near their share; the samples of one pixel are all
    // drawn with the same colour, so the three channels agree.
    size_t halfCovered = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const double c = coverage(x, y);
            if (c < 0.3 || c > 0.7) continue;
            ++halfCovered;
            const uint8_t *p = &actual.pixels[((kSize - 1 - y) * kSize + x) * 4];
            EXPECT_GT(p[0], 0) << x << ", " << y << " covered " << c;
            EXPECT_LT(p[0], 255) << x << ", " << y << " covered " << c;
            EXPECT_NEAR(p[0], 255 * c, 100) << x << ", " << y;
            EXPECT_EQ(p[1], p[0]);
            EXPECT_EQ(p[2], p[0]);
        }
    }
    // The square's perimeter (4 x 16 pixels) crosses many pixels near their middle.
    EXPECT_GT(halfCovered, 16U);
}

// A first pass clears the depth-stencil target and draws the left half at depth 0.25 writing stencil 1; the second
// pass keeps one plane and clears the other by its clear flags, and draws the whole target at depth 0.5 in red
// where the depth test (less) and the stencil test (equal to its reference) pass.
TEST_F(RasterPassPicturesGLES3, DepthAndStencilPlanesAreClearedOrKeptEachByItsOwnOperations) {
    IPassInfoFull mark;
    DepthStencilStateInfo marking;
    marking.depthTest = true;
    marking.depthWrite = true;
    marking.depthFunc = gfx::ComparisonFunc::ALWAYS;
    marking.stencilTestFront = marking.stencilTestBack = true;
    marking.stencilFuncFront = marking.stencilFuncBack = gfx::ComparisonFunc::ALWAYS;
    marking.stencilPassOpFront = marking.stencilPassOpBack = gfx::StencilOp::REPLACE;
    marking.stencilRefFront = marking.stencilRefBack = 1;
    mark.depthStencilState = marking;
    Material *left = material("left-half", vertexShader("  p.x = (p.x - 1.0) * 0.5;\n  z = -0.5;"),
                              solidFS("0.0, 1.0, 0.0, 1.0"), mark);

    struct Case {
        const char *what;
        uint32_t clearFlags; // of the second pass: 2 depth, 4 stencil
        uint32_t stencilRef;
        bool leftRed;
        bool rightRed;
    };
    const Case cases[] = {
        {"depth cleared, stencil kept", 2, 1, true, false},
        {"stencil cleared, depth kept", 4, 0, false, true},
        {"both cleared", 6, 0, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IPassInfoFull test;
        DepthStencilStateInfo testing;
        testing.depthTest = true;
        testing.depthWrite = false;
        testing.depthFunc = gfx::ComparisonFunc::LESS;
        testing.stencilTestFront = testing.stencilTestBack = true;
        testing.stencilFuncFront = testing.stencilFuncBack = gfx::ComparisonFunc::EQUAL;
        testing.stencilPassOpFront = testing.stencilPassOpBack = gfx::StencilOp::KEEP;
        testing.stencilRefFront = testing.stencilRefBack = c.stencilRef;
        test.depthStencilState = testing;
        Material *red = material(std::string("red-") + std::to_string(c.clearFlags), vertexShader(""),
                                 solidFS("1.0, 0.0, 0.0, 1.0"), test);

        pipeline->beginSetup();
        addTarget("first");
        addTarget("colour");
        pipeline->addDepthStencil("ds", gfx::Format::DEPTH_STENCIL, kSize, kSize, kResidencyManaged);
        {
            std::unique_ptr<RenderPassBuilder> first(pipeline->addRenderPass(kSize, kSize, "default"));
            first->addRenderTarget("first", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {0, 0, 0, 1});
            first->addDepthStencil("ds", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 6);
            std::unique_ptr<RenderQueueBuilder>(first->addQueue(0, "default", ""))->addFullscreenQuad(left, 0, 0);
            std::unique_ptr<RenderPassBuilder> second(pipeline->addRenderPass(kSize, kSize, "default"));
            second->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {0, 0, 1, 1});
            second->addDepthStencil("ds", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, c.clearFlags);
            std::unique_ptr<RenderQueueBuilder>(second->addQueue(0, "default", ""))->addFullscreenQuad(red, 0, 0);
        }
        pipeline->endSetup();
        const qztest::RgbaImage actual = drawAndRead("colour");
        const qztest::RgbaImage expected = computed([&](uint32_t x, uint32_t) -> Rgba {
            const bool red = x < kSize / 2 ? c.leftRed : c.rightRed;
            return red ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        });
        expectImage(std::string("depth-stencil-") + std::to_string(c.clearFlags), actual, expected, 0);
    }
}

} // namespace
} // namespace qz::render
