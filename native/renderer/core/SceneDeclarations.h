#pragma once

// The scene classes the render layers below the scene name by pointer only: the keys of the frame view's records,
// what a pipeline's queues are handed and the passes a pipeline draws with. None of them is read through here.

namespace qz::scene {
class Camera;
class Light;
class Model;
class Pass;
class RenderScene;
class SubModel;
} // namespace qz::scene
