// Passes while the custom pipeline's program library exists: layout ids resolved through the rendering module (or
// taken from the record), the two error lines of an id the layout graph lacks, blocks and textures from the
// library's descriptions, compiling through its variants, and the hash that combines the phase id.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "renderer/core/ProgramLibrary.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-device/PipelineLayout.h"
#include "renderer/gfx-device/Shader.h"
#include "scene/FrameRootTest.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/Root.h"

namespace qz {
namespace {

using gfx::test::captureLog;
using scene::Pass;

// Checks how a pass sets itself up from a custom program library and a rendering module, with
// small fakes standing for both. The fixture registers the fakes globally before a test and
// unregisters them afterwards, so a pass reaches them through those globals and not through
// arguments. Initialising a pass first settles its pass, subpass and phase ids, then reads the
// program's blocks, textures and layouts from the library. The tests compare the pass with the
// library's public fields, or change those fields first to make the set-up fail. A failure shows
// as captured log text and a pass without a descriptor set.
constexpr uint32_t kInvalid = 0xFFFFFFFFU;

// Passes "default" (3) and "forward" (4, with subpass "sub" 5); phase "default" is the pass or subpass id times
// ten, "shadow" 7.
class TwoPassModule final : public render::RenderingModule {
public:
    // A name other than the two gives kInvalid, which is what drives the "Invalid pass ID" case.
    uint32_t getPassID(const std::string &name) const override {
        return name == "default" ? 3 : name == "forward" ? 4 : kInvalid;
    }
    // A subpass exists under pass 4 alone: "sub" asked for under pass 3 is as invalid as an
    // unknown name.
    uint32_t getSubpassID(uint32_t passID, const std::string &name) const override {
        return passID == 4 && name == "sub" ? 5 : kInvalid;
    }
    uint32_t getPhaseID(uint32_t id, const std::string &name) const override {
        // Must come before the multiplication: 0xFFFFFFFF times 10 wraps to 0xFFFFFFF6, which
        // would pass for a valid phase id, and "shadow" would give 7 under a pass that does not
        // exist.
        if (id == kInvalid) return kInvalid;
        return name == "default" ? id * 10 : name == "shadow" ? 7 : kInvalid;
    }
};

// Pairs a shader with the proxy interface and holds a reference to it, so the shader lives at
// least as long as the proxy the library keeps.
class Proxy final : public render::ProgramProxy {
public:
    explicit Proxy(gfx::Shader *shader) : _shader(shader) {}
    const std::string &getName() const override { return _shader->getName(); }
    gfx::Shader *getShader() const override { return _shader.get(); }

private:
    IntrusivePtr<gfx::Shader> _shader;
};

// One program, "custom": a material block of two vectors at binding 0 (set 1), a global block the pass must skip,
// and a cube sampler listed under the per-pass descriptors.
class OneProgramLibrary final : public render::ProgramLibrary {
public:
    // Fills the descriptions by hand so that they agree with one another: "Material" and "tint"
    // use binding 0, "envMap" uses binding 1, and the set layout declares the same two bindings.
    // Changing a binding in one place means changing it in the others.
    explicit OneProgramLibrary(gfx::Device *device) {
        program.name = "custom";
        program.blocks = {IBlockInfo{0, "Material", {{"tint", gfx::Type::FLOAT4, 2}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}};
        // Two descriptor groups, of which index 1 holds the sampler list; index 0 stays empty.
        program.descriptors.resize(2);
        program.descriptors[1].samplerTextures = {
            ISamplerTextureInfo{1, "envMap", gfx::Type::SAMPLER_CUBE, 1, gfx::ShaderStageFlagBit::FRAGMENT, {}}};
        shaderInfo.blocks = {{0, 0, "Global", {}, 1, 0}, {1, 0, "Material", {}, 1, 0}};
        // Parallel to shaderInfo.blocks, across both sets: "Global" has 64 bytes and "Material"
        // 32. The sizes differ so that a pass counting its own blocks from zero would pick 64 and
        // be noticed.
        blockSizes = {64, 32};
        // The tint handle carries binding 0, two elements and float offset 0; envMap's carries
        // binding 1 and one element.
        handles = {{"tint", genHandle(gfx::Type::FLOAT4, 0, 2, 0)}, {"envMap", genHandle(gfx::Type::SAMPLER_CUBE, 1, 1)}};
        gfx::DescriptorSetLayoutInfo layoutInfo;
        layoutInfo.bindings.resize(2);
        layoutInfo.bindings[0].binding = 0;
        layoutInfo.bindings[0].descriptorType = gfx::DescriptorType::UNIFORM_BUFFER;
        layoutInfo.bindings[0].count = 1;
        layoutInfo.bindings[1].binding = 1;
        layoutInfo.bindings[1].descriptorType = gfx::DescriptorType::SAMPLER_TEXTURE;
        layoutInfo.bindings[1].count = 1;
        layout = device->createDescriptorSetLayout(layoutInfo);
        gfx::ShaderInfo info;
        info.name = "custom-variant";
        proxy = new Proxy(device->createShader(info));
        pipelineLayout = device->createPipelineLayout(gfx::PipelineLayoutInfo{});
    }
    // Does nothing, because the one program is fixed in the constructor.
    void registerEffect(const EffectAsset * /*effect*/) override {}

    // Joins the phase id and the number of defines, so both can alter a hash made from the key:
    // phase 30 with two defines gives "K302". A foreign name gives an empty key instead of
    // throwing.
    std::string getKey(uint32_t phaseID, const std::string &name, const MacroRecord &defines) const override {
        return name == "custom" ? "K" + std::to_string(phaseID) + std::to_string(defines.size()) : std::string();
    }
    IntrusivePtr<gfx::PipelineLayout> getPipelineLayout(gfx::Device *, uint32_t, const std::string &name) override {
        // The getters that describe the program check the name before returning anything, so a
        // foreign name ends in an exception and not in another program's data.
        check(name);
        return pipelineLayout;
    }
    gfx::DescriptorSetLayout *getDescriptorSetLayout(gfx::Device *, uint32_t, const std::string &name) override {
        check(name);
        return layout.get();
    }
    gfx::DescriptorSetLayout *getLocalDescriptorSetLayout(gfx::Device *, uint32_t, const std::string &name) override {
        check(name);
        return layout.get();
    }
    IProgramInfo *getProgramInfo(uint32_t, const std::string &name) override {
        check(name);
        return &program;
    }
    const gfx::ShaderInfo &getShaderInfo(uint32_t, const std::string &name) const override {
        check(name);
        return shaderInfo;
    }
    const std::vector<uint32_t> &getBlockSizes(uint32_t, const std::string &name) const override {
        check(name);
        return blockSizes;
    }
    const HandleMap &getHandleMap(uint32_t, const std::string &name) const override {
        check(name);
        return handles;
    }
    // Unlike the descriptive getters, this one answers a foreign name with null, so a failed
    // compile is reported by return value.
    render::ProgramProxy *getProgramVariant(gfx::Device *, uint32_t, const std::string &name,
                                                     MacroRecord &, const std::string *) override {
        ++variantLookups;
        return name == "custom" ? proxy.get() : nullptr;
    }

    // The exception's text matters: the pass appends it to its own error line, and a test below
    // searches for "program not found" there.
    static void check(const std::string &name) {
        if (name != "custom") throw std::invalid_argument("program not found");
    }

    IProgramInfo program;
    gfx::ShaderInfo shaderInfo;
    std::vector<uint32_t> blockSizes;
    HandleMap handles;
    IntrusivePtr<gfx::DescriptorSetLayout> layout;
    IntrusivePtr<Proxy> proxy;
    IntrusivePtr<gfx::PipelineLayout> pipelineLayout;
    int variantLookups = 0;
};

class PassCustomLibraryTest : public test::FrameRootTest {
protected:
    // The base set-up runs first because the library creates its layout, shader and pipeline
    // layout from the device. Both registrations hand over plain pointers, so the fixture has to
    // keep the objects alive while they are registered.
    void SetUp() override {
        FrameRootTest::SetUp();
        library = std::make_unique<OneProgramLibrary>(device);
        render::setProgramLibrary(library.get());
        render::setRenderingModule(&module);
    }
    // Unregisters first, so the globals cannot point at a freed library. The library then goes
    // before the base tear-down, as it still holds objects made by the device.
    void TearDown() override {
        render::setRenderingModule(nullptr);
        render::setProgramLibrary(nullptr);
        root.reset();
        library.reset();
        FrameRootTest::TearDown();
    }

