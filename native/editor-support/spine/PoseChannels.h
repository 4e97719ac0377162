#pragma once

// The float properties that bones and constraints carry, each with its setup value: what timelines key and what a
// return to the setup pose resets, listed once for both.

#include "Constraints.h"
#include "Skeleton.h"

namespace spine {
namespace detail {

// One float of a posed bone or constraint: how it is read and written, and how its setup data reads it.
template <typename Posed, typename Setup>
struct Channel {
    float (Posed::*get)() const;
    void (Posed::*set)(float);
    float (Setup::*setup)() const;
};

#define SPINE_CHANNEL(Posed, Setup, Name) Channel<Posed, Setup>{&Posed::get##Name, &Posed::set##Name, &Setup::get##Name}

inline constexpr Channel<Bone, BoneData> kTranslation[] = {SPINE_CHANNEL(Bone, BoneData, X),
                                                       SPINE_CHANNEL(Bone, BoneData, Y)};
inline constexpr Channel<Bone, BoneData> kScale[] = {SPINE_CHANNEL(Bone, BoneData, ScaleX),
                                                 SPINE_CHANNEL(Bone, BoneData, ScaleY)};
inline constexpr Channel<Bone, BoneData> kShear[] = {SPINE_CHANNEL(Bone, BoneData, ShearX),
                                                 SPINE_CHANNEL(Bone, BoneData, ShearY)};
inline constexpr Channel<IkConstraint, IkConstraintData> kIkMixes[] = {
    SPINE_CHANNEL(IkConstraint, IkConstraintData, Mix), SPINE_CHANNEL(IkConstraint, IkConstraintData, Softness)};
inline constexpr Channel<TransformConstraint, TransformConstraintData> kTransformMixes[] = {
    SPINE_CHANNEL(TransformConstraint, TransformConstraintData, RotateMix),
    SPINE_CHANNEL(TransformConstraint, TransformConstraintData, TranslateMix),
    SPINE_CHANNEL(TransformConstraint, TransformConstraintData, ScaleMix),
    SPINE_CHANNEL(TransformConstraint, TransformConstraintData, ShearMix)};
inline constexpr Channel<PathConstraint, PathConstraintData> kPathPosition[] = {
    SPINE_CHANNEL(PathConstraint, PathConstraintData, Position)};
inline constexpr Channel<PathConstraint, PathConstraintData> kPathSpacing[] = {
    SPINE_CHANNEL(PathConstraint, PathConstraintData, Spacing)};
inline constexpr Channel<PathConstraint, PathConstraintData> kPathMixes[] = {
    SPINE_CHANNEL(PathConstraint, PathConstraintData, RotateMix),
    SPINE_CHANNEL(PathConstraint, PathConstraintData, TranslateMix)};

// The path constraint's keyed values together, as the setup pose resets them.
inline constexpr Channel<PathConstraint, PathConstraintData> kPathValues[] = {
    SPINE_CHANNEL(PathConstraint, PathConstraintData, Position),
    SPINE_CHANNEL(PathConstraint, PathConstraintData, Spacing),
    SPINE_CHANNEL(PathConstraint, PathConstraintData, RotateMix),
    SPINE_CHANNEL(PathConstraint, PathConstraintData, TranslateMix)};

#undef SPINE_CHANNEL

// Sets the channels to their setup values.
template <typename Posed, typename Setup, size_t N>
void toSetup(Posed &posed, Setup &setup, const Channel<Posed, Setup> (&channels)[N]) {
    for (const Channel<Posed, Setup> &c : channels) (posed.*c.set)((setup.*c.setup)());
}

} // namespace detail
} // namespace spine
