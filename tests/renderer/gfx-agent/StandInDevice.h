/*
 * Turns the calls that reach the backend into short text entries, such as "draw 7", that a test
 * can compare as strings. The device owns the journal and hands a reference to it to the buffers,
 * queues, command buffers and descriptor sets it creates, so calls on different objects share one
 * order and the device must outlive those objects. startAgent puts an agent in front of the device
 * and initialises it. Capabilities, format features and features chosen by a test are read once,
 * in doInit, so they must be set before startAgent. Texture uploads are also kept as bytes and
 * source addresses beside the journal.
 */
#pragma once

// A stand-in for the backend device behind the agent: the empty device whose command buffer, buffers, queue and
// device calls write what they were asked, and on which thread, into one journal. While the render thread runs
// only it writes the journal; tests read it after a point where the main thread waited for the render thread.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/threading/Semaphore.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DrawRun.h"
#include "renderer/gfx-device/Gfx.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/gfx-empty/EmptyObjects.h"

namespace qz::gfx::test {

// entries[i] and threads[i] describe the same call, because add is the one place here that appends
// to either. Code that clears one vector must clear the other.
struct Journal {
    std::vector<std::string> entries;
    std::vector<std::thread::id> threads;
    // Whether a command buffer given a run of draws whole notes it ("drawRun <draws>") before the run's calls.
    bool runs{false};

    // Has to be called on the thread that does the work, as the id stored is that of the caller.
    void add(std::string entry) {
        entries.push_back(std::move(entry));
        threads.push_back(std::this_thread::get_id());
    }
    // Entries starting with `prefix`, in order.
    std::vector<std::string> only(const std::string &prefix) const {
        std::vector<std::string> out;
        for (const auto &e : entries) {
            // rfind with position 0 can match only at the start, which makes it a prefix test. The
            // prefix "draw " picks "draw 7" but not "drawRun 3", while "draw" picks both.
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }
};

// Entries name objects by their numeric id, so a test can build the expected text from the object
// it holds.
inline std::string id(const GFXObject *object) { return std::to_string(GFXObject::getObjectID(object)); }

// Stand-in buffers deleted so far, readable while the render thread runs.
inline std::atomic<int> standInBuffersDeleted{0};

class StandInBuffer final : public Buffer {
public:
    explicit StandInBuffer(Journal &journal) : _journal(journal) {}
    ~StandInBuffer() override {
        // The body of this destructor runs before that of Buffer, so the object's id can still be
        // read here.
        _journal.add("delete buffer " + id(this));
        // The counter is shared by all devices in the process and nothing in this header resets
        // it, so compare it with a value read earlier rather than with zero.
        standInBuffersDeleted.fetch_add(1);
    }
    using Buffer::update;
    // Overrides the public update itself, so its entry has no offset, while doUpdate writes one.
    // For buffer 5 and the bytes "abc", this gives "update 5 abc"; doUpdate at offset 8 gives
    // "update 5 at 8 abc". The length is passed explicitly, so the data needs no terminator but
    // must have `size` readable bytes.
    void update(const void *data, uint32_t size) override {
        _journal.add("update " + id(this) + " " + std::string(static_cast<const char *>(data), size));
    }

protected:
    void doInit(const BufferInfo &info) override { _journal.add("init buffer " + std::to_string(info.size)); }
    // Names the buffer the view is made from, not the view.
    void doInit(const BufferViewInfo &info) override { _journal.add("init view of " + id(info.buffer)); }
    void doResize(uint32_t size, uint32_t /*count*/) override { _journal.add("resize " + std::to_string(size)); }
    void doDestroy() override { _journal.add("destroy buffer " + id(this)); }
    void doUpdate(const void *data, uint32_t offset, uint32_t size) override {
        _journal.add("update " + id(this) + " at " + std::to_string(offset) + " " +
                     std::string(static_cast<const char *>(data), size));
    }

private:
    Journal &_journal;
};

class StandInQueue final : public Queue {
public:
    explicit StandInQueue(Journal &journal) : _journal(journal) {}
    using Queue::submit;
    // Ids follow the order of the array: buffers 12 and 15 give "submit 12 15", and a count of
    // zero gives a bare "submit".
    void submit(CommandBuffer *const *cmdBuffs, uint32_t count) override {
        std::string entry = "submit";
        for (uint32_t i = 0; i < count; ++i) entry += " " + id(cmdBuffs[i]);
        _journal.add(entry);
    }

protected:
    void doInit(const QueueInfo & /*info*/) override {}
    void doDestroy() override {}

private:
    Journal &_journal;
};

// Journals the calls the tests look at; the others do nothing, as the empty command buffer's.
class StandInCommandBuffer final : public EmptyCommandBuffer {
public:
    explicit StandInCommandBuffer(Journal &journal) : _journal(journal) {}
    ~StandInCommandBuffer() override { _journal.add("delete cmd " + id(this)); }

