#pragma once

// One model a camera or a shadow layer draws, with its distance along the camera's forward axis. The record holds
// its model: lists kept from an earlier camera or frame never reach a model freed since.

#include "base/RefCounted.h"
#include "scene/Model.h"

namespace qz::pipeline {

struct RenderObject {
    float depth{0.0F};
    IntrusivePtr<const scene::Model> model;
};

} // namespace qz::pipeline
