// What the gfx unit's registration reads of the device: a device destroyed under an earlier virtual machine stays
// destroyed, so the new machine's device classes start retired; while the device is still coming up on a thread
// of its own (the application's first start) the registration reads nothing of it, and the classes start usable.
#include <gtest/gtest.h>

#include <memory>

#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/jswrapper/SeApi.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-device/GfxTestSupport.h"

namespace {

using qz::gfx::Device;
using qz::gfx::DeviceManager;

// Boots a machine with the gfx unit and answers the reason its device class was retired with (null: usable).
const char *deviceClassRetirementAfterBoot() {
    auto engine = std::make_unique<se::ScriptEngine>();
    engine->queueRegistration(&register_all_gfx);
    EXPECT_TRUE(engine->boot());
    const se::ScriptClass *cls = se::ClassRegistry::get<Device>();
    EXPECT_NE(cls, nullptr);
    const char *reason = cls ? cls->retiredReason() : nullptr;
    engine.reset();
    return reason;
}

TEST(GfxRegistration, DeviceClassesStartRetiredOnlyWhenTheDeviceAlreadyThereIsDestroyed) {
    enum class State { None, Live, Destroyed };
    struct Case {
        const char *name;
        State device;
        bool creatingElsewhere;
        bool retired;
    };
    const Case cases[] = {
        {"no device", State::None, false, false},
        {"a live device", State::Live, false, false},
        {"a device destroyed under the earlier machine", State::Destroyed, false, true},
        // Only a new device is ever made on a thread of its own; what the registration would find meanwhile is
        // left unread.
        {"while a device comes up on its own thread", State::Destroyed, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qz::gfx::test::RecordingDevice *device = nullptr;
        if (c.device != State::None) {
            device = new qz::gfx::test::RecordingDevice();
            ASSERT_TRUE(device->initialize({}));
            if (c.device == State::Destroyed) device->destroy();
        }
        ASSERT_EQ(Device::getInstance(), device);
        DeviceManager::creatingElsewhere = c.creatingElsewhere;
        const char *reason = deviceClassRetirementAfterBoot();
        DeviceManager::creatingElsewhere = false;
        if (c.retired) {
            ASSERT_NE(reason, nullptr);
            EXPECT_STREQ(reason, "the graphics device was destroyed");
        } else {
            EXPECT_EQ(reason, nullptr) << reason;
        }
        qz::gfx::test::shutDown(device);
    }
}

} // namespace
