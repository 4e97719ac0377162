// What the agents make of the device lists. Every recording call of the command-buffer list goes through the
// command-buffer agent to its actor: recorded, not run, until a flush; then replayed once each, in recording
// order, on the render thread (the actor and the calls are made from the list itself, so a call added to it is
// covered the day it is added). Every info field that the object-kind list names reaches the backend as the
// actor of the agent the caller passed.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "renderer/gfx-agent/CommandBufferAgent.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-agent/ObjectAgents.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/gfx-empty/EmptyObjects.h"

namespace qz::gfx {
namespace {

// Entry i of both vectors belongs to the same call, because the naming command buffer pushes to
// the two together. There is no lock, so the test thread may read or clear them only after
// kickAndWait has let the render thread finish.
struct CallJournal {
    std::vector<std::string> names;
    std::vector<std::thread::id> threads;
};

// Writes the name of every call it gets, whatever its arguments.
class NamingCommandBuffer final : public EmptyCommandBuffer {
public:
    explicit NamingCommandBuffer(CallJournal &journal) : _journal(journal) {}

// Of the six values a list entry supplies, this expansion uses the first two: the name, turned
// into a string, and the parameter list. `override` makes the build fail if an entry matches no
// virtual method of the base. The parameters keep their names but go unread, hence the warning
// switched off around the expansion.
#define QZ_TEST_NAMING_CALL_(operation, params, base, carry, actorArgs, message)                                       \
    void operation params override {                                                                                   \
        _journal.names.emplace_back(#operation);                                                                       \
        _journal.threads.push_back(std::this_thread::get_id());                                                        \
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
    QZ_GFX_COMMAND_BUFFER_CALLS(QZ_TEST_NAMING_CALL_)
#pragma GCC diagnostic pop
#undef QZ_TEST_NAMING_CALL_

private:
    // Refers to the journal inside the device, so the device must outlive its command buffers.
    // Assigning a fresh journal to the device's field keeps this reference valid, and later calls
    // land in the emptied vectors.
    CallJournal &_journal;
};

class NamingDevice final : public EmptyDevice {
public:
    CallJournal journal;
    // Hands each command buffer the same journal, so calls on a primary and on a secondary one end
    // up in a single order. The names alone do not tell which buffer got the call.
    CommandBuffer *createCommandBuffer(const CommandBufferInfo & /*info*/, bool /*hasAgent*/) override {
        return new NamingCommandBuffer(journal);
    }
};

// Calls `operation` with value-initialised arguments (null objects, zero counts, default records).
template <typename... Params>
void callWithDefaults(CommandBuffer *cmd, void (CommandBuffer::*operation)(Params...)) {
    (cmd->*operation)(std::decay_t<Params>{}...);
}

// Sets up real objects, records each listed call once while building the expected list, shows that
// nothing is replayed without a flush, then flushes and compares.
TEST(CommandBufferCalls, EveryListedCallIsRecordedThenReplayedOnceInOrderOnTheRenderThread) {
    auto *backend = new NamingDevice();
    auto *agent = new DeviceAgent(backend);
    DeviceInfo info;
    info.bindingMappingInfo = defaultBindingMappingInfo;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(agent->initialize(info));
    {
        // The enclosing block ends before agent->destroy(), so the smart pointers let go of their
        // objects while the agent is still up.
        RenderPassInfo passInfo;
        passInfo.colorAttachments.resize(1);
        IntrusivePtr<RenderPass> pass = agent->createRenderPass(passInfo);
        BufferInfo bufferInfo;
        bufferInfo.size = 16;
        IntrusivePtr<Buffer> buffer = agent->createBuffer(bufferInfo);
        TextureInfo textureInfo;
        textureInfo.format = Format::RGBA8;
        textureInfo.width = textureInfo.height = 1;
        IntrusivePtr<Texture> texture = agent->createTexture(textureInfo);
        IntrusivePtr<CommandBuffer> secondary =
            agent->createCommandBuffer(CommandBufferInfo{agent->getQueue(), CommandBufferType::SECONDARY});
        CommandBuffer *cmd = agent->getCommandBuffer();
        agent->getMessageQueue()->kickAndWait(); // the objects exist on the render thread
        // Drops whatever the set-up journaled, so that only calls recorded below can appear. It
        // must follow the wait, as the render thread could otherwise still be writing to the
        // vectors.
        backend->journal = {};

        // The calls that need real objects or a count to carry anything; every other call takes defaults.
        const Color clear{};
        // One RGBA8 texel, exactly what the 1x1x1 region below takes; its 4 bytes also fit the
        // 16-byte buffer. These locals stay alive past the flush and the last wait.
        const uint8_t pixel[4] = {1, 2, 3, 4};
        const uint8_t *sources[] = {pixel};
        BufferTextureCopy region;
        region.texExtent = {1, 1, 1};
        CommandBuffer *secondaries[] = {secondary.get()};
        // Keyed by the spelling of the listed name, since the lookup below uses #operation. A key
        // that matches no entry would never be found, and the call meant for it would silently
        // take defaults.
        const std::map<std::string, std::function<void()>> special = {
            {"beginRenderPass", [&] { cmd->beginRenderPass(pass.get(), nullptr, Rect{}, &clear, 1.F, 0); }},
            {"updateBuffer", [&] { cmd->updateBuffer(buffer.get(), pixel, sizeof(pixel)); }},
            {"copyBuffersToTexture", [&] { cmd->copyBuffersToTexture(sources, texture.get(), &region, 1); }},
            {"execute", [&] { cmd->execute(secondaries, 1); }},
        };
        std::vector<std::string> listed;
// Appends the name to the expected list and makes the call in the same step, so both follow the
// order of the list. The static_cast names the exact signature through calls::operation, which
// picks one overload where a method has several; callWithDefaults then deduces the parameter types
// and builds one value for each, with const and references stripped by decay.
#define QZ_TEST_CALL_(operation, params, base, carry, actorArgs, message)                                              \
    listed.emplace_back(#operation);                                                                                   \
    if (auto found = special.find(#operation); found != special.end()) {                                               \
        found->second();                                                                                               \
    } else {                                                                                                           \
        callWithDefaults(cmd, static_cast<calls::operation CommandBuffer::*>(&CommandBuffer::operation));              \
    }
        QZ_GFX_COMMAND_BUFFER_CALLS(QZ_TEST_CALL_)
#undef QZ_TEST_CALL_

        agent->getMessageQueue()->kickAndWait();
        // Waiting without a flush gives the render thread the chance to run anything sent too
        // early. front() is evaluated only when the expectation fails, that is, when the vector
        // has an element.
        EXPECT_TRUE(backend->journal.names.empty()) << "replayed before a flush: " << backend->journal.names.front();

        agent->flushCommands(&cmd, 1);
        agent->getMessageQueue()->kickAndWait();
        // Comparing whole vectors checks number, names and order at once: for a list of A, B, a
        // replay of A, B, B fails and so does one of B, A.
        EXPECT_EQ(backend->journal.names, listed);
        // The comparison is with the test's own thread, so a call replayed directly inside
        // flushCommands would be caught and named.
        for (size_t i = 0; i < backend->journal.threads.size(); ++i) {
            EXPECT_NE(backend->journal.threads[i], std::this_thread::get_id()) << backend->journal.names[i];
        }
    }
    agent->destroy();
    delete agent;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Device::getInstance(), nullptr);
}

// Builds objects that refer to one another, then reads what the backend objects hold. A field
// handed over untranslated would hold the address of an agent and so differ from the expected
// actor.
TEST(ObjectKinds, InfoFieldsNamingObjectsReachTheBackendAsActors) {
    auto *agent = new DeviceAgent(new NamingDevice());
    DeviceInfo info;
    info.bindingMappingInfo = defaultBindingMappingInfo;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(agent->initialize(info));
    {
        BufferInfo bufferInfo;
        bufferInfo.size = 64;
        // The three buffers share one info but are separate objects, so an index buffer mixed up
        // with the indirect one shows as a different address. The three textures below serve the
        // same end.
        IntrusivePtr<Buffer> vertices = agent->createBuffer(bufferInfo);
        IntrusivePtr<Buffer> indices = agent->createBuffer(bufferInfo);
        IntrusivePtr<Buffer> indirect = agent->createBuffer(bufferInfo);
        TextureInfo textureInfo;
        textureInfo.format = Format::RGBA8;
        textureInfo.width = textureInfo.height = 4;
        IntrusivePtr<Texture> color = agent->createTexture(textureInfo);
        IntrusivePtr<Texture> depth = agent->createTexture(textureInfo);
        IntrusivePtr<Texture> resolve = agent->createTexture(textureInfo);
        RenderPassInfo passInfo;
        passInfo.colorAttachments.resize(1);
        IntrusivePtr<RenderPass> pass = agent->createRenderPass(passInfo);
        IntrusivePtr<Shader> shader = agent->createShader(ShaderInfo{});
        IntrusivePtr<DescriptorSetLayout> setLayout = agent->createDescriptorSetLayout(DescriptorSetLayoutInfo{});

        TextureViewInfo viewInfo;
        viewInfo.texture = color.get();
        viewInfo.format = Format::RGBA8;
        IntrusivePtr<Texture> view = agent->createTexture(viewInfo);
        InputAssemblerInfo iaInfo;
        // The same buffer twice: entries 0 and 1 must both become its actor, and a translation
        // that stopped after the first entry would fail on the second.
        iaInfo.vertexBuffers = {vertices.get(), vertices.get()};
        iaInfo.indexBuffer = indices.get();
        iaInfo.indirectBuffer = indirect.get();
        IntrusivePtr<InputAssembler> ia = agent->createInputAssembler(iaInfo);
        FramebufferInfo fbInfo;
        fbInfo.renderPass = pass.get();
        fbInfo.colorTextures = {color.get()};
        fbInfo.depthStencilTexture = depth.get();
        fbInfo.depthStencilResolveTexture = resolve.get();
        IntrusivePtr<Framebuffer> fb = agent->createFramebuffer(fbInfo);
        IntrusivePtr<DescriptorSet> set = agent->createDescriptorSet(DescriptorSetInfo{setLayout.get()});
        // Again two equal entries; the table looks at index 1, the one beyond the first.
        IntrusivePtr<PipelineLayout> pipelineLayout =
            agent->createPipelineLayout(PipelineLayoutInfo{{setLayout.get(), setLayout.get()}});
        PipelineStateInfo psoInfo;
        psoInfo.shader = shader.get();
        psoInfo.pipelineLayout = pipelineLayout.get();
        psoInfo.renderPass = pass.get();
        IntrusivePtr<PipelineState> pso = agent->createPipelineState(psoInfo);
        IntrusivePtr<CommandBuffer> cmd =
            agent->createCommandBuffer(CommandBufferInfo{agent->getQueue(), CommandBufferType::SECONDARY});
        agent->getMessageQueue()->kickAndWait(); // every initialisation has run on the render thread

        // Untyped pointers let one table hold buffers, textures, layouts and the rest, since only
        // addresses are compared.
        struct Case {
            const char *field;
            const void *seen;     // what the backend object keeps
            const void *expected; // the actor of what the caller passed
        };
        // actorOf is applied to the holder to reach the backend object, and to the passed object
        // to get the expected address. Reading backend objects from this thread relies on the wait
        // above.
        const Case cases[] = {
            {"TextureViewInfo::texture", actorOf(view.get())->getViewInfo().texture, actorOf(color.get())},
            {"InputAssemblerInfo::vertexBuffers[0]", actorOf(ia.get())->getVertexBuffers()[0], actorOf(vertices.get())},
            {"InputAssemblerInfo::vertexBuffers[1]", actorOf(ia.get())->getVertexBuffers()[1], actorOf(vertices.get())},
            {"InputAssemblerInfo::indexBuffer", actorOf(ia.get())->getIndexBuffer(), actorOf(indices.get())},
            {"InputAssemblerInfo::indirectBuffer", actorOf(ia.get())->getIndirectBuffer(), actorOf(indirect.get())},
            {"FramebufferInfo::renderPass", actorOf(fb.get())->getRenderPass(), actorOf(pass.get())},
            {"FramebufferInfo::colorTextures", actorOf(fb.get())->getColorTextures()[0], actorOf(color.get())},
            {"FramebufferInfo::depthStencilTexture", actorOf(fb.get())->getDepthStencilTexture(), actorOf(depth.get())},
            {"FramebufferInfo::depthStencilResolveTexture", actorOf(fb.get())->getDepthStencilResolveTexture(),
             actorOf(resolve.get())},
            {"DescriptorSetInfo::layout", actorOf(set.get())->getLayout(), actorOf(setLayout.get())},
            {"PipelineLayoutInfo::setLayouts", actorOf(pipelineLayout.get())->getSetLayouts()[1],
             actorOf(setLayout.get())},
            {"PipelineStateInfo::shader", actorOf(pso.get())->getShader(), actorOf(shader.get())},
            {"PipelineStateInfo::pipelineLayout", actorOf(pso.get())->getPipelineLayout(),
             actorOf(pipelineLayout.get())},
            {"PipelineStateInfo::renderPass", actorOf(pso.get())->getRenderPass(), actorOf(pass.get())},
            {"CommandBufferInfo::queue", actorOf(cmd.get())->getQueue(), actorOf(agent->getQueue())},
        };
        for (const Case &c : cases) {
            // Without this check, a row with null on both sides would pass the equality below.
            EXPECT_NE(c.expected, nullptr) << c.field;
            EXPECT_EQ(c.seen, c.expected) << c.field;
        }
    }
    agent->destroy();
    delete agent;
    testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace qz::gfx
