#include "extensions/assets-manager/EventAssetsManagerEx.h"

#include <utility>

#include "extensions/assets-manager/AssetsManagerEx.h"

namespace qz::extension {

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
    const AssetsManagerEx *manager = getAssetsManagerEx();
    return manager ? manager->getDownloadedBytes() : 0.;
}

double EventAssetsManagerEx::getTotalBytes() const {
    const AssetsManagerEx *manager = getAssetsManagerEx();
    return manager ? manager->getTotalBytes() : 0.;
}

float EventAssetsManagerEx::getPercent() const {
    const AssetsManagerEx *manager = getAssetsManagerEx();
    return manager ? static_cast<float>(manager->getDownloadedBytes() / manager->getTotalBytes()) : 0.F;
}

float EventAssetsManagerEx::getPercentByFile() const {
    const AssetsManagerEx *manager = getAssetsManagerEx();
    return manager ? static_cast<float>(manager->getDownloadedFiles()) / static_cast<float>(manager->getTotalFiles())
                   : 0.F;
}

int32_t EventAssetsManagerEx::getDownloadedFiles() const {
    const AssetsManagerEx *manager = getAssetsManagerEx();
    return manager ? manager->getDownloadedFiles() : 0;
}

int32_t EventAssetsManagerEx::getTotalFiles() const {
    const AssetsManagerEx *manager = getAssetsManagerEx();
    return manager ? manager->getTotalFiles() : 0;
}

bool EventAssetsManagerEx::isResuming() const {
    const AssetsManagerEx *manager = getAssetsManagerEx();
    return manager && manager->isResuming();
}

} // namespace qz::extension
