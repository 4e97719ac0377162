#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "assets/BuiltinResMgr.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "scene/FrameTestSupport.h"
#include "scene/Root.h"

namespace qz::test {

// A root on the frame-recording device of makeFrameDevice, with the built-in resources loaded; the root and the
// device go again after the test. A test whose objects must go before the root resets them, then calls TearDown.
class FrameRootTest : public testing::Test {
protected:
    void SetUp() override {
        device = makeFrameDevice();
        builtins.initBuiltinRes();
        root = std::make_unique<Root>(device);
    }
    void TearDown() override {
        root.reset();
        gfx::test::shutDown(device);
    }

    FrameDevice *device = nullptr;
    BuiltinResMgr builtins;
    std::unique_ptr<Root> root;
};

} // namespace qz::test
