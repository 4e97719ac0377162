#include "Animation.h"
#include "Attachments.h"
#include "Constraints.h"
#include "PoseChannels.h"
#include "Skeleton.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace spine {

SPINE_RTTI_IMPL_NOPARENT(Timeline)
SPINE_RTTI_IMPL(CurveTimeline, Timeline)
SPINE_RTTI_IMPL(RotateTimeline, CurveTimeline)
SPINE_RTTI_IMPL(TranslateTimeline, CurveTimeline)
SPINE_RTTI_IMPL(ScaleTimeline, TranslateTimeline)
SPINE_RTTI_IMPL(ShearTimeline, TranslateTimeline)
SPINE_RTTI_IMPL(ColorTimeline, CurveTimeline)
SPINE_RTTI_IMPL(TwoColorTimeline, CurveTimeline)
SPINE_RTTI_IMPL(AttachmentTimeline, Timeline)
SPINE_RTTI_IMPL(DeformTimeline, CurveTimeline)
SPINE_RTTI_IMPL(DrawOrderTimeline, Timeline)
SPINE_RTTI_IMPL(EventTimeline, Timeline)
SPINE_RTTI_IMPL(IkConstraintTimeline, CurveTimeline)
SPINE_RTTI_IMPL(TransformConstraintTimeline, CurveTimeline)
SPINE_RTTI_IMPL(PathConstraintPositionTimeline, CurveTimeline)
SPINE_RTTI_IMPL(PathConstraintSpacingTimeline, PathConstraintPositionTimeline)
SPINE_RTTI_IMPL(PathConstraintMixTimeline, CurveTimeline)

using detail::Channel;
using detail::Floats4;
using detail::loadFloats4;
using detail::wrapDegrees;

// ---- Animation

Animation::Animation(const String &name, Vector<Timeline *> &timelines, float duration)
    : _timelines(timelines), _duration(duration), _name(name) {
    for (size_t i = 0; i < _timelines.size(); ++i) _timelineIds.add(_timelines[i]->getPropertyId());
}

Animation::~Animation() { deleteAll(_timelines); }

bool Animation::hasTimeline(int id) { return _timelineIds.contains(id); }

void Animation::apply(Skeleton &skeleton, float lastTime, float time, bool loop, Vector<Event *> *pEvents, float alpha,
                      MixBlend blend, MixDirection direction) {
    if (loop && _duration != 0) {
        time = MathUtil::fmod(time, _duration);
        if (lastTime > 0) lastTime = MathUtil::fmod(lastTime, _duration);
    }
    for (size_t i = 0, n = _timelines.size(); i < n; ++i)
        _timelines[i]->apply(skeleton, lastTime, time, pEvents, alpha, blend, direction);
}

// The first frame (its index times step, counted from the second) whose time is after target, by halving. Each
// step picks its half by a select rather than a branch: the halves taken follow the frame times, which no branch
// predictor guesses across the many timelines of a crowd.
[[gnu::always_inline]] inline static int searchFrames(const float *values, int size, float target, int step) {
    int low = 0;
    int high = size / step - 2;
    if (high <= 0) return step;
    while (low != high) {
        const int current = static_cast<int>(static_cast<unsigned int>(low + high) >> 1);
        const bool after = values[(current + 1) * step] <= target;
        low = after ? current + 1 : low;
        high = after ? high : current;
    }
    return (low + 1) * step;
}

int Animation::binarySearch(Vector<float> &values, float target, int step) {
    return searchFrames(values.buffer(), static_cast<int>(values.size()), target, step);
}

int Animation::binarySearch(Vector<float> &values, float target) {
    int low = 0;
    int size = static_cast<int>(values.size());
    int high = size - 2;
    if (high <= 0) return 1;
    int current = static_cast<int>(static_cast<unsigned int>(high) >> 1);
    while (true) {
        if (values[current + 1] <= target)
            low = current + 1;
        else
            high = current;
        if (low == high) return (low + 1);
        current = static_cast<int>(static_cast<unsigned int>(low + high) >> 1);
    }
}

// ---- Timeline, CurveTimeline

// Frame and list indices reach the timelines from loaders and scripts alike (and a timeline may be applied to
// a skeleton of other data): every one is checked before it is used, and one outside its list does nothing.

// The first of a frame's `entries` values, or null when the frame index lies outside the timeline.
template <typename I>
static float *frameAt(Vector<float> &frames, I frameIndex, size_t entries) {
    if constexpr (std::is_signed_v<I>) {
        if (frameIndex < 0) return nullptr;
    }
    const auto index = static_cast<size_t>(frameIndex);
    if (index >= frames.size() / entries) return nullptr;
    return &frames[index * entries];
}

