/*
 * Answers the DPI query from SDL and sends the statistics requests as script statements to an
 * evaluator that all Screen objects share.
 */
#include "platform/interfaces/linux/Screen.h"

#include <SDL2/SDL.h>

namespace qz {

namespace {
// Created on first use, so an evaluator can be installed even during static initialisation.
Screen::ScriptEvaluator &scriptEvaluator() {
    static Screen::ScriptEvaluator evaluator;
    return evaluator;
}
} // namespace

void Screen::setScriptEvaluator(ScriptEvaluator evaluator) { scriptEvaluator() = std::move(evaluator); }

int Screen::getDPI() const {
    // Computed once: later display changes do not alter the value.
    static int dpi = -1;
    // A negative value marks "not asked yet"; the fallback of 96 is kept for good as well.
    if (dpi < 0) {
        float horizontal = 0.F;
        if (SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) == 0 && horizontal > 0.F) {
            dpi = static_cast<int>(horizontal);
        } else {
            dpi = 96;
        }
    }
    return dpi;
}

bool Screen::isDisplayStats() {
    // Calling an empty std::function would throw, hence the test.
    auto &evaluate = scriptEvaluator();
    return evaluate ? evaluate("qz.profiler.isShowingStats();") : false;
}

void Screen::setDisplayStats(bool show) {
    auto &evaluate = scriptEvaluator();
    if (evaluate) {
        evaluate(show ? "qz.profiler.showStats();" : "qz.profiler.hideStats();");
    }
}

} // namespace qz
