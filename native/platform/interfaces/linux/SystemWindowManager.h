#pragma once

#include "platform/interfaces/modules/ISystemWindowManager.h"

namespace qz {

class SystemWindowManager : public ISystemWindowManager {
public:
    int init() override;
    int processEvent() override;
    ISystemWindow *createWindow(const ISystemWindowInfo &info) override;
    ISystemWindow *getWindow(uint32_t windowId) const override;
    const SystemWindowMap &getWindows() const override { return windows; }

private:
    uint32_t nextWindowId{1};
    SystemWindowMap windows;
};

} // namespace qz
