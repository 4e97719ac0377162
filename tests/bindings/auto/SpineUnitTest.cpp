// The Spine unit on a real script engine: its 74 classes in order with their parents and member totals, the
// class tree and constructors as scripts see them, and a small skeleton (read natively from a fixture made here,
// with point attachments only, so no atlas is needed) driven from script: its animation, skins, bone look-ups
// and the world transforms against the same runtime driven natively; then the bad-argument lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bindings/auto/SpineScriptTest.h"
#include "bindings/auto/jsb_editor_support_auto.h"
#include "bindings/auto/jsb_spine_3_8_auto.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_spine_manual.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "editor-support/spine-atelio-support/SkeletonCache.h"
#include "editor-support/spine/spine.h"

namespace {

struct ClassRow {
    const char *script;
    const char *parent; // null: none
    int members;
};

// Member totals per class, as the class tables list them (accessors, methods and statics together).
constexpr ClassRow kTable[] = {
    {"MathUtil", nullptr, 16}, {"Interpolation", nullptr, 2}, {"PowInterpolation", "Interpolation", 1},
    {"PowOutInterpolation", "Interpolation", 1}, {"Timeline", nullptr, 2}, {"Animation", nullptr, 5},
    {"AnimationStateListenerObject", nullptr, 1}, {"TrackEntry", nullptr, 24}, {"EventQueueEntry", nullptr, 3},
    {"EventQueue", nullptr, 0}, {"AnimationState", nullptr, 15}, {"AnimationStateData", nullptr, 4},
    {"Attachment", nullptr, 5}, {"AttachmentTimeline", "Timeline", 5}, {"VertexAttachment", "Attachment", 6},
    {"BoundingBoxAttachment", "VertexAttachment", 0}, {"Bone", nullptr, 41}, {"BoneData", nullptr, 13},
    {"ClippingAttachment", "VertexAttachment", 1}, {"Color", nullptr, 8}, {"CurveTimeline", "Timeline", 6},
    {"ColorTimeline", "CurveTimeline", 3}, {"DeformTimeline", "CurveTimeline", 6},
    {"DrawOrderTimeline", "Timeline", 4}, {"Event", nullptr, 7}, {"EventData", nullptr, 7},
    {"EventTimeline", "Timeline", 4}, {"ConstraintData", nullptr, 3}, {"IkConstraint", nullptr, 14},
    {"IkConstraintData", "ConstraintData", 9}, {"IkConstraintTimeline", "CurveTimeline", 1},
    {"MeshAttachment", "VertexAttachment", 37}, {"PathAttachment", "VertexAttachment", 3},
    {"PathConstraint", nullptr, 11}, {"PathConstraintData", "ConstraintData", 10},
    {"PathConstraintMixTimeline", "CurveTimeline", 0}, {"PathConstraintPositionTimeline", "CurveTimeline", 1},
    {"PathConstraintSpacingTimeline", "PathConstraintPositionTimeline", 0}, {"PointAttachment", "Attachment", 4},
    {"RegionAttachment", "Attachment", 26}, {"TranslateTimeline", "CurveTimeline", 1},
    {"TwoColorTimeline", "CurveTimeline", 2}, {"RotateTimeline", "CurveTimeline", 3},
    {"ScaleTimeline", "TranslateTimeline", 0}, {"ShearTimeline", "TranslateTimeline", 0},
    {"Skeleton", nullptr, 35}, {"Slot", nullptr, 13}, {"Skin", nullptr, 8}, {"AttachmentMap", nullptr, 3},
    {"Entry", nullptr, 3}, {"Entries", nullptr, 2}, {"SkeletonBounds", nullptr, 9}, {"Polygon", nullptr, 1},
    {"SkeletonData", nullptr, 30}, {"SlotData", nullptr, 9}, {"SkeletonBinary", nullptr, 4},
    {"AttachmentLoader", nullptr, 7}, {"TextureAtlasPage", nullptr, 9}, {"TextureAtlasRegion", nullptr, 19},
    {"TextureAtlas", nullptr, 3}, {"TextureLoader", nullptr, 2}, {"TransformConstraint", nullptr, 11},
    {"TransformConstraintData", "ConstraintData", 14}, {"TransformConstraintTimeline", "CurveTimeline", 1},
    {"VertexEffect", nullptr, 2}, {"JitterEffect", "VertexEffect", 2}, {"SwirlEffect", "VertexEffect", 8},
    {"VertexEffectDelegate", nullptr, 8}, {"SkeletonRenderer", nullptr, 40}, {"CacheEventInfo", nullptr, 3},
    {"SkeletonAnimation", "SkeletonRenderer", 28}, {"SkeletonDataMgr", nullptr, 3},
    {"SkeletonCacheAnimation", nullptr, 34}, {"SkeletonCacheMgr", nullptr, 4},
};

// Two bones, one slot with a point attachment in two skins, and one animation turning the arm.
constexpr const char *kSkeletonJson = R"({
  "skeleton": {"spine": "3.8.99", "width": 40, "height": 40},
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10, "y": 2, "length": 20, "rotation": 15}
  ],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "tip"}],
  "skins": [
    {"name": "default", "attachments": {"hand": {"tip": {"type": "point", "x": 5, "y": 1}}}},
    {"name": "alt", "attachments": {"hand": {"tip": {"type": "point", "x": 7, "y": 3, "rotation": 30}}}}
  ],
  "animations": {
    "spin": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
    "rest": {}
  }
})";

