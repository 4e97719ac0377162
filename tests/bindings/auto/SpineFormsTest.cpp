// The Spine players' and timelines' shorter call forms from script, each with its result or its line; the
// managers' lists and caches; and what runtime objects pointing at script-made attachments keep alive (run under
// AddressSanitizer: a pointer left to a collected attachment is a use after free there).
#include "bindings/auto/SpineScriptTest.h"

#include <string>
#include <vector>

namespace {

// One call and what holds afterwards; the lines its log holds in order and those it must not hold.
struct Case {
    const char *call;
    const char *holds;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
};

class SpineForms : public spinescript::SpineScriptTest {
protected:
    void run(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            expectLines(std::string("r = ") + c.call, c.lines, c.absent);
            EXPECT_TRUE(truth(c.holds)) << c.call << " then " << c.holds;
        }
    }
    // The lines of a call whose forms all fail their conversions: each form's under its own name, then the count.
    static std::vector<std::string> everyFormFailed(const std::string &member, int count) {
        return {"Function: " + member + "__SWIG_0\n", "Error processing arguments",
                "Function: " + member + "__SWIG_1\n", "Error processing arguments",
                "wrong number of arguments: " + std::to_string(count) + "\n", "Failed to invoke " + member + "\n"};
    }
    void SetUp() override {
        SpineScriptTest::SetUp();
        eval("var r, json = fixtures + 'ik.json', skel = fixtures + 'ik.skel', atlasFile = fixtures + 'fixtures.atlas';");
    }
};

const std::vector<std::string> kShortCount1 = {"): wrong number of arguments: 1\n"};
const std::vector<std::string> kNoCountLine = {"wrong number", "Failed to invoke"};

TEST_F(SpineForms, RendererFormsTakeTheirDefaults) {
    // The skeletons given stay the script's: kept here while the renderers point at them.
    eval("var data = read(ikBytes), skels = []; function skel() { skels.push(new spine.Skeleton(data)); return skels[skels.length - 1]; }");
    run({
        // Scale 1 when only the files are given.
        {"spine.SkeletonRenderer.create(json, atlasFile)", "r instanceof spine.SkeletonRenderer && r.findBone('lone').x === -60", {},
         kNoCountLine},
        {"spine.SkeletonRenderer.create(json, atlasFile, 2)", "r.findBone('lone').x === -120", {}, kNoCountLine},
        {"spine.SkeletonRenderer.create(json)", "r === undefined", kShortCount1, {"was expecting"}},
        // One to four arguments; the flags not given are false, so the script's skeleton stays the script's.
        {"(r = new spine.SkeletonRenderer(), r.initWithSkeleton(skel()), r)",
         "r.getSkeleton() instanceof spine.Skeleton && r.findBone('lone') !== null", {}, kNoCountLine},
        {"(r = new spine.SkeletonRenderer(), r.initWithSkeleton(skel(), false), r)", "r.getSkeleton() !== null",
         {}, kNoCountLine},
        {"(r = new spine.SkeletonRenderer(), r.initWithSkeleton(skel(), false, false), r)",
         "r.getSkeleton() !== null", {}, kNoCountLine},
        {"(r = new spine.SkeletonRenderer(), r.initWithSkeleton(skel(), false, false, false), r)",
         "r.getSkeleton() !== null", {}, kNoCountLine},
        {"new spine.SkeletonRenderer().initWithSkeleton()", "r === undefined", {"): wrong number of arguments: 0\n"}, {"was expecting"}},
        {"new spine.SkeletonRenderer().initWithSkeleton(null, false, false, false, false)", "r === undefined",
         {"): wrong number of arguments: 5\n"}, {"was expecting"}},
        // Skins and attachments by name; an object is neither the string nor the C-string form.
        {"(r = spine.SkeletonRenderer.create(json, atlasFile), r.setSkin('default'), r)", "r.getSkeleton().skin.name === 'default'", {},
         kNoCountLine},
        {"r.setAttachment('lone', 'rect')", "r === true", {}, kNoCountLine},
        {"(r = spine.SkeletonRenderer.create(json, atlasFile)).setAttachment('lone', '')", "r === true", {}, kNoCountLine},
        {"(r = spine.SkeletonRenderer.create(json, atlasFile)).setSkin({})", "r === undefined",
         everyFormFailed("js_qz_SkeletonRenderer_setSkin", 1), {}},
        {"(r = spine.SkeletonRenderer.create(json, atlasFile)).setAttachment('lone', {})", "r === undefined",
         everyFormFailed("js_qz_SkeletonRenderer_setAttachment", 2), {}},
        {"new spine.SkeletonRenderer().setAttachment('lone')", "r === undefined", kShortCount1, {"was expecting"}},
    });
    // A skeleton given without its ownership outlives the renderers made over it.
    eval("var kept = new spine.Skeleton(data); (function () { var a = new spine.SkeletonRenderer(); a.initWithSkeleton(kept);"
         "  var b = new spine.SkeletonRenderer(); b.initWithSkeleton(kept, false, false); })();");
    collect();
    EXPECT_TRUE(truth("kept.updateWorldTransform(); kept.findBone('lone').worldX === -60"));
}

