// One frame on the machine's GL (headless): an armature of two images and a mesh, written by its display into the
// middleware's buffers, batched by the root's 2D batcher and drawn by the forward pipeline into a 64 x 64 render
// window, compared with the image this test computes: each shape's texel colour (blended by its slot's alpha)
// where the shape covers the pixel centre, the camera's clear colour elsewhere. Every channel may differ by 5/255,
// and at most 0.1 % of the pixels by more. A failing comparison leaves the actual, expected and difference images
// as PNG files beside the test log.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "2d/renderer/Batcher2d.h"
#include "2d/renderer/RenderEntity.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Texture2D.h"
#include "bindings/jswrapper/SeApi.h"
#include "editor-support/dragonbones-support/DragonBonesAdapterFixtures.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "image/Image.h"
#include "math/Vec3.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Scene.h"

namespace qz::test {
namespace {

constexpr int kSize = 64;
constexpr std::array<int, 3> kClear = {64, 128, 191}; // 0.25, 0.5, 0.75
// The page's four 16-pixel columns: solid red, green, blue and white texels.
constexpr std::array<std::array<int, 3>, 4> kColumns = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};

constexpr const char *kVS = R"(precision highp float;
in vec3 a_position;
in vec2 a_texCoord;
in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_texCoord;
  v_color = a_color;
  gl_Position = vec4(a_position.xy, 0.0, 1.0);
}
)";
constexpr const char *kFS = R"(precision mediump float;
uniform sampler2D qz_spriteTexture;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = texture(qz_spriteTexture, v_uv) * v_color; }
)";

// The armature's space in pixels about the window's centre (the node scales it by 1/32 into clip space). The red
// image, x -24 to -8, y -16 to 0; the green one at half alpha over the clear colour, x 0 to 16, y 0 to 16; the
// blue mesh, a diamond about (16, -16) of radius 9.75 (no pixel centre lies on its edges).
std::vector<uint8_t> expectedPicture() {
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    const double alpha = 127.0 / 255.0; // the green slot's alpha byte
    for (int j = 0; j < kSize; ++j) {
        for (int i = 0; i < kSize; ++i) {
            const double x = i + 0.5 - 32, y = j + 0.5 - 32;
            std::array<double, 3> c = {double(kClear[0]), double(kClear[1]), double(kClear[2])};
            if (x > -24 && x < -8 && y > -16 && y < 0) {
                c = {double(kColumns[0][0]), double(kColumns[0][1]), double(kColumns[0][2])};
            } else if (x > 0 && x < 16 && y > 0 && y < 16) {
                for (size_t k = 0; k < 3; ++k) c[k] = kColumns[1][k] * alpha + c[k] * (1 - alpha);
            } else if (std::abs(x - 16) + std::abs(y + 16) < 9.75) {
                c = {double(kColumns[2][0]), double(kColumns[2][1]), double(kColumns[2][2])};
            }
            uint8_t *p = pixels.data() + (static_cast<size_t>(j) * kSize + i) * 4;
            for (size_t k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(c[k]));
            p[3] = 255;
        }
    }
    return pixels;
}

bool savePng(const std::vector<uint8_t> &rgba, const std::string &path) {
    // Image rows run from the top: flip GL's rows.
    std::vector<uint8_t> rows(rgba.size());
    for (int j = 0; j < kSize; ++j) {
        std::memcpy(rows.data() + static_cast<size_t>(kSize - 1 - j) * kSize * 4, rgba.data() + static_cast<size_t>(j) * kSize * 4, kSize * 4);
    }
    IntrusivePtr<Image> image(new Image());
    return image->initWithRawData(rows.data(), static_cast<uint32_t>(rows.size()), kSize, kSize) &&
           image->saveImageToPNG(path, false);
}

