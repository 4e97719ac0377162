/*
 * Exercises a device from construction to deletion, and the manager that selects one. The device
 * tests cover the record-keyed caches, the defaults before initialize(), the swapchain list and a
 * destroy() that takes effect once. The manager tests register backend factories, call
 * DeviceManager::create() and check which device results, how often the agent wrapper ran and
 * whether failed devices were deleted. The current device, the registrations and the counters are
 * process-wide, so a test must leave no device behind for the next.
 */
#include <gtest/gtest.h>

#include "renderer/gfx-device/GfxTestSupport.h"

namespace qz::gfx {
namespace {

TEST(Device, CachesHandOutOneObjectPerDistinctRecord) {
    test::RecordingDevice device;
    ASSERT_TRUE(device.initialize(DeviceInfo{}));

    SamplerInfo a;
    SamplerInfo b; // made apart, equal field by field
    Sampler *first = device.getSampler(a);
    // Lookup goes by content: b is a separate record with equal fields, so it finds the first
    // sampler, and samplersCreated, which counts createSampler calls, stays at 1.
    EXPECT_EQ(device.getSampler(b), first);
    EXPECT_EQ(device.samplersCreated, 1);
    b.addressV = Address::CLAMP;
    Sampler *second = device.getSampler(b);
    EXPECT_NE(second, first);
    EXPECT_EQ(device.samplersCreated, 2);
    EXPECT_EQ(second->getInfo().addressV, Address::CLAMP);

    TextureBarrierInfo barrier;
    barrier.prevAccesses = AccessFlagBit::COLOR_ATTACHMENT_WRITE;
    barrier.range.numSlices = 1;
    TextureBarrierInfo same = barrier;
    EXPECT_EQ(device.getTextureBarrier(barrier), device.getTextureBarrier(same));
    // Barriers follow the same rule; changing discardContents alone is enough to get another
    // object.
    same.discardContents = 1;
    EXPECT_NE(device.getTextureBarrier(barrier), device.getTextureBarrier(same));
    EXPECT_EQ(device.getGeneralBarrier({}), device.getGeneralBarrier({}));
    BufferBarrierInfo bufferBarrier;
    bufferBarrier.size = 64;
    BufferBarrier *bb = device.getBufferBarrier(bufferBarrier);
    EXPECT_EQ(bb->getHash(), BufferBarrier::computeHash(bufferBarrier));
    EXPECT_EQ(device.getBufferBarrier(bufferBarrier), bb);

    // destroy() empties the caches: the same record then makes a new sampler.
    device.destroy();
    device.getSampler(a);
    EXPECT_EQ(device.samplersCreated, 3);
    device.destroy();
}

TEST(Device, NewDeviceDefaultsAndLookupsFromScripts) {
    test::RecordingDevice device;
    // Construction alone makes the device the current instance. The checks from here on run
    // without initialize(), so the queue is still null and the tables hold their defaults.
    EXPECT_EQ(Device::getInstance(), &device);
    EXPECT_EQ(device.getReferenceCount(), 1);
    EXPECT_EQ(device.getGfxAPI(), API::UNKNOWN);
    EXPECT_TRUE(device.getDeviceName().empty());
    EXPECT_EQ(device.getCapabilities().uboOffsetAlignment, 1U);
    EXPECT_EQ(device.getCapabilities().clipSpaceMinZ, -1.0F);
    EXPECT_EQ(device.getMaxSampleCount(Format::RGBA8, TextureUsageBit::COLOR_ATTACHMENT, TextureFlagBit::NONE),
              SampleCount::X1);
    EXPECT_TRUE(device.getOptions().enableBarrierDeduce);
    device.enableAutoBarrier(false);
    EXPECT_FALSE(device.getOptions().enableBarrierDeduce);
    EXPECT_EQ(device.getQueue(), nullptr);
    for (uint32_t f = 0; f < 10; ++f) EXPECT_FALSE(device.hasFeature(static_cast<Feature>(f)));
    for (uint32_t f = 0; f < FORMAT_COUNT; ++f) EXPECT_EQ(device.getFormatFeatures(static_cast<Format>(f)), FormatFeatureBit::NONE);

    // Indices beyond the tables are refused with a logged error instead of being read.
    const std::string log = test::captureLog([&] {
        // 10 equals Feature::COUNT and 117 equals Format::COUNT, the first values past each table,
        // so these catch a bound that is off by one.
        EXPECT_FALSE(device.hasFeature(static_cast<Feature>(10)));
        EXPECT_FALSE(device.hasFeature(static_cast<Feature>(0xFFFFFFFFu)));
        EXPECT_EQ(device.getFormatFeatures(static_cast<Format>(117)), FormatFeatureBit::NONE);
    });
    EXPECT_NE(log.find("[ERROR]: Device::hasFeature: feature 10 is out of range."), std::string::npos) << log;
    EXPECT_NE(log.find("feature 4294967295 is out of range."), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR]: Device::getFormatFeatures: format 117 is out of range."), std::string::npos) << log;
}

TEST(Device, InitialiseTakesReferencesAndSwapchainsAreListed) {
    auto *device = new test::RecordingDevice();
    ASSERT_TRUE(device->initialize(DeviceInfo{}));
    ASSERT_NE(device->getQueue(), nullptr);
    // A count of 1 shows the device as sole owner: initialization must not leave an extra
    // reference on the queue or the command buffer.
    EXPECT_EQ(device->getQueue()->getReferenceCount(), 1);
    EXPECT_EQ(device->getCommandBuffer()->getReferenceCount(), 1);
    EXPECT_EQ(device->getCommandBuffer()->getQueue(), device->getQueue());
    EXPECT_EQ(device->getQueryPool()->getMaxQueryObjects(), 32767U);

    Swapchain *one = device->createSwapchain(SwapchainInfo{});
    Swapchain *two = device->createSwapchain(SwapchainInfo{});
    // destroy() does not take a swapchain off the list, deleting it does, so both are still listed
    // in creation order.
    one->destroy();
    EXPECT_EQ(device->getSwapchains(), (std::vector<Swapchain *>{one, two}));
    delete one;
    delete two;

    test::shutDown(device);
    EXPECT_EQ(Device::getInstance(), nullptr);
}

// A deleted swapchain leaves the list (which would otherwise hand it out), and one that outlives its device is
// deleted without reaching the device.
TEST(Device, ADeletedSwapchainLeavesTheListEvenAfterItsDeviceIsGone) {
    auto *device = new test::RecordingDevice();
    ASSERT_TRUE(device->initialize(DeviceInfo{}));
    Swapchain *one = device->createSwapchain(SwapchainInfo{});
    Swapchain *two = device->createSwapchain(SwapchainInfo{});
    Swapchain *three = device->createSwapchain(SwapchainInfo{});
    // Removing the middle entry must keep the order of the others.
    delete two;
    EXPECT_EQ(device->getSwapchains(), (std::vector<Swapchain *>{one, three}));
    delete one;
    EXPECT_EQ(device->getSwapchains(), (std::vector<Swapchain *>{three}));
    test::shutDown(device);
    delete three;
}

// Destroyed once: a script may destroy the device the engine destroys again at shutdown.
TEST(Device, DestroyRunsOnceAndIsReported) {
    test::RecordingDevice device;
    ASSERT_TRUE(device.initialize(DeviceInfo{}));
    EXPECT_FALSE(device.isDestroyed());
    device.destroy();
    EXPECT_TRUE(device.isDestroyed());
    // A second destroy empties nothing: the cache keeps what was asked of it since.
    Sampler *kept = device.getSampler(SamplerInfo{});
    // Read after the new sampler was made: if the second destroy() emptied the cache, the next
    // getSampler would raise the count.
    const int made = device.samplersCreated;
    device.destroy();
    EXPECT_TRUE(device.isDestroyed());
    EXPECT_EQ(device.getSampler(SamplerInfo{}), kept);
    EXPECT_EQ(device.samplersCreated, made);
}

// ---- device manager ------------------------------------------------------------------------------------------------

int failingDevicesDeleted = 0;
// The counters sit at namespace scope, since the wrapper is handed over as a plain function and
// cannot capture; SetUp clears them before each test.
int wrapperCalls = 0;

// A backend that cannot start, standing in for the GLES3 device without a GPU.
class FailingDevice final : public test::RecordingDevice {
public:
    ~FailingDevice() override { ++failingDevicesDeleted; }

protected:
    // Skips RecordingDevice::doInit entirely and reports failure, which makes the manager discard
    // this device and move on.
    bool doInit(const DeviceInfo & /*info*/) override { return false; }
};

// A type of its own, so a dynamic_cast can tell it from the fallback; a cast to EmptyDevice would
// succeed for both, as RecordingDevice derives from it.
class WorkingDevice final : public test::RecordingDevice {};

// Returns the backend itself instead of a wrapping object, so the tests can still see its concrete
// type.
Device *wrapInStandInAgent(Device *backend) {
    ++wrapperCalls;
    return backend;
}

class DeviceManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // A device left over from an earlier test would make the checks on the chosen device
        // meaningless, so the test stops here.
        ASSERT_EQ(Device::getInstance(), nullptr);
        DeviceManager::resetRegistrations();
        DeviceManager::setAgentWrapper(&wrapInStandInAgent);
        registerEmptyDeviceFallback();
        failingDevicesDeleted = 0;
        wrapperCalls = 0;
    }
    void TearDown() override {
        // shutDown accepts null, so this also works for a test that never got a device.
        test::shutDown(Device::getInstance());
        DeviceManager::resetRegistrations();
    }
};