// The skeleton the registry loads: the arm with a region at its tip, a bounding box on the root and an empty slot.
constexpr const char *kDataJson = R"({
  "skeleton": {"spine": "3.8.99", "width": 40, "height": 40},
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10, "y": 2, "length": 20, "rotation": 15}
  ],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "tip"}, {"name": "box", "bone": "root", "attachment": "box"},
            {"name": "empty", "bone": "root"}],
  "skins": [{"name": "default", "attachments": {
    "hand": {"tip": {"type": "region", "width": 2, "height": 2}},
    "box": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [0, 0, 10, 0, 10, 10, 0, 10]}}}}],
  "animations": {"spin": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}}}
})";

// One atlas page with one region, for the loads through "initSkeletonData".
constexpr const char *kAtlas = "\npage.png\nsize: 4,4\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                               "tip\n  rotate: false\n  xy: 0, 0\n  size: 2, 2\n  orig: 2, 2\n  offset: 0, 0\n"
                               "  index: -1\n";

class SpineUnit : public spinescript::SpineEngineTest {
protected:
    void SetUp() override {
        SpineEngineTest::SetUp();
        loader = std::make_unique<spine::AtlasAttachmentLoader>(nullptr);
        spine::SkeletonJson reader(loader.get());
        data.reset(reader.readSkeletonData(kSkeletonJson));
        ASSERT_NE(data, nullptr) << reader.getError().buffer();
        se::Value wrapped;
        ASSERT_TRUE(jsb::kit::wrap(data.get(), wrapped));
        se::ScriptEngine::instance()->globalObject()->writeProperty("fixture", wrapped);
    }
    void TearDown() override {
        EngineTest::TearDown();
        data.reset();
    }
    std::unique_ptr<spine::AtlasAttachmentLoader> loader;
    std::unique_ptr<spine::SkeletonData> data;
};

TEST_F(SpineUnit, RegistersTheClassesInOrderWithTheirParentsAndMemberTotals) {
    const jsb::kit::Unit &unit = jsb::spineUnit();
    ASSERT_EQ(unit.classCount(), std::size(kTable));
    size_t total = 0;
    for (size_t i = 0; i < std::size(kTable); ++i) {
        const jsb::kit::ClassDef &def = unit.classAt(i);
        EXPECT_STREQ(def.script, kTable[i].script) << i;
        EXPECT_EQ(def.rowCount, kTable[i].members) << kTable[i].script;
        if (kTable[i].parent) {
            ASSERT_GE(def.parent, 0) << kTable[i].script;
            EXPECT_STREQ(unit.classAt(static_cast<size_t>(def.parent)).script, kTable[i].parent) << kTable[i].script;
        } else {
            EXPECT_EQ(def.parent, -1) << kTable[i].script;
        }
        total += static_cast<size_t>(kTable[i].members);
    }
    EXPECT_EQ(unit.memberCount(), total);
}

TEST_F(SpineUnit, ScriptsSeeTheTreeTheNestedMapAndReadOnlyMarks) {
    EXPECT_TRUE(truth("spine.SkeletonAnimation.prototype instanceof spine.SkeletonRenderer"));
    EXPECT_TRUE(truth("var st = new spine.ScaleTimeline(2); st instanceof spine.TranslateTimeline &&"
                      "st instanceof spine.CurveTimeline && st instanceof spine.Timeline && st.getFrameCount() === 2"));
    EXPECT_TRUE(truth("typeof spine.Skin.AttachmentMap.Entry === 'function' && typeof spine.Skin.AttachmentMap.Entries === 'function'"));
    EXPECT_TRUE(truth("['TextureAtlas','TextureAtlasPage','TextureAtlasRegion','JitterEffect','SwirlEffect'].every(n => typeof spine[n] === 'function') &&"
                      "['Atlas','AtlasPage','AtlasRegion','JitterVertexEffect','SwirlVertexEffect'].every(n => !(n in spine))"));
    EXPECT_TRUE(truth("spine.Bone.__isJSB === true && (spine.Bone.__isJSB = 5, delete spine.Bone.__isJSB, spine.Bone.__isJSB === true)"));
    EXPECT_TRUE(truth("var c = new spine.Color(2, -1, 0.5, 1); c.r === 1 && c.g === 0 && c.b === 0.5 && c.a === 1"));
    EXPECT_TRUE(truth("var b = new spine.SkeletonBinary(null); b.scale === undefined"));
    EXPECT_TRUE(truth("new spine.TrackEntry(1, 2, 3) instanceof spine.TrackEntry"));
    // A class without constructor still makes an object without native object; its members answer undefined.
    EXPECT_TRUE(truth("new spine.Timeline().getPropertyId() === undefined"));

    setest::LogCapture log;
    eval("try { new spine.Color(1, 2); } catch (e) {}");
    const std::string text = log.take();
    EXPECT_NE(text.find("Illegal arguments for construction of Color"), std::string::npos) << text;
    EXPECT_NE(text.find("(bindings/auto/jsb_spine_3_8_auto.cpp, "), std::string::npos) << text;
}

