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

    // The descriptor that becomes readable when the window system has events for the windows: the frame loop
    // waits on it between frames. -1 when there is none (no window yet, the dummy video driver).
    virtual int eventDescriptor() const;

private:
    uint32_t nextWindowId{1};
    SystemWindowMap windows;
    mutable int descriptor{-1};
    mutable bool descriptorKnown{false};
};

} // namespace qz
