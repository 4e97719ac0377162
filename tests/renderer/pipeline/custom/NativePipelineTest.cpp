// The custom pipeline installed by a root on the recording device: its resources by name, its macros and
// activation, builders that outlive their setup, operations refused for a camera outside a render scene, writes by
// name the layout graph cannot take, and the light and shadow values its setters write.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeBuiltinUtils.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "renderer/pipeline/custom/RenderGraphWrites.h"
#include "scene/Camera.h"
#include "scene/DebugView.h"
#include "scene/Light.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"
#include "scene/Shadows.h"

namespace qz::render {
namespace {

using gfx::test::captureLog;

// Counts matches of part, starting each search one character after the last match, so overlapping
// ones count too: "aa" is found twice in "aaa". The tests use it on captured logs to check that a
// message came once per refused call.
size_t occurrences(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Builds the device, then the module, then the root, and takes them down in the reverse order.
// Subclasses change the device's limit or the layout fixture through the two virtual methods.
// SetUp can call these because the object is complete by then; in a constructor the base versions
// would run.
class NativePipelineTest : public testing::Test {
protected:
    void SetUp() override {
        device = new gfx::test::RecordingDevice();
        // The limits are set before initialize and before the factory sees the device, since the
        // macros and buffer sizes the tests check are derived from them.
        device->chosenCaps.maxVertexUniformVectors = 1024;
        device->chosenCaps.maxFragmentUniformVectors = fragmentVectors();
        device->chosenCaps.uboOffsetAlignment = 256;
        ASSERT_TRUE(device->initialize({}));
        module = Factory::init(device, test::layout::fixtureBytes(fixtureName()));
        ASSERT_NE(module, nullptr);
        root = std::make_unique<Root>(device);
        root->initialize();
    }
    void TearDown() override {
        // The root goes first because it holds the installed pipeline, which works with the module
        // and the device. A test may already have reset it; a second reset does nothing.
        root.reset();
        if (module != nullptr) Factory::destroy(module);
        gfx::test::shutDown(device);
    }
    virtual uint32_t fragmentVectors() const { return 1024; }
    virtual const char *fixtureName() const { return "forward"; }

    NativePipeline *install() {
        // A null argument makes the root take its pipeline from the factory. The result is null
        // both when activation fails and when the pipeline is of another class, so each test
        // checks it before use. The root keeps ownership.
        if (!root->setRenderPipeline(nullptr)) return nullptr;
        return dynamic_cast<NativePipeline *>(root->getPipeline());
    }

    const LayoutGraphData &layoutGraph() const {
        // Reads the library that is current now, so it can be called only between the factory's
        // init and destroy.
        return static_cast<NativeProgramLibrary *>(getProgramLibrary())->layoutGraph;
    }

    // The four floats written under the uniform's name, or none.
    std::vector<float> floatsOf(const BindingData &data, const char *name) const {
        // A name that was not written gives an empty list, which the tests can tell from values
        // written as zero.
        auto it = data.constants.find(findUniformId(layoutGraph(), name));
        if (it == data.constants.end()) return {};
        // The length comes from the stored bytes and is not fixed at four: a single float gives
        // one value, an array of two vectors gives eight.
        std::vector<float> values(it->second.size() / sizeof(float));
        std::memcpy(values.data(), it->second.data(), values.size() * sizeof(float));
        return values;
    }
    // Constants are stored by uniform id, so each id is searched for in the name table to get its
    // name back. The order follows the containers; sort the result before comparing it with a
    // list.
    std::vector<std::string> namesWritten(const BindingData &data) const {
        std::vector<std::string> names;
        const LayoutGraphData &g = layoutGraph();
        for (const auto &[id, bytes] : data.constants) {
            for (const auto &[name, uniformID] : g.uniformIds) {
                if (uniformID == id) names.emplace_back(name);
            }
        }
        return names;
    }

    gfx::test::RecordingDevice *device = nullptr;
    RenderingModule *module = nullptr;
    std::unique_ptr<Root> root;
};

TEST_F(NativePipelineTest, ResourcesAreKeptByNameAcrossSetups) {
    NativePipeline *p = install();
    ASSERT_NE(p, nullptr);
    // A reference to the live graph, so the checks below see each later change.
    const ResourceGraph &g = p->resourceGraph;

    const uint32_t ds = p->addDepthStencil("ds", gfx::Format::DEPTH_STENCIL, 64, 32, kResidencyManaged);
    ASSERT_NE(ds, kNullId);
    for (const char *name : {"ds", "ds/depth", "ds/stencil"}) EXPECT_TRUE(p->containsResource(name)) << name;
    // The resource has a child vertex for each plane, depth as the first out-edge and stencil as
    // the second. Line order matters to the checks that index outEdges.
    EXPECT_EQ(g.vertices[ds].outEdges.size(), 2U);
    EXPECT_EQ(g.names[g.vertices[ds].outEdges[1]], "ds/stencil");

    // A second add of a name is an update of the same resource, its views following.
    const uint32_t rt = p->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    EXPECT_EQ(p->addRenderTarget("colour", gfx::Format::RGBA8, 128, 32, kResidencyManaged), rt);
    // The id stays the same while the description takes the new width, so ids held by other code
    // remain valid.
    EXPECT_EQ(g.descs[rt].width, 128U);
    EXPECT_EQ(p->addDepthStencil("ds", gfx::Format::DEPTH_STENCIL, 80, 40, kResidencyManaged), ds);
    EXPECT_EQ(g.descs[g.vertices[ds].outEdges[0]].width, 80U);

    const uint32_t buffer = p->addBuffer("particles", 4096, 0, kResidencyManaged);
    EXPECT_EQ(g.descs[buffer].width, 4096U);
    // A buffer keeps its size in bytes as the width; height and dimension stay zero.
    EXPECT_EQ(g.descs[buffer].height, 0U);
    EXPECT_EQ(g.descs[buffer].dimension, 0U);
    p->updateBuffer("particles", 8192);
    EXPECT_EQ(g.descs[buffer].width, 8192U);

    const uint32_t tile = p->addTexture("tile", gfx::TextureType::TEX2D, gfx::Format::RGBA8, 16, 16, 1, 1, 1,
                                        gfx::SampleCount::X1, 0, kResidencyMemoryless);
    EXPECT_NE(g.descs[tile].textureFlags & 0x10U, 0U) << "memoryless";
    EXPECT_EQ(p->addResource("volume", 3, gfx::Format::R8, 8, 8, 4, 1, 1, gfx::SampleCount::X1, 0, kResidencyManaged),
              tile + 1);
    // A volume keeps its depth in this field, where an array texture keeps its layer count.
    EXPECT_EQ(g.descs[tile + 1].depthOrArraySize, 4U);

    // What this pipeline does not have: custom kinds (no context), a window without colour, an external texture
    // not given.
    EXPECT_EQ(p->addCustomTexture("custom", gfx::TextureInfo{}, "kind"), kNullId);
    EXPECT_EQ(p->addCustomBuffer("custom", gfx::BufferInfo{}, "kind"), kNullId);
    std::string log = captureLog(
        [&] { EXPECT_EQ(p->addRenderWindow("window", gfx::Format::RGBA8, 4, 4, nullptr, ""), kNullId); });
    EXPECT_NE(log.find("addRenderWindow window: the window has no colour texture"), std::string::npos) << log;
    log = captureLog([&] { EXPECT_EQ(p->addExternalTexture("external", nullptr, 0), kNullId); });
    EXPECT_NE(log.find("the texture is missing"), std::string::npos) << log;
    // A refused add must not leave its name behind, or later look-ups would find a resource with
    // nothing in it.
    EXPECT_FALSE(p->containsResource("window"));

    // Starting a setup empties the render graph but keeps the resource graph, so passes are
    // described anew in each setup while resources and their ids carry over.
    const uint32_t before = g.numVertices();
    p->beginSetup();
    p->endSetup();
    p->beginSetup();
    EXPECT_EQ(g.numVertices(), before);
    EXPECT_EQ(g.find("colour"), rt);
    EXPECT_EQ(p->renderGraph.numVertices(), 0U);
}

// Makes device objects for the custom types "probe-atlas" (textures) and "particles" (buffers) and refuses others.
class DeviceCustomResources : public CustomResourceContext {
public:
    // The device pointer is borrowed: the fixture's device has to outlive this context.
    explicit DeviceCustomResources(gfx::Device *device) : device(device) {}
    IntrusivePtr<gfx::Buffer> createCustomBuffer(const std::string &type, const gfx::BufferInfo &info) override {
        ++made;
        // A null result for another type is how the context refuses; the pipeline then adds no
        // resource and returns kNullId.
        return type == "particles" ? IntrusivePtr<gfx::Buffer>(device->createBuffer(info)) : nullptr;
    }
    IntrusivePtr<gfx::Texture> createCustomTexture(const std::string &type, const gfx::TextureInfo &info) override {
        ++made;
        return type == "probe-atlas" ? IntrusivePtr<gfx::Texture>(device->createTexture(info)) : nullptr;
    }
    gfx::Device *device;
    int made{0};
};

TEST_F(NativePipelineTest, CustomResourcesComeFromTheContextAndExternalTexturesCanBeReplaced) {
    NativePipeline *p = install();
    ASSERT_NE(p, nullptr);
    ResourceGraph &g = p->resourceGraph;
    gfx::TextureInfo atlasInfo;
    atlasInfo.type = gfx::TextureType::TEX2D_ARRAY;
    atlasInfo.usage = gfx::TextureUsageBit::SAMPLED | gfx::TextureUsageBit::STORAGE;
    atlasInfo.format = gfx::Format::RGBA16F;
    atlasInfo.width = 256;
    atlasInfo.height = 128;
    atlasInfo.layerCount = 6;
    atlasInfo.levelCount = 3;
    gfx::BufferInfo particleInfo;
    particleInfo.usage = gfx::BufferUsageBit::STORAGE | gfx::BufferUsageBit::TRANSFER_DST;
    particleInfo.size = 4096;

    // Without a context nothing is made, whatever the name.
    EXPECT_EQ(p->addCustomTexture("atlas", atlasInfo, "probe-atlas"), kNullId);
    // The refused add leaves no trace, so the same name can be added once a context is there.
    EXPECT_FALSE(p->containsResource("atlas"));

    // The pipeline gets a share of the context, so it can go on asking it for objects in later
    // adds.
    auto context = std::make_shared<DeviceCustomResources>(device);
    p->customResources = context;
    const uint32_t atlas = p->addCustomTexture("atlas", atlasInfo, "probe-atlas");
    ASSERT_NE(atlas, kNullId);
    EXPECT_TRUE(g.holds<CustomTextureTag>(atlas));
    // The residency is external because the context made the texture.
    EXPECT_EQ(g.residencies[atlas], kResidencyExternal);
    // Kept to compare with later: the same pointer means the texture was reused, another one that
    // it was made again.
    const gfx::Texture *made = g.textureOf(atlas);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getWidth(), 256U);
    // The description is the texture's: a 2D array of six layers and three levels, sampled and stored into.
    const ResourceDesc &desc = g.descs[atlas];
    EXPECT_EQ(desc.dimension, 2U);
    EXPECT_EQ(desc.width, 256U);
    EXPECT_EQ(desc.height, 128U);
    // The six layers land in the field shared with the depth of volumes.
    EXPECT_EQ(desc.depthOrArraySize, 6U);
    EXPECT_EQ(desc.mipLevels, 3U);
    EXPECT_EQ(desc.format, gfx::Format::RGBA16F);
    EXPECT_EQ(desc.viewType, static_cast<uint32_t>(gfx::TextureType::TEX2D_ARRAY));
    EXPECT_EQ(desc.flags, 0x8U | 0x4U) << "sampled and storage";

    // The same name again with the same description keeps the texture; another size makes a new one.
    EXPECT_EQ(p->addCustomTexture("atlas", atlasInfo, "probe-atlas"), atlas);
    EXPECT_EQ(g.textureOf(atlas), made);
    atlasInfo.width = 512;
    EXPECT_EQ(p->addCustomTexture("atlas", atlasInfo, "probe-atlas"), atlas);
    // Only the texture is replaced. The vertex id stays, as the check on the returned id shows, so
    // users of the resource pick up the new texture by the old id.
    EXPECT_NE(g.textureOf(atlas), made);
    EXPECT_EQ(g.textureOf(atlas)->getWidth(), 512U);
    EXPECT_EQ(g.descs[atlas].width, 512U);

    const uint32_t particles = p->addCustomBuffer("particles", particleInfo, "particles");
    ASSERT_NE(particles, kNullId);
    EXPECT_TRUE(g.holds<CustomBufferTag>(particles));
    EXPECT_EQ(g.descs[particles].width, 4096U);
    EXPECT_EQ(g.descs[particles].flags, 0x4U | 0x200U) << "storage and transfer target";

    // A type the context cannot make adds nothing and says so.
    const std::string log = captureLog([&] { EXPECT_EQ(p->addCustomTexture("odd", atlasInfo, "nothing"), kNullId); });
    EXPECT_NE(log.find("addCustomTexture odd: no texture of the custom type nothing"), std::string::npos) << log;
    EXPECT_FALSE(p->containsResource("odd"));

    // An external texture takes the texture it is updated with, described anew; other kinds are left alone.
    gfx::TextureInfo small;
    small.usage = gfx::TextureUsageBit::SAMPLED;
    small.format = gfx::Format::RGBA8;
    // One description serves for both textures, 16 wide for the first and 32 for the second, so
    // the width tells which of them the graph describes.
    small.width = small.height = 16;
    IntrusivePtr<gfx::Texture> first(device->createTexture(small));
    small.width = 32;
    IntrusivePtr<gfx::Texture> second(device->createTexture(small));
    const uint32_t external = p->addExternalTexture("video", first.get(), 0x8);
    ASSERT_NE(external, kNullId);
    p->updateExternalTexture("video", second.get());
    EXPECT_EQ(g.textureOf(external), second.get());
    EXPECT_EQ(g.descs[external].width, 32U);
    EXPECT_EQ(g.descs[external].flags, 0x8U) << "the flags it was added with stay";
    // Null is ignored: the second texture stays in place.
    p->updateExternalTexture("video", nullptr);
    EXPECT_EQ(g.textureOf(external), second.get());
    const uint32_t rt = p->addRenderTarget("colour", gfx::Format::RGBA8, 64, 32, kResidencyManaged);
    // The target is managed by the pipeline, so the update does nothing. Its width stays 64,
    // although the texture offered is 16 wide.
    p->updateExternalTexture("colour", first.get());
    EXPECT_TRUE(g.holds<ManagedTextureTag>(rt));
    EXPECT_EQ(g.descs[rt].width, 64U);
}

TEST_F(NativePipelineTest, MacrosOfTheActivationAndTheirKinds) {
    NativePipeline *p = install();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->getMacroBool("QZ_SUPPORT_CASCADED_SHADOW_MAP"));
    // Zero is also the answer for an unknown name below, so it does not tell whether a macro was
    // set.
    EXPECT_EQ(p->getMacroInt("QZ_SHADOW_TYPE"), 0);
    EXPECT_EQ(p->getMacroInt("unknown"), 0);
    EXPECT_EQ(p->getMacroString("unknown"), "");
    // A macro asked for as another kind raises: the script bindings turn that into a failed call.
    EXPECT_THROW(p->getMacroInt("QZ_SUPPORT_CASCADED_SHADOW_MAP"), std::bad_variant_access);
    // Macros set by hand go through the same getters as those of the activation, each kept as the
    // kind it was set with.
    p->setMacroString("QZ_NAME", "x");
    EXPECT_EQ(p->getMacroString("QZ_NAME"), "x");
    p->setValue("QZ_COUNT", 3);
    EXPECT_EQ(p->getMacroInt("QZ_COUNT"), 3);
    // The number is the limit the fixture gave the device, so the header text follows the device
    // too.
    EXPECT_NE(p->getConstantMacros().find("#define QZ_DEVICE_MAX_FRAGMENT_UNIFORM_VECTORS 1024\n"), std::string::npos);