TEST_F(SpineUnit, AScriptDrivenSkeletonPosesAsTheRuntimeDoesNatively) {
    eval("var sk = new spine.Skeleton(fixture), state = new spine.AnimationState(new spine.AnimationStateData(fixture));"
         "var spin = fixture.findAnimation('spin');"
         "var entry = state.setAnimation(0, spin, true); state.update(0.25); state.apply(sk); sk.updateWorldTransform();"
         "var arm = sk.findBone('arm');");
    // The oracle: the same data posed by the runtime directly.
    spine::Skeleton skeleton(data.get());
    spine::AnimationStateData stateData(data.get());
    spine::AnimationState state(&stateData);
    state.setAnimation(0, data->findAnimation("spin"), true);
    state.update(0.25F);
    state.apply(skeleton);
    skeleton.updateWorldTransform();
    spine::Bone *arm = skeleton.findBone("arm");
    for (const char *field : {"a", "b", "c", "d", "worldX", "worldY", "rotation"}) {
        const float expected = std::string(field) == "a" ? arm->getA() : std::string(field) == "b" ? arm->getB()
                              : std::string(field) == "c"      ? arm->getC()
                              : std::string(field) == "d"      ? arm->getD()
                              : std::string(field) == "worldX" ? arm->getWorldX()
                              : std::string(field) == "worldY" ? arm->getWorldY()
                                                               : arm->getRotation();
        EXPECT_FLOAT_EQ(static_cast<float>(number(std::string("arm.") + field)), expected) << field;
    }
    EXPECT_NEAR(number("arm.getWorldRotationX()"), 15.0 + 90.0 * 0.25, 1e-3);

    // Look-ups: the same script object for the same native object, most-derived classes, parents and children.
    EXPECT_TRUE(truth("sk.findBone('arm') === arm && arm.parent === sk.getRootBone() && arm.parent.children[0] === arm"));
    EXPECT_TRUE(truth("sk.findBone('none') === null && sk.findSlotIndex('hand') === 0 && arm.data.name === 'arm'"));
    EXPECT_TRUE(truth("state.getCurrent(0) === entry && entry.animation === spin && state.tracks[0] === entry &&"
                      "state.tracks !== state.tracks && entry.trackIndex === 0 && entry.loop === true"));
    EXPECT_TRUE(truth("var tip = sk.getAttachment('hand', 'tip'); tip instanceof spine.PointAttachment && tip.x === 5 &&"
                      "sk.getAttachment(0, 'tip') === tip && sk.slots[0].attachment === tip"));
    // Skins: switching by name shows the other skin's attachment of the same key.
    EXPECT_TRUE(truth("sk.setSkinByName('alt'); sk.skin.name === 'alt' && sk.slots[0].attachment.x === 7 &&"
                      "fixture.skins.length === 2 && fixture.defaultSkin.getAttachment(0, 'tip') === tip"));
    EXPECT_TRUE(truth("var rest = fixture.findAnimation('rest'); var d = state.data; d.setMixWith(spin, rest, 0.4);"
                      "Math.abs(d.getMix(spin, rest) - 0.4) < 1e-6 && d.getMix(rest, spin) === 0"));
    // Collected views never delete the runtime's objects: the skeleton still poses afterwards.
    eval("arm = null; tip = null; entry = null;");
    collect();
    EXPECT_TRUE(truth("state.update(0.25); state.apply(sk); sk.updateWorldTransform(); sk.bones.length === 2"));
}

// The shared cache manager destroyed from script: the view kept from getInstance loses it (its members then do
// nothing rather than reach the freed manager), and the next instance, often at the same address, gets a script
// object of its own rather than the stale view.
TEST_F(SpineUnit, ViewsOfTheCacheManagerLoseItWhenItIsDestroyed) {
    eval("var kept = spine.SkeletonCacheMgr.getInstance(); spine.SkeletonCacheMgr.destroyInstance();");
    EXPECT_TRUE(truth("kept.buildSkeletonCache('none') === undefined && kept.removeSkeletonCache('none') === undefined"));
    EXPECT_TRUE(truth("var next = spine.SkeletonCacheMgr.getInstance(); next !== kept &&"
                      "spine.SkeletonCacheMgr.getInstance() === next"));
    eval("spine.SkeletonCacheMgr.destroyInstance(); spine.SkeletonCacheMgr.destroyInstance();");
    EXPECT_EQ(qz::SkeletonCacheMgr::existingInstance(), nullptr);
    EXPECT_TRUE(truth("next.buildSkeletonCache('none') === undefined"));
}

