/*
 * Builds and holds at most one vertex effect at a time: each init call first clears the previous
 * effect and its curve, then records the new effect with its type name, and the destructor clears
 * too.
 */
#include "editor-support/spine-atelio-support/VertexEffectDelegate.h"

#include "editor-support/spine/Clipping.h"

namespace qz {

VertexEffectDelegate::VertexEffectDelegate() = default;

VertexEffectDelegate::~VertexEffectDelegate() { clear(); }

void VertexEffectDelegate::clear() {
    // The effect goes before the curve it was constructed over; nulling both pointers lets clear
    // run again without a double delete.
    delete _vertexEffect;
    _vertexEffect = nullptr;
    delete _interpolation;
    _interpolation = nullptr;
    _effectType = "none";
}

spine::JitterVertexEffect *VertexEffectDelegate::initJitter(float jitterX, float jitterY) {
    // Pointers returned by an earlier init dangle from here on.
    clear();
    auto *effect = new spine::JitterVertexEffect(jitterX, jitterY);
    _vertexEffect = effect;
    _effectType = "jitter";
    return effect;
}

template <typename Curve>
spine::SwirlVertexEffect *VertexEffectDelegate::initSwirl(float radius, int32_t power) {
    clear();
    // Kept as a member so that clear can delete it; jitter leaves it null.
    _interpolation = new Curve(power);
    auto *effect = new spine::SwirlVertexEffect(radius, *_interpolation);
    _vertexEffect = effect;
    _effectType = "swirl";
    return effect;
}

spine::SwirlVertexEffect *VertexEffectDelegate::initSwirlWithPow(float radius, int32_t power) {
    return initSwirl<spine::PowInterpolation>(radius, power);
}

spine::SwirlVertexEffect *VertexEffectDelegate::initSwirlWithPowOut(float radius, int32_t power) {
    return initSwirl<spine::PowOutInterpolation>(radius, power);
}

spine::JitterVertexEffect *VertexEffectDelegate::getJitterVertexEffect() const {
    // Null when a swirl or nothing is held.
    return dynamic_cast<spine::JitterVertexEffect *>(_vertexEffect);
}

spine::SwirlVertexEffect *VertexEffectDelegate::getSwirlVertexEffect() const {
    return dynamic_cast<spine::SwirlVertexEffect *>(_vertexEffect);
}

} // namespace qz
