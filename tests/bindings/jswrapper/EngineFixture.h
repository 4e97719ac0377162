#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings/jswrapper/SeApi.h"

namespace setest {

// Collects what the log writes while it lives.
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture() {
        if (!_taken) testing::internal::GetCapturedStdout();
    }
    std::string take() {
        _taken = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool _taken{false};
};

inline size_t countOf(const std::string &text, const std::string &needle) {
    size_t n = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size())) ++n;
    return n;
}

// Scripts counting a class's members: those on its prototype (the constructor left out) and those on the class
// object itself (the function's own properties and "__isJSB" left out).
inline std::string prototypeMembersOf(const std::string &cls) {
    return "Object.getOwnPropertyNames(" + cls + ".prototype).filter(function (n) { return n !== 'constructor'; })"
           ".length";
}
inline std::string staticMembersOf(const std::string &cls) {
    return "Object.getOwnPropertyNames(" + cls + ").filter(function (n) { return ['length', 'name', 'prototype', "
           "'arguments', 'caller', '__isJSB'].indexOf(n) < 0; }).length";
}

struct Report {
    std::string location, message, stack;
};

// A booted engine per test; the registration callbacks of a test are queued before boot.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<se::ScriptEngine>();
        engine->setExceptionHandler([this](const char *l, const char *m, const char *s) {
            reports.push_back({l, m, s});
        });
        queueRegistrations();
        engine->queueRegistration([](se::Object *) { return true; });
        ASSERT_TRUE(engine->boot());
    }
    void TearDown() override { engine.reset(); }
    virtual void queueRegistrations() {}

    se::Value eval(const std::string &source) {
        se::Value v;
        EXPECT_TRUE(engine->evalString(source.c_str(), source.size(), &v, "test.js")) << source;
        return v;
    }
    double number(const std::string &source) { return eval(source).asDouble(); }
    bool truth(const std::string &source) {
        se::Value v = eval(source);
        return v.isBoolean() && v.asBoolean();
    }
    void gc() { engine->garbageCollect(); }
    // Collections with V8's deferred tasks between them, where the finalizers of collected objects run.
    void collect() {
        for (int i = 0; i < 3; ++i) {
            engine->garbageCollect();
            engine->pumpPlatformTasks();
        }
    }
    // Script objects of the class that still wrap a native object.
    static int wrappers(const char *cls) {
        int n = 0;
        for (const auto &[native, object] : *se::NativePtrToSeObjectMap::instance()) {
            if (object && object->scriptClass() && object->scriptClass()->name() == cls) ++n;
        }
        return n;
    }

    // Runs `check(machine)` in this test's machine (0) and again in a new one booted after it (1), each inside a
    // handle scope of its own: what a machine remembers must not reach the next.
    template <typename Check>
    void inTwoMachines(Check check) {
        for (int machine = 0; machine < 2; ++machine) {
            SCOPED_TRACE(machine);
            if (machine == 1) {
                TearDown();
                SetUp();
            }
            se::ScopedHandleScope scope;
            check(machine);
        }
    }

    std::unique_ptr<se::ScriptEngine> engine;
    std::vector<Report> reports;
};

} // namespace setest