// A skin or animation deletes what it holds: script-made attachments and timelines given to one stop being the
// script's (their script objects may be collected first, or last) and lose their native object when it goes. Before
// the hand-over existed the runtime freed memory script still owned, and the script object freed it again.
TEST_F(SpineUnit, SkinsAndAnimationsTakeTheScriptMadeObjectsTheyAreGiven) {
    // Collected before the skin: the skin's attachment lives on.
    eval("var skin = new spine.Skin('s'); (function () { var r = new spine.RegionAttachment('r'); r.width = 3;"
         "skin.setAttachment(0, 'r', r); })();");
    collect();
    EXPECT_TRUE(truth("skin.getAttachment(0, 'r').width === 3"));
    // Replaced in the skin, then the skin collected: each attachment's script object loses it as the skin lets go.
    eval("var first = skin.getAttachment(0, 'r'), second = new spine.PointAttachment('p'); second.x = 4;"
         "skin.setAttachment(0, 'r', second); var kept = new spine.BoundingBoxAttachment('b');"
         "skin.setAttachment(1 << 20, 'far', kept);");
    EXPECT_TRUE(truth("first.width === undefined && skin.getAttachment(0, 'r') === second && second.x === 4"));
    eval("skin = null;");
    collect();
    EXPECT_TRUE(truth("second.x === undefined"));
    // One the skin refused (a slot index past any skeleton's) stays the script's.
    EXPECT_TRUE(truth("kept.name === 'b'"));

    // Timelines: the animation takes them once; the runtime's own, repeated and null ones are refused (the object
    // made has nothing behind it).
    eval("var t = new spine.TranslateTimeline(2), u = new spine.RotateTimeline(2); t.setFrame(0, 0, 1, 2);"
         "var anim = new spine.Animation('a', [t, u], 1), v = new spine.ScaleTimeline(1);");
    EXPECT_TRUE(truth("anim.timelines.length === 2 && anim.timelines[0] === t && t.getFrameCount() === 2"));
    for (const char *refused : {"new spine.Animation('b', [t], 1)", "new spine.Animation('c', fixture.animations[0].timelines, 1)",
                                "new spine.Animation('d', [v, v], 1)",
                                "new spine.Animation('e', [null], 1)"}) {
        bool refusedIt = false;
        {
            setest::LogCapture log; // the constructor's failure lines
            refusedIt = truth(std::string("var made; try { made = ") + refused + "; } catch (e) {} made === undefined || made.name === undefined");
        }
        EXPECT_TRUE(refusedIt) << refused;
    }
    EXPECT_TRUE(truth("v.getFrameCount() === 1"));
    eval("t = null;");
    collect();
    EXPECT_TRUE(truth("anim.timelines[0].getFrameCount() === 2"));
    eval("anim = null;");
    collect();
    EXPECT_TRUE(truth("u.getFrameCount() === undefined"));
}

