#include "Animation.h"
#include "Attachments.h"
#include "Constraints.h"
#include "Skeleton.h"

#include <cfloat>
#include <type_traits>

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

int Animation::binarySearch(Vector<float> &values, float target, int step) {
    int low = 0;
    int size = static_cast<int>(values.size());
    int high = size / step - 2;
    if (high <= 0) return step;
    int current = static_cast<int>(static_cast<unsigned int>(high) >> 1);
    while (true) {
        if (values[(current + 1) * step] <= target)
            low = current + 1;
        else
            high = current;
        if (low == high) return (low + 1) * step;
        current = static_cast<int>(static_cast<unsigned int>(low + high) >> 1);
    }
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

// The list's element at an index of any sign, or null when it lies outside the list.
template <typename T, typename I>
static T *elementAt(Vector<T *> &list, I index) {
    if constexpr (std::is_signed_v<I>) {
        if (index < 0) return nullptr;
    }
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

CurveTimeline::CurveTimeline(int frameCount) {
    if (frameCount < 1) frameCount = 1;
    _curves.setSize(static_cast<size_t>(frameCount - 1) * BEZIER_SIZE, 0);
}

CurveTimeline::~CurveTimeline() = default;

size_t CurveTimeline::getFrameCount() { return _curves.size() / BEZIER_SIZE + 1; }

// Curves sit between frames: one fewer than the frames. Compared before any multiplication, which a huge index
// would wrap around into the array.
static bool hasCurve(Vector<float> &curves, size_t frameIndex, int curveSize) {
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
}

float CurveTimeline::getCurvePercent(size_t frameIndex, float percent) {
    percent = MathUtil::clamp(percent, 0, 1);
    if (!hasCurve(_curves, frameIndex, BEZIER_SIZE)) return percent;
    size_t i = frameIndex * BEZIER_SIZE;
    float type = _curves[i];
    if (type == LINEAR) return percent;
    if (type == STEPPED) return 0;
    i++;
    float x = 0;
    for (size_t start = i, n = i + BEZIER_SIZE - 1; i < n; i += 2) {
        x = _curves[i];
        if (x >= percent) {
            float prevX, prevY;
            if (i == start) {
                prevX = 0;
                prevY = 0;
            } else {
                prevX = _curves[i - 2];
                prevY = _curves[i - 1];
            }
            return prevY + (_curves[i + 1] - prevY) * (percent - prevX) / (x - prevX);
        }
    }
    float y = _curves[i - 1];
    return y + (1 - y) * (percent - x) / (1 - x);
}

float CurveTimeline::getCurveType(size_t frameIndex) {
    return hasCurve(_curves, frameIndex, BEZIER_SIZE) ? _curves[frameIndex * BEZIER_SIZE] : LINEAR;
}

// ---- RotateTimeline

RotateTimeline::RotateTimeline(int frameCount) : CurveTimeline(frameCount), _boneIndex(0) {
    _frames.setSize(static_cast<size_t>(frameCount) << 1, 0);
}

void RotateTimeline::setFrame(int frameIndex, float time, float degrees) {
    float *frame = frameAt(_frames, frameIndex, ENTRIES);
    if (!frame) return;
    frame[0] = time;
    frame[ROTATION] = degrees;
}

int RotateTimeline::getPropertyId() { return (static_cast<int>(TimelineType_Rotate) << 24) + _boneIndex; }

void RotateTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                           MixDirection) {
    Bone *bone = elementAt(skeleton.getBones(), _boneIndex);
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

    int frame = Animation::binarySearch(frames, time, ENTRIES);
    float prevRotation = frames[frame + PREV_ROTATION];
    float frameTime = frames[frame];
    float percent = getCurvePercent((frame >> 1) - 1, 1 - (time - frameTime) / (frames[frame + PREV_TIME] - frameTime));
    float r = frames[frame + ROTATION] - prevRotation;
    r = prevRotation + wrapDegrees(r) * percent;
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

TranslateTimeline::TranslateTimeline(int frameCount) : CurveTimeline(frameCount), _boneIndex(0) {
    _frames.setSize(static_cast<size_t>(frameCount) * ENTRIES, 0);
}

void TranslateTimeline::setFrame(int frameIndex, float time, float x, float y) {
    float *frame = frameAt(_frames, frameIndex, ENTRIES);
    if (!frame) return;
    frame[0] = time;
    frame[X] = x;
    frame[Y] = y;
}

int TranslateTimeline::getPropertyId() { return (static_cast<int>(TimelineType_Translate) << 24) + _boneIndex; }

void TranslateTimeline::valuesAt(float time, float &x, float &y) {
    Vector<float> &frames = _frames;
    if (frames.size() == 0) {
        x = y = 0;
        return;
    }
    if (atLastFrame(frames, ENTRIES, time)) {
        x = frames[frames.size() + PREV_X];
        y = frames[frames.size() + PREV_Y];
        return;
    }
    int frame = Animation::binarySearch(frames, time, ENTRIES);
    x = frames[frame + PREV_X];
    y = frames[frame + PREV_Y];
    float frameTime = frames[frame];
    float percent =
        getCurvePercent(frame / ENTRIES - 1, 1 - (time - frameTime) / (frames[frame + PREV_TIME] - frameTime));
    x += (frames[frame + X] - x) * percent;
    y += (frames[frame + Y] - y) * percent;
}

void TranslateTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                              MixDirection) {
    Bone *bone = elementAt(skeleton.getBones(), _boneIndex);
    if (!bone || _frames.size() == 0 || !bone->isActive()) return;
    BoneData &data = bone->getData();
    if (time < _frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            bone->setX(data.getX());
            bone->setY(data.getY());
            return;
        case MixBlend_First:
            bone->setX(bone->getX() + (data.getX() - bone->getX()) * alpha);
            bone->setY(bone->getY() + (data.getY() - bone->getY()) * alpha);
        default:
            return;
        }
    }
    float x, y;
    valuesAt(time, x, y);
    switch (blend) {
    case MixBlend_Setup:
        bone->setX(data.getX() + x * alpha);
        bone->setY(data.getY() + y * alpha);
        break;
    case MixBlend_First:
    case MixBlend_Replace:
        bone->setX(bone->getX() + (data.getX() + x - bone->getX()) * alpha);
        bone->setY(bone->getY() + (data.getY() + y - bone->getY()) * alpha);
        break;
    case MixBlend_Add:
        bone->setX(bone->getX() + x * alpha);
        bone->setY(bone->getY() + y * alpha);
    }
}

