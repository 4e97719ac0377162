#pragma once

// What the parts of the pipeline unit share: the element names of the lists they convert, the two queue records
// more than one part converts (compiled once, in jsb_pipeline_auto.cpp), the helpers of the class table and its
// entries, each defined by the part that binds its class (the parts compile apart; jsb_pipeline_auto.cpp lists the
// entries in registration order). Each part includes the engine headers of its own class group.

#include "bindings/auto/jsb_pipeline_auto.h"

#include <cstddef>
#include <tuple>

#include "bindings/kit/jsb_kit.h"
#include "renderer/core/RenderQueueRecord.h"
#include "renderer/pipeline/RenderObject.h"

namespace qz {
namespace scene {
class Light;
} // namespace scene
namespace pipeline {
class RenderFlow;
class RenderQueueDesc;
class RenderStage;
} // namespace pipeline
} // namespace qz

// A wrapped record is copied whole; a plain object is read property by property, a missing, undefined or null one
// leaving its field as it was. A model or sub-model is taken only from an object of its own class (or a subclass):
// anything else fails the field, never a cast.
template <>
struct jsb::kit::Record<qz::pipeline::RenderObject> : jsb::kit::RecordTraits<qz::pipeline::RenderObject> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(depth), JSB_FIELD(model));
};

template <>
struct jsb::kit::Record<qz::pipeline::RenderPass> : jsb::kit::RecordTraits<qz::pipeline::RenderPass> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(priority), JSB_FIELD(hash), JSB_FIELD(depth),
                                                   JSB_FIELD(shaderID), JSB_FIELD(passIndex), JSB_FIELD(subModel));
};

namespace jsb::kit {

JSB_RECORD_ONCE(qz::pipeline::RenderObject);
JSB_RECORD_ONCE(qz::pipeline::RenderPass);

// Element names in messages about lists, shared by every part that converts such a list.
template <>
struct ElementName<qz::pipeline::RenderObject> {
    static const char *get() { return "qz::pipeline::RenderObject"; }
};
template <>
struct ElementName<qz::IntrusivePtr<qz::pipeline::RenderFlow>> {
    static const char *get() { return "qz::IntrusivePtr<qz::pipeline::RenderFlow>"; }
};
template <>
struct ElementName<qz::IntrusivePtr<qz::pipeline::RenderStage>> {
    static const char *get() { return "qz::IntrusivePtr<qz::pipeline::RenderStage>"; }
};
template <>
struct ElementName<qz::IntrusivePtr<qz::pipeline::RenderQueueDesc>> {
    static const char *get() { return "qz::IntrusivePtr<qz::pipeline::RenderQueueDesc>"; }
};
template <>
struct ElementName<const qz::scene::Light *> {
    static const char *get() { return "qz::scene::Light"; }
};

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_pipeline_auto.cpp";

using namespace qz::pipeline; // NOLINT(google-build-using-namespace): every class of the table is one

// A subclass finds its parent's prototype by the parent's script name when it registers: the parent is earlier in
// the table.
template <typename T, typename Rows>
constexpr ClassDef childOf(const char *script, const Row *ctor, const Rows &rows, se::ScriptClass *(*parent)()) {
    return withParent(classOf<T>(script, script, ctor, rows), parent);
}
// The same for a class named by its type's own name.
#define PIPELINE_CHILD(T, ctor, rows, parent) childOf<T>(#T, ctor, rows, parent)

} // namespace

namespace pipeline_classes {
extern const ClassDef kRenderPipelineInfoClassDef;
extern const ClassDef kRenderPipelineClassDef;
extern const ClassDef kRenderFlowInfoClassDef;
extern const ClassDef kRenderFlowClassDef;
extern const ClassDef kRenderStageInfoClassDef;
extern const ClassDef kRenderStageClassDef;
extern const ClassDef kDebugViewClassDef;
extern const ClassDef kForwardPipelineClassDef;
extern const ClassDef kForwardFlowClassDef;
extern const ClassDef kForwardStageClassDef;
extern const ClassDef kShadowFlowClassDef;
extern const ClassDef kShadowStageClassDef;
extern const ClassDef kShadowTransformInfoClassDef;
extern const ClassDef kCSMLayerInfoClassDef;
extern const ClassDef kCSMLayersClassDef;
extern const ClassDef kGlobalDSManagerClassDef;
extern const ClassDef kInstancedItemClassDef;
extern const ClassDef kInstancedBufferClassDef;
extern const ClassDef kDeferredPipelineClassDef;
extern const ClassDef kMainFlowClassDef;
extern const ClassDef kGbufferStageClassDef;
extern const ClassDef kRenderElemClassDef;
extern const ClassDef kLightingStageClassDef;
extern const ClassDef kBloomStageClassDef;
extern const ClassDef kPostProcessStageClassDef;
extern const ClassDef kPipelineSceneDataClassDef;
extern const ClassDef kReflectionProbeFlowClassDef;
extern const ClassDef kReflectionProbeStageClassDef;
} // namespace pipeline_classes

} // namespace jsb::kit
