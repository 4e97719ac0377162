// Indices reach the timelines, skins and the animation state from scripts as well as from the loaders: one
// outside its list does nothing (or gives a neutral value), with nothing read or written outside the arrays. The
// far indices fault in any build; the near ones (one past the end) show under the sanitizer pass.

#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace spine; // NOLINT(google-build-using-namespace)

// Makers in frameCases and the curve test build with this count, so 0 and 1 are the valid frame
// indices and 2 is the nearest bad one.
constexpr int kFrames = 2;
// Signed frame indices outside a two-frame timeline, and the unsigned ones a script's -1 or a wrapped product
// turns into (an index times the entries per frame that overflows back into the array).
const std::vector<int64_t> kBadIndices = {-1, kFrames, kFrames + 1, 1 << 20, INT_MAX, INT_MIN,
                                          static_cast<int64_t>(SIZE_MAX / 19 + 1),
                                          static_cast<int64_t>(SIZE_MAX / 5 + 1)};

// Takes a snapshot by value, so a later write to the timeline can't change it. The braces hold two
// pointers, which don't convert to float, so the iterator-range constructor is chosen and not a
// two-element list.
std::vector<float> copy(const Vector<float> &v) { return {v.buffer(), v.buffer() + v.size()}; }

// One timeline type behind type-erased functions. The casts inside them are unchecked, so `make`,
// `setFrame` and `frames` of a row must agree on the concrete type. The index travels as int64_t
// so that one list can feed setters that take int and setters that take size_t.
struct FrameCase {
    const char *name;
    std::function<Timeline *()> make; // kFrames frames
    std::function<void(Timeline &, int64_t)> setFrame;
    std::function<std::vector<float>(Timeline &)> frames;
};

template <typename T>
std::vector<float> framesOf(Timeline &t) {
    return copy(static_cast<T &>(t).getFrames());
}