    QZ_GFX_COMMAND_BUFFER_FORMS(EmptyCommandBuffer)

    void begin(RenderPass *, uint32_t, Framebuffer *) override { _journal.add("begin " + id(this)); }
    void end() override { _journal.add("end " + id(this)); }
    // Of the clear colours only the first component of the first one is written, and a null array
    // is written as "none". std::to_string prints floats with six decimals, so a depth of 1
    // appears as "1.000000". The last number is the count of command buffers passed.
    void beginRenderPass(RenderPass *pass, Framebuffer *fbo, const Rect &area, const Color *colors, float depth,
                         uint32_t stencil, CommandBuffer *const *, uint32_t count) override {
        std::string entry = "beginRenderPass " + id(pass) + " " + id(fbo) + " " + std::to_string(area.width);
        entry += " clear " + (colors ? std::to_string(colors[0].x) : std::string("none"));
        entry += " " + std::to_string(depth) + " " + std::to_string(stencil) + " " + std::to_string(count);
        _journal.add(entry);
    }
    void endRenderPass() override { _journal.add("endRenderPass"); }
    void insertMarker(const MarkerInfo &marker) override { _journal.add("marker " + marker.name); }
    void bindPipelineState(PipelineState *pso) override { _journal.add("bindPipelineState " + id(pso)); }
    // The offsets follow the set's id: slot 1, set 9 and offsets 0 and 256 give "bindDescriptorSet
    // 1 9 0 256".
    void bindDescriptorSet(uint32_t set, DescriptorSet *ds, uint32_t count, const uint32_t *offsets) override {
        std::string entry = "bindDescriptorSet " + std::to_string(set) + " " + id(ds);
        for (uint32_t i = 0; i < count; ++i) entry += " " + std::to_string(offsets[i]);
        _journal.add(entry);
    }
    void bindInputAssembler(InputAssembler *ia) override { _journal.add("bindInputAssembler " + id(ia)); }
    void setViewport(const Viewport &vp) override {
        _journal.add("viewport " + std::to_string(vp.left) + " " + std::to_string(vp.top) + " " +
                     std::to_string(vp.width) + " " + std::to_string(vp.height));
    }
    void setScissor(const Rect &rect) override {
        _journal.add("scissor " + std::to_string(rect.x) + " " + std::to_string(rect.y) + " " +
                     std::to_string(rect.width) + " " + std::to_string(rect.height));
    }
    void nextSubpass() override { _journal.add("nextSubpass"); }
    // The qualified call runs CommandBuffer's own drawRun, passing over any override in between.
    // With `runs` off, the default, a run adds no entry of its own here.
    void drawRun(const DrawRun &run) override {
        if (_journal.runs) _journal.add("drawRun " + std::to_string(run.size()));
        CommandBuffer::drawRun(run);
    }
    // This override replaces the inherited draw, so it raises the draw counter itself. Only the
    // first vertex is noted, the value recordDraws varies: first 5 and count 3 give "draw 5",
    // "draw 6", "draw 7".
    void draw(const DrawInfo &info) override {
        ++_numDrawCalls;
        _journal.add("draw " + std::to_string(info.firstVertex));
    }
    void updateBuffer(Buffer *buff, const void *data, uint32_t size) override {
        _journal.add("updateBuffer " + id(buff) + " " + std::string(static_cast<const char *>(data), size));
    }
    // The "cmd" in front keeps these entries apart from the device's own "upload" ones: filtering
    // by the prefix "upload" skips them.
    void copyBuffersToTexture(const uint8_t *const *, Texture *texture, const BufferTextureCopy *,
                              uint32_t count) override {
        _journal.add("cmd upload " + id(texture) + " " + std::to_string(count));
    }
    // Writes the region count, source, destination and the filter's numeric value, then the
    // extents of each region. One region shrinking 8x8 to 4x4 ends in " 8x8->4x4"; offsets and
    // depth are left out.
    void blitTexture(Texture *src, Texture *dst, const TextureBlit *regions, uint32_t count, Filter filter) override {
        std::string entry = "blit " + std::to_string(count) + " " + id(src) + " " + id(dst) + " filter " +
                            std::to_string(static_cast<uint32_t>(filter));
        for (uint32_t i = 0; i < count; ++i) {
            entry += " " + std::to_string(regions[i].srcExtent.width) + "x" + std::to_string(regions[i].srcExtent.height) +
                     "->" + std::to_string(regions[i].dstExtent.width) + "x" + std::to_string(regions[i].dstExtent.height);
        }
        _journal.add(entry);
    }
    void copyTexture(Texture *, Texture *, const TextureCopy *, uint32_t count) override {
        _journal.add("copyTexture " + std::to_string(count));
    }
    void resolveTexture(Texture *, Texture *, const TextureCopy *, uint32_t count) override {
        _journal.add("resolveTexture " + std::to_string(count));
    }
    void execute(CommandBuffer *const *cmdBuffs, uint32_t count) override {
        std::string entry = "execute";
        for (uint32_t i = 0; i < count; ++i) entry += " " + id(cmdBuffs[i]);
        _journal.add(entry);
    }
    void dispatch(const DispatchInfo &info) override {
        _journal.add("dispatch " + std::to_string(info.groupCountX) + " " + std::to_string(info.groupCountY) + " " +
                     std::to_string(info.groupCountZ));
    }
    // Runs the command at once, after noting it, so anything the command journals comes after
    // "custom". It gets a null argument, which a test's command must not dereference.
    void customCommand(CustomCommand &&cmd) override {
        _journal.add("custom");
        cmd(nullptr);
    }
    // Only the buffers are named; a barrier with none, whatever its textures, is a bare "barrier".
    void pipelineBarrier(const GeneralBarrier *, const BufferBarrier *const *, const Buffer *const *buffers,
                         uint32_t bufferCount, const TextureBarrier *const *, const Texture *const *,
                         uint32_t) override {
        std::string entry = "barrier";
        for (uint32_t i = 0; i < bufferCount; ++i) entry += " " + id(buffers[i]);
        _journal.add(entry);
    }

protected:
    void doInit(const CommandBufferInfo &info) override { _journal.add("init cmd on queue " + id(info.queue)); }
    void doDestroy() override { _journal.add("destroy cmd " + id(this)); }

private:
    Journal &_journal;
};

class StandInDescriptorSet final : public DescriptorSet {
public:
    explicit StandInDescriptorSet(Journal &journal) : _journal(journal) {}
    using DescriptorSet::bindBuffer;
    using DescriptorSet::bindTexture;
    void update() override { _journal.add("set update"); }
    void forceUpdate() override { _journal.add("set forceUpdate"); }
    void bindBuffer(uint32_t binding, Buffer *buffer, uint32_t index, AccessFlagBit flags) override {
        // The base method runs first so that the binding is really stored, and the entry is added
        // on top. The array index and access flags do not appear in it.
        DescriptorSet::bindBuffer(binding, buffer, index, flags);
        _journal.add("set bind " + std::to_string(binding) + " " + id(buffer));
    }

protected:
    void doInit(const DescriptorSetInfo &info) override { _journal.add("set init with layout " + id(info.layout)); }
    void doDestroy() override {}

private:
    Journal &_journal;
};

class StandInDevice final : public EmptyDevice {
public:
    Journal journal;
    // When set, present waits on this gate before it returns (on the render thread).
    Semaphore *presentGate{nullptr};
    // Atomic, so that another thread can watch it while the render thread is held at the gate.
    // "present" is journaled before the wait and this rises after it, so a held frame shows the
    // entry but not the count.
    std::atomic<int> presentsDone{0};
    // Points to a flag owned by the test, which can still be read once the device is gone. Null
    // means nobody is asking.
    std::atomic<bool> *deleted{nullptr};

