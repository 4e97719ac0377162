// The animation state's notifications and queue, path chains, clipping with an interleaved vertex layout and the
// vertex effects.

#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace spine;
using namespace spinetest;

namespace {

// Checks the animation runtime by comparing what it reports and poses with lists and numbers
// worked out by hand. The state tests share a fixture whose listeners append one line per
// notification to a Log, reached through the state's renderer object; a test steps time, takes the
// lines gathered so far and compares them in order. The path and constraint tests build skeletons
// from JSON text and read world transforms after updateWorldTransform, while clipping and the
// effects are driven directly with small vertex arrays.
struct Log {
    std::vector<std::string> lines;
};

std::string describe(const char *who, EventType type, TrackEntry *entry) {
    // Indexed by the EventType value itself, so the order of the names has to match the order of
    // the enumerators.
    static const char *names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
    return std::string(who) + " " + names[type] + " " + entry->getAnimation()->getName().buffer();
}

// A plain function with no captures, so it finds the Log through the renderer object. The cast is
// unchecked: the renderer object must be a Log before the first notification arrives.
void stateListener(AnimationState *state, EventType type, TrackEntry *entry, Event *) {
    static_cast<Log *>(state->getRendererObject())->lines.push_back(describe("state", type, entry));
}

// Writes to the same Log as stateListener under another prefix, so that one list shows how the two
// listeners' calls interleave.
void entryListener(AnimationState *state, EventType type, TrackEntry *entry, Event *) {
    static_cast<Log *>(state->getRendererObject())->lines.push_back(describe("entry", type, entry));
}

class SpineState : public testing::Test {
protected:
    // Each object is made from the one before it. The renderer object and the listener are set
    // before any animation, so the first start is already logged.
    void SetUp() override {
        loaded = loadFixture("mix", false);
        ASSERT_TRUE(loaded->data) << loaded->error;
        skeleton = std::make_unique<Skeleton>(loaded->data.get());
        stateData = std::make_unique<AnimationStateData>(loaded->data.get());
        state = std::make_unique<AnimationState>(stateData.get());
        state->setRendererObject(&log);
        state->setListener(stateListener);
    }
    // One frame: update moves the track times and changes entries, apply poses the bones and
    // passes the events and completions reached, and the world transforms follow from that pose.
    void step(float dt) {
        state->update(dt);
        state->apply(*skeleton);
        skeleton->updateWorldTransform();
    }
    // Swapping leaves the log empty, so each call returns just the lines added since the previous
    // one.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log.lines);
        return out;
    }
    Log log; // outlives the state, whose end still notifies
    // Members are destroyed in reverse order: the state goes before the mix data it uses, and the
    // skeleton before the skeleton data it was made from.
    std::unique_ptr<Loaded> loaded;
    std::unique_ptr<Skeleton> skeleton;
    std::unique_ptr<AnimationStateData> stateData;
    std::unique_ptr<AnimationState> state;
};

TEST_F(SpineState, NotificationsInOrderWithTheEntryListenerFirst) {
    TrackEntry *walk = state->setAnimation(0, String("walk"), false);
    walk->setListener(entryListener);
    EXPECT_EQ(take(), (std::vector<std::string>{"state start walk"})) << "the entry listener was set after start";
    // Replaced before it was ever applied: no mix from it, it ends at once.
    state->setAnimation(0, String("run"), false);
    // Each notification reaches the entry's listener before the state's, and end is followed at
    // once by dispose. The old entry is finished before the new one starts; run has no listener of
    // its own, so it adds a state line alone.
    EXPECT_EQ(take(), (std::vector<std::string>{"entry interrupt walk", "state interrupt walk", "entry end walk",
                                                "state end walk", "entry dispose walk", "state dispose walk",
                                                "state start run"}));
    // Long enough to pass run's event and its end. As it does not loop it completes once but stays
    // on the track, which is why clearTracks still has an entry to end.
    step(0.7f);
    EXPECT_EQ(take(), (std::vector<std::string>{"state event run", "state complete run"}));
    state->clearTracks();
    EXPECT_EQ(take(), (std::vector<std::string>{"state end run", "state dispose run"}));
    EXPECT_EQ(state->getCurrent(0), nullptr);
    // A track index that was never used gives null, as a cleared track does.
    EXPECT_EQ(state->getCurrent(7), nullptr);
}

