#pragma once

// The five pictures of the custom pipeline, each a graph set up on the fixture's surface and compared with the
// picture computed from the geometry and the shaders' arithmetic:
// - a G-buffer and lighting graph as one pass of two subpasses (the lighting subpass reading the G-buffer's
//   targets as inputs) and as two passes (the second sampling them): both the computed lighting;
// - a 4x multisample pass resolved into the surface: a turned square whose covered and missed pixels are exact
//   and whose edge pixels show their share of samples inside;
// - a compute pass writing a gradient into a storage texture that the next raster pass samples;
// - a thousand boxes through an instanced queue and through the plain one: the same grid, with at most a
//   hundredth of the plain queue's draws for the instanced one (the device's own counters);
// - a depth-stencil target whose depth and stencil planes are cleared or kept apart from one pass to the next.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "3d/misc/Primitive.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "renderer/pipeline/custom/CustomPictures.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/RenderScene.h"

namespace qz::render::pictures {

// 8-bit unsigned normalised storage of a value in [0, 1].
inline int unorm8(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }
inline double stored(double v) { return unorm8(v) / 255.0; }

// Depth tested with `depthFunc` (and written when `depthWrite`); both faces' stencil tested with `stencilFunc`
// against `ref`, `passOp` where both tests pass.
inline DepthStencilStateInfo depthAndStencil(bool depthWrite, gfx::ComparisonFunc depthFunc,
                                             gfx::ComparisonFunc stencilFunc, gfx::StencilOp passOp, uint32_t ref) {
    DepthStencilStateInfo state;
    state.depthTest = true;
    state.depthWrite = depthWrite;
    state.depthFunc = depthFunc;
    state.stencilTestFront = state.stencilTestBack = true;
    state.stencilFuncFront = state.stencilFuncBack = stencilFunc;
    state.stencilPassOpFront = state.stencilPassOpBack = passOp;
    state.stencilRefFront = state.stencilRefBack = ref;
    return state;
}

constexpr uint32_t kRasterSize = 32;
constexpr uint32_t kGradientSize = 64;
constexpr uint32_t kColumns = 40;
constexpr uint32_t kRows = 25;
constexpr uint32_t kBoxes = kColumns * kRows;
constexpr uint32_t kCell = 4;
constexpr Rgba kBox = {255, 64, 0, 255};
constexpr Rgba kGridClear = {0, 0, 255, 255};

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

// The lit colour at pixel (x, y) from the G-buffer as the targets store it.
inline Rgba litPixel(uint32_t x, uint32_t y) {
    const double fx = (x + 0.5) / kRasterSize;
    const double fy = (y + 0.5) / kRasterSize;
    const double albedo[3] = {stored(fx), stored(fy), stored(0.25)};
    const double normal[3] = {stored(1.0 - fx), stored(0.75), stored(fy * fx)};
    return {unorm8(albedo[0] * normal[0]), unorm8(albedo[1] * normal[1]), unorm8(albedo[2] + normal[2] * 0.5), 255};
}

inline std::string solidFS(const char *rgba) {
    return std::string("precision highp float;\nout vec4 colour;\nvoid main() { colour = vec4(") + rgba + "); }\n";
}

constexpr const char *kFillCS = R"(
precision highp float;
precision highp image2D;
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D gradient;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  imageStore(gradient, p, vec4(float(p.x) / 63.0, float(p.y) / 63.0, 0.5, 1.0));
})";

constexpr const char *kGridVS = R"(
precision highp float;
in vec3 a_position;
#if USE_INSTANCING
in vec4 a_matWorld0;
in vec4 a_matWorld1;
in vec4 a_matWorld2;
#else
layout(std140) uniform QZLocal { highp mat4 qz_matWorld; };
#endif
void main() {
#if USE_INSTANCING
  mat4 world = mat4(vec4(a_matWorld0.xyz, 0.0), vec4(a_matWorld1.xyz, 0.0), vec4(a_matWorld2.xyz, 0.0),
                    vec4(a_matWorld0.w, a_matWorld1.w, a_matWorld2.w, 1.0));
#else
  mat4 world = qz_matWorld;
#endif
  gl_Position = world * vec4(a_position, 1.0);
})";

