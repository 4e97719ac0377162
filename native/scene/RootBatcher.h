#pragma once

// The 2D batcher as the root drives it through each frame: update before the cameras are collected, upload once
// the device has acquired, reset at the end of every frame. The batcher itself (2d/renderer/Batcher2d) sits above
// the scene; the root holds it through this face and deletes it through it.

namespace qz {

class RootBatcher {
public:
    virtual ~RootBatcher() = default;
    virtual void update() = 0;
    virtual void uploadBuffers() = 0;
    virtual void reset() = 0;
};

} // namespace qz