ScaleTimeline::ScaleTimeline(int frameCount) : TranslateTimeline(frameCount) {}

int ScaleTimeline::getPropertyId() { return (static_cast<int>(TimelineType_Scale) << 24) + _boneIndex; }

void ScaleTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                          MixDirection direction) {
    Bone *bone = elementAt(skeleton.getBones(), _boneIndex);
    if (!bone || _frames.size() == 0 || !bone->isActive()) return;
    BoneData &data = bone->getData();
    if (time < _frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            bone->setScaleX(data.getScaleX());
            bone->setScaleY(data.getScaleY());
            return;
        case MixBlend_First:
            bone->setScaleX(bone->getScaleX() + (data.getScaleX() - bone->getScaleX()) * alpha);
            bone->setScaleY(bone->getScaleY() + (data.getScaleY() - bone->getScaleY()) * alpha);
        default:
            return;
        }
    }
    float x, y;
    valuesAt(time, x, y);
    x *= data.getScaleX();
    y *= data.getScaleY();
    if (alpha == 1) {
        if (blend == MixBlend_Add) {
            bone->setScaleX(bone->getScaleX() + x - data.getScaleX());
            bone->setScaleY(bone->getScaleY() + y - data.getScaleY());
        } else {
            bone->setScaleX(x);
            bone->setScaleY(y);
        }
        return;
    }
    float bx, by;
    if (direction == MixDirection_Out) {
        switch (blend) {
        case MixBlend_Setup:
            bx = data.getScaleX();
            by = data.getScaleY();
            bone->setScaleX(bx + (MathUtil::abs(x) * MathUtil::signum(bx) - bx) * alpha);
            bone->setScaleY(by + (MathUtil::abs(y) * MathUtil::signum(by) - by) * alpha);
            break;
        case MixBlend_First:
        case MixBlend_Replace:
            bx = bone->getScaleX();
            by = bone->getScaleY();
            bone->setScaleX(bx + (MathUtil::abs(x) * MathUtil::signum(bx) - bx) * alpha);
            bone->setScaleY(by + (MathUtil::abs(y) * MathUtil::signum(by) - by) * alpha);
            break;
        case MixBlend_Add:
            bx = bone->getScaleX();
            by = bone->getScaleY();
            bone->setScaleX(bx + (MathUtil::abs(x) * MathUtil::signum(bx) - data.getScaleX()) * alpha);
            bone->setScaleY(by + (MathUtil::abs(y) * MathUtil::signum(by) - data.getScaleY()) * alpha);
        }
    } else {
        switch (blend) {
        case MixBlend_Setup:
            bx = MathUtil::abs(data.getScaleX()) * MathUtil::signum(x);
            by = MathUtil::abs(data.getScaleY()) * MathUtil::signum(y);
            bone->setScaleX(bx + (x - bx) * alpha);
            bone->setScaleY(by + (y - by) * alpha);
            break;
        case MixBlend_First:
        case MixBlend_Replace:
            bx = MathUtil::abs(bone->getScaleX()) * MathUtil::signum(x);
            by = MathUtil::abs(bone->getScaleY()) * MathUtil::signum(y);
            bone->setScaleX(bx + (x - bx) * alpha);
            bone->setScaleY(by + (y - by) * alpha);
            break;
        case MixBlend_Add:
            bx = MathUtil::signum(x);
            by = MathUtil::signum(y);
            bone->setScaleX(MathUtil::abs(bone->getScaleX()) * bx + (x - MathUtil::abs(data.getScaleX()) * bx) * alpha);
            bone->setScaleY(MathUtil::abs(bone->getScaleY()) * by + (y - MathUtil::abs(data.getScaleY()) * by) * alpha);
        }
    }
}

