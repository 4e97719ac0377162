#pragma once

// A camera of the tests that write built-in constants or run a render graph against a window of their own size.

#include <cstdint>

#include "scene/Camera.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace qz::test {

// A camera named "main" over a new window of the root, of one colour attachment and the size given; in no scene yet.
inline IntrusivePtr<scene::Camera> cameraOnWindow(gfx::Device *device, Root &root, uint32_t width, uint32_t height) {
    scene::IRenderWindowInfo windowInfo;
    windowInfo.width = width;
    windowInfo.height = height;
    windowInfo.renderPassInfo.colorAttachments.push_back({});
    IntrusivePtr<scene::Camera> camera = new scene::Camera(device);
    scene::ICameraInfo info;
    info.name = "main";
    info.window = root.createWindow(windowInfo);
    camera->initialize(info);
    return camera;
}

} // namespace qz::test
