#pragma once

// The frame-graph names the deferred stages hand each other their passes and targets under.

#include "renderer/frame-graph/NameHandle.h"

namespace qz::pipeline {

struct DeferredNames {
    framegraph::NameHandle gbufferPass = framegraph::intern("deferredGbufferPass");
    framegraph::NameHandle gbuffer[3] = {framegraph::intern("gbufferAlbedoTexture"),
                                         framegraph::intern("gbufferNormalTexture"),
                                         framegraph::intern("gbufferEmissiveTexture")};
    framegraph::NameHandle lightingPass = framegraph::intern("deferredLightingPass");
    framegraph::NameHandle transparentPass = framegraph::intern("deferredTransparentPass");
    framegraph::NameHandle clusterLightBuffer = framegraph::intern("clusterLightBuffer");
    framegraph::NameHandle lightIndexBuffer = framegraph::intern("lightIndexBuffer");
    framegraph::NameHandle lightGridBuffer = framegraph::intern("lightGridBuffer");
};

// Interned once, on first use.
inline const DeferredNames &deferredNames() {
    static const DeferredNames names;
    return names;
}

} // namespace qz::pipeline
