#pragma once

// One model a camera or a shadow layer draws, with its distance along the camera's forward axis. The record holds
// its model: lists kept from an earlier camera or frame never reach a model freed since.

#include <cstdint>

#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz::pipeline {

struct RenderObject {
    float depth{0.0F};
    IntrusivePtr<const scene::Model> model;
};

// One element of a render queue as scripts describe it: the object, the descriptor set it draws with (not held) and
// the sub-model and pass it names.
struct RenderElem {
    RenderObject renderObject;
    gfx::DescriptorSet *set{nullptr};
    uint32_t modelIndex{0};
    uint32_t passIndex{0};
};

} // namespace qz::pipeline