ShearTimeline::ShearTimeline(int frameCount) : TranslateTimeline(frameCount) {}

int ShearTimeline::getPropertyId() { return (static_cast<int>(TimelineType_Shear) << 24) + _boneIndex; }

void ShearTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                          MixDirection) {
    Bone *bone = elementAt(skeleton.getBones(), _boneIndex);
    if (!bone || _frames.size() == 0 || !bone->isActive()) return;
    BoneData &data = bone->getData();
    if (time < _frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            bone->setShearX(data.getShearX());
            bone->setShearY(data.getShearY());
            return;
        case MixBlend_First:
            bone->setShearX(bone->getShearX() + (data.getShearX() - bone->getShearX()) * alpha);
            bone->setShearY(bone->getShearY() + (data.getShearY() - bone->getShearY()) * alpha);
        default:
            return;
        }
    }
    float x, y;
    valuesAt(time, x, y);
    switch (blend) {
    case MixBlend_Setup:
        bone->setShearX(data.getShearX() + x * alpha);
        bone->setShearY(data.getShearY() + y * alpha);
        break;
    case MixBlend_First:
    case MixBlend_Replace:
        bone->setShearX(bone->getShearX() + (data.getShearX() + x - bone->getShearX()) * alpha);
        bone->setShearY(bone->getShearY() + (data.getShearY() + y - bone->getShearY()) * alpha);
        break;
    case MixBlend_Add:
        bone->setShearX(bone->getShearX() + x * alpha);
        bone->setShearY(bone->getShearY() + y * alpha);
    }
}