TEST_F(SpineForms, AnimationFormsTakeTheirDefaults) {
    eval("function player() { var a = spine.SkeletonAnimation.createWithJsonFile(json, atlasFile); a.setAnimation(0, 'reach', false);"
         "  return a; } var twin = player();");
    run({
        {"spine.SkeletonAnimation.createWithJsonFile(json, atlasFile)", "r instanceof spine.SkeletonAnimation && r.findBone('lone').x === -60",
         {}, kNoCountLine},
        {"spine.SkeletonAnimation.createWithJsonFile(json, atlasFile, 2)", "r.findBone('lone').x === -120", {}, kNoCountLine},
        {"spine.SkeletonAnimation.createWithBinaryFile(skel, atlasFile)", "r instanceof spine.SkeletonAnimation && r.findBone('lone').x === -60",
         {}, kNoCountLine},
        {"spine.SkeletonAnimation.createWithBinaryFile(skel, atlasFile, 0.5)", "r.findBone('lone').x === -30", {}, kNoCountLine},
        {"spine.SkeletonAnimation.createWithBinaryFile(skel)", "r === undefined", kShortCount1, {"was expecting"}},
        // A delay of 0 when none is given: the entry is queued as with 0.
        {"player().addAnimation(0, 'reach', true)",
         "var t = twin.addAnimation(0, 'reach', true, 0); r.delay === t.delay && r.loop && r.animation.name === 'reach'", {},
         kNoCountLine},
        {"player().addEmptyAnimation(0, 0.25)",
         "var e = twin.addEmptyAnimation(0, 0.25, 0); r.delay === e.delay && r.mixDuration === 0.25", {}, kNoCountLine},
        {"player().addAnimation(0, 'reach')", "r === undefined", {"): wrong number of arguments: 2\n"}, {"was expecting"}},
        {"player().addEmptyAnimation(0)", "r === undefined", kShortCount1, {"was expecting"}},
        // Track 0 when none is given.
        {"twin.getCurrent()", "r === twin.getCurrent(0) && r.animation.name === 'reach' && twin.getCurrent(1) === null", {},
         kNoCountLine},
        {"twin.getCurrent(1, 2)", "r === undefined", {"): wrong number of arguments: 2\n"}, {"was expecting"}},
        {"(r = player(), r.setAnimation(1, 'reach', true), r.clearTrack(), r)", "r.getCurrent(0) === null && r.getCurrent(1) !== null",
         {}, kNoCountLine},
        {"(r = player(), r.setAnimation(1, 'reach', true), r.clearTrack(1), r)", "r.getCurrent(1) === null && r.getCurrent(0) !== null",
         {}, kNoCountLine},
        {"twin.clearTrack(0, 1)", "r === undefined && twin.getCurrent(0) !== null", {"): wrong number of arguments: 2\n"},
         {"was expecting"}},
    });
}