// The members with a form by animation name and one by animation object: a name takes the first form silently;
// anything else fails the name's conversion, writes that form's lines under its "__SWIG_0" name and is then
// converted as an animation object (null among them). Neither form taking the call's count is the count line
// without an expected count; an object of another class fails both forms.
TEST_F(SpineUnit, AnimationsAreSetByNameFirstThenByObject) {
    eval("var state = new spine.AnimationState(new spine.AnimationStateData(fixture)), mix = state.data;"
         "var spin = fixture.findAnimation('spin'), rest = fixture.findAnimation('rest'), r;");
    const std::string state = "js_spine_AnimationState_";
    // The name form's lines: where it failed under its own bound name, then why.
    const auto byName = [](const std::string &member) {
        return std::vector<std::string>{"Function: " + member + "__SWIG_0\n", "Error processing arguments"};
    };
    const auto then = [](std::vector<std::string> lines, const std::vector<std::string> &more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    struct Case {
        const char *call;
        const char *holds;                 // true afterwards
        std::vector<std::string> lines;    // in the log in this order
        std::vector<std::string> absent;   // nowhere in the log
    };
    const Case cases[] = {
        {"state.setAnimation(0, 'spin', true)", "r === state.getCurrent(0) && r.animation === spin && r.loop", {},
         {"__SWIG_", "Failed to invoke"}},
        {"state.setAnimation(1, rest, false)", "r === state.getCurrent(1) && r.animation.name === 'rest'",
         byName(state + "setAnimation"), {"__SWIG_1", "Failed to invoke", "wrong number"}},
        {"state.addAnimation(1, 'spin', true, 0.5)", "r === state.getCurrent(1).next && r.animation === spin && r.delay === 0.5",
         {}, {"__SWIG_", "Failed to invoke"}},
        {"state.addAnimation(2, spin, false, 0)", "r === state.getCurrent(2) && r.animation.name === 'spin'",
         byName(state + "addAnimation"), {"__SWIG_1", "Failed to invoke"}},
        {"mix.setMixWith('spin', 'rest', 0.25)", "r === undefined && mix.getMix(spin, rest) === 0.25", {},
         {"__SWIG_", "Failed to invoke"}},
        {"mix.setMixWith(rest, spin, 0.75)", "mix.getMix(rest, spin) === 0.75",
         byName("js_spine_AnimationStateData_setMixWith"), {"__SWIG_1", "Failed to invoke"}},
        // A name no animation bears and null both reach the runtime as no animation: nothing is set.
        {"state.setAnimation(3, 'none', true)", "r === null && state.getCurrent(3) === null", {}, {"__SWIG_"}},
        {"state.setAnimation(3, null, true)", "r === null && state.getCurrent(3) === null",
         byName(state + "setAnimation"), {"__SWIG_1"}},
        // A this-object without native object: nothing is called, and nothing is written.
        {"spine.AnimationState.prototype.setAnimation.call({}, 0, 'rest', true)", "r === undefined && state.getCurrent(0).animation === spin",
         {}, {"__SWIG_", "wrong number", "Failed to invoke"}},
        {"state.setAnimation(0, 'rest')", "state.getCurrent(0).animation === spin",
         {"(bindings/auto/jsb_spine_3_8_auto.cpp, ", "): wrong number of arguments: 2\n"}, {"was expecting", "__SWIG_"}},
        {"state.addAnimation(0, 'rest', true)", "state.getCurrent(0).next === null",
         {"): wrong number of arguments: 3\n"}, {"was expecting"}},
        {"state.setAnimation(0, new spine.Color(), true)", "state.getCurrent(0).animation === spin",
         then(byName(state + "setAnimation"), {"Function: " + state + "setAnimation__SWIG_1\n",
                                               "wrong number of arguments: 3\n", "Failed to invoke " + state + "setAnimation\n"}),
         {}},
    };
    for (const Case &c : cases) {
        std::string text;
        {
            setest::LogCapture log;
            eval(std::string("r = undefined; try { r = ") + c.call + "; } catch (e) {}");
            text = log.take();
        }
        EXPECT_TRUE(truth(c.holds)) << c.call;
        size_t at = 0;
        for (const std::string &line : c.lines) {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.call << ": missing or out of order: " << line << "\n" << text;
            if (found != std::string::npos) at = found + line.size();
        }
        for (const std::string &line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << c.call << "\n" << text;
    }
}

// A script-made attachment shown only by slots (in no skin) stays alive while a slot points at it, whether set
// through the property or the method and whether the slot's own script object lives: before, the collector freed
// it under the slot. A slot lets go when script gives it another attachment or when the slot goes with its skeleton.
TEST_F(SpineUnit, SlotsKeepTheScriptMadeAttachmentsTheyShow) {
    eval("var sk = new spine.Skeleton(fixture), other = new spine.Skeleton(fixture);"
         "(function () { var r = new spine.RegionAttachment('loose'); r.width = 6; sk.findSlot('hand').attachment = r;"
         "  other.findSlot('hand').setAttachment(r); })();");
    collect();
    EXPECT_EQ(wrappers("RegionAttachment"), 1);
    EXPECT_TRUE(truth("sk.slots[0].attachment.width === 6 && other.slots[0].attachment === sk.slots[0].attachment"));
    // One slot lets go; the other still keeps it.
    eval("sk.slots[0].attachment = fixture.defaultSkin.getAttachment(0, 'tip');");
    collect();
    EXPECT_EQ(wrappers("RegionAttachment"), 1);
    EXPECT_TRUE(truth("other.slots[0].attachment.width === 6 && sk.slots[0].attachment.x === 5"));
    // The other slot goes with its skeleton: the attachment is the collector's again, and then collected.
    eval("other = null;");
    collect();
    collect();
    EXPECT_EQ(wrappers("RegionAttachment"), 0);
    EXPECT_EQ(wrappers("Skeleton"), 1);
    // Set again and again on one slot, it is kept once: one replacement lets it go.
    eval("(function () { var p = new spine.RegionAttachment('again'); for (var i = 0; i < 3; ++i) sk.slots[0].setAttachment(p); })();");
    collect();
    EXPECT_EQ(wrappers("RegionAttachment"), 1);
    eval("sk.slots[0].setAttachment(null);");
    collect();
    EXPECT_EQ(wrappers("RegionAttachment"), 0);
    EXPECT_TRUE(truth("sk.slots[0].attachment === null"));
}

// Views of a skin's entries point into the skin's buckets, which move when the skin's attachments change and go
// with the skin: the views handed out lose their entries first (their members then answer undefined), rather than
// read freed memory as they did.
TEST_F(SpineUnit, EntryViewsLoseTheirEntriesWhenTheSkinChangesOrGoes) {
    eval("var skin = new spine.Skin('s');"
         "for (var i = 0; i < 3; ++i) skin.setAttachment(0, 'a' + i, new spine.PointAttachment('p' + i));"
         "var es = skin.getAttachments(), some = []; skin.getAttachmentsForSlot(0, some);");
    EXPECT_TRUE(truth("es.length === 3 && es[2].name === 'a2' && es[2].attachment.name === 'p2' && some[1] === es[1]"));
    // Grown well past its bucket's room.
    eval("for (var i = 3; i < 40; ++i) skin.setAttachment(0, 'a' + i, new spine.PointAttachment('p' + i));");
    EXPECT_TRUE(truth("es.every(function (e) { return e.name === undefined && e.attachment === undefined; }) &&"
                      "some[2].slotIndex === undefined"));
    EXPECT_TRUE(truth("var again = skin.getAttachments(); again.length === 40 && again[2].name === 'a2' && again[2] !== es[2]"));
    for (const char *change : {"skin.removeAttachment(0, 'a39')", "skin.addSkin(new spine.Skin('o'))",
                               "skin.copySkin(new spine.Skin('o'))", "skin.setAttachment(0, 'a0', new spine.PointAttachment('q'))"}) {
        eval("var views = skin.getAttachments();");
        eval(change);
        EXPECT_TRUE(truth("views[5].name === undefined && skin.getAttachments()[5].name === 'a5'")) << change;
    }
    // The skin collected: the views of its entries outlive it, empty.
    eval("var last = skin.getAttachments(); skin = null;");
    collect();
    EXPECT_TRUE(truth("last.length === 39 && last.every(function (e) { return e.name === undefined; })"));
}

// An attachment script puts into a skin's entry is the skin's, as one given through setAttachment: it outlives its
// script object, and the skin deletes it once; the one it replaced is given back. An entry script made on its own
// only points.
TEST_F(SpineUnit, AnAttachmentSetOnASkinsEntryBecomesTheSkins) {
    eval("var owner = new spine.Skin('t'); owner.setAttachment(0, 'a', new spine.PointAttachment('old'));"
         "(function () { owner.getAttachments()[0].attachment = new spine.PointAttachment('new'); })();");
    collect();
    collect();
    EXPECT_TRUE(truth("owner.getAttachment(0, 'a').name === 'new' && owner.getAttachments()[0].attachment.name === 'new'"));
    eval("var held = new spine.PointAttachment('held'), alone = new spine.Skin.AttachmentMap.Entry(1, 'b', held); alone.attachment = held;");
    EXPECT_TRUE(truth("alone.attachment === held && held.name === 'held'"));
    eval("owner = null;");
    collect();
    collect();
    EXPECT_TRUE(truth("held.name === 'held'"));
}

// The skeleton-data registry from script: loads by uuid with the reader the path's ending chooses, the texture
// map, sharing, disposal with its destroy callback, and renderers bound to a uuid.
class SpineData : public SpineUnit {
protected:
    void SetUp() override {
        SpineUnit::SetUp();
        char pattern[] = "/tmp/qz-spine-data-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char *name : {"arm.json", "arm.SKEL", "arm.skel.json"}) {
            std::ofstream(folder / name) << kDataJson;
        }
        se::ScriptEngine::instance()->globalObject()->writeProperty("folder", se::Value(folder.string() + "/"));
        se::ScriptEngine::instance()->globalObject()->writeProperty("atlas", se::Value(std::string(kAtlas)));
        eval("var destroyed = []; spine.SkeletonDataMgr.getInstance().setDestroyCallback(function (i) { destroyed.push(i); });"
             "var tex = new middleware.Texture2D(); tex.setRealTextureIndex(7);");
    }
    void TearDown() override {
        SpineUnit::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

TEST_F(SpineData, LoadsSharesAndDisposesByUuid) {
    EXPECT_TRUE(truth("var d = spine.initSkeletonData('a', folder + 'arm.json', atlas, {'page.png': tex, other: 5}, 1);"
                      "d instanceof spine.SkeletonData && d.findBone('arm') !== null"));
    // A known uuid gives the same object back, reading none of its other arguments.
    EXPECT_TRUE(truth("spine.initSkeletonData('a', 1, 2, 3, 4) === d && spine.retainSkeletonData('a') === d"));
    EXPECT_TRUE(truth("spine.retainSkeletonData('unknown') === undefined"));
    // The reader by the path's ending: exactly ".skel" or ".bin" is binary; in capitals, or followed by more, JSON.
    EXPECT_TRUE(truth("spine.initSkeletonData('b', folder + 'arm.SKEL', atlas, {}, 1) instanceof spine.SkeletonData"));
    EXPECT_TRUE(truth("spine.initSkeletonData('c', folder + 'arm.skel.json', atlas, {}, 1) instanceof spine.SkeletonData"));
    // A load that gives nothing answers undefined, keeps no record and says in one line which file and why.
    std::ofstream(folder / "deep.json") << std::string(175000, '[');
    std::ofstream(folder / "orphan.json") << R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "nobody"}]})";
    const struct {
        const char *file;
        const char *reason;
    } failures[] = {
        {"missing.skel", "no such file"},
        {"deep.json", "Invalid skeleton JSON: JSON nested deeper than 512 levels"},
        {"orphan.json", "Invalid skeleton JSON: parent bone not found: nobody"},
    };
    for (const auto &f : failures) {
        setest::LogCapture log;
        EXPECT_TRUE(truth(std::string("spine.initSkeletonData('m', folder + '") + f.file +
                          "', atlas, {}, 1) === undefined && spine.retainSkeletonData('m') === undefined"))
            << f.file;
        const std::string text = log.take();
        const std::string line = "initSkeletonData: the skeleton data " + (folder / f.file).string() +
                                 " was not loaded: " + f.reason;
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(setest::countOf(text, "\n"), 1u) << text;
    }
    // Disposal: the destroy callback once per texture given at load; an unknown uuid changes nothing.
    EXPECT_TRUE(truth("spine.disposeSkeletonData('a'); destroyed.join() === '7' && spine.retainSkeletonData('a') === undefined"));
    EXPECT_TRUE(truth("spine.disposeSkeletonData('a'); spine.disposeSkeletonData('zz'); destroyed.length === 1"));
    // After a dispose the uuid loads again.
    EXPECT_TRUE(truth("spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1) instanceof spine.SkeletonData"));
}