TEST_F(SpineState, QueuedEntriesDelaysAndEmptyAnimations) {
    stateData->setMix(String("walk"), String("run"), 0.25f);
    stateData->setMix(String("walk"), String("nothing"), 1); // unknown names change nothing
    EXPECT_FLOAT_EQ(stateData->getMix(loaded->data->findAnimation(String("walk")),
                                      loaded->data->findAnimation(String("run"))),
                    0.25f);
    TrackEntry *walk = state->setAnimation(0, String("walk"), false);
    // A delay of 0 is counted from the end of the entry before it, less the mix between the two:
    // walk lasts 1 second, so 1 - 0.25 = 0.75.
    TrackEntry *run = state->addAnimation(0, String("run"), true, 0);
    EXPECT_EQ(walk->getNext(), run);
    EXPECT_FLOAT_EQ(run->getDelay(), 1 - 0.25f) << "queued to start its mix as the first one ends";
    EXPECT_FLOAT_EQ(run->getMixDuration(), 0.25f);
    EXPECT_EQ(state->addAnimation(0, String("nothing"), true, 0), nullptr);
    take();
    // The track time reaches 0.5 and then 1, past the delay of 0.75, yet the change waits for the
    // third step because an update compares the delay with the time last applied.
    step(0.5f);
    step(0.5f);
    EXPECT_EQ(state->getCurrent(0), walk) << "the state changes entries one update after the delay passed";
    step(0.1f);
    EXPECT_EQ(state->getCurrent(0), run);
    EXPECT_EQ(run->getMixingFrom(), walk);
    EXPECT_EQ(walk->getMixingTo(), run);
    // No end for walk yet: it is still being mixed out, which takes 0.25 seconds.
    EXPECT_EQ(take(), (std::vector<std::string>{"state event walk", "state event walk", "state complete walk",
                                                "state interrupt walk", "state start run", "state event run"}));

    // An empty animation on its own track ends that track after its mix.
    TrackEntry *wave = state->setAnimation(2, String("wave"), false);
    // Wave has to be applied once before it is replaced. An entry never applied ends at once, as
    // in the test above, and there would be nothing to mix from.
    step(0.1f);
    TrackEntry *empty = state->setEmptyAnimation(2, 0.2f);
    EXPECT_FLOAT_EQ(empty->getTrackEnd(), 0.2f);
    EXPECT_EQ(empty->getMixingFrom(), wave);
    // Half a second in all, well past the track end of 0.2, which leaves spare updates for the end
    // to be noticed and notified.
    for (int i = 0; i < 5; ++i) step(0.1f);
    EXPECT_EQ(state->getCurrent(2), nullptr) << "the empty animation ended its track";
    // Track 0 goes on running in the same steps and can add lines of its own, so the two lines are
    // searched for instead of comparing the whole list.
    std::vector<std::string> lines = take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "state end <empty>"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "state dispose <empty>"), lines.end());
}

TEST_F(SpineState, QueueHeldWhileDisabledAndDisposedWithTheState) {
    state->disableQueue();
    state->setAnimation(1, String("wave"), true);
    EXPECT_TRUE(take().empty());
    state->enableQueue();
    // A step of 0 gives the held notification an update to come out in without moving any track's
    // time.
    step(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"state start wave"}));
    // Queued five seconds ahead, so walk never starts. It must still be disposed with the state,
    // and is disposed before the entry it waits behind; neither gets an end.
    state->addAnimation(1, String("walk"), true, 5);
    state.reset();
    EXPECT_EQ(take(), (std::vector<std::string>{"state dispose walk", "state dispose wave"}));
}

TEST_F(SpineState, TimeScalesAndTrackTimes) {
    state->setTimeScale(0.5f);
    TrackEntry *walk = state->setAnimation(0, String("walk"), true);
    walk->setTimeScale(2);
    step(0.4f);
    // Both scales multiply the step: 0.4 x 0.5 x 2 = 0.4.
    EXPECT_FLOAT_EQ(walk->getTrackTime(), 0.4f);
    EXPECT_FLOAT_EQ(walk->getAnimationTime(), 0.4f);
    step(0.8f);
    // The track time goes on to 1.2 while the animation time wraps at walk's length of 1 second,
    // leaving 0.2. The entry counts as complete once its first pass is over, although it loops.
    EXPECT_NEAR(walk->getAnimationTime(), 0.2f, 1e-6) << "looped";
    EXPECT_TRUE(walk->isComplete());
}