    // The light constants: one slot per light, rounded up to the device's offset alignment.
    EXPECT_EQ(p->renderContext.lightBuffer.elementSize, 256U);
    // One uniform buffer per block of each vertex's own set.
    ASSERT_EQ(p->renderContext.layoutResources.size(), 2U);
    // The pass has the blocks for globals, camera, shadow and cascades; the phase below it has
    // only the light's. The samplers of the pass get no buffer.
    EXPECT_EQ(p->renderContext.layoutResources[0].uniformBlocks.size(), 4U);
    EXPECT_EQ(p->renderContext.layoutResources[1].uniformBlocks.size(), 1U);
}

class NativePipelineFewVectorsTest : public NativePipelineTest {
protected:
    // One below the 99 that cascades need, so this checks the edge of the limit; the base
    // fixture's 1024 covers the other side.
    uint32_t fragmentVectors() const override { return 98; }
};

TEST_F(NativePipelineFewVectorsTest, CascadesNeedNinetyNineFragmentVectors) {
    NativePipeline *p = install();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->getMacroBool("QZ_SUPPORT_CASCADED_SHADOW_MAP"));
    // The scene data has to agree with the macro, or shaders and the code that fills their shadow
    // values would differ on cascades.
    EXPECT_FALSE(p->getPipelineSceneData()->getCSMSupported());
}