TEST_F(SpineData, RenderersBindToAKnownUuid) {
    eval("spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1); var r = new spine.SkeletonRenderer();");
    EXPECT_TRUE(truth("spine.initSkeletonRenderer(r, 'unknown'); r.getSkeleton() === null"));
    EXPECT_TRUE(truth("spine.initSkeletonRenderer(r, 'a'); r.getSkeleton() instanceof spine.Skeleton &&"
                      "r.findBone('arm') !== null"));
    EXPECT_TRUE(truth("spine.initSkeletonRenderer(null, 'a') === undefined"));
}

TEST_F(SpineData, HandWrittenMethodsFillWhatTheyAreGiven) {
    eval("var d = spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1); var sk = new spine.Skeleton(d);"
         "sk.updateWorldTransform(); var arm = sk.findBone('arm'), region = sk.findSlot('hand').getAttachment();"
         "var boxSlot = sk.findSlot('box'), box = boxSlot.getAttachment();");
    // A region into a script array at offset 1, stride 3; a typed array gets the same values at the same places.
    EXPECT_TRUE(truth("var a = []; region.computeWorldVertices(arm, a, 1, 3); Object.keys(a).join() === '1,2,4,5,7,8,10,11'"));
    EXPECT_TRUE(truth("var f = new Float32Array(12); region.computeWorldVertices(arm, f, 1, 3);"
                      "[1, 2, 4, 5, 7, 8, 10, 11].every(i => Math.abs(f[i] - a[i]) < 1e-4) && f[0] === 0 && f[3] === 0"));
    // A vertex attachment, count 8 and stride 4: the box's corners (on the root, at the origin) in pairs.
    EXPECT_TRUE(truth("var v = []; box.computeWorldVertices(boxSlot, 0, v, 8, 0, 4);"
                      "Object.keys(v).join() === '0,1,4,5,8,9,12,13' && v[4] === 10 && v[5] === 0 && v[13] === 10"));
    EXPECT_TRUE(truth("var t = new Float32Array(14); box.computeWorldVertices(boxSlot, 0, t, 8, 0, 4);"
                      "Math.abs(t[12]) < 1e-4 && Math.abs(t[13] - 10) < 1e-4 && t[2] === 0 && t[3] === 0"));
    // Typed arrays too short for what is asked get nothing written; nor do reads past the attachment's vertices.
    EXPECT_TRUE(truth("var s13 = new Float32Array(13).fill(-1); box.computeWorldVertices(boxSlot, 0, s13, 8, 0, 4);"
                      "var s11 = new Float32Array(11).fill(-1); region.computeWorldVertices(arm, s11, 1, 3);"
                      "s13.every(x => x === -1) && s11.every(x => x === -1)"));
    EXPECT_TRUE(truth("var far = new Float32Array(64).fill(-1); try { box.computeWorldVertices(boxSlot, 2, far, 8, 0, 2); } catch (e) {}"
                      "try { box.computeWorldVertices(boxSlot, 0, [], 1e9, 0, 2); } catch (e) {} far.every(x => x === -1)"));
    // Bounds, bone coordinates both ways, a point's world position, a swirl that ignores the point it is given.
    EXPECT_TRUE(truth("var o = {}, z = {}, buf = []; sk.getBounds(o, z, buf);"
                      "z.x > 0 && z.y > 0 && buf.length === 8 && o.x === Math.min(buf[0], buf[2], buf[4], buf[6])"));
    EXPECT_TRUE(truth("var w = arm.localToWorld({x: 3, y: 4}), l = arm.worldToLocal(w);"
                      "Object.getPrototypeOf(w) === Object.prototype && Math.abs(l.x - 3) < 1e-4 && Math.abs(l.y - 4) < 1e-4"));
    EXPECT_TRUE(truth("var sw = new spine.SwirlEffect(10, new spine.PowOutInterpolation(2)); sw.centerX = 3;"
                      "var p = {x: 5, y: 5}, q = {x: 0, y: 0}; sw.transform(p); sw.transform(q); p.x === q.x && p.y === q.y"));
    // The skin's entries, all and by slot; skins set and cleared.
    EXPECT_TRUE(truth("var es = d.defaultSkin.getAttachments(); es.length === 2 && es.every(e => e instanceof spine.Skin.AttachmentMap.Entry)"));
    EXPECT_TRUE(truth("var bySlot = ['x', 'y']; d.defaultSkin.getAttachmentsForSlot(1, bySlot); bySlot.length === 2 && bySlot[1] === 'y' &&"
                      "bySlot[0] instanceof spine.Skin.AttachmentMap.Entry; var none = []; d.defaultSkin.getAttachmentsForSlot(9, none); none.length === 0"));
    EXPECT_TRUE(truth("sk.setSkin(null); sk.skin === null && (sk.setSkin(d.defaultSkin), sk.skin === d.defaultSkin)"));
    EXPECT_TRUE(truth("sk.findSlot('hand').setAttachment(null); sk.findSlot('hand').attachment === null &&"
                      "(sk.findSlot('hand').setAttachment(region), sk.findSlot('hand').attachment === region)"));
    // An empty slot: the failure line, and undefined.
    setest::LogCapture log;
    EXPECT_TRUE(truth("sk.findSlot('empty').getAttachment() === undefined"));
    const std::string text = log.take();
    EXPECT_NE(text.find("Failed to invoke js_spine_Slot_getAttachment"), std::string::npos) << text;
}

