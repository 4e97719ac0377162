// The Spine unit's constraint, atlas, bounds and binary-reader classes from script, over the skeletal runtime's
// fixtures read from their binary form by script. The expected poses and bounds are expected values from an
// independent Spine 3.8 runtime run under node (spine_classes_oracle.js beside this file); the atlas values come
// from the atlas text by hand (u = x / page width, and so on).
#include "bindings/auto/SpineScriptTest.h"

#include <cstdint>

#include "bindings/kit/jsb_kit_rows.h"
#include "editor-support/spine/spine.h"

namespace {

using spinescript::World;

class SpineClasses : public spinescript::SpineScriptTest {};

// The reader takes a typed array, its ArrayBuffer or an array of numbers; its scale applies to what it reads
// afterwards and cannot be read back. Bytes it cannot read give null and the reason; a string is no bytes.
TEST_F(SpineClasses, TheBinaryReaderReadsEveryFormOfBytes) {
    for (const char *bytes : {"constraintsBytes", "constraintsBytes.buffer", "Array.from(constraintsBytes)"}) {
        EXPECT_TRUE(truth(std::string("var d = read(") + bytes + "); d instanceof spine.SkeletonData &&"
                          "[d.bones.length, d.slots.length, d.transformConstraints.length, d.pathConstraints.length,"
                          " d.ikConstraints.length].join() === '14,10,4,3,0'"))
            << bytes;
    }
    EXPECT_EQ(number("read(ikBytes, 2).findBone('lone').x"), -120);
    EXPECT_EQ(number("read(ikBytes).findBone('lone').x"), -60);
    EXPECT_TRUE(truth("var r = new spine.SkeletonBinary(atlas); r.scale = 2; r.scale === undefined && r.getError() === null"));
    {
        setest::LogCapture log; // the reader's own line for bytes it cannot read
        EXPECT_TRUE(truth("r.readSkeletonData([]) === null && typeof r.getError() === 'string' && r.getError().length > 0"));
    }
    expectLines("r.readSkeletonData('bytes')", {"Function: js_spine_SkeletonBinary_readSkeletonData\n",
                                                "Error processing arguments", "Failed to invoke js_spine_SkeletonBinary_readSkeletonData"});
    expectLines("r.readSkeletonData()", {"wrong number of arguments: 0, was expecting 1"});
}

// The IK fixture at its setup pose; the constraints' members on the live constraints and their data; the two
// solves on their own.
TEST_F(SpineClasses, IkConstraintsPoseAsTheIndependentRuntimeAndShowTheirData) {
    eval("var ik = read(ikBytes), sk = posed(ik);");
    expectWorlds("sk", {{"lone", {1, -1.25, 1.25, 1, -60, 0}},
                        {"upper", {0.977251, 0.212085, -0.212085, 0.977251, 0, 0}},
                        {"lower", {0.272749, -0.962085, 0.962085, 0.272749, 39.09, -8.48341}},
                        {"u3", {0.0342812, -1.29955, 0.699757, 0.0184591, 80, 0}},
                        {"l3", {0.335058, -1.25608, 0.676351, 0.180416, 75.8302, 21.0665}},
                        {"u4", {-0.183095, -0.983095, -0.983095, 0.183095, -30, -40}},
                        {"l4", {0.983095, 0.183095, 0.183095, -0.983095, -34.5774, -64.5774}}},
                 "setup pose");
    expectEachHolds({
        "sk.ikConstraints.length === 4 && sk.ikConstraints[1] === sk.findIkConstraint('ik2')",
        "var c = sk.findIkConstraint('ik2'); c.data.name === 'ik2' && c.data === ik.findIkConstraint('ik2')",
        "c.bones.map(b => b.data.name).join() === 'upper,lower' && c.bones[0] instanceof spine.Bone",
        "c.data.bones.every(b => b instanceof spine.BoneData) && c.data.bones[1].name === 'lower'",
        "c.target === sk.findBone('t2') && c.data.target.name === 't2'",
        "c.bendDirection === 1 && c.stretch === true && c.compress === false && c.softness === 6 && c.mix === 1",
        "var c3 = sk.findIkConstraint('ik3'); c3.bendDirection === -1 && Math.abs(c3.mix - 0.8) < 1e-6",
        "var d1 = ik.findIkConstraint('ik1'); d1.compress && d1.stretch && d1.uniform && d1.bones.length === 1",
        // Orders read as plain numbers; a number or a BigInt sets one.
        "c.getOrder() === 1 && c.data.order === 1 && (c.data.order = 3n, c.data.order === 3 && c.getOrder() === 3)",
        "c.data.order = 1; typeof c.data.order === 'number'",
        // The data's target is set by its method, not by assignment.
        "var t1 = ik.findBone('t1'); c.data.target = t1; c.data.target.name === 't2' &&"
        "(c.data.setTarget(t1), c.data.target === t1) && (c.data.setTarget(ik.findBone('t2')), true)",
        "c.active === true && (c.active = 0, c.active === false) && (c.active = 1, c.active)",
        "c.target = null; c.target === null && (c.target = sk.findBone('t2'), c.target.data.name === 't2')",
    });

    // The one-bone solve towards (10, 70) and the two-bone solve towards (30, 50), on a skeleton at its setup pose.
    eval("var fresh = posed(ik), lone = fresh.findBone('lone');"
         "c.apply1(lone, 10, 70, false, false, false, 1); c.apply2(fresh.findBone('upper'), fresh.findBone('lower'), 30, 50, 1, false, 0, 1);");
    EXPECT_NEAR(number("lone.arotation"), 45, 1e-4);
    expectWorlds("fresh", {{"lone", {1.13192, -1.13192, 1.13192, 1.13192, -60, 0}}}, "apply1");
    EXPECT_NEAR(number("fresh.findBone('upper').arotation"), 15.8279, 1e-3);
    EXPECT_NEAR(number("fresh.findBone('lower').arotation"), 86.4167, 1e-3);
    // The solves need a this-object with a native object, and their full counts.
    EXPECT_TRUE(truth("var none = new spine.IkConstraint(); none.apply1(lone, 0, 0, false, false, false, 1) === undefined &&"
                      "Math.abs(lone.arotation - 45) < 1e-4"));
    expectLines("c.apply2(lone, lone, 1, 2, 1, false, 0)", {"wrong number of arguments: 7, was expecting 8"});

    // "apply" and "update" run the same solve.
    EXPECT_TRUE(truth("var s1 = posed(ik), s2 = posed(ik); [s1, s2].forEach(s => s.findBone('t2').x = 70);"
                      "s1.findBone('t2').updateWorldTransform(); s2.findBone('t2').updateWorldTransform();"
                      "s1.findIkConstraint('ik2').apply(); s2.findIkConstraint('ik2').update();"
                      "var u1 = s1.findBone('upper'), u2 = s2.findBone('upper'); u1.arotation === u2.arotation && u1.a === u2.a &&"
                      "Math.abs(u1.arotation - sk.findBone('upper').arotation) > 1e-3"));
}

// The transform and path constraints of the constraints fixture: their poses at setup and after the animation
// applied at 0.5 s with events null, undefined or an array; the transform data read-only, the path data settable.
TEST_F(SpineClasses, TransformAndPathConstraintsPoseAsTheIndependentRuntime) {
    eval("var data = read(constraintsBytes), sk = posed(data), go = data.findAnimation('go');");
    const std::vector<World> setup = {
        {"aw", {1.22752, -0.459799, 0.585495, 0.750323, 3.92035, 21.3024}},
        {"rw", {0.829437, -0.66355, 0.760039, 0.608031, -27.2628, -10.4838}},
        {"al", {1.01127, -0.538803, 0.734732, 0.741599, 16, -10.4}},
        {"rl", {1.30732, 0.209909, -0.374867, 0.854598, 55.8, -22}},
        {"c1", {1, 0, 0, 1, -94.2841, 68.2843}},
        {"c2", {1, 0, 0, 1, -83.7333, 81.7964}},
        {"c3", {1, 0, 0, 1, -71.5736, 93.7789}},
        {"d1", {0.549992, -0.83517, 0.83517, 0.549992, -81.6, 31.2}},
        {"d2", {-0.731418, -0.68193, 0.68193, -0.731418, -63.2, 68}},
        {"e1", {0.785185, -0.619262, 0.619262, 0.785184, -21.2409, 64.8082}},
        {"e2", {0.899109, -0.437724, 0.437724, 0.899109, -7.66673, 74.1179}},
    };
    const std::vector<World> atHalf = {
        {"aw", {-0.0197977, -0.907735, 1.20984, -0.202279, 14.1649, 40.9503}},
        {"rw", {0.338294, -0.878666, 1.07293, 0.194796, -32.5784, -7.10342}},
        {"al", {0.130661, -0.911645, 1.24315, 0.0958177, 10, -6.4}},
        {"rl", {1.57712, -0.0528131, 0.034413, 0.805771, 49.6, -12}},
        {"c1", {1, 0, 0, 1, -73.3334, 77.8491}},
        {"c2", {1, 0, 0, 1, -51.3019, 80.9871}},
        {"c3", {1, 0, 0, 1, -33.9401, 67.0595}},
        {"d1", {-0.292462, 0.956277, -0.956277, -0.292462, -136.8, 68}},
        {"d2", {0.893892, 0.448282, -0.448282, 0.893892, -118.4, 31.2}},
        {"e1", {0.785185, -0.619262, 0.619262, 0.785184, -21.2409, 64.8082}},
        {"e2", {0.899109, -0.437724, 0.437724, 0.899109, -7.66673, 74.1179}},
    };
    expectWorlds("sk", setup, "setup pose");
    for (const char *events : {"null", "undefined", "[]", "kept"}) {
        eval(std::string("var kept = [null]; sk.setToSetupPose(); go.apply(sk, 0, 0.5, false, ") + events +
             ", 1, 0, 0); sk.updateWorldTransform();");
        expectWorlds("sk", atHalf, events);
        EXPECT_TRUE(truth("kept.length === 1 && kept[0] === null")) << events;
        EXPECT_NEAR(number("sk.findPathConstraint('chain').position"), 50, 1e-4) << events;
        EXPECT_NEAR(number("sk.findPathConstraint('chain').spacing"), 10, 1e-4) << events;
        EXPECT_NEAR(number("sk.findTransformConstraint('absWorld').rotateMix"), 0.8875, 1e-5) << events;
    }
    // A plain object is no list of events: nothing is applied.
    eval("sk.setToSetupPose(); sk.updateWorldTransform();");
    expectLines("go.apply(sk, 0, 0.5, false, {}, 1, 0, 0)", {"[warn] failed to convert to qzstd::vector\n",
                                                             "Function: js_spine_Animation_apply\n", "Error processing arguments"});
    EXPECT_NEAR(number("sk.findPathConstraint('chain').position"), 10, 1e-4);

    // The transform data as the fixture gives it, and read-only.
    expectEachHolds({
        "var td = data.findTransformConstraint('absWorld'); td.name === 'absWorld' && td.order === 0 && td.target.name === 'target'",
        "[td.offsetRotation, td.offsetX, td.offsetY, td.offsetShearY].join() === '10,5,-3,5' && Math.abs(td.offsetScaleX - 0.1) < 1e-6",
        "td.offsetScaleY === 0 && [td.rotateMix, td.translateMix, td.scaleMix, td.shearMix].map(v => Math.round(v * 10)).join() === '7,5,6,4'",
        "td.relative === false && td.local === false && td.bones.map(b => b.name).join() === 'aw'",
        "var rl = data.findTransformConstraint('relLocal'); rl.relative === true && rl.local === true",
        "td.offsetX = 50; td.rotateMix = 0; td.relative = true; td.offsetX === 5 && Math.abs(td.rotateMix - 0.7) < 1e-6 && !td.relative",
        // The live constraint: its data, bones and target, its mixes settable.
        "var tc = sk.findTransformConstraint('relWorld'); tc.data === data.findTransformConstraint('relWorld') && tc.getOrder() === 1",
        "tc.bones[0] === sk.findBone('rw') && tc.target === sk.findBone('target')",
        "tc.scaleMix = 0.25; tc.shearMix = 0.75; tc.scaleMix === 0.25 && tc.shearMix === 0.75 && (tc.active = 0, !tc.active)",
        // Path data: the fixture's modes as the runtime numbers them (fixed 0, percent 1; length 0, fixed 1,
        // percent 2; tangent 0, chain 1, chain scale 2), settable.
        "var pd = data.findPathConstraint('chain'); [pd.positionMode, pd.spacingMode, pd.rotateMode].join() === '0,0,1'",
        "var pt = data.findPathConstraint('tangent'); [pt.positionMode, pt.spacingMode, pt.rotateMode].join() === '1,2,0' &&"
        "pt.offsetRotation === 15 && Math.abs(pt.position - 0.1) < 1e-6",
        "pd.target.name === 'path' && pd.bones.length === 3 && pd.order === 4 && pd.translateMix === 1 && pd.rotateMix === 0",
        "pd.spacing = 3; pd.rotateMode = 2; pd.spacing === 3 && pd.rotateMode === 2",
        // The live path constraint: its target slot, null assignable.
        "var pc = sk.findPathConstraint('scaled'); pc.target === sk.findSlot('path') && pc.bones.map(b => b.data.name).join() === 'e1,e2'",
        "pc.target = null; pc.target === null && (pc.target = sk.findSlot('path'), pc.target.data.name === 'path')",
        "pc.getOrder() === 6 && (pc.position = 12, pc.position === 12) && pc.active === true",
    });
    // "apply" and "update" of a path constraint have one effect.
    EXPECT_TRUE(truth("var p1 = posed(data), p2 = posed(data); p1.findPathConstraint('chain').position = 40;"
                      "p2.findPathConstraint('chain').position = 40; p1.findPathConstraint('chain').apply();"
                      "p2.findPathConstraint('chain').update(); var b1 = p1.findBone('c3'), b2 = p2.findBone('c3');"
                      "b1.worldX === b2.worldX && b1.worldY === b2.worldY && Math.abs(b1.worldX - sk.findBone('c3').worldX) > 1e-3"));
}

// The fixtures' atlas and a two-page one, read from their text: pages and regions as the text gives them.
TEST_F(SpineClasses, AtlasPagesAndRegionsAsTheTextGivesThem) {
    expectEachHolds({
        "var pages = atlas.getPages(); pages.length === 1 && pages !== atlas.getPages() && pages[0] === atlas.getPages()[0]",
        // RGBA8888 is format 7, Linear filter 2, no repeat wrap 1 along both axes.
        "var p = pages[0]; p.name === 'fixtures.png' && p.width === 256 && p.height === 256 && p.format === 7",
        "p.minFilter === 2 && p.magFilter === 2 && p.uWrap === 1 && p.vWrap === 1",
        "var sq = atlas.findRegion('square'); sq.page === p && [sq.x, sq.y, sq.width, sq.height].join() === '0,0,32,32'",
        "sq.u === 0 && sq.v === 0 && sq.u2 === 0.125 && sq.v2 === 0.125 && sq.rotate === false && sq.degrees === 0",
        "var rc = atlas.findRegion('rect'); [rc.originalWidth, rc.originalHeight, rc.offsetX, rc.offsetY].join() === '48,24,4,2'",
        "rc.u === 40 / 256 && rc.u2 === 80 / 256 && rc.v === 0 && rc.v2 === 20 / 256 && rc.index === -1",
        // A rotated region lies on the page with its width and height swapped.
        "var ro = atlas.findRegion('rot'); ro.rotate === true && ro.degrees === 90 && ro.u2 === 20 / 256 && ro.v === 40 / 256 &&"
        "ro.v2 === 70 / 256",
        "var red = atlas.findRegion('red'); red.splits.join() === '1,1,2,2' && red.pads.join() === '0,0,1,1' && red.index === 0",
        "atlas.findRegion('blue').splits.length === 0 && atlas.findRegion('none') === null && red.name === 'red'",
        // Region fields set: integers cut toward zero, booleans from numbers.
        "var m = new spine.TextureAtlasRegion(); m.x = 3.9; m.rotate = 0; var f = m.rotate; m.rotate = NaN; m.x === 3 && f === false && m.rotate === true",
        "m.page = p; m.page === p && (m.page = undefined, m.page === null) && m.name === null",
        // Splits and pads: an array of numbers is what reads back; anything else empties them and fails.
        "m.splits = [3, 4.7, -2]; m.splits.join() === '3,4,-2' && (m.splits = [5], m.splits.join() === '5')",
        "m.pads = [1, 2]; var before = m.pads.join(); m.pads = [1, '2']; before === '1,2' && m.pads.length === 0",
        "m.splits = 5; m.splits.length === 0",
        "red.splits.push(9); red.splits.length === 4",
        // flipV: v becomes 1 - v.
        "atlas.flipV(); rc.v === 1 && rc.v2 === 1 - 20 / 256 && (atlas.flipV(), rc.v === 0)",
        // Two pages, a name shared by one region of each (the first one found), repeats along u and both.
        "var region = (x, y) => 'dup\\n  rotate: false\\n  xy: ' + x + ', ' + y + '\\n  size: 3, 4\\n  orig: 3, 4\\n"
        "  offset: 0, 0\\n  index: -1\\n';"
        "var two = '\\na.png\\nsize: 64,32\\nformat: Alpha\\nfilter: Nearest,MipMap\\nrepeat: x\\n' + region(1, 2) +"
        "'\\nb.png\\nsize: 16,16\\nformat: RGB565\\nfilter: Linear,Linear\\nrepeat: xy\\n' + region(5, 6);"
        "var at2 = new spine.TextureAtlas(two, two.length, '', null), ps = at2.getPages(); ps.length === 2 &&"
        "at2.findRegion('dup').page === ps[0] && at2.findRegion('dup').x === 1",
        "[ps[0].format, ps[0].minFilter, ps[0].magFilter, ps[0].uWrap, ps[0].vWrap].join() === '1,1,3,2,1'",
        "[ps[1].format, ps[1].uWrap, ps[1].vWrap, ps[1].width].join() === '4,2,2,16'",
    });
    expectLines("atlas.findRegion()", {"wrong number of arguments: 0, was expecting 1"});
    expectLines("atlas.getPages(1)", {"wrong number of arguments: 1, was expecting 0"});
}

// A texture loader from script: load with a page reaches the loader; unload takes an address or an object and
// refuses anything else before reaching it.
struct CountingLoader : spine::TextureLoader {
    void load(spine::AtlasPage &page, const spine::String &path) override {
        loaded.push_back(std::string(page.name.buffer()) + " " + path.buffer());
    }
    void unload(void *texture) override { unloaded.push_back(texture); }
    std::vector<std::string> loaded;
    std::vector<void *> unloaded;
};

TEST_F(SpineClasses, TextureLoadersLoadPagesAndUnloadAddresses) {
    CountingLoader loader;
    se::Value wrapped;
    ASSERT_TRUE(jsb::kit::wrap(static_cast<spine::TextureLoader *>(&loader), wrapped));
    se::ScriptEngine::instance()->globalObject()->writeProperty("loader", wrapped);
    EXPECT_TRUE(truth("loader instanceof spine.TextureLoader && loader.load(atlas.getPages()[0], 'x.png') === undefined"));
    ASSERT_EQ(loader.loaded.size(), 1U);
    EXPECT_EQ(loader.loaded[0], "fixtures.png x.png");
    eval("loader.unload(0); loader.unload(4096); loader.unload(4096n); loader.unload(atlas.getPages()[0]);");
    ASSERT_EQ(loader.unloaded.size(), 4U);
    EXPECT_EQ(loader.unloaded[0], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(loader.unloaded[1]), 4096U);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(loader.unloaded[2]), 4096U);
    EXPECT_NE(loader.unloaded[3], nullptr);
    for (const char *bad : {"null", "undefined", "'4096'", "true"}) {
        expectLines(std::string("loader.unload(") + bad + ")",
                    {"[warn] failed to convert to void *\n", "Function: js_spine_TextureLoader_unload\n"});
    }
    EXPECT_EQ(loader.unloaded.size(), 4U);
    expectLines("loader.load(null)", {"wrong number of arguments: 1, was expecting 2"});
}