class NativePipelineWithoutLightBlockTest : public NativePipelineTest {
protected:
    // The minimal layout has one pass without sets. It is a valid archive, so the module in SetUp
    // is made, but it has no uniform blocks for the pipeline's activation to find.
    const char *fixtureName() const override { return "minimal"; }
};

// The root deletes a pipeline that failed to activate; the factory forgets it then and makes a new one next time.
TEST_F(NativePipelineWithoutLightBlockTest, ActivationFailsAndTheFactoryForgetsThePipeline) {
    const std::string log = captureLog([&] { EXPECT_FALSE(root->setRenderPipeline(nullptr)); });
    EXPECT_NE(log.find("the layout graph has no block QZForwardLight"), std::string::npos) << log;
    EXPECT_EQ(root->getPipeline(), nullptr);
    Pipeline *fresh = Factory::createPipeline();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Factory::createPipeline(), fresh);
    // The test asked the factory for this pipeline directly and the root never had it, so the test
    // deletes it, while the module is still there.
    delete fresh;
}

TEST_F(NativePipelineTest, BuildersRefuseWorkOutsideTheirSetup) {
    NativePipeline *p = install();
    ASSERT_NE(p, nullptr);
    p->beginSetup();
    // Builders belong to the caller, here held by unique_ptr, and may live longer than the setup
    // they were made in.
    std::unique_ptr<RenderPassBuilder> pass(p->addRenderPass(64, 32, "default"));
    ASSERT_NE(pass, nullptr);
    std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(pass->getName(), "default");

    // The new setup empties the render graph, so the ids held by the two builders no longer name
    // their nodes. Each call through them has to be refused before it touches the graph.
    p->beginSetup();
    const std::string log = captureLog([&] {
        pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
        queue->setFloat("testFloat", 1.0F);
        EXPECT_EQ(pass->addQueue(0, "default", ""), nullptr);
    });
    // One message for each of the three calls; the one that should return a builder returns null.
    EXPECT_EQ(occurrences(log, "the builder belongs to an earlier setup of the render graph"), 3U) << log;
    EXPECT_NE(log.find("addRenderTarget: the builder"), std::string::npos) << log;
    EXPECT_EQ(p->renderGraph.numVertices(), 0U);

    // The same once the pipeline itself is gone.
    std::unique_ptr<RenderPassBuilder> late(p->addRenderPass(64, 32, "default"));
    // The pipeline goes with the root, so p dangles from here on and only the builder may be used.
    // It has to notice by itself that its pipeline is gone.
    root.reset();
    EXPECT_NE(captureLog([&] { late->setName("x"); }).find("earlier setup"), std::string::npos);
}

