#pragma once

// System windows of fixed ids and sizes, and a window manager that knows only them, for the tests that need the
// platform's windows without a window system.

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Vec2.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"

namespace qz::test {

class FixedWindow final : public ISystemWindow {
public:
    FixedWindow(uint32_t id, float width, float height) : _id(id), _width(width), _height(height) {}
    bool createWindow(const char *, int32_t, int32_t, WindowFlags) override { return true; }
    bool createWindow(const char *, int32_t, int32_t, int32_t, int32_t, WindowFlags) override { return true; }
    uint32_t getWindowId() const override { return _id; }
    void closeWindow() override {}
    uintptr_t getWindowHandle() const override { return 0; }
    Vec2 getViewSize() const override { return Vec2{_width, _height}; }
    void setViewSize(int32_t, int32_t) override {}
    void setCursorEnabled(bool) override {}

private:
    uint32_t _id;
    float _width;
    float _height;
};

// Knows the windows it is given, in that order, by their ids; makes none.
class FixedWindowManager final : public ISystemWindowManager {
public:
    explicit FixedWindowManager(const std::vector<std::shared_ptr<FixedWindow>> &known) {
        for (const auto &window : known) windows[window->getWindowId()] = window;
    }
    int init() override { return 0; }
    int processEvent() override { return 0; }
    ISystemWindow *createWindow(const ISystemWindowInfo &) override { return nullptr; }
    ISystemWindow *getWindow(uint32_t id) const override {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : it->second.get();
    }
    const SystemWindowMap &getWindows() const override { return windows; }
    SystemWindowMap windows;
};

} // namespace qz::test