TEST_F(DeviceManagerTest, FailingBackendFallsBackToTheEmptyDeviceWithoutAgent) {
    // A factory may return null; it is passed over without wrapping or deletion, which is why both
    // counts below are 1 with two backends registered.
    DeviceManager::registerBackend("Unavailable", [] () -> Device * { return nullptr; });
    DeviceManager::registerBackend("Failing", [] () -> Device * { return new FailingDevice(); });

    Device *device = nullptr;
    const std::string log = test::captureLog([&] { device = DeviceManager::create(); });

    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<EmptyDevice *>(device), nullptr);
    // FailingDevice also derives from EmptyDevice, so this second cast is needed to rule it out.
    EXPECT_EQ(dynamic_cast<FailingDevice *>(device), nullptr);
    EXPECT_EQ(failingDevicesDeleted, 1);
    EXPECT_EQ(wrapperCalls, 1); // the failing backend was wrapped; the empty device never is
    EXPECT_FALSE(DeviceManager::agentEnabled);
    EXPECT_EQ(Device::getInstance(), device);
    EXPECT_NE(log.find("[INFO]: Empty device initialized.\n"), std::string::npos) << log;
    EXPECT_EQ(device->bindingMappingInfo().setIndices, (IndexList{0, 2, 1, 3}));
    EXPECT_EQ(device->bindingMappingInfo().maxSamplerTextureCounts, (IndexList{4, 0, 9, 0}));

    // The fallback device runs frames.
    for (int frame = 0; frame < 2; ++frame) {
        // There is no swapchain, so acquire gets an empty list; each call only has to return
        // normally, as no result is checked.
        device->frameSync();
        device->acquire(std::vector<Swapchain *>{});
        device->flushCommands(std::vector<CommandBuffer *>{device->getCommandBuffer()});
        device->getQueue()->submit(std::vector<CommandBuffer *>{device->getCommandBuffer()});
        device->present();
    }

    // Later calls return the chosen device whatever info they bring.
    DeviceInfo other;
    other.bindingMappingInfo.setIndices = {7};
    EXPECT_EQ(DeviceManager::create(other), device);
    EXPECT_EQ(device->bindingMappingInfo().setIndices, (IndexList{0, 2, 1, 3}));
}