// Players bound to a uuid from script: their listeners fire in the update with the objects the state hands out.
TEST_F(SpineData, PlayersCallTheirScriptListenersAfterTheUpdate) {
    eval("spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1); var anim = new spine.SkeletonAnimation();"
         "spine.initSkeletonRenderer(anim, 'a'); var started = [], completed = [], self = [];"
         "anim.setStartListener(function (e) { started.push(e); self.push(this); });"
         "anim.setCompleteListenerNative(function (e) { completed.push(e); });"
         "var entry = anim.setAnimation(0, 'spin', false);");
    EXPECT_TRUE(truth("entry instanceof spine.TrackEntry && started.length === 0 && anim.getCurrent(0) === entry"));
    EXPECT_TRUE(truth("anim.update(0.5); started.length === 1 && started[0] === entry && self[0] === anim"));
    EXPECT_TRUE(truth("anim.update(0.6); completed.length === 1 && completed[0] === entry"));
    // The listeners' functions and receiver outlive forced collections of everything else.
    collect();
    EXPECT_TRUE(truth("anim.setAnimation(0, 'spin', false); anim.update(0.1); started.length === 2"));
    // The cached player: its listeners get the animation's name.
    eval("var cached = new spine.SkeletonCacheAnimation('a', false), names = [];"
         "cached.setStartListener(function (n) { names.push('start ' + n); });"
         "cached.setCompleteListener(function (n) { names.push('complete ' + n); });"
         "cached.setAnimation('spin', false);");
    EXPECT_TRUE(truth("for (var i = 0; i < 90; ++i) cached.update(1 / 60); names[0] === 'start spin' &&"
                      "names.indexOf('complete spin') > 0"));
}

