// A start-up that throws ends the process with one FATAL line naming the step and what it threw, and status 255,
// instead of dying in terminate; a restart that throws names itself and the step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>

#include "application/ApplicationMain.h"
#include "application/Engine.h"
#include "application/NerovaApplication.h"
#include "application/StartupFailure.h"
#include "renderer/gfx-device/Device.h"

#include "application/RecordingServices.h"

namespace qz {
namespace {

// What the failing step of the next application throws.
enum class Failure { SystemError, BadAlloc, NotAnException };

struct Plan {
    std::string step;
    Failure failure{Failure::BadAlloc};
    int initsBeforeFailing{0}; // inits that pass before the step starts failing (a restart is the second)
};

Plan &plan() {
    static Plan current;
    return current;
}

void fail() {
    switch (plan().failure) {
        case Failure::SystemError: throw std::system_error(EAGAIN, std::generic_category(), "thread");
        case Failure::BadAlloc: throw std::bad_alloc();
        case Failure::NotAnException: throw 42;
    }
}

class FailingServices final : public StepServices {
private:
    void step(const std::string &name) override {
        if (name != plan().step) return;
        if (passes++ < plan().initsBeforeFailing) return;
        fail();
    }
    int passes{0};
};

class FailingApp final : public NerovaApplication {
public:
    FailingApp()
    : NerovaApplication([]() { return std::make_shared<Engine>(std::make_unique<FailingServices>()); }) {}
};

TEST(StartupFailure, AThrowingStepEndsTheProcessWithAFatalLineAndStatus255) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        Plan plan;
        const char *line;
    };
    const Case cases[] = {
        {{"createDevice", Failure::SystemError},
         R"(\[FATAL\]: Start-up failed: createDevice: std::system_error: thread: Resource temporarily unavailable)"},
        // What the making of a device on a thread of its own threw comes out where the application waits for it,
        // named as the step that started it.
        {{"awaitDevice", Failure::BadAlloc},
         R"(\[FATAL\]: Start-up failed: createDevice: std::bad_alloc: std::bad_alloc)"},
        {{"createScheduler", Failure::BadAlloc}, R"(\[FATAL\]: Start-up failed: createScheduler: std::bad_alloc: std::bad_alloc)"},
        {{"createFileUtils", Failure::NotAnException}, R"(\[FATAL\]: Start-up failed: createFileUtils: int)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plan.step);
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO); // the log writes to standard output
                plan() = c.plan;
                const char *argv[] = {"halvorune"};
                runApplication<FailingApp>(1, argv);
            },
            testing::ExitedWithCode(255), c.line);
    }
}

// A device made on a thread of its own is waited for where the main thread first uses it, which may be inside a
// script's call into the engine: what its making threw ends the start-up there, with the same line.
TEST(StartupFailure, ADeviceThatCouldNotBeMadeEndsTheStartUpAtItsFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Plan failingWait{"awaitDevice", Failure::BadAlloc};
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            plan() = failingWait;
            const char *argv[] = {"halvorune"};
            auto app = ApplicationRegistry::getInstance()->createApplication<FailingApp>(1, argv);
            if (app->init() == 0) gfx::Device::getInstance();
            std::fputs("the first use went on\n", stdout);
            std::exit(0);
        },
        testing::ExitedWithCode(255), R"(\[FATAL\]: Start-up failed: createDevice: std::bad_alloc: std::bad_alloc)");
}

TEST(StartupFailure, ARestartThatThrowsNamesTheRestartAndTheStep) {
    plan() = Plan{"createDevice", Failure::BadAlloc, 1};
    const char *argv[] = {"halvorune"};
    auto app = ApplicationRegistry::getInstance()->createApplication<FailingApp>(1, argv);
    ASSERT_EQ(app->init(), 0);
    app->restart();
    std::string described;
    try {
        app->getEngine()->tick();
    } catch (const StartupError &) {
        described = describeCurrentException();
    }
    EXPECT_EQ(described, "restart: createDevice: std::bad_alloc: std::bad_alloc");
    plan() = Plan{};
    app.reset();
    ApplicationRegistry::getInstance()->destroyApplications();
    Engine::resetTickState();
}

} // namespace
} // namespace qz