// ---- Colour timelines

// Interpolates count values after the time of each frame entry (entries floats each).
static void interpolateValues(CurveTimeline &timeline, Vector<float> &frames, int entries, int count, float time,
                              float *out) {
    if (atLastFrame(frames, static_cast<size_t>(entries), time)) {
        size_t i = frames.size() - entries;
        for (int v = 0; v < count; ++v) out[v] = frames[i + 1 + v];
        return;
    }
    int frame = Animation::binarySearch(frames, time, entries);
    float frameTime = frames[frame];
    float percent =
        timeline.getCurvePercent(frame / entries - 1, 1 - (time - frameTime) / (frames[frame - entries] - frameTime));
    for (int v = 0; v < count; ++v) {
        float prev = frames[frame - entries + 1 + v];
        out[v] = prev + (frames[frame + 1 + v] - prev) * percent;
    }
}

ColorTimeline::ColorTimeline(int frameCount) : CurveTimeline(frameCount), _slotIndex(0) {
    _frames.setSize(static_cast<size_t>(frameCount) * ENTRIES, 0);
}

void ColorTimeline::setFrame(int frameIndex, float time, float r, float g, float b, float a) {
    float *frame = frameAt(_frames, frameIndex, ENTRIES);
    if (!frame) return;
    frame[0] = time;
    frame[1] = r;
    frame[2] = g;
    frame[3] = b;
    frame[4] = a;
}

int ColorTimeline::getPropertyId() { return (static_cast<int>(TimelineType_Color) << 24) + _slotIndex; }

void ColorTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                          MixDirection) {
    Slot *slot = elementAt(skeleton.getSlots(), _slotIndex);
    if (!slot || _frames.size() == 0 || !slot->getBone().isActive()) return;
    if (time < _frames[0]) {
        Color &color = slot->getColor(), &setup = slot->getData().getColor();
        switch (blend) {
        case MixBlend_Setup:
            color.set(setup);
            return;
        case MixBlend_First:
            color.add((setup.r - color.r) * alpha, (setup.g - color.g) * alpha, (setup.b - color.b) * alpha,
                      (setup.a - color.a) * alpha);
        default:
            return;
        }
    }
    float v[4];
    interpolateValues(*this, _frames, ENTRIES, 4, time, v);
    Color &color = slot->getColor();
    if (alpha == 1) {
        color.set(v[0], v[1], v[2], v[3]);
    } else {
        if (blend == MixBlend_Setup) color.set(slot->getData().getColor());
        color.add((v[0] - color.r) * alpha, (v[1] - color.g) * alpha, (v[2] - color.b) * alpha,
                  (v[3] - color.a) * alpha);
    }
}

TwoColorTimeline::TwoColorTimeline(int frameCount) : CurveTimeline(frameCount), _slotIndex(0) {
    _frames.setSize(static_cast<size_t>(frameCount) * ENTRIES, 0);
}

void TwoColorTimeline::setFrame(int frameIndex, float time, float r, float g, float b, float a, float r2, float g2,
                                float b2) {
    float *frame = frameAt(_frames, frameIndex, ENTRIES);
    if (!frame) return;
    frame[0] = time;
    frame[1] = r;
    frame[2] = g;
    frame[3] = b;
    frame[4] = a;
    frame[5] = r2;
    frame[6] = g2;
    frame[7] = b2;
}

int TwoColorTimeline::getPropertyId() { return (static_cast<int>(TimelineType_TwoColor) << 24) + _slotIndex; }

void TwoColorTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha, MixBlend blend,
                             MixDirection) {
    Slot *slot = elementAt(skeleton.getSlots(), _slotIndex);
    if (!slot || _frames.size() == 0 || !slot->getBone().isActive()) return;
    Color &light = slot->getColor(), &dark = slot->getDarkColor();
    Color &setupLight = slot->getData().getColor(), &setupDark = slot->getData().getDarkColor();
    if (time < _frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            light.set(setupLight);
            dark.set(setupDark);
            return;
        case MixBlend_First:
            light.add((setupLight.r - light.r) * alpha, (setupLight.g - light.g) * alpha,
                      (setupLight.b - light.b) * alpha, (setupLight.a - light.a) * alpha);
            dark.add((setupDark.r - dark.r) * alpha, (setupDark.g - dark.g) * alpha, (setupDark.b - dark.b) * alpha, 0);
        default:
            return;
        }
    }
    float v[7];
    interpolateValues(*this, _frames, ENTRIES, 7, time, v);
    if (alpha == 1) {
        light.set(v[0], v[1], v[2], v[3]);
        dark.set(v[4], v[5], v[6], 1);
    } else {
        if (blend == MixBlend_Setup) {
            light.set(setupLight);
            dark.set(setupDark);
        }
        light.add((v[0] - light.r) * alpha, (v[1] - light.g) * alpha, (v[2] - light.b) * alpha,
                  (v[3] - light.a) * alpha);
        dark.add((v[4] - dark.r) * alpha, (v[5] - dark.g) * alpha, (v[6] - dark.b) * alpha, 0);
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

int AttachmentTimeline::getPropertyId() {
    return (static_cast<int>(TimelineType_Attachment) << 24) + static_cast<int>(_slotIndex);
}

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
    size_t frameIndex;
    if (atLastFrame(_frames, 1, time))
        frameIndex = _frames.size() - 1;
    else
        frameIndex = static_cast<size_t>(Animation::binarySearch(_frames, time, 1) - 1);
    setAttachment(skeleton, *slot, &_attachmentNames[frameIndex]);
}

// ---- DeformTimeline

DeformTimeline::DeformTimeline(int frameCount) : CurveTimeline(frameCount), _slotIndex(0), _attachment(nullptr) {
    _frames.setSize(static_cast<size_t>(frameCount), 0);
    _frameVertices.setSize(static_cast<size_t>(frameCount), Vector<float>());
}

void DeformTimeline::setFrame(int frameIndex, float time, Vector<float> &vertices) {
    if (!frameAt(_frames, frameIndex, 1)) return;
    _frames[static_cast<size_t>(frameIndex)] = time;
    _frameVertices[static_cast<size_t>(frameIndex)].clearAndAddAll(vertices);
}

