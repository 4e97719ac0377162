#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "application/ApplicationRegistry.h"
#include "application/Engine.h"

namespace qz {

// A test over one application of type A that the registry makes; at its end the engine and every application of
// the registry are gone and the engine's tick state is reset.
template <typename A>
class ApplicationTest : public testing::Test {
protected:
    void TearDown() override {
        engine.reset();
        app.reset();
        ApplicationRegistry::getInstance()->destroyApplications();
        Engine::resetTickState();
    }
    // The application made from the arguments and initialised; `engine` is its engine.
    void initApp(int argc, const char **argv) {
        app = ApplicationRegistry::getInstance()->createApplication<A>(argc, argv);
        ASSERT_EQ(app->init(), 0);
        engine = app->getEngine();
    }

    std::shared_ptr<A> app;
    std::shared_ptr<Engine> engine;
};

} // namespace qz