TEST_F(NativePipelineTest, ACameraOutsideARenderSceneIsRefused) {
    NativePipeline *p = install();
    ASSERT_NE(p, nullptr);
    p->beginSetup();
    std::unique_ptr<RenderPassBuilder> pass(p->addRenderPass(64, 32, "default"));
    std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
    // Created on its own and attached to no scene, which is the state the three calls below must
    // refuse.
    IntrusivePtr<scene::Camera> camera = new scene::Camera(device);
    scene::ICameraInfo info;
    info.name = "loose";
    camera->initialize(info);
    IntrusivePtr<scene::PointLight> light = new scene::PointLight();
    // Taken after the pass and the queue were added, so a growth in the count could come only from
    // the calls below.
    const uint32_t vertices = p->renderGraph.numVertices();
    const std::string log = captureLog([&] {
        queue->addSceneOfCamera(camera.get(), LightInfo{}, 0);
        queue->addDraw3D(camera.get(), {}, 0);
        queue->setBuiltinPointLightConstants(light.get(), camera.get());
        // A missing camera has a message of its own, so the log holds three refusals for the loose
        // camera and one for this call.
        queue->addSceneOfCamera(nullptr, LightInfo{}, 0);
    });
    EXPECT_EQ(occurrences(log, "belongs to no render scene"), 3U) << log;
    EXPECT_NE(log.find("addSceneOfCamera: the camera is missing"), std::string::npos) << log;
    EXPECT_EQ(p->renderGraph.numVertices(), vertices);
    // Index 1 is the queue: the pass was added first and took 0. The refused light call must not
    // have written some of its constants before it gave up.
    EXPECT_TRUE(p->renderGraph.bindings[1].constants.empty());

    // In a scene the same calls go through.
    camera->attachToScene(root->createScene({"scene"}));
    // The same arguments now add exactly one vertex, so it was the missing scene that stopped the
    // first call.
    queue->addSceneOfCamera(camera.get(), LightInfo{}, 0);
    EXPECT_EQ(p->renderGraph.numVertices(), vertices + 1);
}