// The bounds of the basic fixture's one bounding box (on its torso) at the setup pose.
TEST_F(SpineClasses, BoundsCollectTheBoundingBoxesAndAnswerHitsAsTheIndependentRuntime) {
    eval("var sk = posed(read(basicBytes)), box = sk.getAttachment('bb', 'box'), b = new spine.SkeletonBounds();");
    EXPECT_TRUE(truth("b.getWidth() === 0 && b.getHeight() === 0 && b.getPolygon(box) === null && b.containsPoint(0, 40) === null"));
    eval("b.update(sk, true); var poly = b.getPolygon(box);");
    EXPECT_NEAR(number("b.getWidth()"), 41.6192, 1e-3);
    EXPECT_NEAR(number("b.getHeight()"), 79.2257, 1e-3);
    // The polygon's corners are (18.78, 13.99), (12.51, 85.72), (-22.84, 78.22), (-16.56, 6.49): a box whose
    // axis-aligned bounds reach x -22.84 and y 6.49, so (-22, 7) is inside those bounds and outside the polygon.
    expectEachHolds({
        "box instanceof spine.BoundingBoxAttachment && poly instanceof spine.Polygon && poly._count === 8",
        "b.getPolygon(new spine.BoundingBoxAttachment('other')) === null && b.getPolygon(null) === null",
        "b.containsPoint(-2, 46) === box && b.containsPoint(-22, 7) === null && b.containsPoint(100, 100) === null",
        "b.containsPoint(poly, -2, 46) === true && b.containsPoint(poly, -22, 7) === false",
        "b.aabbcontainsPoint(-22, 7) === true && b.aabbcontainsPoint(-23, 7) === false && b.aabbcontainsPoint(0, 86) === false",
        "b.intersectsSegment(-50, 46, 50, 46) === box && b.intersectsSegment(-50, 0, -40, 0) === null",
        "b.intersectsSegment(poly, -50, 46, 50, 46) === true && b.intersectsSegment(poly, -50, 0, 50, 0) === false",
        "b.aabbintersectsSegment(-50, 7, 50, 7) === true && b.aabbintersectsSegment(-50, 0, 50, 0) === false",
        // Another bounds over the same pose overlaps; a new one (its box all at 0, below y 6.49) does not; both
        // are unchanged by the test.
        "var same = new spine.SkeletonBounds(); same.update(sk, true); b.aabbIntersectsSkeleton(same) === true &&"
        "b.aabbIntersectsSkeleton(new spine.SkeletonBounds()) === false && Math.abs(same.getWidth() - b.getWidth()) < 1e-6",
        // Collected again without the box after the skeleton moved: the polygons move, the box is left empty.
        "sk.x = 1000; sk.updateWorldTransform(); b.update(sk, false); b.getWidth() === -Infinity &&"
        "b.aabbcontainsPoint(998, 46) === false && b.containsPoint(998, 46) === box && b.containsPoint(-2, 46) === null",
        "poly._count = 3.7; poly._count === 3",
    });
    expectLines("b.containsPoint(poly, 1, 2, 3)", {"wrong number of arguments: 4\n"});
    expectLines("b.intersectsSegment(1, 2, 3)", {"wrong number of arguments: 3\n"});
    expectLines("b.update(sk)", {"wrong number of arguments: 1, was expecting 2"});
}

} // namespace
