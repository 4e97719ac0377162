#pragma once

// Engines with some of the generated units registered; their classes are dropped when the engine is torn down.
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/manual/jsb_assets_manual.h"
#include "bindings/manual/jsb_scene_manual.h"

namespace qztest {

// The core and assets units.
class AssetsUnitsTest : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_nerova);
        engine->queueRegistration(register_all_assets);
        engine->queueRegistration([](se::Object *) {
            se::ScriptEngine::instance()->queueAfterCleanupHook([] { se::ClassRegistry::clear(); });
            return true;
        });
    }
};

// The core, assets and scene units with the assets' and the scene's hand-written members.
class SceneUnitsTest : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_nerova);
        engine->queueRegistration(register_all_assets);
        engine->queueRegistration(register_all_scene);
        engine->queueRegistration([](se::Object *global) {
            se::ScriptEngine::instance()->queueAfterCleanupHook([] { se::ClassRegistry::clear(); });
            return register_all_assets_manual(global) && register_all_scene_manual(global);
        });
    }
};

} // namespace qztest
