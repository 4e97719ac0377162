#include "extensions/assets-manager/EventAssetsManagerEx.h"

#include <functional>
#include <utility>

#include "extensions/assets-manager/AssetsManagerEx.h"

namespace qz::extension {

namespace {

// What `read` gives of the manager while it lives, else `fallback`.
template <typename R, typename Read>
R readLive(const AssetsManagerEx *manager, R fallback, Read read) {
    return manager != nullptr ? static_cast<R>(std::invoke(read, *manager)) : fallback;
}

} // namespace

EventAssetsManagerEx::EventAssetsManagerEx(const std::string & /*eventName*/, AssetsManagerEx *manager, int32_t code,
                                           std::string assetId, std::string message, int32_t curleCode,
                                           int32_t curlmCode)
    : _code(code),
      _message(std::move(message)),
      _assetId(std::move(assetId)),
      _curleCode(curleCode),
      _curlmCode(curlmCode) {
    if (manager) _manager = manager->getLiveHandle();
}

EventAssetsManagerEx::~EventAssetsManagerEx() = default;

AssetsManagerEx *EventAssetsManagerEx::getAssetsManagerEx() const {
    const std::shared_ptr<AssetsManagerEx *const> manager = _manager.lock();
    return manager ? *manager : nullptr;
}

double EventAssetsManagerEx::getDownloadedBytes() const {
    return readLive(getAssetsManagerEx(), 0., &AssetsManagerEx::getDownloadedBytes);
}

double EventAssetsManagerEx::getTotalBytes() const {
    return readLive(getAssetsManagerEx(), 0., &AssetsManagerEx::getTotalBytes);
}

float EventAssetsManagerEx::getPercent() const {
    return readLive(getAssetsManagerEx(), 0.F, [](const AssetsManagerEx &manager) {
        return static_cast<float>(manager.getDownloadedBytes() / manager.getTotalBytes());
    });
}

float EventAssetsManagerEx::getPercentByFile() const {
    return readLive(getAssetsManagerEx(), 0.F, [](const AssetsManagerEx &manager) {
        return static_cast<float>(manager.getDownloadedFiles()) / static_cast<float>(manager.getTotalFiles());
    });
}

int32_t EventAssetsManagerEx::getDownloadedFiles() const {
    return readLive(getAssetsManagerEx(), 0, &AssetsManagerEx::getDownloadedFiles);
}

int32_t EventAssetsManagerEx::getTotalFiles() const {
    return readLive(getAssetsManagerEx(), 0, &AssetsManagerEx::getTotalFiles);
}

bool EventAssetsManagerEx::isResuming() const {
    return readLive(getAssetsManagerEx(), false, &AssetsManagerEx::isResuming);
}

} // namespace qz::extension