// Along a straight path, chain bones point along it and each starts at the previous one's tip; with chain scale
// each also stretches to the next path point.
TEST(SpinePathChain, BonesFollowAStraightPath) {
    for (const char *mode : {"chain", "chainScale"}) {
        // The vertices are x, y pairs in the order handle, point, handle, so the curve runs from
        // (0, 0) to (100, 100) with every handle on the same diagonal. The mode is spliced in
        // between two raw strings.
        std::string json = std::string(R"({
"bones": [ { "name": "root" }, { "name": "a", "parent": "root", "length": 15 },
  { "name": "b", "parent": "a", "length": 15, "x": 15 }, { "name": "c", "parent": "b", "length": 15, "x": 15 } ],
"slots": [ { "name": "path", "bone": "root", "attachment": "line" } ],
"path": [ { "name": "p", "bones": [ "a", "b", "c" ], "target": "path", "positionMode": "fixed", "spacing": 5,
  "rotateMode": ")") + mode + R"(" } ],
"skins": [ { "name": "default", "attachments": { "path": { "line": { "type": "path", "vertexCount": 6,
  "lengths": [ 141.42, 282.84 ], "vertices": [ -10, -10, 0, 0, 10, 10, 90, 90, 100, 100, 110, 110 ] } } } } ] })";
        const std::unique_ptr<Loaded> loaded = loadJson(json);
        ASSERT_TRUE(loaded->data) << loaded->error;
        SkeletonData *data = loaded->data.get();
        Skeleton skeleton(data);
        skeleton.updateWorldTransform();
        for (const char *name : {"a", "b", "c"}) {
            Bone &bone = *skeleton.findBone(String(name));
            EXPECT_NEAR(bone.getWorldRotationX(), 45, 1e-3) << mode << " " << name;
            EXPECT_NEAR(bone.getWorldX(), bone.getWorldY(), 1e-3) << mode << " " << name << " lies on the path";
        }
        Bone &a = *skeleton.findBone(String("a")), &b = *skeleton.findBone(String("b"));
        // With chainScale a bone spans the distance between path points, its length plus the
        // spacing: 15 + 5 = 20, a scale of 20 / 15. With chain it keeps its length, so the next
        // bone starts 15 further on and the scale stays 1.
        float spacing = std::string(mode) == "chainScale" ? 20.0f : 15.0f;
        EXPECT_NEAR(a.getWorldScaleX(), spacing / 15.0f, 1e-2) << mode;
        // The path's length is measured on segments of its curve: a little off on the straight line.
        EXPECT_NEAR(b.getWorldX() - a.getWorldX(), spacing / std::sqrt(2.0f), 0.1) << mode;
    }
}

// On an open path a position before the start lies on the line through the start and its handle, and one past the
// end on the line through the end and its handle, as far from that end as the position is outside the path; in
// both the curve-length and the constant-speed modes. The path runs straight from (0, 0) to (100, 100), 141.42 long.
TEST(SpinePathChain, PositionsOutsideAnOpenPathExtendItsEnds) {
    const struct {
        const char *constantSpeed;
        float position;
        float along; // the bone's distance from (0, 0) along the diagonal, negative before the start
    } cases[] = {
        {"false", -20, -20}, {"false", 160, 160}, {"true", -20, -20}, {"true", 160, 160}, {"false", 70.71f, 70.71f},
    };
    for (const auto &c : cases) {
        const std::string json = std::string(R"({
"bones": [ { "name": "root" }, { "name": "a", "parent": "root", "length": 10 } ],
"slots": [ { "name": "path", "bone": "root", "attachment": "line" } ],
"path": [ { "name": "p", "bones": [ "a" ], "target": "path", "positionMode": "fixed", "position": )") +
                                 std::to_string(c.position) + R"(, "rotateMode": "tangent" } ],
"skins": [ { "name": "default", "attachments": { "path": { "line": { "type": "path", "vertexCount": 6,
  "constantSpeed": )" + c.constantSpeed + R"(, "lengths": [ 141.42, 282.84 ],
  "vertices": [ -10, -10, 0, 0, 10, 10, 90, 90, 100, 100, 110, 110 ] } } } } ] })";
        const std::unique_ptr<Loaded> loaded = loadJson(json);
        ASSERT_TRUE(loaded->data) << loaded->error;
        SkeletonData *data = loaded->data.get();
        Skeleton skeleton(data);
        skeleton.updateWorldTransform();
        Bone &a = *skeleton.findBone(String("a"));
        const std::string at = std::string("constant speed ") + c.constantSpeed + ", position " +
                               std::to_string(c.position);
        // Distance along the diagonal to one coordinate: -20 gives -14.14, 160 gives 113.14 and
        // 70.71 gives 50.
        const float expected = c.along / std::sqrt(2.0f);
        EXPECT_NEAR(a.getWorldX(), expected, 0.1) << at;
        EXPECT_NEAR(a.getWorldY(), expected, 0.1) << at;
        EXPECT_NEAR(a.getWorldRotationX(), 45, 1e-2) << at;
    }
}