// Each row writes 9 as the frame's time, which is the value the test then looks for in the first
// entry of the frames. The casts decide what a bad index becomes: -1 stays -1 for an int setter
// but turns into SIZE_MAX for a size_t one.
std::vector<FrameCase> frameCases() {
    // Static because the event row's lambda runs after this function has returned; a static can
    // also be named in a lambda without being captured.
    static EventData eventData(String("hit"));
    return {
        {"rotate", [] { return new RotateTimeline(kFrames); },
         [](Timeline &t, int64_t i) { static_cast<RotateTimeline &>(t).setFrame(static_cast<int>(i), 9, 9); },
         framesOf<RotateTimeline>},
        {"translate", [] { return new TranslateTimeline(kFrames); },
         [](Timeline &t, int64_t i) { static_cast<TranslateTimeline &>(t).setFrame(static_cast<int>(i), 9, 9, 9); },
         framesOf<TranslateTimeline>},
        {"color", [] { return new ColorTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             static_cast<ColorTimeline &>(t).setFrame(static_cast<int>(i), 9, 9, 9, 9, 9);
         },
         framesOf<ColorTimeline>},
        {"two colors", [] { return new TwoColorTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             static_cast<TwoColorTimeline &>(t).setFrame(static_cast<int>(i), 9, 9, 9, 9, 9, 9, 9, 9);
         },
         framesOf<TwoColorTimeline>},
        {"attachment", [] { return new AttachmentTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             static_cast<AttachmentTimeline &>(t).setFrame(static_cast<int>(i), 9, String("x"));
         },
         [](Timeline &t) { return copy(static_cast<AttachmentTimeline &>(t).getFrames()); }},
        {"deform", [] { return new DeformTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             Vector<float> v;
             v.add(9);
             static_cast<DeformTimeline &>(t).setFrame(static_cast<int>(i), 9, v);
         },
         framesOf<DeformTimeline>},
        {"draw order", [] { return new DrawOrderTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             Vector<int> order;
             order.add(0);
             static_cast<DrawOrderTimeline &>(t).setFrame(static_cast<size_t>(i), 9, order);
         },
         framesOf<DrawOrderTimeline>},
        {"event", [] { return new EventTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             // A new event is made per call, and its owner depends on the outcome: an accepted one
             // belongs to the timeline, a refused one must be deleted here. Deleting before
             // looking it up in getEvents, or deleting an accepted one, would leave the timeline
             // with a dangling pointer.
             auto *event = new Event(9, eventData);
             static_cast<EventTimeline &>(t).setFrame(static_cast<size_t>(i), event);
             // Refused: the timeline did not take it.
             if (!static_cast<EventTimeline &>(t).getEvents().contains(event)) delete event;
         },
         [](Timeline &t) { return copy(static_cast<EventTimeline &>(t).getFrames()); }},
        {"ik", [] { return new IkConstraintTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             static_cast<IkConstraintTimeline &>(t).setFrame(static_cast<int>(i), 9, 9, 9, 1, true, true);
         },
         framesOf<IkConstraintTimeline>},
        {"transform", [] { return new TransformConstraintTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             // This setter takes a size_t, so the wrapped indices arrive whole. With 64 bits,
             // SIZE_MAX / 5 + 1 times 5 is 2^64 + 4, which wraps to 4: an offset inside the ten
             // floats of two frames of five, so a check on the product alone would let it through.
             static_cast<TransformConstraintTimeline &>(t).setFrame(static_cast<size_t>(i), 9, 9, 9, 9, 9);
         },
         framesOf<TransformConstraintTimeline>},
        {"path position", [] { return new PathConstraintPositionTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             static_cast<PathConstraintPositionTimeline &>(t).setFrame(static_cast<int>(i), 9, 9);
         },
         framesOf<PathConstraintPositionTimeline>},
        {"path mix", [] { return new PathConstraintMixTimeline(kFrames); },
         [](Timeline &t, int64_t i) {
             static_cast<PathConstraintMixTimeline &>(t).setFrame(static_cast<int>(i), 9, 9, 9);
         },
         framesOf<PathConstraintMixTimeline>},
    };
}

// Writes frame 0, keeps a copy of the frames, then tries each bad index against that same copy.
// The copy is not renewed, so a stray write also shows at the indices that follow it.
TEST(SpineIndexRange, SetFrameOutsideTheFramesChangesNothing) {
    for (const FrameCase &c : frameCases()) {
        std::unique_ptr<Timeline> timeline(c.make());
        c.setFrame(*timeline, 0); // a frame in range is written
        const std::vector<float> before = c.frames(*timeline);
        // Fatal, because reading before[0] from an empty vector would be undefined.
        ASSERT_FALSE(before.empty()) << c.name;
        EXPECT_EQ(before[0], 9.0f) << c.name;
        for (int64_t index : kBadIndices) {
            c.setFrame(*timeline, index);
            EXPECT_EQ(c.frames(*timeline), before) << c.name << " at " << index;
        }
    }
}

// The curve types as getCurveType reports them.
constexpr float kLinear = 0, kStepped = 1;

TEST(SpineIndexRange, CurvesOutsideTheCurvesAreLinearAndUnwritten) {
    RotateTimeline timeline(kFrames); // one curve, between the two frames
    // Stepped differs from the neutral answer, linear, so a write that strayed into curve 0 from
    // setCurve or setLinear would show in the checks after the loop.
    timeline.setStepped(0);
    // The bad curve indices start at 1, since two frames have one curve between them. With a
    // 64-bit size_t, SIZE_MAX / 19 + 1 times 19 is 2^64 + 2 and wraps to 2, near the array's
    // start, while SIZE_MAX / 19 times 19 is 2^64 - 17 and stays far outside.
    const std::vector<size_t> bad = {1, 2, SIZE_MAX, SIZE_MAX / 19 + 1, SIZE_MAX / 19};
    for (size_t index : bad) {
        timeline.setCurve(index, 0.1f, 0.9f, 0.9f, 0.1f);
        timeline.setLinear(index);
        // Stepped is set last, so reading linear right after shows that this setter was ignored
        // too.
        timeline.setStepped(index);
        EXPECT_EQ(timeline.getCurveType(index), kLinear) << index;
        // A linear curve returns the percent it is given, hence 0.25 in and 0.25 out.
        EXPECT_EQ(timeline.getCurvePercent(index, 0.25f), 0.25f) << index;
    }
    EXPECT_EQ(timeline.getCurveType(0), kStepped);
    // A stepped curve holds the earlier frame until the next one is reached, so halfway through
    // its percent is still 0.
    EXPECT_EQ(timeline.getCurvePercent(0, 0.5f), 0.0f);
}

