// A script engine with the custom pipeline's unit and the units it reads registered, over a recording device and
// a root: the set-up the tests of the render classes from script share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_pipeline_auto.h"
#include "bindings/auto/jsb_render_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit_rows.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/custom/CameraOnWindow.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "scene/Camera.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::test {

class RenderScriptTest : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        for (auto *callback : {&register_all_nerova, &register_all_gfx, &register_all_assets, &registerPipelineBindings,
                               &register_all_scene, &register_all_scene_manual, &register_all_render}) {
            engine->queueRegistration(callback);
        }
    }
    // The script sees the device as `device` and the forward layout's bytes as the plain array `layoutBytes`, to
    // copy into whatever view it tests.
    void SetUp() override {
        device = new gfx::test::RecordingDevice();
        device->chosenCaps.maxVertexUniformVectors = 1024;
        device->chosenCaps.maxFragmentUniformVectors = 1024;
        device->chosenCaps.uboOffsetAlignment = 256;
        device->chosenCaps.clipSpaceSignY = -1.0F;
        ASSERT_TRUE(device->initialize({}));
        root = std::make_unique<Root>(device);
        root->initialize();
        setest::EngineTest::SetUp();
        se::Value wrapped;
        ASSERT_TRUE(jsb::kit::wrap<gfx::Device>(device, wrapped));
        engine->globalObject()->writeProperty("device", wrapped);
        const std::string bytes = layout::fixture("forward");
        std::string array = "var layoutBytes = [";
        for (unsigned char c : bytes) array += std::to_string(c) + ",";
        eval(array + "];");
    }
    void TearDown() override {
        setest::EngineTest::TearDown();
        root.reset();
        if (render::RenderingModule *module = render::getRenderingModule()) render::Factory::destroy(module);
        gfx::test::shutDown(device);
    }

    // Loads the layout through the script factory (as `module`) and installs the custom pipeline on the root.
    render::NativePipeline *install() {
        EXPECT_TRUE(truth("var view = new Uint8Array(layoutBytes.length); view.set(layoutBytes);"
                          "var module = render.Factory.init(device, view); module !== null"));
        if (!root->setRenderPipeline(nullptr)) return nullptr;
        return dynamic_cast<render::NativePipeline *>(root->getPipeline());
    }

    // A camera named "main" over a new window of one colour attachment, of the size given; in no scene yet.
    IntrusivePtr<scene::Camera> cameraOnWindow(uint32_t width, uint32_t height) {
        return qz::test::cameraOnWindow(device, *root, width, height);
    }

    // Hands the script `object`, wrapped by the binding kit, as the global `name`.
    template <typename T>
    void expose(const char *name, T *object) {
        se::Value wrapped;
        ASSERT_TRUE(jsb::kit::wrap<T>(object, wrapped)) << name;
        engine->globalObject()->writeProperty(name, wrapped);
    }

    gfx::test::RecordingDevice *device = nullptr;
    std::unique_ptr<Root> root;
};

} // namespace qz::test