class DragonBonesPixelsGLES3Test : public gfx::testing_gles3::GLES3DeviceTest {
protected:
    void SetUp() override {
        engine = std::make_unique<se::ScriptEngine>();
        engine->queueRegistration([](se::Object *) { return true; });
        ASSERT_TRUE(engine->boot());
        GLES3DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        root = std::make_unique<Root>(device);
        root->initialize();
        pipeline = new pipeline::ForwardPipeline();
        ASSERT_TRUE(pipeline->initialize({}));
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        builtins.initBuiltinRes();
        library.define(spriteProgram());
        effect = new EffectAsset();
        effect->setName("dragonbones-pixels");
        IPassInfoFull pass;
        pass.program = "dragonbones-pixels";
        BlendTargetInfo blend;
        blend.blend = true;
        pass.blendState = BlendStateInfo{};
        pass.blendState->targets = BlendTargetInfoList{blend};
        // Armatures are drawn from both sides, as 2D materials are.
        pass.rasterizerState = RasterizerStateInfo{};
        pass.rasterizerState->cullMode = gfx::CullMode::NONE;
        effect->setTechniques({ITechniqueInfo{{pass}, {}}});
        IMaterialInfo materialInfo;
        materialInfo.effectAsset = effect.get();
        material = new Material();
        material->initialize(materialInfo);

        window = boxWindow(*root, "dragonbones-pixels");
        scene = new Scene("pixels");
        activate(scene.get());
        scene->_load();
        camera = new scene::Camera(device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "pixels";
        cameraInfo.window = window;
        camera->initialize(cameraInfo);
        camera->attachToScene(scene->getRenderScene());
        camera->setClearFlag(7);
        camera->setClearColor(gfx::Color{0.25F, 0.5F, 0.75F, 1.0F});

        page = new Texture2D();
        ITexture2DCreateInfo info;
        info.width = info.height = kSize;
        page->reset(info);
        page->setFilters(gfx::Filter::POINT, gfx::Filter::POINT);
        std::vector<uint8_t> texels(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                uint8_t *t = texels.data() + (static_cast<size_t>(y) * kSize + x) * 4;
                const auto &c = kColumns[static_cast<size_t>(x / 16)];
                t[0] = static_cast<uint8_t>(c[0]);
                t[1] = static_cast<uint8_t>(c[1]);
                t[2] = static_cast<uint8_t>(c[2]);
                t[3] = 255;
            }
        }
        page->uploadData(std::span<const uint8_t>(texels));
    }
    void TearDown() override {
        if (dragonBones::QZFactory::isInit()) {
            dragonBones::QZFactory::getFactory()->clear(true);
            dragonBones::QZFactory::destroyFactory();
        }
        entity = nullptr;
        node = nullptr;
        middleware::MiddlewareManager::destroyInstance();
        middlewarePage = nullptr;
        if (root) root->getBatcher2D()->syncRootNodesToNative({});
        camera = nullptr;
        scene = nullptr;
        material = nullptr;
        page = nullptr;
        if (effect) EffectAsset::remove(effect.get());
        effect = nullptr;
        root.reset();
        pipeline = nullptr;
        GLES3DeviceTest::TearDown();
        engine.reset();
    }

    static IShaderInfo spriteProgram() {
        IShaderInfo shader = programWithBlocks("dragonbones-pixels", {});
        shader.glsl3 = {kVS, kFS, {}};
        shader.attributes = {IAttributeInfo{"a_position", gfx::Format::RGB32F, false, 0, false, 0, {}},
                             IAttributeInfo{"a_texCoord", gfx::Format::RG32F, false, 0, false, 0, {}},
                             IAttributeInfo{"a_color", gfx::Format::RGBA8, true, 0, false, 0, {}}};
        shader.defines = {IDefineInfo{"TWO_COLORED", "boolean", {}, {}, {}, {}, {}},
                          IDefineInfo{"USE_LOCAL", "boolean", {}, {}, {}, {}, {}}};
        shader.builtins.locals.samplerTextures = {IBuiltin{"qz_spriteTexture", {}}};
        return shader;
    }