// Views of runtime objects the runtime frees lose them: a delegate's effect replaced or cleared.
TEST_F(SpineData, ViewsOfFreedRuntimeObjectsLoseThem) {
    eval("var delegate = new spine.VertexEffectDelegate(); var swirl = delegate.initSwirlWithPow(10, 2); swirl.centerX = 4;");
    EXPECT_TRUE(truth("swirl.centerX === 4 && delegate.getSwirlVertexEffect() === swirl"));
    EXPECT_TRUE(truth("var jitter = delegate.initJitter(1, 2); swirl.centerX === undefined && jitter.jitterX === 1"));
    EXPECT_TRUE(truth("delegate.clear(); jitter.jitterX === undefined"));
    // After a dispose the data's view is left with nothing, and a new load gets a script object of its own.
    EXPECT_TRUE(truth("var d = spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1); spine.disposeSkeletonData('a');"
                      "d.findBone('arm') === undefined && spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1) !== d"));
}

TEST_F(SpineData, BadArgumentsWriteTheirLines) {
    struct Case {
        const char *call;
        const char *line;
    };
    const Case cases[] = {
        {"spine.initSkeletonData('a', 'x.json', atlas, {})", "wrong number of arguments: 4, was expecting 5"},
        {"spine.initSkeletonData({}, 'x.json', atlas, {}, 1)", "Invalid uuid content!"},
        {"spine.initSkeletonData('n', {}, atlas, {}, 1)", "Invalid json path!"},
        {"spine.initSkeletonData('n', 'x.json', {}, {}, 1)", "Invalid atlas content!"},
        {"spine.initSkeletonData('n', 'x.json', atlas, {'page.png': 5}, 1)", "Invalid textures!"},
        {"spine.initSkeletonData('n', 'x.json', atlas, {'page.jpg': new spine.Color()}, 1)", "Invalid textures!"},
        {"spine.retainSkeletonData()", "wrong number of arguments: 0, was expecting 1"},
        {"spine.disposeSkeletonData({})", "Invalid uuid content!"},
        {"spine.initSkeletonRenderer(5, 'a')", "Converting SpineRenderer failed!"},
        {"spine.initSkeletonRenderer(new spine.Color(), 'a')", "Converting SpineRenderer failed!"},
        {"spine.initSkeletonRenderer(null)", "wrong number of arguments: 1, was expecting 2"},
        {"new spine.Skeleton(spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1)).setSkin()",
         "wrong number of arguments: 0, was expecting 1"},
        {"spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1).defaultSkin.getAttachments(1)",
         "wrong number of arguments: 1, was expecting 0"},
        {"new spine.Skeleton(spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1)).findBone('arm').localToWorld(5)",
         "Function: js_Bone_localToWorld"},
        {"spine.initSkeletonData('a', folder + 'arm.json', atlas, {}, 1).defaultSkin.getAttachmentsForSlot(0, 5)",
         "Function: js_Skin_findAttachmentsForSlot"},
    };
    for (const Case &c : cases) {
        setest::LogCapture log;
        eval(std::string("try { ") + c.call + "; } catch (e) {}");
        const std::string text = log.take();
        EXPECT_NE(text.find(c.line), std::string::npos) << c.call << "\n" << text;
        EXPECT_NE(text.find("bindings/manual/jsb_spine_manual.cpp"), std::string::npos) << c.call << "\n" << text;
    }
    EXPECT_TRUE(truth("spine.retainSkeletonData('n') === undefined"));
}

TEST_F(SpineUnit, BadArgumentsWriteTheConversionLinesAndChangeNothing) {
    eval("var sk = new spine.Skeleton(fixture);");
    struct Case {
        const char *call;
        const char *line; // expected in the log
    };
    const Case cases[] = {
        // Kit strings refuse numbers, booleans and objects.
        {"sk.findBone(5)", "Function: js_spine_Skeleton_findBone"},
        {"sk.findBone(true)", "Function: js_spine_Skeleton_findBone"},
        {"sk.findBone({})", "Function: js_spine_Skeleton_findBone"},
        // Wrong counts.
        {"sk.findBone()", "wrong number of arguments: 0, was expecting 1"},
        {"sk.setPosition(1)", "wrong number of arguments: 1, was expecting 2"},
        // Objects of another class are no bone, skeleton or data.
        {"new spine.AnimationStateData(new spine.Color())", "Function: js_new_spine_AnimationStateData"},
        {"new spine.Bone(fixture.bones[0], new spine.Color(), null)", "Function: js_new_spine_Bone"},
        {"sk.findBone('arm').worldToLocalRotation.call(new spine.Color(), 1)", "Function: js_spine_Bone_worldToLocalRotation"},
        // Numbers outside an enumeration's members are no value of it.
        {"fixture.bones[1].transformMode = 9", "transformMode"},
        {"fixture.bones[1].transformMode = -1", "transformMode"},
        {"new spine.AnimationState(new spine.AnimationStateData(fixture)).setAnimation(0, fixture.animations[0], true).mixBlend = 4",
         "mixBlend"},
    };
    for (const Case &c : cases) {
        setest::LogCapture log;
        eval(std::string("try { ") + c.call + "; } catch (e) {}");
        const std::string text = log.take();
        EXPECT_NE(text.find(c.line), std::string::npos) << c.call << "\n" << text;
    }
    EXPECT_TRUE(truth("sk.findBone('arm') !== null && sk.x === 0 && fixture.bones[1].transformMode === 0"));
}

} // namespace