    // Registered by address, so it has to be a member that outlives the test body.
    TwoPassModule module;
    std::unique_ptr<OneProgramLibrary> library;
};

// Initialises one pass per row and compares the three resulting ids and the log. No pipeline is
// installed, as the ids and the descriptor set do not depend on one here.
TEST_F(PassCustomLibraryTest, LayoutIdsComeFromTheRecordOrTheModule) {
    struct Case {
        const char *what;
        std::optional<std::string> pass, subpass, phase;
        uint32_t recordPhaseID;
        uint32_t passID, subpassID, phaseID;
        const char *error; // null: none
    };
    // Worked through the module: with no names given the pass is "default", 3, and its phase 3 *
    // 10 = 30. With subpass "sub" the phase is looked up under 5 and gives 50, not 40. Leaving the
    // subpass out yields an invalid subpass id but no error; naming one that does not exist does
    // log an error.
    const std::vector<Case> cases = {
        {"defaults", {}, {}, {}, kInvalid, 3, kInvalid, 30, nullptr},
        {"subpass phase", std::string("forward"), std::string("sub"), {}, kInvalid, 4, 5, 50, nullptr},
        {"named phase", std::string("forward"), {}, std::string("shadow"), kInvalid, 4, kInvalid, 7, nullptr},
        {"record ids", std::string("nowhere"), {}, {}, 99, 11, 12, 99, nullptr},
        {"unknown pass", std::string("nowhere"), {}, {}, kInvalid, kInvalid, kInvalid, kInvalid, "Invalid pass ID"},
        // The phase is then looked up under the pass id.
        {"unknown subpass", std::string("forward"), std::string("none"), {}, kInvalid, 4, kInvalid, 40,
         "Invalid subpass ID"},
        {"unknown phase", {}, {}, std::string("none"), kInvalid, 3, kInvalid, kInvalid, "Invalid phase ID"},
    };
    for (const Case &c : cases) {
        IPassInfoFull info;
        info.program = "custom";
        info.pass = c.pass;
        info.subpass = c.subpass;
        info.phase = c.phase;
        info.phaseID = c.recordPhaseID;
        // A valid phase id in the record makes the pass take all three ids from it. The row names
        // the pass "nowhere", so asking the module as well would log an error and the row would
        // fail.
        if (c.recordPhaseID != kInvalid) {
            info.passID = 11;
            info.subpassID = 12;
        }
        IntrusivePtr<Pass> pass(new Pass(root.get()));
        const std::string log = captureLog([&] { pass->initialize(info); });
        EXPECT_EQ(pass->getPassID(), c.passID) << c.what;
        EXPECT_EQ(pass->getSubpassID(), c.subpassID) << c.what;
        EXPECT_EQ(pass->getPhaseID(), c.phaseID) << c.what;
        if (c.error != nullptr) {
            // An error arrives as two lines, one with the source position and one with the
            // message. The search for "Pass.cpp: line " starts at the first line's position, so it
            // cannot match text printed before it.
            const size_t at = log.find("[ERROR]: [ERROR] file ");
            EXPECT_NE(at, std::string::npos) << c.what << "\n" << log;
            EXPECT_NE(log.find("Pass.cpp: line ", at), std::string::npos) << log;
            EXPECT_NE(log.find(std::string("[ERROR]: ") + c.error + "\n"), std::string::npos) << log;
            EXPECT_EQ(pass->getDescriptorSet(), nullptr) << c.what << ": never set up, so nothing built";
        } else {
            EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << c.what << "\n" << log;
            EXPECT_NE(pass->getDescriptorSet(), nullptr) << c.what;
        }
    }
}

// Follows one program from the library's descriptions to the finished pass. The pipeline is set
// before the pass is initialised, and the shader is expected right afterwards without a call to
// tryCompile.
TEST_F(PassCustomLibraryTest, BlocksTexturesAndVariantsComeFromTheLibrary) {
    IntrusivePtr<test::LayoutPipeline> pipeline(new test::LayoutPipeline(device));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    IPassInfoFull info;
    info.program = "custom";
    IntrusivePtr<Pass> pass(new Pass(root.get()));
    pass->initialize(info);

    // Only the material set's block, sized by its position in the whole list.
    ASSERT_NE(pass->getRootBlock(), nullptr);
    // 32 is blockSizes[1]. Taking the entry at index 0 would give the global block's 64.
    EXPECT_EQ(pass->getRootBlock()->byteLength(), 32U);
    ASSERT_EQ(pass->getBlockRefs().size(), 1U);
    // Counted in floats: 32 bytes / 4 = 8, the two vectors of tint.
    EXPECT_EQ(pass->getBlockRefs()[0].count, 8U);
    // No property names a texture for envMap, so its sampler type alone picks the default cube
    // texture, at binding 1, element 0.
    EXPECT_EQ(pass->getDescriptorSet()->getTexture(1, 0),
              static_cast<TextureBase *>(builtins.getAsset("default-cube-texture"))->getGFXTexture());

    // These compare pointers: the pass must hand out the library's own objects, not equal ones
    // made anew.
    EXPECT_EQ(pass->getShader(), library->proxy->getShader());
    EXPECT_EQ(pass->getPipelineLayout(), library->pipelineLayout.get());
    EXPECT_EQ(pass->getLocalSetLayout(), library->layout.get());
    EXPECT_EQ(pass->getHash(), Pass::getPassHash(pass.get()));

    // The same pass hashes differently without the custom library: the phase id and the key go.
    const uint32_t custom = Pass::getPassHash(pass.get());
    // Taken out just for one hash; the pass itself is not initialised again, so the difference
    // comes from the hashing alone.
    render::setProgramLibrary(nullptr);
    EXPECT_NE(Pass::getPassHash(pass.get()), custom);
    render::setProgramLibrary(library.get());
    root->setRenderPipeline(nullptr);
}

// The library throws from its descriptive getters for "elsewhere". The exception must end inside
// initialize as a log line, leaving a pass that can still be asked for its parts and told to
// compile.
TEST_F(PassCustomLibraryTest, AProgramTheLibraryLacksIsCaughtAtThePass) {
    IntrusivePtr<test::LayoutPipeline> pipeline(new test::LayoutPipeline(device));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    IPassInfoFull info;
    info.program = "elsewhere";
    IntrusivePtr<Pass> pass(new Pass(root.get()));
    const std::string log = captureLog([&] { pass->initialize(info); });
    EXPECT_NE(log.find("[ERROR]: pass of program 'elsewhere' cannot be set up: program not found\n"), std::string::npos)
        << log;
    EXPECT_EQ(pass->getDescriptorSet(), nullptr);
    EXPECT_EQ(pass->getShader(), nullptr);
    EXPECT_TRUE(pass->getBlockRefs().empty());
    // Compiling the unbuilt pass returns false with a line of its own, and does not throw.
    const std::string compileLog = captureLog([&] { EXPECT_FALSE(pass->tryCompile()); });
    EXPECT_NE(compileLog.find("create shader elsewhere failed"), std::string::npos) << compileLog;
    // Must be null without throwing, although the library's getter of the same kind throws for
    // this name.
    EXPECT_EQ(pass->getLocalSetLayout(), nullptr);
    root->setRenderPipeline(nullptr);
}

// Block sizes and bindings the library describes are checked before they size anything: a size of 4294967292 (a
// member count of -1 multiplied out) or a binding of -7 leaves the pass unbuilt with its line, as an unknown
// program does.
TEST_F(PassCustomLibraryTest, BlocksBeyondTheBoundsLeaveThePassUnbuilt) {
    // Each row breaks one value and keeps the other valid, so the expected line can have one
    // cause. 4294967292 is -4 and 4294967289 is -7 as unsigned 32-bit numbers; the middle row is
    // just 16 bytes over the limit.
    const struct {
        uint32_t binding, size;
        const char *line;
    } cases[] = {
        {1, 4294967292U, "the uniform block at binding 1 holds 4294967292 bytes, above the largest uniform block"},
        {1, gfx::MAX_UNIFORM_BLOCK_SIZE + 16, "the uniform block at binding 1 holds 65552 bytes, above the largest "
                                              "uniform block"},
        {4294967289U, 32, "a uniform block's binding 4294967289 is above the largest binding number"},
    };
    for (const auto &c : cases) {
        // Index 1 is the material block, the one the pass builds. Both fields are written in every
        // round, so nothing of the previous row remains.
        library->shaderInfo.blocks[1].binding = c.binding;
        library->blockSizes[1] = c.size;
        IPassInfoFull info;
        info.program = "custom";
        IntrusivePtr<Pass> pass(new Pass(root.get()));
        const std::string log = captureLog([&] { pass->initialize(info); });
        // The newline after the message makes the match cover the line to its end.
        EXPECT_NE(log.find(std::string("[ERROR]: pass of program 'custom' cannot be set up: ") + c.line + "\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(pass->getRootBlock(), nullptr) << c.line;
        EXPECT_TRUE(pass->getBlockRefs().empty()) << c.line;
        EXPECT_EQ(pass->getDescriptorSet(), nullptr) << c.line;
    }
}

} // namespace
} // namespace qz