TEST_F(NativePipelineTest, WritesTheLayoutGraphCannotTakeAreDroppedAndLogged) {
    ASSERT_NE(install(), nullptr);
    const LayoutGraphData &g = layoutGraph();
    BindingData data;
    // testFloat belongs to no uniform block; forwardGraph lists it only in the index of uniform
    // names. A write by name needs no more than that entry.
    writeFloat(data, g, "testFloat", 1.0F);
    EXPECT_EQ(floatsOf(data, "testFloat"), std::vector<float>({1.0F}));
    // A single float is stored as its four bytes, without padding to a vector.
    EXPECT_EQ(data.constants.begin()->second.size(), 4U);

    // An unknown name is logged the first time only; nothing is stored.
    std::string log = captureLog([&] {
        writeVec4(data, g, "nowhere", Vec4(1, 2, 3, 4));
        writeVec4(data, g, "nowhere", Vec4(1, 2, 3, 4));
        writeTexture(data, g, "noTexture", nullptr);
    });
    EXPECT_EQ(occurrences(log, "nowhere is not in the layout graph: not written"), 1U) << log;
    EXPECT_EQ(occurrences(log, "noTexture is not in the layout graph: not written"), 1U) << log;
    // Only testFloat is held: a refused write must not leave an empty entry either.
    EXPECT_EQ(data.constants.size(), 1U);
    EXPECT_TRUE(data.textures.empty());

    // Array elements inside the last resize are written, those past it dropped.
    resizeVec4Array(data, g, "qz_csmAtlas", 2);
    writeVec4Element(data, g, "qz_csmAtlas", Vec4(1, 2, 3, 4), 1);
    // The array was resized to two elements, so the valid indices are 0 and 1. Index 2 is the
    // first one past the end.
    log = captureLog([&] { writeVec4Element(data, g, "qz_csmAtlas", Vec4(5, 6, 7, 8), 2); });
    EXPECT_NE(log.find("element 2 of qz_csmAtlas is past its 2 elements: not written"), std::string::npos) << log;
    // Element 0 was never written and reads as zeros, because the resize fills the array; element
    // 1 follows it at float 4.
    EXPECT_EQ(floatsOf(data, "qz_csmAtlas"), std::vector<float>({0, 0, 0, 0, 1, 2, 3, 4}));
    log = captureLog([&] { writeMat4Element(data, g, "qz_matCSMViewProj", Mat4(), 0); });
    // An array that was never resized counts as having no elements, so even element 0 is refused.
    // Call the resize before writing elements.
    EXPECT_NE(log.find("element 0 of qz_matCSMViewProj is past its 0 elements"), std::string::npos) << log;
    EXPECT_TRUE(floatsOf(data, "qz_matCSMViewProj").empty());
    EXPECT_EQ(data.constants.size(), 2U);
}