// The list's element at an index of any sign, or null when it lies outside the list. A negative index (of no more
// bits than a size) turns into one past any list's size, so that one compare refuses both.
template <typename T, typename I>
static T *elementAt(Vector<T *> &list, I index) {
    static_assert(sizeof(I) <= sizeof(size_t), "a negative index turns into a size past any list's");
    return static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

// Whether `time` takes the last frame's values. A single frame has no pair to interpolate between, and a time
// (or frame time) that is no number orders nowhere: both take the last frame rather than a search.
static bool atLastFrame(Vector<float> &frames, size_t entries, float time) {
    return frames.size() <= entries || !(time < frames[frames.size() - entries]);
}

Timeline::Timeline() = default;
Timeline::~Timeline() = default;

const float CurveTimeline::LINEAR = 0;
const float CurveTimeline::STEPPED = 1;
const float CurveTimeline::BEZIER = 2;
const int CurveTimeline::BEZIER_SIZE = 10 * 2 - 1;
const int CurveTimeline::BEZIER_SEGMENTS = 10;
const int CurveTimeline::SEGMENT_ENDS = 12;
const int CurveTimeline::SEGMENT_TABLE = 12 + 3 * 10;
const int CurveTimeline::COUNTED_FRAMES = 8;

CurveTimeline::CurveTimeline(int frameCount) {
    if (frameCount < 1) frameCount = 1;
    _curves.setSize(static_cast<size_t>(frameCount - 1) * BEZIER_SIZE, 0);
    _segments.setSize(static_cast<size_t>(frameCount - 1) * SEGMENT_TABLE, 0);
}

CurveTimeline::~CurveTimeline() = default;

size_t CurveTimeline::getFrameCount() { return _curves.size() / BEZIER_SIZE + 1; }

// Curves sit between frames: one fewer than the frames. Compared before any multiplication, which a huge index
// would wrap around into the array.
static bool hasCurve(const Vector<float> &curves, size_t frameIndex, int curveSize) {
    return frameIndex < curves.size() / static_cast<size_t>(curveSize);
}

void CurveTimeline::setLinear(size_t frameIndex) {
    if (hasCurve(_curves, frameIndex, BEZIER_SIZE)) _curves[frameIndex * BEZIER_SIZE] = LINEAR;
}

void CurveTimeline::setStepped(size_t frameIndex) {
    if (hasCurve(_curves, frameIndex, BEZIER_SIZE)) _curves[frameIndex * BEZIER_SIZE] = STEPPED;
}

void CurveTimeline::setCurve(size_t frameIndex, float cx1, float cy1, float cx2, float cy2) {
    if (!hasCurve(_curves, frameIndex, BEZIER_SIZE)) return;
    float tmpx = (-cx1 * 2 + cx2) * 0.03f, tmpy = (-cy1 * 2 + cy2) * 0.03f;
    float dddfx = ((cx1 - cx2) * 3 + 1) * 0.006f, dddfy = ((cy1 - cy2) * 3 + 1) * 0.006f;
    float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
    float dfx = cx1 * 0.3f + tmpx + dddfx * 0.16666667f, dfy = cy1 * 0.3f + tmpy + dddfy * 0.16666667f;
    size_t i = frameIndex * BEZIER_SIZE;
    _curves[i++] = BEZIER;
    float x = dfx, y = dfy;
    for (size_t n = i + BEZIER_SIZE - 1; i < n; i += 2) {
        _curves[i] = x;
        _curves[i + 1] = y;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
    // Each segment's start and slope, from the curve's start (0, 0) through the points to its end (1, 1): a lookup
    // then multiplies where it would divide, and the first segment's start is read like any other.
    const float *point = &_curves[frameIndex * BEZIER_SIZE + 1];
    float *table = &_segments[frameIndex * SEGMENT_TABLE];
    float *ends = table, *startX = table + SEGMENT_ENDS, *startY = startX + BEZIER_SEGMENTS;
    float *slope = startY + BEZIER_SEGMENTS;
    for (int k = BEZIER_SEGMENTS - 1; k < SEGMENT_ENDS; ++k) ends[k] = std::numeric_limits<float>::infinity();
    float prevX = 0, prevY = 0, highest = -std::numeric_limits<float>::infinity();
    for (int k = 0; k < BEZIER_SEGMENTS; ++k) {
        const bool last = k + 1 == BEZIER_SEGMENTS;
        const float px = last ? 1 : point[2 * k], py = last ? 1 : point[2 * k + 1];
        startX[k] = prevX;
        startY[k] = prevY;
        slope[k] = (py - prevY) / (px - prevX);
        // The segment taken is the first whose end lies at or past the percent. An end that is no number is never
        // at or past one; the running maximum of the ends is past a percent from the same segment on, and in
        // order, so that counting the maxima short of the percent finds that segment.
        if (px > highest) highest = px;
        if (!last) ends[k] = highest;
        prevX = px;
        prevY = py;
    }
}

// The eased percent of the curve after a frame (one of the timeline's curves): along the sampled bezier's first
// segment whose end lies at or past percent (inlined into the timelines, which look one up for every key they pose).
[[gnu::always_inline]] inline static float curvePercent(const CurveTimeline &timeline, size_t frameIndex,
                                                        float percent) {
    percent = MathUtil::clamp(percent, 0, 1);
    const float type = timeline.getCurves().buffer()[frameIndex * CurveTimeline::BEZIER_SIZE];
    if (type == CurveTimeline::LINEAR) return percent;
    if (type == CurveTimeline::STEPPED) return 0;
    constexpr int segments = CurveTimeline::BEZIER_SEGMENTS;
    const float *table = timeline.getCurveSegments().buffer() + frameIndex * CurveTimeline::SEGMENT_TABLE;
    // The first segment whose end lies at or past percent: the count of the ends' running maxima short of it, four
    // compares at a time rather than a loop that stops (the segment moves with the time, which no branch predictor
    // follows). A true lane of a compare is -1.
    static_assert(CurveTimeline::SEGMENT_ENDS == 3 * 4, "the ends are compared in three groups of four");
    using Ints = int __attribute__((vector_size(16)));
    const Floats4 at = {percent, percent, percent, percent};
    Ints shorter = (loadFloats4(table) < at) + (loadFloats4(table + 4) < at) + (loadFloats4(table + 8) < at);
    // The four lanes summed in two halvings.
    shorter += Ints{shorter[2], shorter[3], 0, 0};
    // The segment's start x, then (a row of segments further each) its start y and its slope.
    const float *segment = table + CurveTimeline::SEGMENT_ENDS - (shorter[0] + shorter[1]);
    return segment[segments] + segment[2 * segments] * (percent - segment[0]);
}

float CurveTimeline::getCurvePercent(size_t frameIndex, float percent) {
    if (!hasCurve(_curves, frameIndex, BEZIER_SIZE)) return MathUtil::clamp(percent, 0, 1);
    return curvePercent(*this, frameIndex, percent);
}

float CurveTimeline::getCurveType(size_t frameIndex) {
    return hasCurve(_curves, frameIndex, BEZIER_SIZE) ? _curves[frameIndex * BEZIER_SIZE] : LINEAR;
}

CurveTimeline::CurveTimeline(int frameCount, size_t entries) : CurveTimeline(frameCount) {
    if (frameCount < 1) return;
    _frames.setSize(static_cast<size_t>(frameCount) * entries, 0);
    _spans.setSize(static_cast<size_t>(frameCount - 1), 0);
    if (frameCount <= COUNTED_FRAMES) {
        _times.setSize(COUNTED_FRAMES, std::numeric_limits<float>::infinity());
        for (int i = 0; i < frameCount; ++i) _times[static_cast<size_t>(i)] = 0;
    }
    for (size_t i = 0; i < _spans.size(); i += 2) setFrameTime(i + 1, entries, 0);
}

// A frame's span is worked out once rather than divided by each time the frame is posed; it keeps the sign of
// the difference of times, so that a frame as long as zero gives the same percent as that division would. A time
// that is no number is out of order with both its neighbours.
void CurveTimeline::setFrameTime(size_t frameIndex, size_t entries, float time) {
    const size_t first = frameIndex == 0 ? 0 : frameIndex - 1, end = std::min(frameIndex + 1, _spans.size());
    const auto unordered = [this, entries](size_t i) {
        return static_cast<int>(!(_frames[i * entries] <= _frames[(i + 1) * entries]));
    };
    for (size_t i = first; i < end; ++i) _unorderedFrames -= unordered(i);
    _frames[frameIndex * entries] = time;
    if (frameIndex < _times.size()) _times[frameIndex] = time;
    for (size_t i = first; i < end; ++i) {
        _unorderedFrames += unordered(i);
        _spans[i] = 1 / (_frames[i * entries] - _frames[(i + 1) * entries]);
    }
}

// ---- What the keyed timelines share

// Stores one frame's values (its time first) when the frame index lies inside the timeline.
template <typename I, typename... V>
void CurveTimeline::storeFrame(I frameIndex, size_t entries, V... values) {
    float *frame = frameAt(_frames, frameIndex, entries);
    if (!frame) return;
    // The time goes in last, through setFrameTime, which weighs it against the time it replaces.
    const float replaced = frame[0];
    size_t i = 0;
    ((frame[i++] = static_cast<float>(values)), ...);
    const float time = frame[0];
    frame[0] = replaced;
    setFrameTime(static_cast<size_t>(frameIndex), entries, time);
}

// The id of a kind keying one target: the kind above the target's index.
static int keyedId(TimelineType type, int targetIndex) { return (static_cast<int>(type) << 24) + targetIndex; }

// The first frame (counted from the second) whose time is after time, for a time at or after the first frame's and
// before the last one's. The times of a short timeline in order are compared with time all at once, in two vector
// compares (the first frame's is at or before time, the last one's and the padding after it are not): their count
// of true lanes is the frame; halving finds the same frame in them.
template <int Entries>
[[gnu::always_inline]] inline static size_t frameAfter(const CurveTimeline &timeline, const Vector<float> &frames,
                                                       float time) {
    const Vector<float> &times = timeline.getFrameTimes();
    if (times.size() == 0 || !timeline.framesInOrder())
        return static_cast<size_t>(searchFrames(frames.buffer(), static_cast<int>(frames.size()), time, Entries) /
                                   Entries);
    static_assert(CurveTimeline::COUNTED_FRAMES == 2 * 4, "the times are compared in two groups of four");
    using Ints = int __attribute__((vector_size(16)));
    const Floats4 at = {time, time, time, time};
    // A true lane of a compare is -1.
    Ints before = (loadFloats4(times.buffer()) <= at) + (loadFloats4(times.buffer() + 4) <= at);
    before += Ints{before[2], before[3], 0, 0};
    return static_cast<size_t>(-(before[0] + before[1]));
}

// Where time lies between two frames of a keyed timeline: the later frame's entry (its time first) and the eased
// percent of the way to it from the one before. The frame before is followed by another, and so has a span and a
// curve (a timeline of n frames has n - 1 of each).
struct KeyedSpan {
    const float *next;
    float percent;
};

template <int Entries>
[[gnu::always_inline]] inline static KeyedSpan keyedSpan(const CurveTimeline &timeline, const Vector<float> &frames,
                                                         float time) {
    const size_t after = frameAfter<Entries>(timeline, frames, time), before = after - 1;
    const float *next = frames.buffer() + after * Entries;
    const float share = 1 - (time - next[0]) * timeline.getFrameSpans().buffer()[before];
    return {next, curvePercent(timeline, before, share)};
}

// Interpolates Count values after the time of each frame entry (Entries floats each). Both are constants of
// the kind, so that the search and the frame's index take no division.
template <int Entries, int Count>
[[gnu::always_inline]] inline static void interpolateValues(CurveTimeline &timeline, Vector<float> &frames,
                                                             float time, float *out) {
    if (atLastFrame(frames, static_cast<size_t>(Entries), time)) {
        size_t i = frames.size() - Entries;
        for (int v = 0; v < Count; ++v) out[v] = frames[i + 1 + v];
        return;
    }
    const KeyedSpan span = keyedSpan<Entries>(timeline, frames, time);
    for (int v = 0; v < Count; ++v) {
        float prev = span.next[1 - Entries + v];
        out[v] = prev + (span.next[1 + v] - prev) * span.percent;
    }
}

// The frame whose values hold at time in a timeline of one float a frame and no curves (time at or after the
// first frame).
static size_t steppedFrame(Vector<float> &frames, float time) {
    if (atLastFrame(frames, 1, time)) return frames.size() - 1;
    return static_cast<size_t>(Animation::binarySearch(frames, time) - 1);
}

// Calls visit(i) for each channel index i as a constant, so that the channel's accessors are known where they are
// called and inlined there rather than called through their pointers.
template <size_t N, typename Visit>
[[gnu::always_inline]] inline static void eachChannel(Visit &&visit) {
    [&]<size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
        (visit(std::integral_constant<size_t, I>()), ...);
    }(std::make_index_sequence<N>());
}

// Before the first frame: the setup values (setup blend) or a mix towards them (first blend).
template <typename Posed, typename Setup, size_t N>
[[gnu::always_inline]] inline static void poseBeforeFirst(
    Posed &posed, Setup &setup, const Channel<Posed, Setup> (&channels)[N], float alpha, MixBlend blend) {
    eachChannel<N>([&](auto i) __attribute__((always_inline)) {
        const Channel<Posed, Setup> &c = channels[i];
        if (blend == MixBlend_Setup) {
            (posed.*c.set)((setup.*c.setup)());
        } else if (blend == MixBlend_First) {
            float current = (posed.*c.get)();
            (posed.*c.set)(current + ((setup.*c.setup)() - current) * alpha);
        }
    });
}

// Towards keyed absolute values: from the setup values (setup blend) or from the current ones.
template <typename Posed, typename Setup, size_t N>
[[gnu::always_inline]] inline static void mixTowards(
    Posed &posed, Setup &setup, const Channel<Posed, Setup> (&channels)[N], const float *values, float alpha,
    MixBlend blend) {
    eachChannel<N>([&](auto i) __attribute__((always_inline)) {
        const Channel<Posed, Setup> &c = channels[i];
        float from = blend == MixBlend_Setup ? (setup.*c.setup)() : (posed.*c.get)();
        (posed.*c.set)(from + (values[i] - from) * alpha);
    });
}

// Keyed offsets from the setup values: replacing (setup, first, replace blends) or added to the current values.
template <typename Posed, typename Setup, size_t N>
[[gnu::always_inline]] inline static void mixOffsets(
    Posed &posed, Setup &setup, const Channel<Posed, Setup> (&channels)[N], const float *values, float alpha,
    MixBlend blend) {
    eachChannel<N>([&](auto i) __attribute__((always_inline)) {
        const Channel<Posed, Setup> &c = channels[i];
        switch (blend) {
        case MixBlend_Setup:
            (posed.*c.set)((setup.*c.setup)() + values[i] * alpha);
            break;
        case MixBlend_First:
        case MixBlend_Replace: {
            float current = (posed.*c.get)();
            (posed.*c.set)(current + ((setup.*c.setup)() + values[i] - current) * alpha);
            break;
        }
        case MixBlend_Add:
            (posed.*c.set)((posed.*c.get)() + values[i] * alpha);
        }
    });
}

// The pose of a timeline whose frames key the channels of one bone or constraint (the target; null or inactive
// does nothing): setup or a mix towards it before the first frame, else the interpolated values mixed by `mix`.
template <int Entries, typename Posed, typename Setup, size_t N, typename Mix>
[[gnu::always_inline]] inline static void applyChannels(
    CurveTimeline &timeline, Vector<float> &frames, Posed *target, const Channel<Posed, Setup> (&channels)[N],
    float time, float alpha, MixBlend blend, Mix mix) {
    if (!target || frames.size() == 0 || !target->isActive()) return;
    Setup &setup = target->getData();
    if (time < frames[0]) {
        poseBeforeFirst(*target, setup, channels, alpha, blend);
        return;
    }
    float values[N];
    interpolateValues<Entries, static_cast<int>(N)>(timeline, frames, time, values);
    mix(*target, setup, channels, values, alpha, blend);
}

// The mixes of applyChannels, as values a template takes.
struct TowardsMix {
    template <typename Posed, typename Setup, size_t N>
    [[gnu::always_inline]] void operator()(Posed &posed, Setup &setup, const Channel<Posed, Setup> (&channels)[N], const float *values,
                    float alpha, MixBlend blend) const {
        mixTowards(posed, setup, channels, values, alpha, blend);
    }
};
struct OffsetMix {
    template <typename Posed, typename Setup, size_t N>
    [[gnu::always_inline]] void operator()(Posed &posed, Setup &setup, const Channel<Posed, Setup> (&channels)[N], const float *values,
                    float alpha, MixBlend blend) const {
        mixOffsets(posed, setup, channels, values, alpha, blend);
    }
};

// ---- RotateTimeline

RotateTimeline::RotateTimeline(int frameCount) : CurveTimeline(frameCount, ENTRIES) {}

void RotateTimeline::setFrame(int frameIndex, float time, float degrees) {
    storeFrame(frameIndex, ENTRIES, time, degrees);
}

int RotateTimeline::getPropertyId() { return keyedId(TimelineType_Rotate, _targetIndex); }

void RotateTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                           MixDirection) {
    Bone *bone = elementAt(skeleton.getBones(), _targetIndex);
    if (!bone || _frames.size() == 0 || !bone->isActive()) return;
    Vector<float> &frames = _frames;
    if (time < frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            bone->setRotation(bone->getData().getRotation());
            return;
        case MixBlend_First: {
            float r = bone->getData().getRotation() - bone->getRotation();
            bone->setRotation(bone->getRotation() + wrapDegrees(r) * alpha);
        }
        default:
            return;
        }
    }

    if (atLastFrame(frames, ENTRIES, time)) {
        float r = frames[frames.size() + PREV_ROTATION];
        switch (blend) {
        case MixBlend_Setup:
            bone->setRotation(bone->getData().getRotation() + r * alpha);
            break;
        case MixBlend_First:
        case MixBlend_Replace:
            r += bone->getData().getRotation() - bone->getRotation();
            r = wrapDegrees(r);
            // fall through
        case MixBlend_Add:
            bone->setRotation(bone->getRotation() + r * alpha);
        }
        return;
    }

    const KeyedSpan span = keyedSpan<ENTRIES>(*this, frames, time);
    float prevRotation = span.next[PREV_ROTATION];
    float r = span.next[ROTATION] - prevRotation;
    r = prevRotation + wrapDegrees(r) * span.percent;
    switch (blend) {
    case MixBlend_Setup:
        bone->setRotation(bone->getData().getRotation() + wrapDegrees(r) * alpha);
        break;
    case MixBlend_First:
    case MixBlend_Replace:
        r += bone->getData().getRotation() - bone->getRotation();
        // fall through
    case MixBlend_Add:
        bone->setRotation(bone->getRotation() + wrapDegrees(r) * alpha);
    }
}

