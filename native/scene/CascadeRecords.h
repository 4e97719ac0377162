#pragma once

// What the pipelines' shadow cascades read of a camera and of a directional light, packed into their frame records
// when the cascades are updated (the frame's publishing leaves these fields alone).

namespace qz::render {
struct CameraRecord;
struct LightRecord;
} // namespace qz::render

namespace qz::scene {

class Camera;
class DirectionalLight;

// The camera's fov, aspect and its node's world placement (which brings a moved node's world transform up to date).
void packCascadeCamera(const Camera &camera, render::CameraRecord &record);
// The light's shadow and cascade settings and its node's world placement.
void packCascadeLight(const DirectionalLight &light, render::LightRecord &record);

} // namespace qz::scene