// A pass starts with the frame's globals of its own size, the debug view's modes among them: the single mode, the
// composite modes 0 to 7 and 8 to 15 as decimal digits (mode k or k + 8 at 10^k), lighting with albedo at 10^6 and
// cascade colouring at 10^7; all zero while the view shows nothing.
TEST_F(NativePipelineTest, APassStartsWithItsSizeAndTheDebugViewModes) {
    NativePipeline *p = install();
    ASSERT_NE(p, nullptr);
    pipeline::DebugView *view = root->getDebugView();
    ASSERT_NE(view, nullptr);
    const struct {
        const char *what;
        void (*change)(pipeline::DebugView &);
        // In order: the single mode, composite modes 0 to 7, composite modes 8 to 15, then the
        // lighting and cascade digits. A float holds whole numbers exactly up to 16777216, so
        // 11111111 with all eight digits set loses nothing.
        std::vector<float> modes;
    } cases[] = {
        {"the reset view shows nothing", [](pipeline::DebugView &) {}, {0, 0, 0, 0}},
        {"single mode 5, every composite mode on", [](pipeline::DebugView &v) { v.setSingleMode(5); },
         {5, 11111111.0F, 11111111.0F, 1.0e6F}},
        {"modes 0 and 9 alone, cascade colouring without albedo",
         [](pipeline::DebugView &v) {
             // A reset leaves the composite modes on, as the case above shows without setting
             // them, so they are all turned off before two are turned on. Mode 0 gives 1 at 10^0
             // in the second value; mode 9 is 1 + 8 and gives 10 at 10^1 in the third.
             v.enableAllCompositeMode(false);
             v.enableCompositeMode(0, true);
             v.enableCompositeMode(9, true);
             v.setLightingWithAlbedo(false);
             v.setCsmLayerColoration(true);
         },
         {0, 1, 10, 1.0e7F}},
    };
    for (const auto &c : cases) {
        // Each case starts from the reset view, so no mode carries over from the one before.
        view->reset();
        c.change(*view);
        p->beginSetup();
        // Held as the native builder type because the test needs its nodeID to find the pass's
        // constants.
        std::unique_ptr<NativeRenderPassBuilder> pass(p->addRenderPass(64, 32, "default"));
        ASSERT_NE(pass, nullptr) << c.what;
        const BindingData &data = p->renderGraph.bindings[pass->nodeID];
        // Width and height come first, then their reciprocals.
        EXPECT_EQ(floatsOf(data, "qz_screenSize"), std::vector<float>({64, 32, 1.0F / 64, 1.0F / 32})) << c.what;
        EXPECT_EQ(floatsOf(data, "qz_debug_view_mode"), c.modes) << c.what;
    }
    view->reset();
}