// ---- TranslateTimeline, ScaleTimeline, ShearTimeline

TranslateTimeline::TranslateTimeline(int frameCount) : CurveTimeline(frameCount, ENTRIES) {}

void TranslateTimeline::setFrame(int frameIndex, float time, float x, float y) {
    storeFrame(frameIndex, ENTRIES, time, x, y);
}

int TranslateTimeline::getPropertyId() { return keyedId(TimelineType_Translate, _targetIndex); }

void TranslateTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                              MixDirection) {
    applyChannels<ENTRIES>(*this, _frames, elementAt(skeleton.getBones(), _targetIndex), detail::kTranslation,
                           time, alpha, blend, OffsetMix());
}

ScaleTimeline::ScaleTimeline(int frameCount) : TranslateTimeline(frameCount) {}

int ScaleTimeline::getPropertyId() { return keyedId(TimelineType_Scale, _targetIndex); }

// One axis of a keyed scale (the keyed factor times the setup scale) mixed into the bone's. Mixing out keeps the
// sign of the scale mixed from, mixing in takes the keyed sign, so that a flip is not interpolated through zero.
// At full weight (as most are posed) the keyed scale is taken or added, inline; a part of it, x, is mixed apart.
static float mixScaleAxisPartly(float current, float setup, float x, float alpha, MixBlend blend,
                                MixDirection direction) {
    float b;
    if (direction == MixDirection_Out) {
        switch (blend) {
        case MixBlend_Setup:
            return setup + (MathUtil::abs(x) * MathUtil::signum(setup) - setup) * alpha;
        case MixBlend_First:
        case MixBlend_Replace:
            return current + (MathUtil::abs(x) * MathUtil::signum(current) - current) * alpha;
        case MixBlend_Add:
            return current + (MathUtil::abs(x) * MathUtil::signum(current) - setup) * alpha;
        }
    } else {
        switch (blend) {
        case MixBlend_Setup:
            b = MathUtil::abs(setup) * MathUtil::signum(x);
            return b + (x - b) * alpha;
        case MixBlend_First:
        case MixBlend_Replace:
            b = MathUtil::abs(current) * MathUtil::signum(x);
            return b + (x - b) * alpha;
        case MixBlend_Add:
            b = MathUtil::signum(x);
            return MathUtil::abs(current) * b + (x - MathUtil::abs(setup) * b) * alpha;
        }
    }
    return current;
}

