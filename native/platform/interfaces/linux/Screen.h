#pragma once

#include <functional>
#include <string>

#include "platform/interfaces/modules/IScreen.h"

namespace qz {

class Screen : public IScreen {
public:
    // Runs a statement in the game's script engine and gives its boolean value. The script layer installs it;
    // without it the statistics queries do nothing and report false.
    using ScriptEvaluator = std::function<bool(const std::string &statement)>;
    static void setScriptEvaluator(ScriptEvaluator evaluator);

    int getDPI() const override;
    float getDevicePixelRatio() const override { return 1.0F; }
    int getDeviceOrientation() const override { return 0; }
    bool isDisplayStats() override;
    void setDisplayStats(bool show) override;
    void setKeepScreenOn(bool /*keepScreenOn*/) override {}
    Vec4 getSafeAreaEdge() const override { return Vec4{}; }
};

} // namespace qz
