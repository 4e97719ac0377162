#pragma once

// One vertex effect of the skeletal runtime for a renderer: a jitter, or a swirl with its power curve. The delegate
// owns the effect and the curve; a renderer holding it applies whatever it holds at each render.

#include <string>

#include "base/RefCounted.h"
#include "editor-support/spine/SpineForward.h"

namespace qz {

class VertexEffectDelegate : public RefCounted {
public:
    VertexEffectDelegate();
    ~VertexEffectDelegate() override;

    spine::JitterVertexEffect *initJitter(float jitterX, float jitterY);
    spine::SwirlVertexEffect *initSwirlWithPow(float radius, int32_t power);
    spine::SwirlVertexEffect *initSwirlWithPowOut(float radius, int32_t power);
    spine::VertexEffect *getVertexEffect() const { return _vertexEffect; }
    spine::JitterVertexEffect *getJitterVertexEffect() const;
    spine::SwirlVertexEffect *getSwirlVertexEffect() const;
    const std::string &getEffectType() const { return _effectType; }
    void clear();

private:
    // A swirl over a new power curve of the given kind, replacing what the delegate held.
    template <typename Curve>
    spine::SwirlVertexEffect *initSwirl(float radius, int32_t power);

    spine::VertexEffect *_vertexEffect{nullptr};
    spine::Interpolation *_interpolation{nullptr};
    std::string _effectType{"none"};
};

} // namespace qz