[[gnu::always_inline]] inline static float mixScaleAxis(float current, float setup, float keyed, float alpha,
                                                        MixBlend blend, MixDirection direction) {
    const float x = keyed * setup;
    if (alpha == 1) return blend == MixBlend_Add ? current + x - setup : x;
    return mixScaleAxisPartly(current, setup, x, alpha, blend, direction);
}

void ScaleTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                          MixDirection direction) {
    applyChannels<ENTRIES>(*this, _frames, elementAt(skeleton.getBones(), _targetIndex), detail::kScale, time,
                           alpha, blend,
                           [direction](Bone &bone, BoneData &data, const auto &, const float *v, float alpha,
                                       MixBlend blend) {
                               bone.setScaleX(mixScaleAxis(bone.getScaleX(), data.getScaleX(), v[0], alpha, blend,
                                                           direction));
                               bone.setScaleY(mixScaleAxis(bone.getScaleY(), data.getScaleY(), v[1], alpha, blend,
                                                           direction));
                           });
}

ShearTimeline::ShearTimeline(int frameCount) : TranslateTimeline(frameCount) {}

int ShearTimeline::getPropertyId() { return keyedId(TimelineType_Shear, _targetIndex); }

void ShearTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                          MixDirection) {
    applyChannels<ENTRIES>(*this, _frames, elementAt(skeleton.getBones(), _targetIndex), detail::kShear, time,
                           alpha, blend, OffsetMix());
}

