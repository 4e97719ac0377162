#include "bindings/manual/jsb_pipeline_manual.h"

#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_manual_common.h"
#include "renderer/gfx-device/Gfx.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "scene/Pass.h"

// The classic pipeline's cache of pipeline states for scripts that draw by hand: one function that takes a pass,
// a shader, a render pass and an input assembler and answers the cached pipeline state of the combination.

namespace jsb {

namespace {

constexpr const char *kUnit = "bindings/manual/jsb_pipeline_manual.cpp";

// The native object of argument `index`, which must be a script object of class T (or a subclass) wrapping one.
template <typename T>
T *argumentOf(const se::CallState &s, size_t index) {
    const se::Value &v = s.args()[index];
    if (!v.isObject()) return nullptr;
    bool foreign = false;
    T *native = se::nativeOf<T>(v.asObject(), &foreign);
    return foreign ? nullptr : native;
}

bool JSB_getOrCreatePipelineState(se::CallState &s) {
    if (!argumentsAre(s, kUnit, 4)) return false;
    auto *pass = argumentOf<qz::scene::Pass>(s, 0);
    auto *shader = argumentOf<qz::gfx::Shader>(s, 1);
    auto *renderPass = argumentOf<qz::gfx::RenderPass>(s, 2);
    auto *inputAssembler = argumentOf<qz::gfx::InputAssembler>(s, 3);
    if (!pass || !shader || !renderPass || !inputAssembler) {
        se::reportAtSource(kUnit, __LINE__, "JSB_getOrCreatePipelineState",
                           "Error processing arguments");
        return false;
    }
    qz::gfx::PipelineState *state =
        qz::pipeline::PipelineStateManager::getOrCreatePipelineState(pass, shader, inputAssembler, renderPass, 0);
    return kit::wrap(state, s.rval());
}
SE_BIND_FUNC(JSB_getOrCreatePipelineState);

namespace hand = kit::hand;
constexpr kit::HandFunction kManagerFunctions[] = {
    /// Answers the cached pipeline state for a pass, shader, render pass and input assembler.
    JSB_DECLARE(kit::handFunction("getOrCreatePipelineState", _SE(JSB_getOrCreatePipelineState)),
                qz::gfx::PipelineState *, hand::Object<qz::scene::Pass>, hand::Object<qz::gfx::Shader>,
                hand::Object<qz::gfx::RenderPass>, hand::Object<qz::gfx::InputAssembler>),
};

} // namespace

} // namespace jsb

bool register_all_pipeline_manual(se::Object *global) {
    se::Object *ns = jsb::namespaceObject(global, "nr");
    se::Object *manager = se::Object::newPlainObject();
    jsb::kit::attachAll(manager, jsb::kManagerFunctions);
    /// The classic pipeline's cache of pipeline states, for scripts that draw by hand.
    ns->writeProperty("PipelineStateManager", se::Value(manager));
    se::dropReference(manager);
    se::dropReference(ns);
    return true;
}
