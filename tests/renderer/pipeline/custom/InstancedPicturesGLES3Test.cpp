// A thousand boxes drawn by the custom pipeline on the machine's GL, headless: once with an instanced material and
// once with a plain one. Both frames are the computed grid of boxes, and the instanced frame hands the device at
// most a hundredth of the draws of the plain one (the device's own counters). The boxes are placed in clip space
// by their world matrices alone, so each one covers exactly a 2 x 2 pixel square of its 4 x 4 cell.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "3d/misc/Primitive.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "assets/RenderingSubMesh.h"
#include "bindings/manual/ImageComparison.h"
#include "renderer/gfx-device/Texture.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Camera.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::render {
namespace {

constexpr uint32_t kColumns = 40;
constexpr uint32_t kRows = 25;
constexpr uint32_t kBoxes = kColumns * kRows;
constexpr uint32_t kCell = 4;
constexpr uint32_t kWidth = kColumns * kCell;
constexpr uint32_t kHeight = kRows * kCell;
constexpr uint8_t kBox[4] = {255, 64, 0, 255};
constexpr uint8_t kClear[4] = {0, 0, 255, 255};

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

constexpr const char *kGridFS = R"(
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.25, 0.0, 1.0); })";

IShaderInfo gridShader() {
    IShaderInfo shader;
    shader.name = "grid-box";
    shader.hash = 6007;
    shader.glsl3 = {kGridVS, kGridFS, {}};
    shader.builtins.locals.blocks = {{"QZLocal", {}}};
    shader.defines = {IDefineInfo{"USE_INSTANCING", "boolean", {}, {}, {}, {}, {}}};
    shader.attributes = {IAttributeInfo{"a_position", gfx::Format::RGB32F, false, 0, false, 0, {}}};
    for (uint32_t i = 0; i < 3; ++i) {
        shader.attributes.push_back(IAttributeInfo{"a_matWorld" + std::to_string(i), gfx::Format::RGBA32F, false, 0,
                                                   true, 10 + i, {"USE_INSTANCING"}});
    }
    shader.descriptors.resize(2);
    shader.descriptors[0].blocks = {IBlockInfo{0, "QZLocal", {}, gfx::ShaderStageFlagBit::VERTEX, {}}};
    return shader;
}

// The grid as computed: a box's 2 x 2 pixels in the middle of each cell, the clear colour elsewhere. The grid is
// the same read from either end, so the row order of the read-back does not matter.
qztest::RgbaImage expectedGrid() {
    qztest::RgbaImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.resize(static_cast<size_t>(kWidth) * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const bool box = (x % kCell == 1 || x % kCell == 2) && (y % kCell == 1 || y % kCell == 2);
            std::copy_n(box ? kBox : kClear, 4, &image.pixels[(static_cast<size_t>(y) * kWidth + x) * 4]);
        }
    }
    return image;
}

class InstancedPicturesGLES3 : public testing::Test {
protected:
    void SetUp() override {
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        owned = std::make_unique<gfx::GLES3Device>();
        ASSERT_TRUE(owned->initialize(info)) << "the headless GLES3 device did not start";
        device = owned.get();
        ASSERT_TRUE(device->hasFeature(gfx::Feature::INSTANCED_ARRAYS));
        const std::string bytes = test::layout::fixture("forward");
        module = Factory::init(device, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_NE(module, nullptr);
        root = std::make_unique<Root>(device);
        root->initialize();
        ASSERT_TRUE(root->setRenderPipeline(nullptr));
        pipeline = dynamic_cast<NativePipeline *>(root->getPipeline());
        ASSERT_NE(pipeline, nullptr);

        effect = new EffectAsset();
        effect->setName("grid-box-effect");
        ITechniqueInfo technique;
        IPassInfoFull pass;
        pass.program = "grid-box";
        technique.passes = {pass};
        effect->setTechniques({technique});
        effect->setShaders({gridShader()});
        EffectAsset::registerAsset(effect.get());
        static_cast<NativeProgramLibrary *>(getProgramLibrary())->registerEffect(effect.get());

        scene = root->createScene({"grid"});
        scene::IRenderWindowInfo windowInfo;
        windowInfo.width = kWidth;
        windowInfo.height = kHeight;
        windowInfo.renderPassInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::RGBA8});
        camera = new scene::Camera(device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "grid-camera";
        cameraInfo.window = root->createWindow(windowInfo);
        camera->initialize(cameraInfo);
        camera->setVisibility(0xFFFFFFFFU);
        camera->attachToScene(scene);
        mesh = MeshUtils::createMesh(primitive::makeBox());
    }
    void TearDown() override {
        if (device == nullptr) return;
        for (const auto &model : models) scene->removeModel(model.get());
        models.clear();
        nodes.clear();
        materials.clear();
        camera = nullptr;
        mesh = nullptr;
        EffectAsset::remove(effect.get());
        effect = nullptr;
        root.reset();
        pipeline::PipelineStateManager::destroyAll();
        if (module != nullptr) Factory::destroy(module);
        device->destroy();
    }

