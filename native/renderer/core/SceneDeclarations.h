#pragma once

// The scene classes the render layers below the scene name by pointer only: the keys of the frame view's records,
// what a pipeline's queues are handed, the lights, settings and passes a pipeline draws with. None of them is read
// through here.

namespace qz::scene {
class Ambient;
class Camera;
class DirectionalLight;
class DrawBatch2D;
class Fog;
class Light;
class Model;
class Octree;
class Pass;
class PointLight;
class PostSettings;
class RangedDirectionalLight;
class ReflectionProbe;
class RenderScene;
class RenderWindow;
class Shadows;
class Skin;
class Skybox;
class SphereLight;
class SpotLight;
class SubModel;
struct IMacroPatch;
} // namespace qz::scene
