/*
 * Carries the backend-independent half of a graphics device: publishing the current device,
 * handing out cached samplers and barriers, and generating the public create operations. A create
 * call checks the info, runs the backend's factory, initializes the object and, for a swapchain,
 * lists it with the device. Cached objects are made on the first request for an info and shared
 * afterwards, until destroy deletes them ahead of the backend. The device and its listed
 * swapchains refer to each other, so whichever goes first must clear the other's link.
 */
#include "renderer/gfx-device/Device.h"

#include <algorithm>
#include <thread>

#include "base/Log.h"

namespace qz::gfx {

Device *Device::instance = nullptr;
std::atomic<Device::PendingWait> Device::pendingWait{nullptr};

namespace {
// The thread whose next getInstance runs the pending wait; written before pendingWait is set.
std::thread::id pendingWaiter;
} // namespace

void Device::setPendingWait(PendingWait wait) {
    // Clearing with null leaves the thread id alone, since waitForPending returns on a null wait
    // before reading it.
    if (wait != nullptr) pendingWaiter = std::this_thread::get_id();
    pendingWait.store(wait, std::memory_order_release);
}

void Device::waitForPending() {
    // The null test must come first: its acquire load pairs with the release store in
    // setPendingWait, which makes the waiter's id visible before it is compared.
    if (pendingWait.load(std::memory_order_acquire) == nullptr || std::this_thread::get_id() != pendingWaiter) return;
    // Cleared first: what the wait itself reads of the device must not wait again.
    if (PendingWait wait = pendingWait.exchange(nullptr, std::memory_order_acq_rel)) wait();
}

Device::Device() {
    instance = this;
    // The device holds itself until shutdown, which deletes it whatever the count.
    addRef();
}

Device::~Device() {
    instance = nullptr;
    // Swapchains can outlive the device, so each loses its pointer to it here.
    for (Swapchain *swapchain : _swapchains) swapchain->setListingDevice(nullptr);
    if (_cmdBuff) dropReference(_cmdBuff);
    if (_queue) dropReference(_queue);
}

bool Device::initialize(const DeviceInfo &info) {
    _info = info;
    const bool result = doInit(info);
    // References are taken even when doInit fails, for whichever of the two is set by then,
    // because the destructor drops them on the same null test.
    if (_cmdBuff) takeReference(_cmdBuff);
    if (_queue) takeReference(_queue);
    return result;
}

namespace {
template <typename Map>
void deleteCached(Map &cache) {
    // Deletion ignores reference counts, so pointers handed out by the cached getters are invalid
    // after destroy.
    for (auto &entry : cache) delete entry.second;
    cache.clear();
}
} // namespace

void Device::destroy() {
    if (_destroyed) return;
    // Set before the work, so a nested call to destroy returns at once.
    _destroyed = true;
    deleteCached(_samplers);
    deleteCached(_generalBarriers);
    deleteCached(_textureBarriers);
    deleteCached(_bufferBarriers);
    doDestroy();
}

namespace {
template <typename Map, typename Info, typename Create>
auto *lookUpOrCreate(Map &cache, const Info &info, Create &&create) {
    // Nothing locks the cache, so calls for one kind must not overlap across threads.
    auto found = cache.find(info);
    if (found != cache.end()) return found->second;
    auto *object = create(info);
    cache.emplace(info, object);
    return object;
}
} // namespace

Sampler *Device::getSampler(const SamplerInfo &info) {
    return lookUpOrCreate(_samplers, info, [this](const SamplerInfo &i) { return createSampler(i); });
}

GeneralBarrier *Device::getGeneralBarrier(const GeneralBarrierInfo &info) {
    return lookUpOrCreate(_generalBarriers, info, [this](const GeneralBarrierInfo &i) { return createGeneralBarrier(i); });
}

TextureBarrier *Device::getTextureBarrier(const TextureBarrierInfo &info) {
    return lookUpOrCreate(_textureBarriers, info, [this](const TextureBarrierInfo &i) { return createTextureBarrier(i); });
}

BufferBarrier *Device::getBufferBarrier(const BufferBarrierInfo &info) {
    return lookUpOrCreate(_bufferBarriers, info, [this](const BufferBarrierInfo &i) { return createBufferBarrier(i); });
}

namespace {
// Infos no backend can build an object from, refused before an object is made: script hands in any info. (Views
// without a source are refused by their own initialize, which leaves an empty view.)
bool creatable(const FramebufferInfo &info) { return info.renderPass != nullptr; }
bool creatable(const DescriptorSetInfo &info) { return info.layout != nullptr; }
bool creatable(const PipelineLayoutInfo &info) {
    // One null layout anywhere refuses the whole list, while an empty list passes.
    return std::find(info.setLayouts.begin(), info.setLayouts.end(), nullptr) == info.setLayouts.end();
}
template <typename Info>
bool creatable(const Info & /*info*/) {
    return true;
}

// What a public create operation does with the new object after its initialize.
void onCreated(Device *device, std::vector<Swapchain *> &swapchains, Swapchain *swapchain) {
    swapchains.push_back(swapchain);
    swapchain->setListingDevice(device);
}
// Chosen for the other kinds through conversion to their GFXObject base; a Swapchain pointer
// matches the overload above exactly.
void onCreated(Device * /*device*/, std::vector<Swapchain *> & /*swapchains*/, GFXObject * /*object*/) {}
} // namespace

// The info overload calls the factory overload of the same name: createBuffer(info) runs
// createBuffer(), and createCommandBuffer(info) runs createCommandBuffer(info, false). The
// factory's result is used untested, so a factory must return an object.
#define QZ_GFX_DEVICE_CREATE_(Kind, params, createArgs, factory, Info, agent, fields)                                  \
    Kind *Device::create##Kind(const Info &info) {                                                                     \
        if (!creatable(info)) {                                                                                        \
            QZ_LOGE("Device::create" #Kind ": the info does not describe one");                                        \
            return nullptr;                                                                                            \
        }                                                                                                              \
        Kind *object = create##Kind createArgs;                                                                        \
        object->initialize(info);                                                                                      \
        onCreated(this, _swapchains, object);                                                                                \
        return object;                                                                                                 \
    }
// Views share the kind's parameterless factory; the type of info selects the initialize overload.
#define QZ_GFX_DEVICE_CREATE_VIEW_(Kind, ViewInfo, fields) QZ_GFX_DEVICE_CREATE_(Kind, (), (), , ViewInfo, , )
QZ_GFX_OBJECT_KINDS(QZ_GFX_DEVICE_CREATE_)
QZ_GFX_OBJECT_VIEWS(QZ_GFX_DEVICE_CREATE_VIEW_)
#undef QZ_GFX_DEVICE_CREATE_VIEW_
#undef QZ_GFX_DEVICE_CREATE_

void Device::forgetSwapchain(Swapchain *swapchain) {
    // A swapchain that is not listed changes nothing, and the others keep their order.
    _swapchains.erase(std::remove(_swapchains.begin(), _swapchains.end(), swapchain), _swapchains.end());
}

bool Device::hasFeature(Feature feature) const {
    const auto index = static_cast<uint32_t>(feature);
    // A negative value wraps to a large unsigned one, such as -1 to 4294967295, so one comparison
    // covers both ends.
    if (index >= FEATURE_COUNT) {
        QZ_LOGE("Device::hasFeature: feature %u is out of range.", index);
        return false;
    }
    return _features[index];
}

FormatFeatureBit Device::getFormatFeatures(Format format) const {
    const auto index = static_cast<uint32_t>(format);
    // FORMAT_COUNT is the table's length, so an index equal to it is already refused.
    if (index >= FORMAT_COUNT) {
        QZ_LOGE("Device::getFormatFeatures: format %u is out of range.", index);
        return FormatFeatureBit::NONE;
    }
    return _formatFeatures[index];
}

} // namespace qz::gfx