    void addGrid(bool instanced) {
        IMaterialInfo info;
        info.effectAsset = effect.get();
        info.defines = MacroRecord{{"USE_INSTANCING", instanced}};
        materials.emplace_back(new Material());
        materials.back()->initialize(info);
        ASSERT_EQ((*materials.back()->getPasses())[0]->getBatchingScheme(), instanced ? 1U : 0U);
        // A unit box scaled to two pixels, centred in its cell; clip space spans 2 over the target.
        const float sx = 2.0F * 2.0F / kWidth;
        const float sy = 2.0F * 2.0F / kHeight;
        for (uint32_t i = 0; i < kBoxes; ++i) {
            const float cx = -1.0F + (static_cast<float>(i % kColumns * kCell) + 2.0F) * 2.0F / kWidth;
            const float cy = -1.0F + (static_cast<float>(i / kColumns * kCell) + 2.0F) * 2.0F / kHeight;
            IntrusivePtr<Node> node(new Node("box"));
            node->setPosition(Vec3(cx, cy, 0.0F));
            node->setScale(Vec3(sx, sy, 0.5F));
            IntrusivePtr<scene::Model> model(new scene::Model());
            model->setNode(node.get());
            model->setTransform(node.get());
            model->initSubModel(0, mesh->getRenderingSubMeshes()[0], materials.back().get());
            model->setEnabled(true);
            scene->addModel(model.get());
            nodes.push_back(node);
            models.push_back(model);
        }
    }

    // One frame of a pass on the grid target with the scene's opaque objects; the pixels and the draws.
    qztest::RgbaImage frame(uint64_t *draws) {
        scene->update(++stamp);
        pipeline->beginSetup();
        pipeline->addRenderTarget("grid", gfx::Format::RGBA8, kWidth, kHeight, kResidencyManaged);
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(kWidth, kHeight, "default"));
        pass->addRenderTarget("grid", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE,
                              gfx::Color{kClear[0] / 255.0F, kClear[1] / 255.0F, kClear[2] / 255.0F, 1.0F});
        std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
        std::unique_ptr<SceneBuilder> draw(queue->addScene(camera.get(), 0x1, nullptr, scene));
        pipeline->endSetup();
        const uint64_t before = device->counters().draws.get();
        executeRenderGraph(*pipeline, pipeline->renderGraph);
        *draws = device->counters().draws.get() - before;
        gfx::Texture *target = pipeline->resourceGraph.textureOf(pipeline->resourceGraph.find("grid"));
        std::string bytes(static_cast<size_t>(kWidth) * kHeight * 4, '\0');
        if (target == nullptr) return qztest::imageFrom(bytes, kWidth, kHeight, 4, false);
        gfx::BufferTextureCopy region;
        region.texExtent = {kWidth, kHeight, 1};
        uint8_t *destinations[] = {reinterpret_cast<uint8_t *>(bytes.data())};
        device->copyTextureToBuffers(target, destinations, &region, 1);
        return qztest::imageFrom(bytes, kWidth, kHeight, 4, false);
    }

    std::unique_ptr<gfx::GLES3Device> owned;
    gfx::GLES3Device *device{nullptr};
    RenderingModule *module{nullptr};
    std::unique_ptr<Root> root;
    NativePipeline *pipeline{nullptr};
    IntrusivePtr<EffectAsset> effect;
    scene::RenderScene *scene{nullptr};
    IntrusivePtr<scene::Camera> camera;
    IntrusivePtr<Mesh> mesh;
    std::vector<IntrusivePtr<Material>> materials;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Model>> models;
    uint32_t stamp{0};
};

TEST_F(InstancedPicturesGLES3, AThousandInstancedBoxesAreThePlainPictureWithAHundredthOfTheDraws) {
    addGrid(false);
    uint64_t plainDraws = 0;
    frame(&plainDraws);
    const qztest::RgbaImage plain = frame(&plainDraws);
    EXPECT_EQ(plainDraws, kBoxes);
    const qztest::ImageComparison plainResult = qztest::compareImages("custom-grid-plain", plain, expectedGrid(), 1);
    EXPECT_TRUE(plainResult.matches) << plainResult.report;

    for (const auto &model : models) scene->removeModel(model.get());
    models.clear();
    nodes.clear();
    addGrid(true);
    uint64_t instancedDraws = 0;
    frame(&instancedDraws);
    const qztest::RgbaImage instanced = frame(&instancedDraws);
    EXPECT_GE(instancedDraws, 1U);
    EXPECT_LE(instancedDraws * 100, plainDraws) << instancedDraws << " instanced draws";
    const qztest::ImageComparison instancedResult =
        qztest::compareImages("custom-grid-instanced", instanced, expectedGrid(), 1);
    EXPECT_TRUE(instancedResult.matches) << instancedResult.report;
}

} // namespace
} // namespace qz::render