// ---- Colour timelines

// Moves the colour towards the given one by alpha, its alpha channel included or (dark colours) left alone.
static void mixColor(Color &color, float r, float g, float b, float a, float alpha, bool withAlpha = true) {
    color.add((r - color.r) * alpha, (g - color.g) * alpha, (b - color.b) * alpha,
              withAlpha ? (a - color.a) * alpha : 0);
}

// The colour (r, g, b, a) keyed at time by the four values after each frame entry's time: interpolateValues'
// arithmetic on all four at once, its result kept in a register rather than passed through memory.
template <int Entries>
[[gnu::always_inline]] inline static Floats4 interpolateColor(CurveTimeline &timeline, Vector<float> &frames,
                                                              float time) {
    if (atLastFrame(frames, static_cast<size_t>(Entries), time))
        return loadFloats4(frames.buffer() + frames.size() - Entries + 1);
    const KeyedSpan span = keyedSpan<Entries>(timeline, frames, time);
    const Floats4 prev = loadFloats4(span.next + 1 - Entries), next = loadFloats4(span.next + 1);
    return prev + (next - prev) * span.percent;
}

// Sets the colour to the channels each clamped to [0, 1], as Color::set clamps them.
static inline void setClamped(Color &color, Floats4 v) {
    const Floats4 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    v = v < zero ? zero : (one < v ? one : v);
    color.r = v[0];
    color.g = v[1];
    color.b = v[2];
    color.a = v[3];
}

ColorTimeline::ColorTimeline(int frameCount) : CurveTimeline(frameCount, ENTRIES) {}

void ColorTimeline::setFrame(int frameIndex, float time, float r, float g, float b, float a) {
    storeFrame(frameIndex, ENTRIES, time, r, g, b, a);
}

int ColorTimeline::getPropertyId() { return keyedId(TimelineType_Color, _targetIndex); }

void ColorTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                          MixDirection) {
    Slot *slot = elementAt(skeleton.getSlots(), _targetIndex);
    if (!slot || _frames.size() == 0 || !slot->getBone().isActive()) return;
    Color &color = slot->getColor(), &setup = slot->getData().getColor();
    if (time < _frames[0]) {
        if (blend == MixBlend_Setup) color.set(setup);
        if (blend == MixBlend_First) mixColor(color, setup.r, setup.g, setup.b, setup.a, alpha);
        return;
    }
    const Floats4 v = interpolateColor<ENTRIES>(*this, _frames, time);
    if (alpha == 1) {
        setClamped(color, v);
    } else {
        if (blend == MixBlend_Setup) color.set(setup);
        mixColor(color, v[0], v[1], v[2], v[3], alpha);
    }
}

TwoColorTimeline::TwoColorTimeline(int frameCount) : CurveTimeline(frameCount, ENTRIES) {}

void TwoColorTimeline::setFrame(int frameIndex, float time, float r, float g, float b, float a, float r2, float g2,
                                float b2) {
    storeFrame(frameIndex, ENTRIES, time, r, g, b, a, r2, g2, b2);
}

int TwoColorTimeline::getPropertyId() { return keyedId(TimelineType_TwoColor, _targetIndex); }

void TwoColorTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                             MixDirection) {
    Slot *slot = elementAt(skeleton.getSlots(), _targetIndex);
    if (!slot || _frames.size() == 0 || !slot->getBone().isActive()) return;
    Color &light = slot->getColor(), &dark = slot->getDarkColor();
    Color &setupLight = slot->getData().getColor(), &setupDark = slot->getData().getDarkColor();
    if (time < _frames[0]) {
        if (blend == MixBlend_Setup) {
            light.set(setupLight);
            dark.set(setupDark);
        } else if (blend == MixBlend_First) {
            mixColor(light, setupLight.r, setupLight.g, setupLight.b, setupLight.a, alpha);
            mixColor(dark, setupDark.r, setupDark.g, setupDark.b, 0, alpha, false);
        }
        return;
    }
    float v[7];
    interpolateValues<ENTRIES, 7>(*this, _frames, time, v);
    if (alpha == 1) {
        light.set(v[0], v[1], v[2], v[3]);
        dark.set(v[4], v[5], v[6], 1);
    } else {
        if (blend == MixBlend_Setup) {
            light.set(setupLight);
            dark.set(setupDark);
        }
        mixColor(light, v[0], v[1], v[2], v[3], alpha);
        mixColor(dark, v[4], v[5], v[6], 0, alpha, false);
    }
}

// ---- AttachmentTimeline

AttachmentTimeline::AttachmentTimeline(int frameCount) : _slotIndex(0) {
    _frames.setSize(static_cast<size_t>(frameCount), 0);
    _attachmentNames.setSize(static_cast<size_t>(frameCount), String());
}

void AttachmentTimeline::setFrame(int frameIndex, float time, const String &attachmentName) {
    if (!frameAt(_frames, frameIndex, 1)) return;
    _frames[static_cast<size_t>(frameIndex)] = time;
    _attachmentNames[static_cast<size_t>(frameIndex)] = attachmentName;
}

int AttachmentTimeline::getPropertyId() { return keyedId(TimelineType_Attachment, static_cast<int>(_slotIndex)); }

void AttachmentTimeline::setAttachment(Skeleton &skeleton, Slot &slot, const String *attachmentName) {
    slot.setAttachment(!attachmentName || !attachmentName->buffer()
                           ? nullptr
                           : skeleton.getAttachment(static_cast<int>(_slotIndex), *attachmentName));
}

void AttachmentTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float, MixBlend blend,
                               MixDirection direction) {
    Slot *slot = elementAt(skeleton.getSlots(), _slotIndex);
    if (!slot || _frames.size() == 0 || !slot->getBone().isActive()) return;
    if (direction == MixDirection_Out) {
        if (blend == MixBlend_Setup) setAttachment(skeleton, *slot, &slot->getData().getAttachmentName());
        return;
    }
    if (time < _frames[0]) {
        if (blend == MixBlend_Setup || blend == MixBlend_First)
            setAttachment(skeleton, *slot, &slot->getData().getAttachmentName());
        return;
    }
    setAttachment(skeleton, *slot, &_attachmentNames[steppedFrame(_frames, time)]);
}

// ---- DeformTimeline

DeformTimeline::DeformTimeline(int frameCount) : CurveTimeline(frameCount, 1), _attachment(nullptr) {
    _frameVertices.setSize(static_cast<size_t>(frameCount), Vector<float>());
}

void DeformTimeline::setFrame(int frameIndex, float time, Vector<float> &vertices) {
    if (!frameAt(_frames, frameIndex, 1)) return;
    setFrameTime(static_cast<size_t>(frameIndex), 1, time);
    _frameVertices[static_cast<size_t>(frameIndex)].clearAndAddAll(vertices);
}

int DeformTimeline::getPropertyId() {
    return (static_cast<int>(TimelineType_Deform) << 27) + (_attachment ? _attachment->getId() : 0) + _targetIndex;
}


// Mixes the keyed vertices (keyed(i)) into a slot's deform by blend and alpha. An unweighted mesh keys positions,
// which an additive mix takes relative to the setup vertices; a weighted one keys offsets.
template <typename Keyed>
static void mixDeform(Vector<float> &deform, size_t vertexCount, Vector<float> &setupVertices, bool weighted,
                      float alpha, MixBlend blend, Keyed keyed) {
    if (alpha == 1) {
        if (blend == MixBlend_Add) {
            if (!weighted) {
                for (size_t i = 0; i < vertexCount; i++) deform[i] += keyed(i) - setupVertices[i];
            } else {
                for (size_t i = 0; i < vertexCount; i++) deform[i] += keyed(i);
            }
        } else {
            for (size_t i = 0; i < vertexCount; i++) deform[i] = keyed(i);
        }
        return;
    }
    switch (blend) {
    case MixBlend_Setup:
        if (!weighted) {
            for (size_t i = 0; i < vertexCount; i++) {
                float setup = setupVertices[i];
                deform[i] = setup + (keyed(i) - setup) * alpha;
            }
        } else {
            for (size_t i = 0; i < vertexCount; i++) deform[i] = keyed(i) * alpha;
        }
        break;
    case MixBlend_First:
    case MixBlend_Replace:
        for (size_t i = 0; i < vertexCount; i++) deform[i] += (keyed(i) - deform[i]) * alpha;
        break;
    case MixBlend_Add:
        if (!weighted) {
            for (size_t i = 0; i < vertexCount; i++) deform[i] += (keyed(i) - setupVertices[i]) * alpha;
        } else {
            for (size_t i = 0; i < vertexCount; i++) deform[i] += keyed(i) * alpha;
        }
    }
}

void DeformTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                           MixDirection) {
    Slot *slotP = elementAt(skeleton.getSlots(), _targetIndex);
    if (!slotP || _frames.size() == 0) return;
    Slot &slot = *slotP;
    if (!slot.getBone().isActive()) return;
    Attachment *slotAttachment = slot.getAttachment();
    if (!slotAttachment || !slotAttachment->getRTTI().instanceOf(VertexAttachment::rtti)) return;
    VertexAttachment *vertexAttachment = static_cast<VertexAttachment *>(slotAttachment);
    if (vertexAttachment->getDeformAttachment() != _attachment) return;

    Vector<float> &deformArray = slot.getDeform();
    if (deformArray.size() == 0) blend = MixBlend_Setup;
    Vector<Vector<float>> &frameVertices = _frameVertices;
    size_t vertexCount = frameVertices[0].size();
    Vector<float> &frames = _frames;
    bool weighted = vertexAttachment->getBones().size() != 0;
    Vector<float> &setupVertices = vertexAttachment->getVertices();
    // A deform longer than the attachment's own vertices would be read past them below.
    if (!weighted && setupVertices.size() < vertexCount) return;

    if (time < frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            deformArray.clear();
            return;
        case MixBlend_First: {
            if (alpha == 1) {
                deformArray.clear();
                return;
            }
            deformArray.setSize(vertexCount, 0);
            Vector<float> &deform = deformArray;
            if (!weighted) {
                for (size_t i = 0; i < vertexCount; i++) deform[i] += (setupVertices[i] - deform[i]) * alpha;
            } else {
                alpha = 1 - alpha;
                for (size_t i = 0; i < vertexCount; i++) deform[i] *= alpha;
            }
            return;
        }
        default:
            return;
        }
    }

    deformArray.setSize(vertexCount, 0);
    Vector<float> &deform = deformArray;

    if (atLastFrame(frames, 1, time)) {
        Vector<float> &lastVertices = frameVertices[frames.size() - 1];
        if (lastVertices.size() < vertexCount) return;
        mixDeform(deform, vertexCount, setupVertices, weighted, alpha, blend, [&](size_t i) { return lastVertices[i]; });
        return;
    }

    int frame = Animation::binarySearch(frames, time);
    Vector<float> &prevVertices = frameVertices[frame - 1];
    Vector<float> &nextVertices = frameVertices[frame];
    if (prevVertices.size() < vertexCount || nextVertices.size() < vertexCount) return;
    float frameTime = frames[frame];
    float percent = getCurvePercent(frame - 1, 1 - (time - frameTime) / (frames[frame - 1] - frameTime));
    mixDeform(deform, vertexCount, setupVertices, weighted, alpha, blend, [&](size_t i) -> float {
        float prev = prevVertices[i];
        return prev + (nextVertices[i] - prev) * percent;
    });
}

// ---- DrawOrderTimeline

DrawOrderTimeline::DrawOrderTimeline(int frameCount) {
    _frames.setSize(static_cast<size_t>(frameCount), 0);
    _drawOrders.setSize(static_cast<size_t>(frameCount), Vector<int>());
}

void DrawOrderTimeline::setFrame(size_t frameIndex, float time, Vector<int> &drawOrder) {
    if (!frameAt(_frames, frameIndex, 1)) return;
    _frames[frameIndex] = time;
    _drawOrders[frameIndex].clearAndAddAll(drawOrder);
}

int DrawOrderTimeline::getPropertyId() { return static_cast<int>(TimelineType_DrawOrder) << 24; }

void DrawOrderTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float, MixBlend blend,
                              MixDirection direction) {
    Vector<Slot *> &drawOrder = skeleton.getDrawOrder();
    Vector<Slot *> &slots = skeleton.getSlots();
    if (direction == MixDirection_Out && blend == MixBlend_Setup) {
        drawOrder.clearAndAddAll(slots);
        return;
    }
    if (_frames.size() == 0) return;
    if (time < _frames[0]) {
        if (blend == MixBlend_Setup || blend == MixBlend_First) drawOrder.clearAndAddAll(slots);
        return;
    }
    Vector<int> &drawOrderToSetupIndex = _drawOrders[steppedFrame(_frames, time)];
    if (drawOrderToSetupIndex.size() == 0) {
        drawOrder.clearAndAddAll(slots);
    } else {
        for (size_t i = 0, n = drawOrderToSetupIndex.size(); i < n && i < drawOrder.size(); ++i)
            if (Slot *slot = elementAt(slots, drawOrderToSetupIndex[i])) drawOrder[i] = slot;
    }
}

// ---- EventTimeline

EventTimeline::EventTimeline(int frameCount) {
    _frames.setSize(static_cast<size_t>(frameCount), 0);
    _events.setSize(static_cast<size_t>(frameCount), nullptr);
}

EventTimeline::~EventTimeline() { deleteAll(_events); }

void EventTimeline::setFrame(size_t frameIndex, Event *event) {
    if (!event || !frameAt(_frames, frameIndex, 1)) return;
    _frames[frameIndex] = event->getTime();
    if (_events[frameIndex] && _events[frameIndex] != event) delete _events[frameIndex];
    _events[frameIndex] = event;
}

int EventTimeline::getPropertyId() { return static_cast<int>(TimelineType_Event) << 24; }

