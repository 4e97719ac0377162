// The hot-update unit in this process: a callback stored on a manager whose script object was collected, while
// native code still holds the manager, runs without a receiver instead of with a dead one; and the unit's totals.
#include <gtest/gtest.h>

#include <string>

#include "base/RefCounted.h"
#include "bindings/auto/jsb_extension_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit_units.h"
#include "extensions/assets-manager/AssetsManagerEx.h"

namespace {

using qz::extension::AssetsManagerEx;
using qz::extension::EventAssetsManagerEx;

class HotUpdateUnit : public setest::EngineTest {
protected:
    void queueRegistrations() override { engine->queueRegistration(register_all_extension); }
    std::string text(const std::string &source) {
        se::Value v = eval(source);
        return v.isString() ? v.asString() : std::string("(no string)");
    }
};

TEST_F(HotUpdateUnit, TheUnitHasSixClassesAndFiftyEightMembers) {
    const jsb::kit::Unit &unit = jsb::extensionUnit();
    EXPECT_EQ(unit.classCount(), 6U);
    EXPECT_EQ(unit.memberCount(), 58U);
    EXPECT_NE(unit.classNamed("AssetDiff"), nullptr);
}

TEST_F(HotUpdateUnit, CallbacksOfAManagerWhoseScriptObjectIsGoneRunWithoutReceiver) {
    // The manager has no storage folder, so every check reports its missing manifests at once.
    se::Value made = eval(
        "var seen = [];"
        "var m = new jsb.AssetsManager('', '');"
        "m.setEventCallback(function (e) {"
        "  'use strict';"
        "  seen.push(this === undefined ? 'none' : this instanceof jsb.AssetsManager ? 'manager' : 'other');"
        "  seen.push(e.getEventCode(), e.getAssetsManagerEx() === null ? 'lost' : 'found');"
        "});"
        "m");
    ASSERT_TRUE(made.isObject());
    qz::IntrusivePtr<AssetsManagerEx> held(se::nativeOf<AssetsManagerEx>(made.asObject()));
    ASSERT_TRUE(held);
    made.assignUndefined();
    EXPECT_EQ(text("m.checkUpdate(); seen.join()"), "manager,0,found");

    eval("m = null; 0");
    collect();
    ASSERT_EQ(wrappers("AssetsManager"), 0) << "the manager's script object was collected";
    held->checkUpdate();
    // The event wraps the manager anew: native code still holds it.
    EXPECT_EQ(text("seen.join()"), "manager,0,found,none,0,found");
    qz::IntrusivePtr<EventAssetsManagerEx> watch(new EventAssetsManagerEx("", held.get(), 0));
    held = nullptr;
    collect();
    EXPECT_EQ(wrappers("AssetsManager"), 0);
    EXPECT_EQ(watch->getAssetsManagerEx(), nullptr) << "the manager died with its last script object";
}

// The callables remember the manager's script object; that must not keep the manager, which holds them, alive.
TEST_F(HotUpdateUnit, AManagerWithCallbacksDiesWithItsScriptObject) {
    se::Value made = eval(
        "var m = new jsb.AssetsManager('', '');"
        "m.setEventCallback(function () {});"
        "m.setVerifyCallback(function () { return true; });"
        "m.setVersionCompareHandle(function () { return 0; });"
        "m");
    ASSERT_TRUE(made.isObject());
    auto *manager = se::nativeOf<AssetsManagerEx>(made.asObject());
    ASSERT_NE(manager, nullptr);
    qz::IntrusivePtr<EventAssetsManagerEx> watch(new EventAssetsManagerEx("", manager, 0));
    made.assignUndefined();
    eval("m = null; 0");
    collect();
    EXPECT_EQ(wrappers("AssetsManager"), 0);
    EXPECT_EQ(watch->getAssetsManagerEx(), nullptr);
    EXPECT_EQ(watch->getTotalFiles(), 0);
}

} // namespace
