/*
 * Abstract owner of the windows: it starts the window system, processes its events, and creates
 * windows that are then found by id.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/interfaces/modules/ISystemWindow.h"

namespace qz {

class ISystemWindowManager : public OSInterface {
public:
    using SystemWindowMap = std::unordered_map<uint32_t, std::shared_ptr<ISystemWindow>>;

    virtual int init() = 0;
    virtual int processEvent() = 0;
    // The pointer is borrowed: on Linux the map's shared_ptr owns the window.
    virtual ISystemWindow *createWindow(const ISystemWindowInfo &info) = 0;
    virtual ISystemWindow *getWindow(uint32_t windowId) const = 0;
    virtual const SystemWindowMap &getWindows() const = 0;
};

} // namespace qz
