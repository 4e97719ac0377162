#pragma once

// One model a camera or a shadow layer draws, with its distance along the camera's forward axis.

namespace qz::scene {
class Model;
} // namespace qz::scene

namespace qz::pipeline {

struct RenderObject {
    float depth{0.0F};
    const scene::Model *model{nullptr};
};

} // namespace qz::pipeline