TEST_F(SpineForms, CachedPlayersQueueWithoutDelayAndManagersListTheirData) {
    eval("function load(uuid) { return spine.initSkeletonData(uuid, json, atlasText, {}, 1); }"
         "var infos = spine.SkeletonDataMgr.getInstance();");
    EXPECT_TRUE(truth("var none = infos.getSkeletonDataInfos(); Array.isArray(none) && none.length === 0"));
    eval("load('b'); load('a');");
    EXPECT_TRUE(truth("var two = infos.getSkeletonDataInfos(); two.length === 2 && two.every(x => x === null)"));
    // A new cached player counts as complete: what is queued, with or without a delay, becomes current at the next
    // update and starts playing at the one after.
    for (const char *queue : {"p.addAnimation('reach', false)", "p.addAnimation('reach', false, 0)"}) {
        EXPECT_TRUE(truth(std::string("var p = new spine.SkeletonCacheAnimation('a', false), names = [];"
                                      "p.setStartListener(function (n) { names.push(n); }); ") +
                          queue + "; p.update(1 / 60); var first = names.length; p.update(1 / 60); first === 0 && names.join() === 'reach'"))
            << queue;
    }
    run({
        {"p.addAnimation('reach')", "r === undefined", kShortCount1, {"was expecting"}},
        {"p.setSkin({})", "r === undefined", everyFormFailed("js_qz_SkeletonCacheAnimation_setSkin", 1), {}},
        {"p.setAttachment('lone', {})", "r === undefined", everyFormFailed("js_qz_SkeletonCacheAnimation_setAttachment", 2), {}},
        {"p.setAttachment('lone', 'rect')", "r === true", {}, kNoCountLine},
        // The cache the manager builds for a loaded uuid: a player of its skeleton, the same one each time.
        {"spine.SkeletonCacheMgr.getInstance().buildSkeletonCache('a')",
         "r instanceof spine.SkeletonAnimation && r.getSkeleton() instanceof spine.Skeleton &&"
         "spine.SkeletonCacheMgr.getInstance().buildSkeletonCache('a') === r",
         {}, kNoCountLine},
    });
    // The manager lets go of the cache; script's object still holds it.
    eval("spine.SkeletonCacheMgr.getInstance().removeSkeletonCache('a');");
    collect();
    EXPECT_TRUE(truth("r.findBone('lone') !== null"));
    EXPECT_TRUE(truth("spine.disposeSkeletonData('b'); infos.getSkeletonDataInfos().length === 1"));
}

// Frames from typed arrays (their bytes read as the frame's values) and arrays; a plain object is neither. The
// bones of a weighted mesh read as BigInt values.
TEST_F(SpineForms, TimelinesTakeTypedArraysAndBonesReadAsBigInts) {
    const std::vector<std::string> refused = {"[warn] failed to convert to qzstd::vector\n",
                                              "Function: js_spine_DeformTimeline_setFrame\n", "Error processing arguments"};
    run({
        {"(r = new spine.DeformTimeline(2), r.setFrame(0, 0, new Float32Array([1.5, 2, 3])), r)",
         "r.frameVertices[0].join() === '1.5,2,3' && r.frames[0] === 0", {}, kNoCountLine},
        {"(r.setFrame(1, 0.5, [4, 5.25, 6]), r)", "r.frameVertices.length === 2 && r.frameVertices[1].join() === '4,5.25,6'", {},
         kNoCountLine},
        {"(r.setFrame(0, 0, new Float32Array([7, 8]).buffer.constructor === ArrayBuffer ? new Float32Array([7, 8]) : null), r)",
         "r.frameVertices[0].join() === '7,8'", {}, kNoCountLine},
        {"(r.setFrame(1, 0.5, null), r)", "r.frameVertices[1].length === 0", {}, kNoCountLine},
        {"(r.setFrame(0, 0.25, {}), r)", "r.frameVertices[0].join() === '7,8' && r.frames[0] === 0", refused, {}},
        {"(r = new spine.DrawOrderTimeline(1), r.setFrame(0, 0, new Int32Array([2, 0, 1])), r)", "r.drawOrders[0].join() === '2,0,1'",
         {}, kNoCountLine},
        {"(r.setFrame(0, 0, [1, 2.9]), r)", "r.drawOrders[0].join() === '1,2'", {}, kNoCountLine},
        // The first bone vertex of the basic fixture's weighted arm mesh: one bone (index 3), then two (3 and 7).
        {"read(basicBytes).defaultSkin.getAttachment(1, 'armMesh')",
         "var bones = r.bones; bones.slice(0, 5).every(x => typeof x === 'bigint') && bones.slice(0, 5).join() === '1,3,2,3,7' &&"
         "r.bones !== bones && r.bones.join() === bones.join()",
         {}, kNoCountLine},
        {"new spine.BoundingBoxAttachment('b')", "Array.isArray(r.bones) && r.bones.length === 0", {}, kNoCountLine},
    });
}