// One bone, one slot, no constraints.
constexpr const char *kSkeletonJson = R"({
  "skeleton": {"spine": "3.8.99"},
  "bones": [{"name": "root", "rotation": 10, "x": 1, "y": 2}],
  "slots": [{"name": "body", "bone": "root"}]
})";

// Loads a fresh skeleton for each test. Members are destroyed in reverse order, so the skeleton
// goes before the data it points to and the data before the loader; keep the declarations in this
// order.
class SpineIndexRangeApply : public testing::Test {
protected:
    void SetUp() override {
        loader = std::make_unique<AtlasAttachmentLoader>(nullptr);
        SkeletonJson reader(loader.get());
        data.reset(reader.readSkeletonData(kSkeletonJson));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use `skeleton`
        // without checking it.
        ASSERT_NE(data, nullptr) << reader.getError().buffer();
        skeleton = std::make_unique<Skeleton>(data.get());
    }
    // The skeleton's whole posed state that any of the timelines below could touch.
    std::vector<float> pose() {
        // These are local values, the ones timelines write, so two poses can be compared without
        // updating world transforms first.
        Bone &b = *skeleton->getBones()[0];
        Color &c = skeleton->getSlots()[0]->getColor();
        return {b.getRotation(), b.getX(), b.getY(), b.getScaleX(), b.getScaleY(), b.getShearX(), c.r, c.g, c.b, c.a};
    }
    std::unique_ptr<AtlasAttachmentLoader> loader;
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
};

// A timeline of `frames` frames on bone `bone`, or on slot `slot`.
template <typename T>
T *ofBone(int frames, int bone) {
    // Returns an owning raw pointer: the caller must wrap it or hand it to an Animation.
    auto *t = new T(frames);
    t->setBoneIndex(bone);
    return t;
}
template <typename T>
T *ofSlot(int frames, int slot) {
    auto *t = new T(frames);
    t->setSlotIndex(slot);
    return t;
}