int DeformTimeline::getPropertyId() {
    return (static_cast<int>(TimelineType_Deform) << 27) + (_attachment ? _attachment->getId() : 0) + _slotIndex;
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
    Slot *slotP = elementAt(skeleton.getSlots(), _slotIndex);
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
    size_t frame;
    if (atLastFrame(_frames, 1, time))
        frame = _frames.size() - 1;
    else
        frame = static_cast<size_t>(Animation::binarySearch(_frames, time) - 1);
    Vector<int> &drawOrderToSetupIndex = _drawOrders[frame];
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

IkConstraintTimeline::IkConstraintTimeline(int frameCount) : CurveTimeline(frameCount), _ikConstraintIndex(0) {
    _frames.setSize(static_cast<size_t>(frameCount) * ENTRIES, 0);
}

void IkConstraintTimeline::setFrame(int frameIndex, float time, float mix, float softness, int bendDirection,
                                    bool compress, bool stretch) {
    float *frame = frameAt(_frames, frameIndex, ENTRIES);
    if (!frame) return;
    frame[0] = time;
    frame[1] = mix;
    frame[2] = softness;
    frame[3] = static_cast<float>(bendDirection);
    frame[4] = compress ? 1.0f : 0.0f;
    frame[5] = stretch ? 1.0f : 0.0f;
}

int IkConstraintTimeline::getPropertyId() {
    return (static_cast<int>(TimelineType_IkConstraint) << 24) + _ikConstraintIndex;
}

void IkConstraintTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                 MixBlend blend, MixDirection direction) {
    IkConstraint *found = elementAt(skeleton.getIkConstraints(), _ikConstraintIndex);
    if (!found || _frames.size() == 0) return;
    IkConstraint &constraint = *found;
    if (!constraint.isActive()) return;
    IkConstraintData &data = constraint.getData();
    Vector<float> &frames = _frames;
    if (time < frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            constraint.setMix(data.getMix());
            constraint.setSoftness(data.getSoftness());
            constraint.setBendDirection(data.getBendDirection());
            constraint.setCompress(data.getCompress());
            constraint.setStretch(data.getStretch());
            return;
        case MixBlend_First:
            constraint.setMix(constraint.getMix() + (data.getMix() - constraint.getMix()) * alpha);
            constraint.setSoftness(constraint.getSoftness() + (data.getSoftness() - constraint.getSoftness()) * alpha);
            constraint.setBendDirection(data.getBendDirection());
            constraint.setCompress(data.getCompress());
            constraint.setStretch(data.getStretch());
        default:
            return;
        }
    }

    float mix, softness;
    size_t discrete; // the frame entry whose bend direction, compress and stretch hold
    if (atLastFrame(frames, ENTRIES, time)) {
        discrete = frames.size() - ENTRIES;
        mix = frames[discrete + 1];
        softness = frames[discrete + 2];
    } else {
        int frame = Animation::binarySearch(frames, time, ENTRIES);
        discrete = static_cast<size_t>(frame - ENTRIES);
        mix = frames[frame - ENTRIES + 1];
        softness = frames[frame - ENTRIES + 2];
        float frameTime = frames[frame];
        float percent =
            getCurvePercent(frame / ENTRIES - 1, 1 - (time - frameTime) / (frames[frame - ENTRIES] - frameTime));
        mix += (frames[frame + 1] - mix) * percent;
        softness += (frames[frame + 2] - softness) * percent;
    }
    if (blend == MixBlend_Setup) {
        constraint.setMix(data.getMix() + (mix - data.getMix()) * alpha);
        constraint.setSoftness(data.getSoftness() + (softness - data.getSoftness()) * alpha);
        if (direction == MixDirection_Out) {
            constraint.setBendDirection(data.getBendDirection());
            constraint.setCompress(data.getCompress());
            constraint.setStretch(data.getStretch());
        } else {
            constraint.setBendDirection(static_cast<int>(frames[discrete + 3]));
            constraint.setCompress(frames[discrete + 4] != 0);
            constraint.setStretch(frames[discrete + 5] != 0);
        }
    } else {
        constraint.setMix(constraint.getMix() + (mix - constraint.getMix()) * alpha);
        constraint.setSoftness(constraint.getSoftness() + (softness - constraint.getSoftness()) * alpha);
        if (direction == MixDirection_In) {
            constraint.setBendDirection(static_cast<int>(frames[discrete + 3]));
            constraint.setCompress(frames[discrete + 4] != 0);
            constraint.setStretch(frames[discrete + 5] != 0);
        }
    }
}

TransformConstraintTimeline::TransformConstraintTimeline(int frameCount)
    : CurveTimeline(frameCount), _transformConstraintIndex(0) {
    _frames.setSize(static_cast<size_t>(frameCount) * ENTRIES, 0);
}

void TransformConstraintTimeline::setFrame(size_t frameIndex, float time, float rotateMix, float translateMix,
                                           float scaleMix, float shearMix) {
    float *frame = frameAt(_frames, frameIndex, ENTRIES);
    if (!frame) return;
    frame[0] = time;
    frame[1] = rotateMix;
    frame[2] = translateMix;
    frame[3] = scaleMix;
    frame[4] = shearMix;
}

int TransformConstraintTimeline::getPropertyId() {
    return (static_cast<int>(TimelineType_TransformConstraint) << 24) + _transformConstraintIndex;
}

void TransformConstraintTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                        MixBlend blend, MixDirection) {
    TransformConstraint *found = elementAt(skeleton.getTransformConstraints(), _transformConstraintIndex);
    if (!found || _frames.size() == 0) return;
    TransformConstraint &constraint = *found;
    if (!constraint.isActive()) return;
    TransformConstraintData &data = constraint.getData();
    if (time < _frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            constraint.setRotateMix(data.getRotateMix());
            constraint.setTranslateMix(data.getTranslateMix());
            constraint.setScaleMix(data.getScaleMix());
            constraint.setShearMix(data.getShearMix());
            return;
        case MixBlend_First:
            constraint.setRotateMix(constraint.getRotateMix() + (data.getRotateMix() - constraint.getRotateMix()) * alpha);
            constraint.setTranslateMix(constraint.getTranslateMix() +
                                       (data.getTranslateMix() - constraint.getTranslateMix()) * alpha);
            constraint.setScaleMix(constraint.getScaleMix() + (data.getScaleMix() - constraint.getScaleMix()) * alpha);
            constraint.setShearMix(constraint.getShearMix() + (data.getShearMix() - constraint.getShearMix()) * alpha);
        default:
            return;
        }
    }
    float v[4];
    interpolateValues(*this, _frames, ENTRIES, 4, time, v);
    if (blend == MixBlend_Setup) {
        constraint.setRotateMix(data.getRotateMix() + (v[0] - data.getRotateMix()) * alpha);
        constraint.setTranslateMix(data.getTranslateMix() + (v[1] - data.getTranslateMix()) * alpha);
        constraint.setScaleMix(data.getScaleMix() + (v[2] - data.getScaleMix()) * alpha);
        constraint.setShearMix(data.getShearMix() + (v[3] - data.getShearMix()) * alpha);
    } else {
        constraint.setRotateMix(constraint.getRotateMix() + (v[0] - constraint.getRotateMix()) * alpha);
        constraint.setTranslateMix(constraint.getTranslateMix() + (v[1] - constraint.getTranslateMix()) * alpha);
        constraint.setScaleMix(constraint.getScaleMix() + (v[2] - constraint.getScaleMix()) * alpha);
        constraint.setShearMix(constraint.getShearMix() + (v[3] - constraint.getShearMix()) * alpha);
    }
}

PathConstraintPositionTimeline::PathConstraintPositionTimeline(int frameCount)
    : CurveTimeline(frameCount), _pathConstraintIndex(0) {
    _frames.setSize(static_cast<size_t>(frameCount) * ENTRIES, 0);
}

void PathConstraintPositionTimeline::setFrame(int frameIndex, float time, float value) {
    float *frame = frameAt(_frames, frameIndex, ENTRIES);
    if (!frame) return;
    frame[0] = time;
    frame[1] = value;
}

int PathConstraintPositionTimeline::getPropertyId() {
    return (static_cast<int>(TimelineType_PathConstraintPosition) << 24) + _pathConstraintIndex;
}

float PathConstraintPositionTimeline::valueAt(float time) {
    float v;
    interpolateValues(*this, _frames, ENTRIES, 1, time, &v);
    return v;
}

void PathConstraintPositionTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                           MixBlend blend, MixDirection) {
    PathConstraint *found = elementAt(skeleton.getPathConstraints(), _pathConstraintIndex);
    if (!found || _frames.size() == 0) return;
    PathConstraint &constraint = *found;
    if (!constraint.isActive()) return;
    PathConstraintData &data = constraint.getData();
    if (time < _frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            constraint.setPosition(data.getPosition());
            return;
        case MixBlend_First:
            constraint.setPosition(constraint.getPosition() + (data.getPosition() - constraint.getPosition()) * alpha);
        default:
            return;
        }
    }
    float position = valueAt(time);
    if (blend == MixBlend_Setup)
        constraint.setPosition(data.getPosition() + (position - data.getPosition()) * alpha);
    else
        constraint.setPosition(constraint.getPosition() + (position - constraint.getPosition()) * alpha);
}