    std::unique_ptr<se::ScriptEngine> engine;
    std::unique_ptr<Root> root;
    IntrusivePtr<pipeline::ForwardPipeline> pipeline;
    ProgramLib library;
    BuiltinResMgr builtins;
    IntrusivePtr<EffectAsset> effect;
    IntrusivePtr<Material> material;
    scene::RenderWindow *window{nullptr};
    IntrusivePtr<Scene> scene;
    IntrusivePtr<scene::Camera> camera;
    IntrusivePtr<Texture2D> page;
    IntrusivePtr<middleware::Texture2D> middlewarePage;
    IntrusivePtr<Node> node;
    IntrusivePtr<RenderEntity> entity;
};

TEST_F(DragonBonesPixelsGLES3Test, TwoImagesAndAMeshDrawnThroughTheBatcherMatchTheComputedPicture) {
    middlewarePage = new middleware::Texture2D();
    middlewarePage->setPixelsWide(kSize);
    middlewarePage->setPixelsHigh(kSize);
    middlewarePage->setRealTexture(page.get());
    dragonBones::QZFactory *factory = dragonBones::QZFactory::getFactory();
    ASSERT_NE(factory->parseDragonBonesData(kDuoJson, "duo"), nullptr);
    ASSERT_NE(factory->parseTextureAtlasData(kDuoAtlas, middlewarePage.get(), "duo"), nullptr);

    node = new Node("armature");
    activate(node.get());
    scene->addChild(node.get());
    node->setScale(Vec3(1.0F / 32, 1.0F / 32, 1));
    entity = new RenderEntity(RenderEntityType::DYNAMIC);
    entity->setNode(node.get());
    entity->attrs().flags |= EntityAttrs::ENABLED;
    dragonBones::QZArmatureDisplay *display = factory->buildArmatureDisplay("pic", "duo");
    ASSERT_NE(display, nullptr);
    display->setRenderEntity(entity.get());
    display->setMaterial(material.get());
    factory->add(display->armature());

    middleware::MiddlewareManager *manager = middleware::MiddlewareManager::getInstance();
    manager->update(1.0F / 60);
    manager->render(1.0F / 60);
    ASSERT_EQ(entity->getDynamicRenderDrawInfos().size(), 1U); // one texture, one blend mode: one draw
    root->getBatcher2D()->syncRootNodesToNative({scene.get()});
    root->frameMove(1.0F / 60, 1);

    std::vector<uint8_t> actual = readBack(window->getFramebuffer()->getColorTextures()[0], kSize, kSize);
    const std::vector<uint8_t> expected = expectedPicture();
    std::vector<uint8_t> difference(actual.size());
    int off = 0;
    std::string first;
    for (size_t p = 0; p < actual.size() / 4; ++p) {
        bool bad = false;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(actual[p * 4 + c]) - int(expected[p * 4 + c]));
            difference[p * 4 + c] = static_cast<uint8_t>(std::min(255, d * 8));
            bad = bad || d > 5;
        }
        difference[p * 4 + 3] = 255;
        actual[p * 4 + 3] = 255;
        if (bad && off++ == 0) {
            first = "pixel (" + std::to_string(p % kSize) + ", " + std::to_string(p / kSize) + "): " +
                    std::to_string(actual[p * 4]) + "," + std::to_string(actual[p * 4 + 1]) + "," +
                    std::to_string(actual[p * 4 + 2]) + " expected " + std::to_string(expected[p * 4]) + "," +
                    std::to_string(expected[p * 4 + 1]) + "," + std::to_string(expected[p * 4 + 2]);
        }
    }
    const int allowed = kSize * kSize / 1000; // 0.1 %
    if (off > allowed) {
        const std::string base = std::string(QZ_BINARY_DIR) + "/Testing/Temporary/dragonbones-pixels";
        savePng(actual, base + "-actual.png");
        savePng(expected, base + "-expected.png");
        savePng(difference, base + "-difference.png");
        ADD_FAILURE() << off << " pixels differ by more than 5/255, first " << first << "; images at " << base
                      << "-{actual,expected,difference}.png";
    }
}

} // namespace
} // namespace qz::test