// What runtime objects keep alive of the script-made attachments they point at: each script object is dropped
// and collected, and the holder is used again (posed, copied, asked its id). Each lets go once it points elsewhere.
TEST_F(SpineForms, RuntimeObjectsKeepTheScriptMadeAttachmentsTheyPointAt) {
    eval("var data = read(basicBytes), sk = posed(data);");
    // A mesh's parent mesh, set from script or made by a linked mesh; a copy of a linked mesh reads its parent.
    eval("var child = new spine.MeshAttachment('child'), linked;"
         "(function () { var p = new spine.MeshAttachment('parent'); p.hullLength = 3; child.setParentMesh(p);"
         "  var m = new spine.MeshAttachment('m'); m.width = 9; linked = m.newLinkedMesh(); })();");
    collect();
    EXPECT_TRUE(truth("child.getParentMesh().name === 'parent' && child.hullLength === 3 && child.copy().getParentMesh().name === 'parent'"));
    EXPECT_TRUE(truth("linked.getParentMesh().name === 'm' && linked.copy().width === 9"));
    // A deform timeline's attachment: asked its id by the property id, compared while the skeleton is posed.
    eval("var deform = new spine.DeformTimeline(1); deform.setFrame(0, 0, [1, 2]); deform.slotIndex = 1;"
         "(function () { deform.setAttachment(new spine.MeshAttachment('deformed')); })();");
    collect();
    EXPECT_TRUE(truth("deform.attachment.name === 'deformed' && typeof deform.getPropertyId() === 'number' &&"
                      "(deform.apply(sk, 0, 0.5, null, 1, 0, 0), deform.attachment.name === 'deformed')"));
    // A vertex attachment's deform attachment, set, copied onto another or taken by a copy.
    eval("var v = new spine.BoundingBoxAttachment('v'), onto = new spine.PathAttachment('onto'), copied;"
         "(function () { v.deformAttachment = new spine.PathAttachment('shown'); var s = new spine.PathAttachment('source');"
         "  s.copyTo(onto); copied = new spine.ClippingAttachment('original').copy(); })();");
    collect();
    EXPECT_TRUE(truth("v.deformAttachment.name === 'shown' && onto.deformAttachment.name === 'source' &&"
                      "copied.deformAttachment.name === 'original' && copied.deformAttachment !== copied"));
    // Each lets go once it points elsewhere: only the attachments still pointed at remain.
    eval("child.setParentMesh(null); deform.setAttachment(null); v.deformAttachment = v; onto.deformAttachment = null;");
    collect();
    // child, linked, linked's parent "m", and child's old parent, which child's copy (a view script does not own)
    // still points at.
    EXPECT_EQ(wrappers("MeshAttachment"), 4);
    EXPECT_EQ(wrappers("PathAttachment"), 1); // onto
    EXPECT_TRUE(truth("v.deformAttachment === v && child.getParentMesh() === null && deform.attachment === null"));

    // A slot lets go of the attachment script gave it once the runtime shows another there (the setup pose).
    eval("(function () { var r = new spine.RegionAttachment('loose'); r.width = 6; sk.findSlot('body').attachment = r; })();");
    collect();
    EXPECT_EQ(wrappers("RegionAttachment"), 1);
    EXPECT_TRUE(truth("sk.findSlot('body').attachment.width === 6"));
    eval("sk.setSlotsToSetupPose();");
    collect();
    EXPECT_EQ(wrappers("RegionAttachment"), 0);
    EXPECT_TRUE(truth("sk.findSlot('body').attachment.name === 'rect'"));
    // The holder freed by its owner lets go too: a timeline in an animation that goes.
    eval("(function () { var t = new spine.DeformTimeline(1); t.setAttachment(new spine.MeshAttachment('held'));"
         "  var a = new spine.Animation('a', [t], 1); })();");
    collect();
    collect();
    EXPECT_EQ(wrappers("MeshAttachment"), 4);
}