TEST(NativeLightEntry, APointLightPacksItsRangeIntoTheThirdVector) {
    IntrusivePtr<scene::PointLight> light = new scene::PointLight();
    light->setPosition(Vec3(1, 2, 3));
    light->setRange(7.0F);
    float block[20];
    // The fill marks floats the packing leaves alone: -1 is none of the values expected from this
    // light.
    std::fill(std::begin(block), std::end(block), -1.0F);
    packLightEntry(light.get(), false, 1.0F, nullptr, block);
    EXPECT_EQ(std::vector<float>(block, block + 4), std::vector<float>({1, 2, 3, 3}));
    // Floats 8 to 11 are the third vector, and the range of 7 goes into its second place.
    EXPECT_EQ(std::vector<float>(block + 8, block + 12), std::vector<float>({0, 7, 0, 0}));
    // Entries a point light has no use for keep what they held.
    EXPECT_EQ(block[12], -1.0F);
}

// The sign the camera constants carry is each device's own: a device asked later with other signs (another
// backend after a restart) does not get the first one's.
TEST(NativeCombinedSign, EachDeviceGivesItsOwnScreenAndClipSigns) {
    struct SignCase {
        float screen;
        float clip;
        uint8_t expected;
    };
    // The result has two bits: a positive screen sign gives 2 and a positive clip sign gives 1. So
    // 1 and -1 make 2, and -1 and 1 make 1.
    const SignCase cases[] = {{1.0F, 1.0F, 3}, {1.0F, -1.0F, 2}, {-1.0F, 1.0F, 1}, {-1.0F, -1.0F, 0}};
    for (const SignCase &c : cases) {
        // Every case gets a new device with its signs set before initialize, so a value remembered
        // from an earlier device would show up as a wrong result.
        auto *device = new gfx::test::RecordingDevice();
        device->chosenCaps.screenSpaceSignY = c.screen;
        device->chosenCaps.clipSpaceSignY = c.clip;
        ASSERT_TRUE(device->initialize({}));
        EXPECT_EQ(combinedSignY(device), c.expected) << c.screen << " " << c.clip;
        gfx::test::shutDown(device);
    }
    // No device gives 0, the same as both signs negative.
    EXPECT_EQ(combinedSignY(nullptr), 0U);
}

