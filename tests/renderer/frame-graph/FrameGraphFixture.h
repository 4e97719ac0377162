#pragma once

// The frame graph on the journal-writing stand-in device of the agent tests, current for one test. Passes are
// added with a data record that keeps the handles their setup returned; every execute step notes its pass's name.
// The pools are emptied before the device goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/frame-graph/PresentTargets.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/GfxTestSupport.h"

namespace qz::framegraph::test {

inline gfx::TextureInfo colorInfo(uint32_t width = 64, uint32_t height = 64) {
    gfx::TextureInfo info;
    info.usage = gfx::TextureUsageBit::COLOR_ATTACHMENT | gfx::TextureUsageBit::SAMPLED;
    info.format = gfx::Format::RGBA8;
    info.width = width;
    info.height = height;
    return info;
}

inline gfx::TextureInfo depthInfo(uint32_t width = 64, uint32_t height = 64) {
    gfx::TextureInfo info;
    info.usage = gfx::TextureUsageBit::DEPTH_STENCIL_ATTACHMENT;
    info.format = gfx::Format::DEPTH_STENCIL;
    info.width = width;
    info.height = height;
    return info;
}

inline PassAttachmentDesc colorTarget(gfx::LoadOp loadOp = gfx::LoadOp::CLEAR, uint8_t slot = AUTO_SLOT) {
    PassAttachmentDesc desc;
    desc.usage = AttachmentUsage::COLOR;
    desc.slot = slot;
    desc.loadOp = loadOp;
    desc.clearColor = {0.25F, 0.5F, 0.75F, 1.0F};
    desc.beginAccesses = desc.endAccesses = gfx::AccessFlagBit::COLOR_ATTACHMENT_WRITE;
    return desc;
}

inline PassAttachmentDesc depthTarget(gfx::LoadOp loadOp = gfx::LoadOp::CLEAR) {
    PassAttachmentDesc desc;
    desc.usage = AttachmentUsage::DEPTH_STENCIL;
    desc.loadOp = loadOp;
    desc.beginAccesses = desc.endAccesses = gfx::AccessFlagBit::DEPTH_STENCIL_ATTACHMENT_WRITE;
    return desc;
}

// The handles a test pass's setup puts out.
using Out = std::vector<ResourceHandle>;

// What a test pass's setup produced, and what its execute saw of them.
struct Handles {
    Out out;
};

class FrameGraphTest : public testing::Test {
public:
    void SetUp() override {
        device = new gfx::test::StandInDevice();
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        ASSERT_TRUE(device->initialize(info));
    }
    void TearDown() override {
        graph.reset();
        FrameGraph::gc(0);
        gfx::test::shutDown(device);
    }

    // Adds a pass whose setup gets the builder and the list to put its handles in; returns that list. Its
    // execute step notes the name and, for every handle it produced, the device object it was given to write.
    template <typename Setup>
    Out pass(const std::string &name, uint16_t insertPoint, Setup &&setup) {
        const auto &p = graph.addPass<Handles>(
            insertPoint, intern(name), [&setup](PassRecordBuilder &b, Handles &data) { setup(b, data.out); },
            [this, name](const Handles &data, const PassResourceTable &table) {
                ran.push_back(name);
                for (ResourceHandle h : data.out) written[name].push_back(table.getWrite(h));
            });
        return p.getData().out;
    }

    PassRecord *record(const std::string &name) const {
        const NameHandle n = intern(name);
        for (const auto &p : graph.getPasses()) {
            if (p->name == n) return p.get();
        }
        return nullptr;
    }

    void runFrame() {
        graph.compile();
        graph.execute();
    }

    IntrusivePtr<gfx::Texture> makeTarget(uint32_t width = 64, uint32_t height = 64) {
        return device->createTexture(colorInfo(width, height));
    }

    const std::vector<std::string> &journal() const { return device->journal.entries; }
    size_t countEntries(const std::string &prefix) const { return device->journal.only(prefix).size(); }

    gfx::test::StandInDevice *device{nullptr};
    FrameGraph graph;
    std::vector<std::string> ran;
    std::map<std::string, std::vector<gfx::GFXObject *>> written;
};

// One frame of `graph` recorded into the device's command buffer and submitted (through an agent, its recording
// flushed to the render thread first), then the graph reset for the next.
inline void submitFrame(FrameGraph &graph, gfx::Device *device) {
    gfx::CommandBuffer *cmd = device->getCommandBuffer();
    cmd->begin();
    graph.compile();
    graph.execute();
    cmd->end();
    if (auto *agent = dynamic_cast<gfx::DeviceAgent *>(device)) agent->flushCommands(&cmd, 1);
    device->getQueue()->submit(&cmd, 1);
    graph.reset();
}

} // namespace qz::framegraph::test
