/*
 * Holds what the concrete platforms share: the pointer to the current platform, the list of
 * interfaces and the application hooks. Constructing a platform makes it the current one.
 */
#include "platform/BasePlatform.h"

#include "base/Log.h"
#include "platform/interfaces/modules/ISystem.h"

namespace qz {

BasePlatform *BasePlatform::instance = nullptr;

BasePlatform::BasePlatform() { instance = this; }

BasePlatform::~BasePlatform() {
    // A platform built later may have taken the pointer over; destroying the older one must not
    // clear it.
    if (instance == this) {
        instance = nullptr;
    }
}

int BasePlatform::getOSType() const {
    if (auto *system = getInterface<ISystem>()) {
        return system->getOSType();
    }
    // Also the answer when no ISystem is registered.
    return 0;
}

void BasePlatform::destroyApplications() {
    if (applicationsRelease) {
        applicationsRelease();
    }
}

void BasePlatform::setApplicationHooks(ApplicationMain main, ApplicationsRelease release) {
    applicationMain = std::move(main);
    applicationsRelease = std::move(release);
}

bool BasePlatform::registerInterface(const std::shared_ptr<OSInterface> &osInterface) {
    for (const auto &item : interfaces) {
        // Compares addresses, so two separate objects of one type are both accepted; getInterface
        // then finds the earlier one.
        if (item.get() == osInterface.get()) {
            QZ_LOGW("Duplicate registration interface");
            return false;
        }
    }
    interfaces.push_back(osInterface);
    return true;
}

} // namespace qz