// What script makes over other script-made objects keeps them: a state its data, a skeleton and a bone what they
// were made over, an event its data, a swirl its interpolation, a constraint's data and a clipping their targets.
// Each made-over object's script object is dropped and collected, and the object made is used again.
TEST_F(SpineForms, ScriptMadeObjectsKeepWhatTheyWereMadeOver) {
    eval("var state, sk, bone, event, swirl, ikd, clip;"
         "(function () { var d = read(ikBytes); state = new spine.AnimationState(new spine.AnimationStateData(d));"
         "  sk = new spine.Skeleton(d); bone = new spine.Bone(new spine.BoneData(0, 'free'), sk, null);"
         "  var ed = new spine.EventData('e'); ed.intValue = 7; event = new spine.Event(0.5, ed);"
         "  swirl = new spine.SwirlEffect(10, new spine.PowOutInterpolation(2));"
         "  ikd = new spine.IkConstraintData('k'); ikd.setTarget(new spine.BoneData(1, 'aim'));"
         "  clip = new spine.ClippingAttachment('c'); clip.endSlot = new spine.SlotData(0, 's', new spine.BoneData(2, 'b')); })();");
    collect();
    EXPECT_TRUE(truth("state.data.skeletonData.findBone('lone') !== null && state.setAnimation(0, 'reach', true) !== null &&"
                      "(state.update(0.1), state.apply(sk)) === true"));
    EXPECT_TRUE(truth("bone.data.name === 'free' && bone.skeleton === sk && (bone.updateWorldTransform(), bone.worldX === 0)"));
    EXPECT_TRUE(truth("event.data.name === 'e' && event.data.intValue === 7 && event.time === 0.5"));
    EXPECT_TRUE(truth("swirl.radius = 10; var p = {x: 1, y: 1}; swirl.transform(p); typeof p.x === 'number'"));
    EXPECT_TRUE(truth("ikd.target.name === 'aim' && clip.endSlot.name === 's' && clip.endSlot.boneData.name === 'b'"));
    // Pointed elsewhere, a target is let go.
    EXPECT_EQ(wrappers("SlotData"), 1);
    eval("clip.endSlot = null;");
    collect();
    EXPECT_EQ(wrappers("SlotData"), 0);
}

// An event timeline deletes its events: it takes an event script made, once, and the event's script object then
// loses it with the timeline; the same event again (now the runtime's) is refused rather than deleted twice.
TEST_F(SpineForms, EventTimelinesTakeTheEventsScriptMadeOnce) {
    eval("var et = new spine.EventTimeline(2), data = new spine.EventData('x'), mine = new spine.Event(0.25, data);"
         "et.setFrame(0, mine);");
    EXPECT_TRUE(truth("et.events[0] === mine && et.frames[0] === 0.25 && et.events[1] === null"));
    expectLines("et.setFrame(1, mine)", {"Function: js_spine_EventTimeline_setFrame\n", "Error processing arguments"});
    EXPECT_TRUE(truth("et.setFrame(1, null); et.events[1] === null && et.getFrameCount() === 2"));
    // Replaced on its frame, an event goes with the timeline's replacement; the rest go with the timeline.
    eval("var second = new spine.Event(0.75, data); et.setFrame(0, second);");
    EXPECT_TRUE(truth("mine.time === undefined && et.events[0] === second && second.time === 0.75"));
    eval("et = null;");
    collect();
    collect();
    EXPECT_TRUE(truth("second.time === undefined && data.name === 'x'"));
}

} // namespace
