#pragma once

// What the reflection-probe flow draws: each probe waiting for a capture hands over its targets in turn (a planar
// probe's texture, or each face of a cube probe's with the probe's camera turned to that face first), each as a
// record of what the capture draws with. The scene side walks its probes and packs the records; the flow draws a
// target while it is handed over, before the probe turns to its next face. A record names its probe and the
// probe's camera by address as keys, never to reach through them.

#include <cstdint>
#include <functional>

#include "math/Vec2.h"
#include "math/Vec4.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz::geometry {
class AABB;
class Frustum;
} // namespace qz::geometry

namespace qz::render {

struct ProbeCaptureRecord {
    const scene::ReflectionProbe *probe{nullptr}; // the key
    const scene::Camera *camera{nullptr};   // the probe's camera, a key too (its uniform block is written from it)
    gfx::Framebuffer *framebuffer{nullptr}; // the target's, or null when the target has none
    Vec2 area;                              // the capture's size in pixels
    uint32_t clearFlag{0};                  // the probe camera's clear flags and values
    Vec4 clearColor;
    float clearDepth{1.0F};
    uint32_t clearStencil{0};
    uint32_t visibility{0};                 // the layers the probe sees
    bool cube{false};                       // a cube probe (else planar)
    // Read in place: the probe camera's frustum (what a planar capture keeps) and a cube probe's box.
    const geometry::Frustum *frustum{nullptr};
    const geometry::AABB *box{nullptr};
};

using ProbeCaptureVisitor = std::function<void(const ProbeCaptureRecord &capture)>;

// Hands the visitor every target of every probe waiting for a capture, in the probes' order. A cube probe is then
// marked captured (one without face textures at once, with none handed over); a planar probe keeps waiting, so it
// is captured again every frame. Probes that join or leave during the walk do not disturb it.
void captureReflectionProbes(const ProbeCaptureVisitor &visit);
// The record of one target of the probe, as the walk packs it, for a capture driven by hand; without a probe, a
// record of none.
void packProbeCapture(const scene::ReflectionProbe *probe, gfx::Framebuffer *framebuffer,
                      ProbeCaptureRecord &record);

} // namespace qz::render
