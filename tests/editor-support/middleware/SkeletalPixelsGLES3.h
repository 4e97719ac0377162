// One frame of a skeletal object on the machine's GL (headless), shared by the skeletal runtimes' picture tests: a
// root with the forward pipeline, a 64 x 64 render window cleared to (0.25, 0.5, 0.75), the material skeletal draws
// use (the page's texel times the vertex colour, blended, both sides drawn, as 2D materials are), a scene with its
// camera and the atlas page of four 16-pixel columns (solid red, green, blue and white texels) as a texture. A test
// builds its object on `entity`, draws one frame with drawFrame() and compares the read-back with its picture:
// every channel may differ by 5/255, at most 0.1 % of the pixels by more, and a failing comparison leaves the
// actual, expected and difference images as PNG files beside the test log.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "2d/Batcher2dFixtures.h"
#include "2d/renderer/Batcher2d.h"
#include "2d/renderer/RenderEntity.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Texture2D.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/ImageComparison.h"
#include "editor-support/middleware/BootedScriptEngine.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/Texture2D.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/PassFixtures.h"
#include "scene/Material.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Scene.h"

namespace qz::test {

class SkeletalPixelsGLES3Test : public gfx::testing_gles3::GLES3DeviceTest {
public:
    static constexpr int kSize = 64;
    static constexpr std::array<int, 3> kClear = {64, 128, 191}; // 0.25, 0.5, 0.75
    static constexpr std::array<std::array<int, 3>, 4> kColumns = {
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};

protected:
    // `name` names the program, the effect, the window and the images a failure leaves.
    explicit SkeletalPixelsGLES3Test(std::string name) : _name(std::move(name)) {}

    void SetUp() override {
        engine = qz::test::bootedScriptEngine();
        ASSERT_NE(engine, nullptr);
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
        effect->setName(_name);
        IPassInfoFull pass;
        pass.program = _name;
        BlendTargetInfo blend;
        blend.blend = true;
        pass.blendState = BlendStateInfo{};
        pass.blendState->targets = BlendTargetInfoList{blend};
        pass.rasterizerState = RasterizerStateInfo{};
        pass.rasterizerState->cullMode = gfx::CullMode::NONE;
        effect->setTechniques({ITechniqueInfo{{pass}, {}}});
        IMaterialInfo materialInfo;
        materialInfo.effectAsset = effect.get();
        material = new Material();
        material->initialize(materialInfo);

        window = boxWindow(*root, _name);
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
        middlewarePage = new middleware::Texture2D();
        middlewarePage->setPixelsWide(kSize);
        middlewarePage->setPixelsHigh(kSize);
        middlewarePage->setRealTexture(page.get());
    }

    // What the runtime under test holds goes first, as it draws through the objects below; its shared data goes
    // after the middleware, which may still hold objects drawn from it.
    virtual void releaseSkeletal() {}
    virtual void releaseSkeletalData() {}

    void TearDown() override {
        releaseSkeletal();
        entity = nullptr;
        node = nullptr;
        middleware::MiddlewareManager::destroyInstance();
        releaseSkeletalData();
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

    // The node `nodeName` in the scene and the dynamic entity on it that the skeletal object draws through.
    void makeEntity(const char *nodeName) {
        node = new Node(nodeName);
        activate(node.get());
        scene->addChild(node.get());
        entity = new RenderEntity(RenderEntityType::DYNAMIC);
        entity->setNode(node.get());
        entity->attrs().flags |= EntityAttrs::ENABLED;
    }

    // One middleware step and one frame; the object must have handed the entity exactly one draw (one texture,
    // one blend mode).
    void drawFrame() {
        middleware::MiddlewareManager *manager = middleware::MiddlewareManager::getInstance();
        manager->update(1.0F / 60);
        manager->render(1.0F / 60);
        ASSERT_EQ(entity->getDynamicRenderDrawInfos().size(), 1U);
        root->getBatcher2D()->syncRootNodesToNative({scene.get()});
        root->frameMove(1.0F / 60, 1);
    }

    // The window's pixels against `expected` (RGBA rows from the bottom, as GL reads them back).
    void expectPicture(const std::vector<uint8_t> &expected) {
        const std::vector<uint8_t> actual = readBack(window->getFramebuffer()->getColorTextures()[0], kSize, kSize);
        const auto image = [](const std::vector<uint8_t> &rgba) {
            return qztest::imageFrom(std::string(rgba.begin(), rgba.end()), kSize, kSize, 4, true);
        };
        const qztest::ImageComparison result = qztest::compareImages(_name, image(actual), image(expected), 3, 5, 0.001);
        EXPECT_TRUE(result.matches) << result.report;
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

private:
    IShaderInfo spriteProgram() const {
        static constexpr const char *kVS = R"(precision highp float;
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
        static constexpr const char *kFS = R"(precision mediump float;
uniform sampler2D qz_spriteTexture;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = texture(qz_spriteTexture, v_uv) * v_color; }
)";
        IShaderInfo shader = programWithBlocks(_name, {});
        shader.glsl3 = {kVS, kFS, {}};
        shader.attributes = {IAttributeInfo{"a_position", gfx::Format::RGB32F, false, 0, false, 0, {}},
                             IAttributeInfo{"a_texCoord", gfx::Format::RG32F, false, 0, false, 0, {}},
                             IAttributeInfo{"a_color", gfx::Format::RGBA8, true, 0, false, 0, {}}};
        shader.defines = {IDefineInfo{"TWO_COLORED", "boolean", {}, {}, {}, {}, {}},
                          IDefineInfo{"USE_LOCAL", "boolean", {}, {}, {}, {}, {}}};
        shader.builtins.locals.samplerTextures = {IBuiltin{"qz_spriteTexture", {}}};
        return shader;
    }

    std::string _name;
};

} // namespace qz::test
