// Canvas contexts made by script live exactly as long as their script objects under forced collection, also when
// their pixel callback closes over them (the callback must not root what keeps the canvas alive).
#include <gtest/gtest.h>

#include <string>

#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/manual/jsb_nerova_manual.h"

namespace {

class CanvasLifetime : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_nerova);
        engine->queueRegistration([](se::Object *) { return jsb::registerCanvasBindings(); });
    }
};

TEST_F(CanvasLifetime, ContextsDieWithTheirScriptObjectsWhateverTheirCallbacksHold) {
    collect();
    ASSERT_EQ(wrappers("CanvasRenderingContext2D"), 0);
    // A callback that reaches its canvas through its closure, one that is the canvas's only holder of a function,
    // and a canvas without callback; one canvas of each stays referenced.
    EXPECT_EQ(number("var kept = [], fetched = 0;"
                     "function make(keep) {"
                     "  var own = new jsb.CanvasRenderingContext2D(4, 4);"
                     "  own._setCanvasBufferUpdatedCallback(function (p) { fetched += p.length; own.last = p; });"
                     "  own.fetchData();"
                     "  var other = new jsb.CanvasRenderingContext2D(2, 2);"
                     "  other._setCanvasBufferUpdatedCallback(function (p) { fetched += p.length; });"
                     "  var bare = new jsb.CanvasRenderingContext2D(1, 1);"
                     "  if (keep) kept.push(own, other, bare);"
                     "}"
                     "for (var i = 0; i < 10; ++i) make(i === 0);"
                     "fetched"),
              10 * 4 * 4 * 4);
    collect();
    EXPECT_EQ(wrappers("CanvasRenderingContext2D"), 3);
    // The kept ones still work, their callbacks included.
    EXPECT_EQ(number("fetched = 0; kept[0].fetchData(); kept[1].fetchData(); fetched"), 4 * 4 * 4 + 2 * 2 * 4);
    number("kept = null; 0");
    collect();
    EXPECT_EQ(wrappers("CanvasRenderingContext2D"), 0);
}

TEST_F(CanvasLifetime, GradientsMadeByScriptDieWithTheirScriptObjects) {
    collect();
    number("var g = new jsb.CanvasGradient(); for (var i = 0; i < 10; ++i) new jsb.CanvasGradient(); 0");
    collect();
    EXPECT_EQ(wrappers("CanvasGradient"), 1);
    EXPECT_EQ(number("g.addColorStop(0, '#fff'); g instanceof jsb.ICanvasGradient ? 1 : 0"), 1);
    number("g = null; 0");
    collect();
    EXPECT_EQ(wrappers("CanvasGradient"), 0);
}

} // namespace