TEST_F(SpineIndexRangeApply, TimelinesNamingAbsentBonesSlotsOrConstraintsOrHoldingNoFramesDoNothing) {
    struct ApplyCase {
        const char *name;
        std::function<Timeline *()> make;
    };
    // Frames sit at times 0, 1 and so on, all at 90 degrees, so an applied one would be plain to
    // see in the pose. With `frames` 0 the loop writes nothing, which lets rotateAt(0, 0) test an
    // empty timeline on a bone that does exist.
    auto rotateAt = [](int bone, int frames) {
        auto *t = ofBone<RotateTimeline>(frames, bone);
        for (int i = 0; i < frames; ++i) t->setFrame(i, static_cast<float>(i), 90);
        return t;
    };
    const ApplyCase cases[] = {
        {"rotate of bone 1", [&] { return rotateAt(1, 2); }},
        {"rotate of bone -1", [&] { return rotateAt(-1, 2); }},
        {"rotate with no frames", [&] { return rotateAt(0, 0); }},
        {"translate of bone 7", [] { return ofBone<TranslateTimeline>(2, 7); }},
        {"scale with no frames", [] { return new ScaleTimeline(0); }},
        {"color of slot 3", [] { return ofSlot<ColorTimeline>(2, 3); }},
        {"two colors of slot -2", [] { return ofSlot<TwoColorTimeline>(2, -2); }},
        {"attachment of slot 1", [] { return ofSlot<AttachmentTimeline>(2, 1); }},
        {"attachment with no frames", [] { return new AttachmentTimeline(0); }},
        {"deform of slot 5", [] { return ofSlot<DeformTimeline>(2, 5); }},
        {"draw order naming slot 4", [] {
             auto *t = new DrawOrderTimeline(1);
             Vector<int> order;
             order.add(4);
             t->setFrame(0, 0, order);
             return t;
         }},
        {"draw order with no frames", [] { return new DrawOrderTimeline(0); }},
        {"event with no frames", [] { return new EventTimeline(0); }},
        {"ik of an absent constraint", [] { return new IkConstraintTimeline(2); }},
        {"transform of an absent constraint", [] { return new TransformConstraintTimeline(2); }},
        {"path position of an absent constraint", [] { return new PathConstraintPositionTimeline(2); }},
        {"path spacing of an absent constraint", [] { return new PathConstraintSpacingTimeline(2); }},
        {"path mix of an absent constraint", [] { return new PathConstraintMixTimeline(2); }},
    };
    // Taken once, before any timeline is applied. The skeleton is not reset between cases, so a
    // change made by one case would fail the later ones as well; look at the first failure.
    const std::vector<float> setup = pose();
    Slot *body = skeleton->getSlots()[0];
    for (const ApplyCase &c : cases) {
        std::unique_ptr<Timeline> timeline(c.make());
        for (MixBlend blend : {MixBlend_Setup, MixBlend_First, MixBlend_Replace, MixBlend_Add}) {
            // For the rotate frames at 0 and 1, these times fall before the first frame, between
            // the two and past the last.
            for (float time : {-1.0f, 0.5f, 5.0f}) {
                Vector<Event *> events;
                timeline->apply(*skeleton, 1, time, &events, 1, blend, MixDirection_In);
                EXPECT_EQ(events.size(), 0U) << c.name;
                EXPECT_EQ(pose(), setup) << c.name << " at " << time;
                EXPECT_EQ(skeleton->getDrawOrder().size(), 1U) << c.name;
                EXPECT_EQ(skeleton->getDrawOrder()[0], body) << c.name;
            }
        }
    }
}

// Comparisons with NaN are false, so a search for the frame at or before a time can't be steered
// by one. With a single frame its values must come out whichever side holds the NaN.
TEST_F(SpineIndexRangeApply, OneFrameTakesItsValuesEvenAtATimeThatIsNoNumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RotateTimeline rotate(1);
    rotate.setFrame(0, 0, 30);
    rotate.apply(*skeleton, 0, nan, nullptr, 1, MixBlend_Setup, MixDirection_In);
    EXPECT_FLOAT_EQ(skeleton->getBones()[0]->getRotation(), 40.0f); // setup 10 plus the frame's 30

    // Here the NaN is in the frame and the applied time is ordinary. Green is checked because 0.25
    // differs from the other channels.
    ColorTimeline color(1);
    color.setFrame(0, nan, 0.5f, 0.25f, 1, 1); // a frame time that is no number
    color.apply(*skeleton, 0, 1, nullptr, 1, MixBlend_Setup, MixDirection_In);
    EXPECT_FLOAT_EQ(skeleton->getSlots()[0]->getColor().g, 0.25f);

    // Declared before the timeline so that it outlives the event, which refers to it.
    EventData eventData(String("hit"));
    EventTimeline events(1);
    events.setFrame(0, new Event(0, eventData));
    Vector<Event *> fired;
    // The NaN is the previous time here. The frame at 0 lies before the current time 1, yet
    // nothing fires, as no range can start at NaN.
    events.apply(*skeleton, nan, 1, &fired, 1, MixBlend_Setup, MixDirection_In);
    EXPECT_EQ(fired.size(), 0U);
}

