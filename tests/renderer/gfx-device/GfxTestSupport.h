#pragma once

// Small fixtures shared by the device tests: a device whose limits a test chooses and whose uploads are recorded,
// and a capture of the log lines a call writes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "renderer/gfx-device/Gfx.h"
#include "renderer/gfx-empty/EmptyDevice.h"

namespace qz::gfx::test {

// A buffer that keeps its creation record and the bytes of its last update, and notes whether it was destroyed.
class RecordingBuffer final : public Buffer {
public:
    using Buffer::update;
    void update(const void *data, uint32_t size) override {
        const auto *bytes = static_cast<const uint8_t *>(data);
        contents.assign(bytes, bytes + size);
        ++updates;
    }

    BufferInfo info;
    std::vector<uint8_t> contents;
    int updates = 0;
    bool destroyed = false;

protected:
    void doInit(const BufferInfo &bufferInfo) override { info = bufferInfo; }
    // A view records its source's kinds and its own range's size.
    void doInit(const BufferViewInfo & /*info*/) override {
        info = BufferInfo{_usage, _memUsage, _size, _stride, _flags};
    }
    void doResize(uint32_t /*size*/, uint32_t /*count*/) override {}
    void doDestroy() override { destroyed = true; }
    // A range lands in place; the bytes before it are zero until something writes them.
    void doUpdate(const void *data, uint32_t offset, uint32_t size) override {
        if (contents.size() < offset + size) contents.resize(offset + size);
        std::memcpy(contents.data() + offset, data, size);
        ++updates;
    }
};

// The empty device with chosen capabilities, features and format features; copyBuffersToTexture records every
// upload with a copy of the bytes the region covers, read during the call as a real device would, and buffers
// are RecordingBuffers.
class RecordingDevice : public EmptyDevice {
public:
    // Features reported present (the empty device reports none) and format features replacing the full set.
    std::vector<Feature> chosenFeatures;
    std::vector<std::pair<Format, FormatFeatureBit>> chosenFormatFeatures;

    struct Upload {
        Texture *texture;
        BufferTextureCopy region;
        std::vector<uint8_t> bytes;
    };
    struct Event {
        std::string what; // "texture" or "buffer" (a creation) or "upload"
        uint32_t detail;  // texture type, or upload layer
    };

    DeviceCaps chosenCaps;
    std::vector<Upload> uploads;
    std::vector<Event> events;
    int samplersCreated = 0;

    using EmptyDevice::copyBuffersToTexture;
    using EmptyDevice::createBuffer;
    using EmptyDevice::createTexture;

    void copyBuffersToTexture(const uint8_t *const *buffers, Texture *dst, const BufferTextureCopy *regions,
                              uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            const BufferTextureCopy &r = regions[i];
            const auto bytes = static_cast<size_t>(
                formatSize(dst->getFormat(), r.texExtent.width, r.texExtent.height, r.texExtent.depth));
            uploads.push_back({dst, r, std::vector<uint8_t>(buffers[i], buffers[i] + bytes)});
            events.push_back({"upload", r.texSubres.baseArrayLayer});
        }
    }
    Texture *createTexture() override {
        events.push_back({"texture", 0});
        return EmptyDevice::createTexture();
    }
    Buffer *createBuffer() override {
        events.push_back({"buffer", 0});
        return new RecordingBuffer();
    }

protected:
    bool doInit(const DeviceInfo &info) override {
        const bool ok = EmptyDevice::doInit(info);
        _caps = chosenCaps;
        for (Feature f : chosenFeatures) _features[static_cast<uint32_t>(f)] = true;
        for (const auto &[format, bits] : chosenFormatFeatures) _formatFeatures[static_cast<uint32_t>(format)] = bits;
        return ok;
    }
    Sampler *createSampler(const SamplerInfo &info) override {
        ++samplersCreated;
        return EmptyDevice::createSampler(info);
    }
};

// Shuts a device down the way the engine does: destroy, then delete whatever the reference count.
inline void shutDown(Device *device) {
    if (device == nullptr) return;
    device->destroy();
    delete device;
}

// A set layout of one descriptor of `type` at binding 0.
inline DescriptorSetLayoutInfo oneDescriptorLayout(DescriptorType type) {
    DescriptorSetLayoutInfo info;
    DescriptorSetLayoutBinding binding;
    binding.binding = 0;
    binding.descriptorType = type;
    binding.count = 1;
    info.bindings = {binding};
    return info;
}

// Runs fn and returns everything it wrote to standard output (where the log writes).
template <typename Fn>
std::string captureLog(Fn &&fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

} // namespace qz::gfx::test