void EventTimeline::apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha,
                          MixBlend blend, MixDirection direction) {
    size_t frameCount = _frames.size();
    if (!pEvents || frameCount == 0) return;
    Vector<Event *> &events = *pEvents;
    if (lastTime > time) {
        // Fires the events after lastTime of a looped animation.
        apply(skeleton, lastTime, FLT_MAX, pEvents, alpha, blend, direction);
        lastTime = -1.0f;
    } else if (frameCount == 0 || !(lastTime < _frames[frameCount - 1])) {
        return;
    }
    if (time < _frames[0]) return;
    int frame;
    if (lastTime < _frames[0]) {
        frame = 0;
    } else {
        frame = Animation::binarySearch(_frames, lastTime);
        float frameTime = _frames[frame];
        while (frame > 0) {
            if (_frames[frame - 1] != frameTime) break;
            frame--;
        }
    }
    for (; static_cast<size_t>(frame) < frameCount && time >= _frames[frame]; ++frame) events.add(_events[frame]);
}

// ---- Constraint timelines

IkConstraintTimeline::IkConstraintTimeline(int frameCount) : CurveTimeline(frameCount, ENTRIES) {}

void IkConstraintTimeline::setFrame(int frameIndex, float time, float mix, float softness, int bendDirection,
                                    bool compress, bool stretch) {
    storeFrame(frameIndex, ENTRIES, time, mix, softness, bendDirection, compress, stretch);
}

int IkConstraintTimeline::getPropertyId() { return keyedId(TimelineType_IkConstraint, _targetIndex); }

// The bend direction, compress and stretch an IK constraint takes from the frame entry at `discrete`, or from its
// setup data when discrete is null.
static void setIkDiscrete(IkConstraint &constraint, const float *discrete) {
    IkConstraintData &data = constraint.getData();
    constraint.setBendDirection(discrete ? static_cast<int>(discrete[3]) : data.getBendDirection());
    constraint.setCompress(discrete ? discrete[4] != 0 : data.getCompress());
    constraint.setStretch(discrete ? discrete[5] != 0 : data.getStretch());
}

void IkConstraintTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                 MixBlend blend, MixDirection direction) {
    IkConstraint *constraint = elementAt(skeleton.getIkConstraints(), _targetIndex);
    if (!constraint || _frames.size() == 0 || !constraint->isActive()) return;
    IkConstraintData &data = constraint->getData();
    if (time < _frames[0]) {
        poseBeforeFirst(*constraint, data, detail::kIkMixes, alpha, blend);
        if (blend == MixBlend_Setup || blend == MixBlend_First) setIkDiscrete(*constraint, nullptr);
        return;
    }
    float v[2];
    interpolateValues<ENTRIES, 2>(*this, _frames, time, v);
    mixTowards(*constraint, data, detail::kIkMixes, v, alpha, blend);
    // The discrete values hold from the frame at or before time.
    const float *discrete = atLastFrame(_frames, ENTRIES, time)
                                ? &_frames[_frames.size() - ENTRIES]
                                : &_frames[Animation::binarySearch(_frames, time, ENTRIES) - ENTRIES];
    if (blend == MixBlend_Setup)
        setIkDiscrete(*constraint, direction == MixDirection_Out ? nullptr : discrete);
    else if (direction == MixDirection_In)
        setIkDiscrete(*constraint, discrete);
}

TransformConstraintTimeline::TransformConstraintTimeline(int frameCount) : CurveTimeline(frameCount, ENTRIES) {}

void TransformConstraintTimeline::setFrame(size_t frameIndex, float time, float rotateMix, float translateMix,
                                           float scaleMix, float shearMix) {
    storeFrame(frameIndex, ENTRIES, time, rotateMix, translateMix, scaleMix, shearMix);
}

int TransformConstraintTimeline::getPropertyId() {
    return keyedId(TimelineType_TransformConstraint, _targetIndex);
}

void TransformConstraintTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                        MixBlend blend, MixDirection) {
    applyChannels<ENTRIES>(*this, _frames, elementAt(skeleton.getTransformConstraints(), _targetIndex),
                           detail::kTransformMixes, time, alpha, blend, TowardsMix());
}

PathConstraintPositionTimeline::PathConstraintPositionTimeline(int frameCount) : CurveTimeline(frameCount, ENTRIES) {}

void PathConstraintPositionTimeline::setFrame(int frameIndex, float time, float value) {
    storeFrame(frameIndex, ENTRIES, time, value);
}

int PathConstraintPositionTimeline::getPropertyId() {
    return keyedId(TimelineType_PathConstraintPosition, _targetIndex);
}

void PathConstraintPositionTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                           MixBlend blend, MixDirection) {
    applyChannels<ENTRIES>(*this, _frames, elementAt(skeleton.getPathConstraints(), _targetIndex),
                           detail::kPathPosition, time, alpha, blend, TowardsMix());
}

PathConstraintSpacingTimeline::PathConstraintSpacingTimeline(int frameCount)
    : PathConstraintPositionTimeline(frameCount) {}

int PathConstraintSpacingTimeline::getPropertyId() {
    return keyedId(TimelineType_PathConstraintSpacing, _targetIndex);
}

void PathConstraintSpacingTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                          MixBlend blend, MixDirection) {
    applyChannels<ENTRIES>(*this, _frames, elementAt(skeleton.getPathConstraints(), _targetIndex),
                           detail::kPathSpacing, time, alpha, blend, TowardsMix());
}

PathConstraintMixTimeline::PathConstraintMixTimeline(int frameCount) : CurveTimeline(frameCount, ENTRIES) {}

void PathConstraintMixTimeline::setFrame(int frameIndex, float time, float rotateMix, float translateMix) {
    storeFrame(frameIndex, ENTRIES, time, rotateMix, translateMix);
}

int PathConstraintMixTimeline::getPropertyId() { return keyedId(TimelineType_PathConstraintMix, _targetIndex); }

void PathConstraintMixTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                      MixBlend blend, MixDirection) {
    applyChannels<ENTRIES>(*this, _frames, elementAt(skeleton.getPathConstraints(), _targetIndex),
                           detail::kPathMixes, time, alpha, blend, TowardsMix());
}

} // namespace spine