// A track mixed in at part weight applies its rotations through the state's own rotation mixing, not the
// timeline's: the same bones it lacks and the same empty timelines pose nothing there either.
TEST_F(SpineIndexRangeApply, PartlyMixedRotationsNamingAbsentBonesOrHoldingNoFramesDoNothing) {
    AnimationStateData stateData(data.get());
    AnimationState state(&stateData);
    Vector<Timeline *> timelines;
    // One past the only bone, a negative index, a far one, and the existing bone 0, which gets a
    // timeline without frames.
    for (int bone : {1, -1, 1 << 20, 0}) {
        auto *rotate = ofBone<RotateTimeline>(bone == 0 ? 0 : 2, bone); // bone 0 exists: that timeline has no frames
        if (bone != 0) {
            rotate->setFrame(0, 0, 90);
            rotate->setFrame(1, 1, 180);
        }
        timelines.add(rotate);
    }
    // A spine Animation deletes the timelines it is given, so nothing here frees them.
    Animation animation(String("turns"), timelines, 1);
    const std::vector<float> setup = pose();
    TrackEntry *entry = state.setAnimation(0, &animation, true);
    ASSERT_NE(entry, nullptr);
    // Any weight below 1 would do: it is what sends the rotations through the state's mixing.
    entry->setAlpha(0.5f);
    // Three steps of 0.25 end at 0.75, short of the animation's duration of 1, so the loop never
    // wraps.
    for (int frame = 0; frame < 3; ++frame) {
        state.update(0.25f);
        state.apply(*skeleton);
        EXPECT_EQ(pose(), setup) << "frame " << frame;
    }
    // `animation` was declared after `state` and so is destroyed first. Clearing the tracks leaves
    // the state no entry that points to it.
    state.clearTracks();
}

TEST_F(SpineIndexRangeApply, TrackAndSlotIndicesPastAnyUseAreRefused) {
    AnimationStateData stateData(data.get());
    AnimationState state(&stateData);
    Vector<Timeline *> none;
    Animation animation(String("idle"), none, 1);
    // SIZE_MAX is the case where a list size of index + 1 would wrap to 0.
    for (size_t track : {size_t{1} << 20, SIZE_MAX, SIZE_MAX / 2}) {
        EXPECT_EQ(state.setAnimation(track, &animation, true), nullptr) << track;
        EXPECT_EQ(state.addAnimation(track, &animation, true, 0), nullptr) << track;
        EXPECT_EQ(state.setEmptyAnimation(track, 0.2f), nullptr) << track;
        EXPECT_EQ(state.addEmptyAnimation(track, 0.2f, 0), nullptr) << track;
        EXPECT_EQ(state.getCurrent(track), nullptr) << track;
        state.clearTrack(track);
    }
    // The refused calls must not have grown the track list either.
    EXPECT_EQ(state.getTracks().size(), 0U);
    ASSERT_NE(state.setAnimation(3, &animation, true), nullptr); // a real track index still plays
    // Playing on track 3 grows the list to 3 + 1 entries, with tracks 0 to 2 left empty.
    EXPECT_EQ(state.getTracks().size(), 4U);
    state.clearTracks();

    Skin skin(String("extra"));
    for (size_t slot : {size_t{1} << 20, SIZE_MAX}) {
        auto *point = new PointAttachment(String("tip"));
        skin.setAttachment(slot, String("tip"), point);
        EXPECT_EQ(skin.getAttachment(slot, String("tip")), nullptr) << slot;
        // A skin that kept the attachment would have raised its count. At 0 the delete below is
        // the caller's to make; otherwise the skin would be left holding a freed pointer.
        EXPECT_EQ(point->getRefCount(), 0) << slot; // not taken: still the caller's
        delete point;
    }
    EXPECT_FALSE(skin.getAttachments().hasNext());
}

} // namespace