PathConstraintSpacingTimeline::PathConstraintSpacingTimeline(int frameCount)
    : PathConstraintPositionTimeline(frameCount) {}

int PathConstraintSpacingTimeline::getPropertyId() {
    return (static_cast<int>(TimelineType_PathConstraintSpacing) << 24) + _pathConstraintIndex;
}

void PathConstraintSpacingTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                          MixBlend blend, MixDirection) {
    PathConstraint *found = elementAt(skeleton.getPathConstraints(), _pathConstraintIndex);
    if (!found || _frames.size() == 0) return;
    PathConstraint &constraint = *found;
    if (!constraint.isActive()) return;
    PathConstraintData &data = constraint.getData();
    if (time < _frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            constraint.setSpacing(data.getSpacing());
            return;
        case MixBlend_First:
            constraint.setSpacing(constraint.getSpacing() + (data.getSpacing() - constraint.getSpacing()) * alpha);
        default:
            return;
        }
    }
    float spacing = valueAt(time);
    if (blend == MixBlend_Setup)
        constraint.setSpacing(data.getSpacing() + (spacing - data.getSpacing()) * alpha);
    else
        constraint.setSpacing(constraint.getSpacing() + (spacing - constraint.getSpacing()) * alpha);
}

PathConstraintMixTimeline::PathConstraintMixTimeline(int frameCount)
    : CurveTimeline(frameCount), _pathConstraintIndex(0) {
    _frames.setSize(static_cast<size_t>(frameCount) * ENTRIES, 0);
}

void PathConstraintMixTimeline::setFrame(int frameIndex, float time, float rotateMix, float translateMix) {
    float *frame = frameAt(_frames, frameIndex, ENTRIES);
    if (!frame) return;
    frame[0] = time;
    frame[1] = rotateMix;
    frame[2] = translateMix;
}

int PathConstraintMixTimeline::getPropertyId() {
    return (static_cast<int>(TimelineType_PathConstraintMix) << 24) + _pathConstraintIndex;
}

void PathConstraintMixTimeline::apply(Skeleton &skeleton, float, float time, Vector<Event *> *, float alpha,
                                      MixBlend blend, MixDirection) {
    PathConstraint *found = elementAt(skeleton.getPathConstraints(), _pathConstraintIndex);
    if (!found || _frames.size() == 0) return;
    PathConstraint &constraint = *found;
    if (!constraint.isActive()) return;
    PathConstraintData &data = constraint.getData();
    if (time < _frames[0]) {
        switch (blend) {
        case MixBlend_Setup:
            constraint.setRotateMix(data.getRotateMix());
            constraint.setTranslateMix(data.getTranslateMix());
            return;
        case MixBlend_First:
            constraint.setRotateMix(constraint.getRotateMix() + (data.getRotateMix() - constraint.getRotateMix()) * alpha);
            constraint.setTranslateMix(constraint.getTranslateMix() +
                                       (data.getTranslateMix() - constraint.getTranslateMix()) * alpha);
        default:
            return;
        }
    }
    float v[2];
    interpolateValues(*this, _frames, ENTRIES, 2, time, v);
    if (blend == MixBlend_Setup) {
        constraint.setRotateMix(data.getRotateMix() + (v[0] - data.getRotateMix()) * alpha);
        constraint.setTranslateMix(data.getTranslateMix() + (v[1] - data.getTranslateMix()) * alpha);
    } else {
        constraint.setRotateMix(constraint.getRotateMix() + (v[0] - constraint.getRotateMix()) * alpha);
        constraint.setTranslateMix(constraint.getTranslateMix() + (v[1] - constraint.getTranslateMix()) * alpha);
    }
}

} // namespace spine