class PictureGraphs : public CustomPictures {
protected:
    using CustomPictures::CustomPictures;

    void releaseScene() override {
        removeModels();
        camera = nullptr;
        mesh = nullptr;
    }

    void gbufferPicture() {
        if (!device->hasFeature(gfx::Feature::SUBPASS_COLOR_INPUT)) GTEST_SKIP() << "no subpass colour inputs";
        openSurface(kRasterSize, kRasterSize);
        const std::string vs = quadVertexShader("");
        Material *gbuffer = quadMaterial("gbuffer", vs, kGBufferFS);
        // The lighting subpass reads the G-buffer where it stands: the two targets are inputs of the subpass.
        Material *fromInputs = quadMaterial(
            "lighting-inputs", vs,
            std::string("#extension GL_EXT_shader_framebuffer_fetch : require\nprecision highp float;\n"
                        "layout(location = 0) inout vec4 albedo;\nlayout(location = 1) inout vec4 normal;\n"
                        "layout(location = 2) out vec4 lit;\n") +
                kLight + "\nvoid main() { lit = light(albedo, normal); }\n");
        // The lighting pass of the two-pass graph samples the targets the pass before drew, under two pass-rate
        // slots.
        Material *fromTextures = quadMaterial(
            "lighting-textures", vs,
            std::string("precision highp float;\nuniform sampler2D qz_shadowMap;\nuniform sampler2D qz_spotShadowMap;\n"
                        "out vec4 lit;\n") +
                kLight +
                "\nvoid main() {\n  ivec2 at = ivec2(gl_FragCoord.xy);\n"
                "  lit = light(texelFetch(qz_shadowMap, at, 0), texelFetch(qz_spotShadowMap, at, 0));\n}\n",
            {}, {"qz_shadowMap", "qz_spotShadowMap"});
        const qztest::RgbaImage expected = computed(width, height, litPixel);

        // One pass: the G-buffer subpass writes albedo and normal, the lighting subpass reads them as inputs.
        pipeline->beginSetup();
        addTarget("albedo");
        addTarget("normal");
        addTarget("lit");
        {
            std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(width, height, "default"));
            std::unique_ptr<RenderSubpassBuilder> first(pass->addRenderSubpass(""));
            first->addRenderTarget("albedo", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
            first->addRenderTarget("normal", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
            std::unique_ptr<RenderQueueBuilder>(first->addQueue(0, "default", ""))->addFullscreenQuad(gbuffer, 0, 0);
            std::unique_ptr<RenderSubpassBuilder> second(pass->addRenderSubpass(""));
            second->addRenderTarget("albedo", kAccessRead, "_", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, {});
            second->addRenderTarget("normal", kAccessRead, "_", gfx::LoadOp::LOAD, gfx::StoreOp::DISCARD, {});
            second->addRenderTarget("lit", kAccessWrite, "_", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {1, 0, 1, 1});
            std::unique_ptr<RenderQueueBuilder>(second->addQueue(0, "default", ""))
                ->addFullscreenQuad(fromInputs, 0, 0);
        }
        showInWindow("lit");
        pipeline->endSetup();
        const qztest::RgbaImage subpasses = drawAndRead("lit");
        expectImage("gbuffer-subpasses", subpasses, expected, 2);

        // Two passes: the first writes the G-buffer, the second samples it.
        pipeline->beginSetup();
        addTarget("albedo");
        addTarget("normal");
        addOutput("lit");
        {
            std::unique_ptr<RenderPassBuilder> first(pipeline->addRenderPass(width, height, "default"));
            first->addRenderTarget("albedo", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
            first->addRenderTarget("normal", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {});
            std::unique_ptr<RenderQueueBuilder>(first->addQueue(0, "default", ""))->addFullscreenQuad(gbuffer, 0, 0);
            std::unique_ptr<RenderPassBuilder> second(pipeline->addRenderPass(width, height, "default"));
            addOutputTarget(*second, "lit", {1, 0, 1, 1});
            second->addTexture("albedo", "qz_shadowMap", nullptr, 0);
            second->addTexture("normal", "qz_spotShadowMap", nullptr, 0);
            std::unique_ptr<RenderQueueBuilder>(second->addQueue(0, "default", ""))
                ->addFullscreenQuad(fromTextures, 0, 0);
        }
        pipeline->endSetup();
        const qztest::RgbaImage passes = drawAndRead("lit");
        expectImage("gbuffer-two-passes", passes, expected, 2);
        expectImage("gbuffer-subpasses-against-passes", subpasses, passes, 1);
    }

    // A square of half the surface's width turned by 30 degrees, white on black, through 4 samples a pixel
    // resolved at the end of the pass into the surface. Pixels the square covers or misses entirely are exact;
    // pixels its edges cross show the share of samples inside.
    void multisamplePicture() {
        constexpr double kTurn = 0.5235987755982988; // 30 degrees
        openSurface(kRasterSize, kRasterSize);
        Material *square = quadMaterial("turned-square",
                                        quadVertexShader("  p = mat2(cos(0.5235988), sin(0.5235988), "
                                                         "-sin(0.5235988), cos(0.5235988)) * (p * 0.5);"),
                                        solidFS("1.0, 1.0, 1.0, 1.0"));
        pipeline->beginSetup();
        addTarget("samples", gfx::SampleCount::X4);
        addOutput("target");
        {
            std::unique_ptr<MultisampleRenderPassBuilder> pass(
                pipeline->addMultisampleRenderPass(width, height, 4, 0, "default"));
            pass->addRenderTarget("samples", gfx::LoadOp::CLEAR, gfx::StoreOp::DISCARD, {0, 0, 0, 1});
            pass->resolveRenderTarget("samples", output("target"));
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
                    const double px = (x + (i + 0.5) / 16) / width * 2 - 1;
                    const double py = (y + (j + 0.5) / 16) / height * 2 - 1;
                    const double u = std::cos(kTurn) * px + std::sin(kTurn) * py;
                    const double v = -std::sin(kTurn) * px + std::cos(kTurn) * py;
                    inside += std::abs(u) <= 0.5 && std::abs(v) <= 0.5;
                }
            }
            return inside / 256.0;
        };
        // Edge pixels take what was drawn; they are judged below. Every other pixel is white or black exactly.
        const qztest::RgbaImage expected = computed(width, height, [&](uint32_t x, uint32_t y) -> Rgba {
            const double c = coverage(x, y);
            if (c == 1.0) return {255, 255, 255, 255};
            if (c == 0.0) return {0, 0, 0, 255};
            return pixelOf(actual, x, y);
        });
        expectImage("msaa-resolve", actual, expected, 0);

        // Pixels about half covered show an intermediate grey near their share; the samples of one pixel are all
        // drawn with the same colour, so the three channels agree.
        size_t halfCovered = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const double c = coverage(x, y);
                if (c < 0.3 || c > 0.7) continue;
                ++halfCovered;
                const Rgba p = pixelOf(actual, x, y);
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

    // A first pass clears the depth-stencil target and draws the left half at depth 0.25 writing stencil 1; the
    // second pass keeps one plane and clears the other by its clear flags, and draws the whole surface at depth
    // 0.5 in red where the depth test (less) and the stencil test (equal to its reference) pass.
    void depthStencilPicture() {
        openSurface(kRasterSize, kRasterSize);
        IPassInfoFull mark;
        mark.depthStencilState =
            depthAndStencil(true, gfx::ComparisonFunc::ALWAYS, gfx::ComparisonFunc::ALWAYS, gfx::StencilOp::REPLACE, 1);
        Material *left = quadMaterial("left-half", quadVertexShader("  p.x = (p.x - 1.0) * 0.5;\n  z = -0.5;"),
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
            test.depthStencilState = depthAndStencil(false, gfx::ComparisonFunc::LESS, gfx::ComparisonFunc::EQUAL,
                                                     gfx::StencilOp::KEEP, c.stencilRef);
            Material *red = quadMaterial(std::string("red-") + std::to_string(c.clearFlags), quadVertexShader(""),
                                         solidFS("1.0, 0.0, 0.0, 1.0"), test);

            // In the window both passes draw into it: its colour and depth-stencil planes are one framebuffer.
            pipeline->beginSetup();
            addOutput("first");
            addOutput("colour", "ds");
            {
                std::unique_ptr<RenderPassBuilder> first(pipeline->addRenderPass(width, height, "default"));
                first->addRenderTarget(output("first"), gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {0, 0, 0, 1});
                first->addDepthStencil("ds", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 6);
                std::unique_ptr<RenderQueueBuilder>(first->addQueue(0, "default", ""))->addFullscreenQuad(left, 0, 0);
                std::unique_ptr<RenderPassBuilder> second(pipeline->addRenderPass(width, height, "default"));
                second->addRenderTarget(output("colour"), gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, {0, 0, 1, 1});
                second->addDepthStencil("ds", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, c.clearFlags);
                std::unique_ptr<RenderQueueBuilder>(second->addQueue(0, "default", ""))->addFullscreenQuad(red, 0, 0);
            }
            pipeline->endSetup();
            const qztest::RgbaImage actual = drawAndRead("colour");
            const qztest::RgbaImage expected = computed(width, height, [&](uint32_t x, uint32_t) -> Rgba {
                const bool isRed = x < width / 2 ? c.leftRed : c.rightRed;
                return isRed ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
            });
            expectImage(std::string("depth-stencil-") + std::to_string(c.clearFlags), actual, expected, 0);
        }
    }

    // The compute pass's dispatch writes texel (x, y) of a storage texture; the raster pass after it samples the
    // texture through a full-screen quad into the surface, texel (x, y) at pixel (x, y).
    void gradientPicture() {
        if (!device->hasFeature(gfx::Feature::COMPUTE_SHADER)) GTEST_SKIP() << "no compute shaders on this GL";
        openSurface(kGradientSize, kGradientSize);
        IShaderInfo fillShader;
        fillShader.name = "gradient-fill";
        fillShader.hash = 6101;
        fillShader.glsl3 = {"", "", std::string(kFillCS)};
        fillShader.images = {IImageInfo{0, "gradient", gfx::Type::IMAGE2D, 1, gfx::MemoryAccessBit::WRITE_ONLY,
                                        gfx::ShaderStageFlagBit::COMPUTE}};
        fillShader.descriptors.resize(2);
        fillShader.descriptors[1].images = fillShader.images;
        Material *fill = material(effect(fillShader));
        Material *show = quadMaterial("gradient-show", quadVertexShader(""),
                                      "precision highp float;\nin vec2 v_uv;\nuniform sampler2D qz_spotShadowMap;\n"
                                      "out vec4 fragColor;\n"
                                      "void main() { fragColor = texture(qz_spotShadowMap, v_uv); }\n",
                                      {}, {"qz_spotShadowMap"});

        gfx::Texture *gradient = keep(device->createTexture(
            gfx::TextureInfo{gfx::TextureType::TEX2D, gfx::TextureUsageBit::STORAGE | gfx::TextureUsageBit::SAMPLED,
                             gfx::Format::RGBA8, width, height}));
        // The material's set holds the one storage image of the program, at binding 0.
        gfx::DescriptorSet *fillSet = (*fill->getPasses())[0]->getDescriptorSet();
        ASSERT_NE(fillSet, nullptr);
        const auto &bindings = fillSet->getLayout()->getBindings();
        ASSERT_EQ(bindings.size(), 1U);
        EXPECT_EQ(bindings[0].descriptorType, gfx::DescriptorType::STORAGE_IMAGE);
        fillSet->bindTexture(bindings[0].binding, gradient, 0);
        fillSet->update();

        gfx::SamplerInfo point;
        point.minFilter = gfx::Filter::POINT;
        point.magFilter = gfx::Filter::POINT;
        point.mipFilter = gfx::Filter::NONE;
        for (int frame = 0; frame < 2; ++frame) {
            pipeline->beginSetup();
            pipeline->addExternalTexture("gradient", gradient, 0x4 | 0x8);
            addOutput("shown");
            std::unique_ptr<ComputePassBuilder> compute(pipeline->addComputePass("default"));
            compute->addStorageImage("gradient", kAccessWrite, "gradient");
            std::unique_ptr<ComputeQueueBuilder>(compute->addQueue("default", ""))
                ->addDispatch(width / 8, height / 8, 1, fill, 0);
            std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(width, height, "default"));
            addOutputTarget(*pass, "shown", gfx::Color{0, 0, 0, 1});
            pass->addTexture("gradient", "qz_spotShadowMap", device->getSampler(point), 0);
            std::unique_ptr<RenderQueueBuilder>(pass->addQueue(0, "default", ""))->addFullscreenQuad(show, 0, 0);
            pipeline->endSetup();
            drawFrame();
        }
        const qztest::RgbaImage actual = read("shown");
        // The gradient of the compute shader, rounded as an 8-bit target stores it.
        const qztest::RgbaImage expected = computed(width, height, [](uint32_t x, uint32_t y) -> Rgba {
            return {unorm8(x / 63.0), unorm8(y / 63.0), unorm8(0.5), 255};
        });
        expectImage("compute-gradient", actual, expected, 2);
    }