TEST_F(NativePipelineTest, PlanarShadowsWriteThePlaneTheBiasAndTheColourOnly) {
    NativePipeline *p = install();
    ASSERT_NE(p, nullptr);
    scene::Shadows *shadows = p->getPipelineSceneData()->getShadows();
    shadows->setEnabledDirect(true);
    shadows->setTypeDirect(scene::ShadowType::PLANAR);
    // Twice the unit length on purpose: the expected plane holds 0, 1, 0, so the normal has to be
    // normalized on the way.
    shadows->setNormal(Vec3(0, 2, 0));
    shadows->setDistance(0.5F);
    shadows->setPlaneBias(0.25F);

    p->beginSetup();
    std::unique_ptr<RenderPassBuilder> pass(p->addRenderPass(64, 32, "default"));
    std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
    IntrusivePtr<scene::DirectionalLight> light = new scene::DirectionalLight();
    // The camera is null, and the planar values are written all the same.
    queue->setBuiltinDirectionalLightConstants(light.get(), nullptr);
    const BindingData &data = p->renderGraph.bindings[1];
    std::vector<std::string> written = namesWritten(data);
    // The names come in the order of the containers, so they are sorted to match the expected
    // list.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, std::vector<std::string>({"qz_planarNDInfo", "qz_shadowColor", "qz_shadowWHPBInfo"}));
    // The normal fills the first three places and the distance goes into the fourth with its sign
    // turned, 0.5 as -0.5.
    EXPECT_EQ(floatsOf(data, "qz_planarNDInfo"), std::vector<float>({0, 1, 0, -0.5F}));
    // Of this vector planar shadows use only the last place, for the plane bias.
    EXPECT_EQ(floatsOf(data, "qz_shadowWHPBInfo"), std::vector<float>({0, 0, 0, 0.25F}));

    // Shadows off: nothing at all.
    shadows->setEnabledDirect(false);
    // A second queue starts with no constants and takes index 2. Reusing the first would show the
    // values written while shadows were on.
    std::unique_ptr<RenderQueueBuilder> other(pass->addQueue(0, "default", ""));
    other->setBuiltinDirectionalLightConstants(light.get(), nullptr);
    EXPECT_TRUE(p->renderGraph.bindings[2].constants.empty());
}

} // namespace
} // namespace qz::render