    ~StandInDevice() override {
        if (deleted) deleted->store(true);
    }

    void frameSync() override { journal.add("frameSync"); }
    void acquire(Swapchain *const *swapchains, uint32_t count) override {
        // Only the first swapchain is named, and the array is not touched when the count is zero.
        journal.add("acquire " + std::to_string(count) + " " + (count ? id(swapchains[0]) : std::string()));
    }
    void present() override {
        journal.add("present");
        if (presentGate) presentGate->wait();
        presentsDone.fetch_add(1);
    }
    void makeCurrent(bool bound) override { journal.add(bound ? "makeCurrent true" : "makeCurrent false"); }
    void copyBuffersToTexture(const uint8_t *const *buffers, Texture *dst, const BufferTextureCopy *regions,
                              uint32_t count) override {
        // Runs on across regions, because the source array is flat with one pointer per layer: if
        // region 0 has two layers, it takes buffers 0 and 1, and region 1 starts at buffer 2.
        uint32_t n = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // Size of one layer of the region, worked out from the texture's format: 4x2x1 in
            // RGBA8 is 32 bytes. Each source pointer must have that many readable bytes.
            const auto bytes = static_cast<size_t>(formatSize(dst->getFormat(), regions[i].texExtent.width,
                                                              regions[i].texExtent.height, regions[i].texExtent.depth));
            for (uint32_t l = 0; l < regions[i].texSubres.layerCount; ++l, ++n) {
                // The bytes are copied, so a test can check them after the source memory has gone.
                // The address kept beside them is for comparing, to tell whether the data was read
                // in place or from elsewhere.
                uploads.emplace_back(buffers[n], buffers[n] + bytes);
                uploadSources.push_back(buffers[n]);
            }
        }
        journal.add("upload " + id(dst) + " " + std::to_string(count));
    }
    void copyTextureToBuffers(Texture *src, uint8_t *const *buffers, const BufferTextureCopy *regions,
                              uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            // Counts 4 bytes per texel whatever the format, so buffers[i] must have room for width
            // * height * 4 bytes.
            const size_t bytes = static_cast<size_t>(regions[i].texExtent.width) * regions[i].texExtent.height * 4;
            // A known pattern that wraps at 256: a 16x8 region takes 512 bytes, which is 0 to 255
            // twice.
            for (size_t b = 0; b < bytes; ++b) buffers[i][b] = static_cast<uint8_t>(b);
        }
        journal.add("readBack " + id(src));
    }
    void getQueryPoolResults(QueryPool *pool) override {
        journal.add("fetchQueries " + id(pool));
        // Raised before the callback, so the first fetch passes 1.
        ++fetches;
        fetchedInto(pool, fetches);
    }