// Constraints without bones or without a target (data made by hand) pose nothing instead of failing.
TEST(SpineConstraints, WithoutBonesOrTargetTheyDoNothing) {
    std::string json = R"({ "bones": [ { "name": "root" }, { "name": "a", "parent": "root", "length": 10 } ],
"slots": [ { "name": "path", "bone": "root", "attachment": "line" } ],
"path": [ { "name": "p", "bones": [], "target": "path" } ],
"transform": [ { "name": "t", "bones": [ "a" ], "target": "root" } ],
"skins": [ { "name": "default", "attachments": { "path": { "line": { "type": "path", "vertexCount": 6,
  "lengths": [ 10, 20 ], "vertices": [ 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5 ] } } } } ] })";
    const std::unique_ptr<Loaded> loaded = loadJson(json);
    ASSERT_TRUE(loaded->data) << loaded->error;
    SkeletonData *data = loaded->data.get();
    // Cleared before the skeleton is made, since the skeleton builds its own constraints from this
    // data.
    data->getTransformConstraints()[0]->setTarget(nullptr);
    Skeleton skeleton(data);
    skeleton.updateWorldTransform();
    EXPECT_FLOAT_EQ(skeleton.findBone(String("a"))->getWorldX(), 0);
    // This data has neither bones nor target. The constraint does not belong to the skeleton's
    // update order, so it is updated by hand.
    IkConstraintData ikData(String("handMade"));
    IkConstraint ik(ikData, skeleton);
    ik.update();
    EXPECT_EQ(ik.getTarget(), nullptr);
}

TEST(SpineClipping, InterleavedVerticesAndConcavePolygons) {
    std::unique_ptr<Loaded> loaded = loadFixture("clip", false);
    ASSERT_TRUE(loaded->data) << loaded->error;
    Skeleton skeleton(loaded->data.get());
    skeleton.updateWorldTransform();
    SkeletonClipping clipper;
    Slot &squareSlot = *skeleton.findSlot(String("squareClip"));
    // The result is the number of convex polygons the clip was split into; a square needs no
    // split.
    EXPECT_EQ(clipper.clipStart(squareSlot, static_cast<ClippingAttachment *>(squareSlot.getAttachment())), 1u);
    EXPECT_TRUE(clipper.isClipping());
    // A 100 x 100 square with u = x / 100, v = y / 100, interleaved as x, y, z, u, v (stride 5).
    float vertices[20] = {-50, -50, 0, -0.5f, -0.5f, 50, -50, 0, 0.5f, -0.5f,
                          50, 50, 0, 0.5f, 0.5f, -50, 50, 0, -0.5f, 0.5f};
    unsigned short triangles[6] = {0, 1, 2, 2, 3, 0};
    // Positions and texture coordinates share one array: the second pointer starts at the first u,
    // and the stride of 5 floats serves both. The 6 counts indices, not triangles.
    clipper.clipTriangles(vertices, triangles, 6, vertices + 3, 5);
    Vector<float> &out = clipper.getClippedVertices();
    Vector<float> &uvs = clipper.getClippedUVs();
    ASSERT_GT(out.size(), 0u);
    ASSERT_EQ(out.size(), uvs.size());
    double area = 0;
    Vector<unsigned short> &tris = clipper.getClippedTriangles();
    for (size_t t = 0; t < tris.size(); t += 3) {
        const float *p = out.buffer();
        // Half the absolute cross product of two edges, so the winding of a triangle does not
        // matter. The output is packed as x, y pairs, hence the index times 2.
        area += std::fabs((p[tris[t + 1] * 2] - p[tris[t] * 2]) * (p[tris[t + 2] * 2 + 1] - p[tris[t] * 2 + 1]) -
                          (p[tris[t + 1] * 2 + 1] - p[tris[t] * 2 + 1]) * (p[tris[t + 2] * 2] - p[tris[t] * 2])) /
                2;
    }
    EXPECT_NEAR(area, 60.0 * 60.0, 1e-2) << "the square clip is 60 x 60 and inside the quad";
    for (size_t i = 0; i < out.size(); i += 2) {
        EXPECT_GE(out[i], -20 - 1e-3);
        EXPECT_LE(out[i], 40 + 1e-3);
        EXPECT_NEAR(uvs[i], out[i] / 100, 1e-5) << "texture coordinates follow the positions";
        EXPECT_NEAR(uvs[i + 1], out[i + 1] / 100, 1e-5);
    }
    clipper.clipEnd(*skeleton.findSlot(String("img"))); // not the end slot: still clipping
    EXPECT_TRUE(clipper.isClipping());
    clipper.clipEnd(*skeleton.findSlot(String("img2")));
    EXPECT_FALSE(clipper.isClipping());

    // The concave clip (a square with a notch) splits into convex parts; a triangle inside the notch vanishes.
    Slot &concaveSlot = *skeleton.findSlot(String("concaveClip"));
    // The clipper is reused, so the clipping before must have ended: clipStart does nothing while
    // another attachment is active.
    EXPECT_GT(clipper.clipStart(concaveSlot, static_cast<ClippingAttachment *>(concaveSlot.getAttachment())), 1u);
    Bone &far = *skeleton.findBone(String("far"));
    float notch[6];
    float local[6] = {-5, 10, 5, 10, 0, 30};
    // The triangle is laid out in the bone's own space, but clipping works on world coordinates.
    for (int i = 0; i < 3; ++i) far.localToWorld(local[i * 2], local[i * 2 + 1], notch[i * 2], notch[i * 2 + 1]);
    unsigned short one[3] = {0, 1, 2};
    // The positions stand in for the texture coordinates, whose values do not matter here. The
    // empty result also shows that the square's triangles do not linger in the output.
    clipper.clipTriangles(notch, one, 3, notch, 2);
    EXPECT_EQ(clipper.getClippedTriangles().size(), 0u);
    clipper.clipEnd();
}

