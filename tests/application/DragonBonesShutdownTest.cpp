// The engine's tear-down ends the DragonBones factory: after the animation-cache step the factory singleton and
// its runtime instance are gone (an armature built before no longer reaches the instance), the middleware
// manager lists no dead player, and the next start builds both afresh and drives armatures again.
#include <gtest/gtest.h>

#include <memory>

#include "application/EngineServices.h"
#include "bindings/jswrapper/SeApi.h"
#include "editor-support/dragonbones/DragonBonesHeaders.h"
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"
#include "editor-support/dragonbones-support/QZFactory.h"
#include "editor-support/middleware/BootedScriptEngine.h"
#include "editor-support/middleware/MiddlewareManager.h"

namespace qz {
namespace {

using dragonBones::QZFactory;

// One bone moved from x 0 to x 10 over ten frames at 10 frames a second.
constexpr const char *kSlide = R"({
  "name": "slide", "version": "5.5", "frameRate": 10,
  "armature": [{"name": "slide", "frameRate": 10, "bone": [{"name": "root"}],
    "animation": [{"name": "go", "duration": 10, "playTimes": 0,
      "bone": [{"name": "root", "translateFrame": [{"duration": 10, "tweenEasing": 0, "x": 0}, {"duration": 0, "x": 10}]}]}]}]
})";

class DragonBonesShutdownTest : public testing::Test {
protected:
    void SetUp() override {
        engine = qz::test::bootedScriptEngine();
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override {
        if (QZFactory::isInit()) {
            QZFactory::getFactory()->clear(true);
            QZFactory::destroyFactory();
        }
        middleware::MiddlewareManager::destroyInstance();
        engine.reset();
    }

    // Builds the slide armature, puts it on the factory's clock and plays it.
    static dragonBones::Armature *startSlide(QZFactory *factory) {
        EXPECT_NE(factory->parseDragonBonesData(kSlide, "slide"), nullptr);
        dragonBones::Armature *armature = factory->buildArmature("slide", "slide");
        if (armature == nullptr) return nullptr;
        factory->add(armature);
        armature->getAnimation()->play("go");
        return armature;
    }

    std::unique_ptr<se::ScriptEngine> engine;
};

TEST_F(DragonBonesShutdownTest, TheCacheStepEndsTheFactoryAndTheNextStartBuildsItAgain) {
    QZFactory *first = QZFactory::getFactory();
    dragonBones::Armature *old = startSlide(first);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(old->_dragonBones, nullptr);
    middleware::MiddlewareManager::getInstance()->update(0);
    middleware::MiddlewareManager::getInstance()->update(0.5F);
    EXPECT_NEAR(old->getBone("root")->globalTransformMatrix.tx, 5.0F, 1e-4);

    std::unique_ptr<EngineServices> services = makeDefaultEngineServices();
    services->deleteAnimationCaches();
    EXPECT_FALSE(QZFactory::isInit());
    EXPECT_EQ(old->_dragonBones, nullptr); // the runtime instance is gone
    old->dispose();                        // straight back to the pool, with no instance to buffer it

    // The next start: a new singleton, a new instance, in the new manager's frame cycle.
    QZFactory *second = QZFactory::getFactory();
    ASSERT_TRUE(QZFactory::isInit());
    ASSERT_NE(second->getDragonBones(), nullptr);
    middleware::MiddlewareManager *manager = middleware::MiddlewareManager::getInstance();
    manager->update(0);
    ASSERT_EQ(manager->getUpdateList().size(), 1U);
    EXPECT_EQ(manager->getUpdateList()[0], static_cast<middleware::IMiddleware *>(second));
    dragonBones::Armature *fresh = startSlide(second);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->_dragonBones, second->getDragonBones());
    manager->update(0);
    manager->update(0.25F);
    EXPECT_NEAR(fresh->getBone("root")->globalTransformMatrix.tx, 2.5F, 1e-4);
    fresh->dispose();

    // A second tear-down with nothing made in between is harmless.
    services->deleteAnimationCaches();
    services->deleteAnimationCaches();
    EXPECT_FALSE(QZFactory::isInit());
}

} // namespace
} // namespace qz