TEST_F(DeviceManagerTest, WorkingBackendIsWrappedAndUsed) {
    DeviceManager::registerBackend("Working", [] () -> Device * { return new WorkingDevice(); });
    Device *device = DeviceManager::create();
    EXPECT_NE(dynamic_cast<WorkingDevice *>(device), nullptr);
    EXPECT_EQ(wrapperCalls, 1);
    EXPECT_TRUE(DeviceManager::agentEnabled);
}

TEST_F(DeviceManagerTest, BackendsAreTriedInRegistrationOrder) {
    DeviceManager::registerBackend("Failing", [] () -> Device * { return new FailingDevice(); });
    DeviceManager::registerBackend("Working", [] () -> Device * { return new WorkingDevice(); });
    Device *device = DeviceManager::create();
    EXPECT_NE(dynamic_cast<WorkingDevice *>(device), nullptr);
    // The deletion shows the order: had Working been tried first, FailingDevice would never have
    // been built.
    EXPECT_EQ(failingDevicesDeleted, 1);
    EXPECT_EQ(wrapperCalls, 1); // after the first failure the agent is off for the rest of the process
}

TEST_F(DeviceManagerTest, WithoutBackendsTheEmptyDeviceIsUsedUnwrapped) {
    Device *device = nullptr;
    test::captureLog([&] { device = DeviceManager::create(); });
    EXPECT_NE(dynamic_cast<EmptyDevice *>(device), nullptr);
    EXPECT_EQ(wrapperCalls, 0);
}

} // namespace
} // namespace qz::gfx
