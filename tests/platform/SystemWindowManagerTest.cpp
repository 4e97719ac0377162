// The window manager's windows adopted from a native handle made elsewhere: no window is created, and the window
// has the size its record gives (none when the record gives none).
#include <gtest/gtest.h>

#include "platform/interfaces/linux/SystemWindowManager.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "platform/linux/LinuxPlatform.h"

namespace qz {
namespace {

TEST(SystemWindowManager, AnAdoptedWindowHasTheSizeItsRecordGives) {
    LinuxPlatform platform;
    SystemWindowManager manager;
    const struct {
        int32_t width, height;
        float viewWidth, viewHeight;
    } cases[] = {{640, 480, 640.0F, 480.0F}, {-1, -1, 0.0F, 0.0F}, {320, -1, 0.0F, 0.0F}};
    uint32_t id = 1;
    for (const auto &c : cases) {
        ISystemWindowInfo info;
        info.width = c.width;
        info.height = c.height;
        info.externalHandle = 0x4321;
        ISystemWindow *window = manager.createWindow(info);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getWindowId(), id++);
        EXPECT_EQ(window->getWindowHandle(), 0x4321U) << "adopted, not made";
        EXPECT_EQ(window->getViewSize().x, c.viewWidth) << c.width << " x " << c.height;
        EXPECT_EQ(window->getViewSize().y, c.viewHeight) << c.width << " x " << c.height;
    }
}

} // namespace
} // namespace qz
