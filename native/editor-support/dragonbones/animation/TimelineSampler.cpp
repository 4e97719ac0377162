/*
 * Turns packed key-frame timelines into the values they hold at a given time. readHeader goes
 * first: it fills a Header and checks the offsets behind it, and sample then indexes the same
 * arrays with no bounds checks of its own. So sample needs a header that readHeader accepted for
 * the same data and the same valuesInFloats. It finds the key frame by binary search, measures the
 * linear progress to the next one, has tweenProgress ease it and blends the two frames' values. No
 * state is kept between calls.
 */
#include "editor-support/dragonbones/animation/TimelineSampler.h"

#include <algorithm>
#include <cmath>

#include "editor-support/dragonbones/geom/Transform.h"
#include "editor-support/dragonbones/model/AnimationData.h"
#include "editor-support/dragonbones/model/DragonBonesData.h"

namespace dragonBones {
namespace timeline {

namespace {

// Serves both axes of a curve: first x, to search for t, then y at the t that was found.
float cubic(float p0, float p1, float p2, float p3, float t) {
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

// A curve of k cubic segments from (0, 0) to (1, 1): its 6k - 2 numbers are the inner points' x, y pairs, two
// control points per segment with the anchor between two segments in between.
float curveProgress(const float* points, unsigned count, float progress) {
    // One segment has 4 numbers and two have 10, so adding 2 makes six per segment. An empty list,
    // or a length that fits no whole number of segments such as 6, leaves the progress linear.
    const unsigned segments = (count + 2) / 6;
    if (segments == 0 || count != segments * 6 - 2) {
        return progress;
    }
    auto point = [&](unsigned i, float& x, float& y) {
        // Point 0 is (0, 0), point 3k is (1, 1), the others come from the list.
        if (i == 0) {
            x = y = 0.0f;
        } else if (i == segments * 3) {
            x = y = 1.0f;
        } else {
            x = points[(i - 1) * 2];
            y = points[(i - 1) * 2 + 1];
        }
    };
    // Anchors are tried from left to right, and the last segment takes whatever remains. With two
    // segments and the anchor at x 0.4, progress 0.3 stays in segment 0 and progress 0.4 goes to
    // segment 1.
    unsigned segment = 0;
    for (; segment + 1 < segments; ++segment) {
        float ax = 0.0f, ay = 0.0f;
        point((segment + 1) * 3, ax, ay);
        if (progress < ax) {
            break;
        }
    }
    float x0, y0, x1, y1, x2, y2, x3, y3;
    point(segment * 3, x0, y0);
    point(segment * 3 + 1, x1, y1);
    point(segment * 3 + 2, x2, y2);
    point(segment * 3 + 3, x3, y3);
    // x(t) rises from x0 to x3 for control points within the segment; bisection finds the t of progress.
    float low = 0.0f;
    float high = 1.0f;
    // Forty halvings go past what a float near 1 can resolve, so a fixed count does the work of a
    // tolerance test and the loop is sure to end.
    for (int i = 0; i < 40; ++i) {
        const float mid = (low + high) * 0.5f;
        if (cubic(x0, x1, x2, x3, mid) < progress) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return cubic(y0, y1, y2, y3, (low + high) * 0.5f);
}

}  // namespace

// Easing mixes the straight line with the full shape: 0 keeps the line and 1 gives the whole
// shape. At progress 0.5, QuadIn gives 0.25 with easing 1 and 0.375 with easing 0.5, while QuadOut
// with easing 1 gives 0.75. None answers 0, which holds the earlier frame's value.
float tweenProgress(TweenType type, float easing, const float* curve, unsigned curveCount, float progress) {
    switch (type) {
        case TweenType::None:
            return 0.0f;
        case TweenType::Line:
            return progress;
        case TweenType::Curve:
            return curveProgress(curve, curveCount, progress);
        case TweenType::QuadIn:
            return (progress * progress - progress) * easing + progress;
        case TweenType::QuadOut:
            return ((1.0f - (1.0f - progress) * (1.0f - progress)) - progress) * easing + progress;
        case TweenType::QuadInOut:
            return (0.5f * (1.0f - std::cos(progress * Transform::PI)) - progress) * easing + progress;
    }
    return progress;
}

bool readHeader(const DragonBonesData& data, const TimelineData& timeline, bool valuesInFloats, Header& header) {
    const auto& array = data.timelineArray;
    const std::size_t at = timeline.offset;
    if (at + TIMELINE_FRAME_OFFSET > array.size()) {
        return false;
    }
    header.keyFrameCount = array[at + TIMELINE_KEY_FRAME_COUNT];
    header.valueCount = array[at + TIMELINE_FRAME_VALUE_COUNT];
    header.valueOffset = array[at + TIMELINE_FRAME_VALUE_OFFSET];
    header.target = array[at + TIMELINE_TARGET];
    header.frameOffsetsAt = static_cast<unsigned>(at + TIMELINE_FRAME_OFFSET);
    if (header.keyFrameCount == 0 || header.frameOffsetsAt + header.keyFrameCount > array.size()) {
        return false;
    }
    // The check must look at the array that sample will read from, so both calls have to agree on
    // valuesInFloats.
    const std::size_t valueSize = valuesInFloats ? data.frameFloatArray.size() : data.frameIntArray.size();
    // The factors are widened before multiplying, so that a large count cannot wrap in unsigned
    // arithmetic where size_t is wider and slip under the limit.
    if (static_cast<std::size_t>(header.valueOffset) +
            static_cast<std::size_t>(header.keyFrameCount) * header.valueCount > valueSize) {
        return false;
    }
    int previousPosition = -1;
    for (unsigned i = 0; i < header.keyFrameCount; ++i) {
        const std::size_t frame = array[header.frameOffsetsAt + i];
        if (frame + FRAME_TWEEN_EASING_OR_CURVE_SAMPLE_COUNT > data.frameArray.size()) {
            return false;
        }
        const int position = data.frameArray[frame + FRAME_POSITION];
        const int tween = data.frameArray[frame + FRAME_TWEEN_TYPE];
        // Positions may repeat but not fall, because sample's binary search relies on their order.
        // The tween range is tested here since sample casts the number straight to TweenType.
        if (position < previousPosition || tween < 0 || tween > static_cast<int>(TweenType::QuadInOut)) {
            return false;
        }
        previousPosition = position;
        if (tween == static_cast<int>(TweenType::Curve)) {
            if (frame + FRAME_CURVE_SAMPLES > data.frameArray.size()) {
                return false;
            }
            const int count = data.frameArray[frame + FRAME_TWEEN_EASING_OR_CURVE_SAMPLE_COUNT];
            if (count < 0 || frame + FRAME_CURVE_SAMPLES + static_cast<std::size_t>(count) > data.frameArray.size()) {
                // Only the easing tweens read this field, so a last frame with no easing may end
                // the array just before it.
                return false;
            }
        } else if (tween >= static_cast<int>(TweenType::QuadIn) &&
                   frame + FRAME_TWEEN_EASING_OR_CURVE_SAMPLE_COUNT >= data.frameArray.size()) {
            return false;
        }
    }
    return true;
}

void sample(const DragonBonesData& data, const Header& header, bool valuesInFloats, bool allowTween, float frameTime,
            float* out) {
    const auto& array = data.timelineArray;
    const auto& frames = data.frameArray;
    auto positionOf = [&](unsigned i) {
        return static_cast<float>(frames[array[header.frameOffsetsAt + i] + FRAME_POSITION]);
    };
    auto valueOf = [&](unsigned frameIndex, unsigned v) {
        const std::size_t at = header.valueOffset + static_cast<std::size_t>(frameIndex) * header.valueCount + v;
        return valuesInFloats ? data.frameFloatArray[at] : static_cast<float>(data.frameIntArray[at]);
    };

    // The last key frame at or before the time.
    unsigned index = 0;
    {
        // low stays at a frame not after the time, or at 0 when the time precedes them all. With
        // key frames at 0, 10 and 20 and time 12, mid 1 raises low to 1, mid 2 lowers high to 2,
        // and index is 1.
        unsigned low = 0;
        unsigned high = header.keyFrameCount;
        while (high - low > 1) {
            const unsigned mid = (low + high) / 2;
            if (positionOf(mid) <= frameTime) {
                low = mid;
            } else {
                high = mid;
            }
        }
        index = low;
    }

    // Zero means holding the key frame's own values. It stays so for the last key frame, for a
    // tween of None, and for two frames at one position, where dividing by the length would fail.
    float progress = 0.0f;
    if (allowTween && index + 1 < header.keyFrameCount) {
        const std::size_t frame = array[header.frameOffsetsAt + index];
        const auto tween = static_cast<TweenType>(frames[frame + FRAME_TWEEN_TYPE]);
        const float start = positionOf(index);
        const float length = positionOf(index + 1) - start;
        if (tween != TweenType::None && length > 0.0f) {
            const float linear = std::clamp((frameTime - start) / length, 0.0f, 1.0f);
            float easing = 0.0f;
            float curve[MAX_CURVE_POINTS];
            unsigned curveCount = 0;
            if (tween == TweenType::Curve) {
                const int count = frames[frame + FRAME_TWEEN_EASING_OR_CURVE_SAMPLE_COUNT];
                // A longer curve than any the readers write is taken as linear.
                curveCount = count <= static_cast<int>(MAX_CURVE_POINTS) ? static_cast<unsigned>(count) : 0;
                for (unsigned i = 0; i < curveCount; ++i) {
                    // Samples are stored in ten-thousandths, so 2500 is 0.25; the easing below is
                    // in hundredths, so 50 is 0.5.
                    curve[i] = frames[frame + FRAME_CURVE_SAMPLES + i] / 10000.0f;
                }
            } else if (tween >= TweenType::QuadIn) {
                easing = frames[frame + FRAME_TWEEN_EASING_OR_CURVE_SAMPLE_COUNT] / 100.0f;
            }
            progress = tweenProgress(tween, easing, curve, curveCount, linear);
        }
    }
    for (unsigned v = 0; v < header.valueCount; ++v) {
        const float from = valueOf(index, v);
        // The next frame is read only when there is progress towards it, since for the last key
        // frame index + 1 would lie past the checked values. Progress is not clamped after easing,
        // so a curve that overshoots 1 carries the value beyond the next frame's.
        out[v] = progress != 0.0f ? from + (valueOf(index + 1, v) - from) * progress : from;
    }
}

}  // namespace timeline
}  // namespace dragonBones
