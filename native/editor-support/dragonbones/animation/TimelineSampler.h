#pragma once

#include <cstdint>

#include "editor-support/dragonbones/core/DragonBones.h"

namespace dragonBones {

class DragonBonesData;
class TimelineData;

// Reads the timelines the parsers lay out in a data's arrays. Every read is checked against the arrays, so a
// timeline whose header or frames do not fit them is simply not applied.
namespace timeline {

// The eased progress of a tween between two frames, for the linear progress in 0..1.
float tweenProgress(TweenType type, float easing, const float* curve, unsigned curveCount, float progress);

// The most numbers a frame's curve holds (the inner points of ten cubic segments).
constexpr unsigned MAX_CURVE_POINTS = 58;

struct Header {
    unsigned keyFrameCount = 0;
    unsigned valueCount = 0;
    unsigned valueOffset = 0;
    unsigned target = 0;
    unsigned frameOffsetsAt = 0;  // index in the timeline array of the first key frame's offset
};

// Checks the header and every key frame of a timeline against the data's arrays; valuesInFloats tells which of
// the frame value arrays holds its values.
bool readHeader(const DragonBonesData& data, const TimelineData& timeline, bool valuesInFloats, Header& header);

// The values of a timeline at a time in frames, tweened between key frames where the frame asks for it.
// Writes header.valueCount values.
void sample(const DragonBonesData& data, const Header& header, bool valuesInFloats, bool allowTween, float frameTime,
            float* out);

}  // namespace timeline
}  // namespace dragonBones