    // The boxes are placed in clip space by their world matrices alone, so each one covers exactly a 2 x 2 pixel
    // square of its 4 x 4 cell.
    void instancedPicture() {
        ASSERT_TRUE(device->hasFeature(gfx::Feature::INSTANCED_ARRAYS));
        openSurface(kColumns * kCell, kRows * kCell);
        IShaderInfo shader;
        shader.name = "grid-box";
        shader.hash = 6007;
        shader.glsl3 = {kGridVS, solidFS("1.0, 0.25, 0.0, 1.0"), {}};
        shader.builtins.locals.blocks = {{"QZLocal", {}}};
        shader.defines = {IDefineInfo{"USE_INSTANCING", "boolean", {}, {}, {}, {}, {}}};
        shader.attributes = {IAttributeInfo{"a_position", gfx::Format::RGB32F, false, 0, false, 0, {}}};
        for (uint32_t i = 0; i < 3; ++i) {
            shader.attributes.push_back(IAttributeInfo{"a_matWorld" + std::to_string(i), gfx::Format::RGBA32F, false,
                                                       0, true, 10 + i, {"USE_INSTANCING"}});
        }
        shader.descriptors.resize(2);
        shader.descriptors[0].blocks = {IBlockInfo{0, "QZLocal", {}, gfx::ShaderStageFlagBit::VERTEX, {}}};
        EffectAsset *grid = effect(shader);

        scene = root->createScene({"grid"});
        camera = new scene::Camera(device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "grid-camera";
        if (inWindow()) {
            cameraInfo.window = onScreen;
        } else {
            scene::IRenderWindowInfo windowInfo;
            windowInfo.width = width;
            windowInfo.height = height;
            windowInfo.renderPassInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
            cameraInfo.window = root->createWindow(windowInfo);
        }
        camera->initialize(cameraInfo);
        camera->setVisibility(0xFFFFFFFFU);
        camera->attachToScene(scene);
        mesh = MeshUtils::createMesh(primitive::makeBox());

        const qztest::RgbaImage expected = computed(width, height, [](uint32_t x, uint32_t y) {
            const bool box = (x % kCell == 1 || x % kCell == 2) && (y % kCell == 1 || y % kCell == 2);
            return box ? kBox : kGridClear;
        });
        // The first frame of a grid uploads what its draws use; the second is the one judged.
        addGrid(material(grid, MacroRecord{{"USE_INSTANCING", false}}), 0);
        uint64_t plainDraws = 0;
        gridFrame(&plainDraws);
        const qztest::RgbaImage plain = gridFrame(&plainDraws);
        EXPECT_EQ(plainDraws, kBoxes);
        expectImage("grid-plain", plain, expected, 1);

        removeModels();
        addGrid(material(grid, MacroRecord{{"USE_INSTANCING", true}}), 1);
        uint64_t instancedDraws = 0;
        gridFrame(&instancedDraws);
        const qztest::RgbaImage instanced = gridFrame(&instancedDraws);
        EXPECT_GE(instancedDraws, 1U);
        EXPECT_LE(instancedDraws * 100, plainDraws) << instancedDraws << " instanced draws";
        expectImage("grid-instanced", instanced, expected, 1);
    }

private:
    void removeModels() {
        if (scene != nullptr) {
            for (const auto &model : models) scene->removeModel(model.get());
        }
        models.clear();
        nodes.clear();
    }

    void addGrid(Material *boxMaterial, uint32_t batchingScheme) {
        ASSERT_EQ((*boxMaterial->getPasses())[0]->getBatchingScheme(), batchingScheme);
        // A unit box scaled to two pixels, centred in its cell; clip space spans 2 over the surface.
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        const float sx = 2.0F * 2.0F / w;
        const float sy = 2.0F * 2.0F / h;
        for (uint32_t i = 0; i < kBoxes; ++i) {
            const float cx = -1.0F + (static_cast<float>(i % kColumns * kCell) + 2.0F) * 2.0F / w;
            const float cy = -1.0F + (static_cast<float>(i / kColumns * kCell) + 2.0F) * 2.0F / h;
            IntrusivePtr<Node> node(new Node("box"));
            node->setPosition(Vec3(cx, cy, 0.0F));
            node->setScale(Vec3(sx, sy, 0.5F));
            IntrusivePtr<scene::Model> model =
                qz::test::modelOn(node.get(), mesh->getRenderingSubMeshes()[0], boxMaterial);
            scene->addModel(model.get());
            nodes.push_back(node);
            models.push_back(model);
        }
    }

    // One frame of a pass on the surface with the scene's opaque objects; the pixels and the draws.
    qztest::RgbaImage gridFrame(uint64_t *draws) {
        scene->update(++stamp);
        pipeline->beginSetup();
        addOutput("grid");
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(width, height, "default"));
        addOutputTarget(*pass, "grid",
                        gfx::Color{kGridClear[0] / 255.0F, kGridClear[1] / 255.0F, kGridClear[2] / 255.0F, 1.0F});
        std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
        std::unique_ptr<SceneBuilder> draw(queue->addScene(camera.get(), 0x1, nullptr, scene));
        pipeline->endSetup();
        const uint64_t before = device->counters().draws.get();
        drawFrame();
        *draws = device->counters().draws.get() - before;
        return read("grid");
    }

    scene::RenderScene *scene{nullptr};
    IntrusivePtr<scene::Camera> camera;
    IntrusivePtr<Mesh> mesh;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Model>> models;
    uint32_t stamp{0};
};

// The picture graphs drawn on one kind of surface: a suite's fixture is PictureGraphsOn<Surface::...>.
template <Surface kSurface>
class PictureGraphsOn : public PictureGraphs {
protected:
    PictureGraphsOn() : PictureGraphs(kSurface) {}
};

} // namespace qz::render::pictures