    CommandBuffer *createCommandBuffer(const CommandBufferInfo &info, bool hasAgent) override {
        // Written before the object exists, so it precedes that buffer's "init cmd" entry. A
        // secondary buffer for an agent gives "create cmd for agent secondary".
        journal.add(std::string("create cmd") + (hasAgent ? " for agent" : "") +
                    (info.type == CommandBufferType::SECONDARY ? " secondary" : ""));
        return new StandInCommandBuffer(journal);
    }
    Buffer *createBuffer() override { return new StandInBuffer(journal); }
    Queue *createQueue() override { return new StandInQueue(journal); }
    DescriptorSet *createDescriptorSet() override { return new StandInDescriptorSet(journal); }

    // Applied over the empty device's capabilities and format features (all of them) at initialisation.
    std::function<void(DeviceCaps &caps)> chooseCaps;
    // Each pair replaces the whole mask of its format rather than adding bits to it; if a format
    // is listed twice, the last pair wins.
    std::vector<std::pair<Format, FormatFeatureBit>> chosenFormatFeatures;
    // Features turned on over the empty device's (compute shaders, say).
    std::vector<Feature> chosenFeatures;

    std::vector<std::vector<uint8_t>> uploads; // written on the render thread
    std::vector<const uint8_t *> uploadSources; // where each of those was read
    int fetches{0};
    // Stores the fetch count as the result of query 0, under the pool's mutex as a backend does.
    std::function<void(QueryPool *, int)> fetchedInto = [](QueryPool *, int) {};

protected:
    bool doInit(const DeviceInfo &info) override {
        journal.add("init device");
        _deviceName = "StandIn";
        _renderer = "stand-in renderer";
        _caps.maxTextureSize = 1234;
        // The base initialisation comes before the test's choices, so that it cannot overwrite
        // them. Its result is kept and returned at the end, and the choices are applied even when
        // it is false.
        const bool ok = EmptyDevice::doInit(info);
        _features[static_cast<uint32_t>(Feature::INSTANCED_ARRAYS)] = true;
        // An empty std::function tests false, so a device without a chooser keeps the values set
        // so far.
        if (chooseCaps) chooseCaps(_caps);
        for (const auto &[format, bits] : chosenFormatFeatures) _formatFeatures[static_cast<uint32_t>(format)] = bits;
        for (Feature feature : chosenFeatures) _features[static_cast<uint32_t>(feature)] = true;
        return ok;
    }
    void doDestroy() override {
        // Noted first, so it stands ahead of anything journaled during the base teardown.
        journal.add("destroy device");
        EmptyDevice::doDestroy();
    }
};

// A threaded agent over `standIn`, initialised with the default binding mapping while standard output is captured
// (the caller ends the capture); nullptr when it does not start.
inline DeviceAgent *startAgent(StandInDevice *standIn) {
    auto *agent = new DeviceAgent(standIn);
    DeviceInfo info;
    info.bindingMappingInfo = defaultBindingMappingInfo;
    // Started before initialize, so that what starting up prints is held back. The capture is
    // still open on return, also when the result is nullptr.
    testing::internal::CaptureStdout();
    return agent->initialize(info) ? agent : nullptr;
}

} // namespace qz::gfx::test