TEST(SpineEffects, SwirlPowCurvesAndJitter) {
    PowInterpolation pow2(2);
    PowOutInterpolation powOut2(2);
    // The curve is two mirrored halves: (2 x 0.25)^2 / 2 = 0.125, and 1 - 0.125 = 0.875 at 0.75.
    // The out form is 1 - (1 - 0.5)^2 = 0.75.
    EXPECT_FLOAT_EQ(pow2.apply(0.25f), 0.125f);
    EXPECT_FLOAT_EQ(pow2.apply(0.75f), 0.875f);
    EXPECT_FLOAT_EQ(powOut2.apply(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(powOut2.interpolate(0, 10, 0.5f), 7.5f);

    std::unique_ptr<Loaded> loaded = loadFixture("mix", false);
    Skeleton skeleton(loaded->data.get());
    skeleton.setPosition(100, 50);
    SwirlVertexEffect swirl(40, powOut2);
    swirl.setCenterX(10);
    swirl.setAngle(90);
    EXPECT_FLOAT_EQ(swirl.getAngle(), 1.5707964f);
    swirl.begin(skeleton);
    // begin adds the skeleton's position to the centre: 100 + 10 and 50 + 0. The angle was given
    // in degrees and is kept in radians.
    EXPECT_FLOAT_EQ(swirl.getWorldX(), 110);
    EXPECT_FLOAT_EQ(swirl.getWorldY(), 50);
    float x = 150, y = 50; // on the radius: unchanged
    swirl.transform(x, y);
    EXPECT_FLOAT_EQ(x, 150);
    x = 130;
    y = 50; // half way in: turned by 90 degrees x powOut(0.5)
    swirl.transform(x, y);
    // The point is 20 from the centre with a radius of 40, so the share is 0.5 and the turn 0.75
    // of 90 degrees, or 67.5.
    float theta = 1.5707964f * 0.75f;
    EXPECT_NEAR(x, 110 + 20 * std::cos(theta), 1e-4);
    EXPECT_NEAR(y, 50 + 20 * std::sin(theta), 1e-4);
    swirl.end();

    JitterVertexEffect jitter(2, 3);
    jitter.begin(skeleton);
    // The offsets are random, so many draws are checked against the bounds alone. Starting from 0
    // makes each result the offset itself.
    for (int i = 0; i < 200; ++i) {
        float jx = 0, jy = 0;
        jitter.transform(jx, jy);
        EXPECT_LE(std::fabs(jx), 2);
        EXPECT_LE(std::fabs(jy), 3);
    }
    jitter.end();
    EXPECT_EQ(MathUtil::ipow(2, 10), 1024u);
    // The power wraps around as unsigned arithmetic does, leaving 0.
    EXPECT_EQ(MathUtil::ipow(2, 64), 0u);
    // An empty range gives its one value.
    EXPECT_FLOAT_EQ(MathUtil::randomTriangular(5, 5), 5);
    EXPECT_TRUE(MathUtil::isNan(std::nanf("") * -1) || !MathUtil::isNan(1.0f));
}

} // namespace
