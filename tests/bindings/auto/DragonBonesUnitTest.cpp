// The DragonBones units' tables: the generated unit's 31 classes in registration order with their script parents
// and member totals, and the hand-written unit's additions per prototype, against the member tables they follow.
// What the members do is the game's (DragonBonesGameTest).
#include <gtest/gtest.h>

#include <string>

#include "bindings/auto/jsb_dragonbones_auto.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_dragonbones_manual.h"

namespace {

// Two tests compare registration tables, built as plain data, with literal lists kept here, so no
// script engine is started. The first walks the generated unit and this file's table by the same
// index, resolving a parent's index back to its script name. The second does the same for the
// hand-written unit, whose entries extend classes that exist already. Because rows are matched by
// position, adding, removing or moving a class means editing the list at the same place, and the
// literal totals with it.
struct ClassRow {
    const char *script;
    const char *parent; // null: none
    int members;        // accessors, methods and statics together
    bool constructs;
};

// The row number is part of the check: "Slot" stands at 22 because its parent "TransformObject" is
// at 21, and "QZSlot" at 27 may then name "Slot".
constexpr ClassRow kTable[] = {
    {"Rectangle", nullptr, 5, true},          {"Transform", nullptr, 7, false},
    {"Matrix", nullptr, 6, false},            {"BaseObject", nullptr, 4, false},
    {"EventObject", "BaseObject", 11, false}, {"BaseFactory", nullptr, 15, false},
    {"BuildArmaturePackage", nullptr, 5, true}, {"DragonBonesData", "BaseObject", 5, false},
    {"TextureAtlasData", "BaseObject", 4, false}, {"TextureData", "BaseObject", 6, false},
    {"ArmatureData", "BaseObject", 18, false}, {"BoneData", "BaseObject", 6, false},
    {"SlotData", "BaseObject", 9, false},     {"SkinData", "BaseObject", 1, false},
    {"AnimationData", "BaseObject", 10, false}, {"TimelineData", "BaseObject", 6, true},
    {"WorldClock", nullptr, 8, false},        {"Animation", "BaseObject", 20, false},
    {"AnimationState", "BaseObject", 39, false}, {"BonePose", "BaseObject", 4, true},
    {"BlendState", nullptr, 7, true},         {"TransformObject", "BaseObject", 12, false},
    {"Slot", "TransformObject", 19, false},   {"Bone", "TransformObject", 19, false},
    {"Armature", "BaseObject", 30, false},    {"QZArmatureDisplay", nullptr, 24, true},
    {"QZFactory", "BaseFactory", 19, true},   {"QZSlot", "Slot", 1, false},
    {"QZArmatureCacheDisplay", nullptr, 25, true}, {"ArmatureCache", nullptr, 6, true},
    {"ArmatureCacheMgr", nullptr, 4, true},
};

TEST(DragonBonesUnit, RegistersTheClassesInOrderWithTheirParentsConstructorsAndMemberTotals) {
    const jsb::kit::Unit &unit = jsb::dragonBonesUnit();
    // Fatal, because the loop below indexes the unit by this table's size.
    ASSERT_EQ(unit.classCount(), std::size(kTable));
    size_t total = 0;
    int constructors = 0;
    for (size_t i = 0; i < std::size(kTable); ++i) {
        const jsb::kit::ClassDef &def = unit.classAt(i);
        EXPECT_STREQ(def.script, kTable[i].script) << i;
        EXPECT_EQ(def.rowCount, kTable[i].members) << kTable[i].script;
        // A class that scripts cannot construct is registered with a null constructor.
        EXPECT_EQ(def.ctor != nullptr, kTable[i].constructs) << kTable[i].script;
        if (kTable[i].parent) {
            // Must be fatal: the index is cast to size_t next, and -1 would become a huge position
            // for classAt.
            ASSERT_GE(def.parent, 0) << kTable[i].script;
            EXPECT_LT(static_cast<size_t>(def.parent), i) << "a parent registers first: " << kTable[i].script;
            EXPECT_STREQ(unit.classAt(static_cast<size_t>(def.parent)).script, kTable[i].parent) << kTable[i].script;
        } else {
            EXPECT_EQ(def.parent, -1) << kTable[i].script;
        }
        total += static_cast<size_t>(kTable[i].members);
        constructors += kTable[i].constructs ? 1 : 0;
    }
    // These literals guard the table itself. A row edited to match a changed class still fails
    // here until 10 or 355 is updated too, so a member lost by accident is noticed twice.
    EXPECT_EQ(constructors, 10);
    EXPECT_EQ(unit.memberCount(), total);
    EXPECT_EQ(total, 355U);
    EXPECT_STREQ(unit.path(), "bindings/auto/jsb_dragonbones_auto");
}

TEST(DragonBonesUnit, TheHandWrittenUnitExtendsSixPrototypes) {
    struct Extension {
        const char *script;
        int members;
    };
    // Here the counts cover just the additions: "Slot" has 4 in this unit beside its 19 in the
    // generated one. They sum to the 18 checked at the end.
    constexpr Extension kExtensions[] = {{"Slot", 4}, {"Animation", 1}, {"Armature", 7},
                                         {"ArmatureData", 4}, {"DragonBonesData", 1}, {"BaseFactory", 1}};
    const jsb::kit::Unit &unit = jsb::dragonBonesManualUnit();
    ASSERT_EQ(unit.classCount(), std::size(kExtensions));
    for (size_t i = 0; i < std::size(kExtensions); ++i) {
        EXPECT_STREQ(unit.classAt(i).script, kExtensions[i].script);
        EXPECT_EQ(unit.classAt(i).rowCount, kExtensions[i].members) << kExtensions[i].script;
        EXPECT_NE(unit.classAt(i).existing, nullptr) << "added to the generated class: " << kExtensions[i].script;
    }
    EXPECT_EQ(unit.memberCount(), 18U);
    EXPECT_STREQ(unit.path(), "bindings/manual/jsb_dragonbones_manual");
}

} // namespace
