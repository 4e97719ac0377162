#pragma once

// The render unit's class table as its parts share it: the entries each part defines (jsb_render_auto.cpp lists
// them in registration order), the places of the classes others name as parents, the builders' script objects the
// main part keeps, and the members read in script (jsb_render_auto_hot.cpp). Over the class tables alone: the main
// part and the part reading records in script use no row template.

#include <cstdint>

#include "bindings/auto/jsb_render_auto.h"
#include "bindings/kit/jsb_kit_units.h"

namespace jsb::kit {

// Hands the builder a script object of its setup's slots (jsb_render_auto.cpp keeps them).
bool wrapBuilderInSlot(void *native, se::ScriptClass *cls, const void *pipeline, uint64_t generation,
                       const WrapType &type, se::Value &out);

// The members every frame calls with a record (addRenderTarget with a clear colour, addSceneOfCamera with a light)
// read it in script in front of their native functions, once their classes are made (jsb_render_auto_hot.cpp).
void readRenderRecordsInScript(const Unit &unit);

// Parents by their places in the table of jsb_render_auto.cpp.
inline constexpr int kPipelineRuntimeClass = 0;
inline constexpr int kRenderNodeClass = 2;
inline constexpr int kSetterClass = 3;
inline constexpr int kBasicRenderPassBuilderClass = 6;
inline constexpr int kBasicMultisampleRenderPassBuilderClass = 7;
inline constexpr int kBasicPipelineClass = 8;
inline constexpr int kRenderSubpassBuilderClass = 9;

namespace render_classes {
extern const ClassDef kPipelineRuntimeClassDef;
extern const ClassDef kPipelineCapabilitiesClassDef;
extern const ClassDef kRenderNodeClassDef;
extern const ClassDef kSetterClassDef;
extern const ClassDef kSceneBuilderClassDef;
extern const ClassDef kRenderQueueBuilderClassDef;
extern const ClassDef kBasicRenderPassBuilderClassDef;
extern const ClassDef kBasicMultisampleRenderPassBuilderClassDef;
extern const ClassDef kBasicPipelineClassDef;
extern const ClassDef kRenderSubpassBuilderClassDef;
extern const ClassDef kMultisampleRenderSubpassBuilderClassDef;
extern const ClassDef kComputeQueueBuilderClassDef;
extern const ClassDef kComputeSubpassBuilderClassDef;
extern const ClassDef kRenderPassBuilderClassDef;
extern const ClassDef kMultisampleRenderPassBuilderClassDef;
extern const ClassDef kComputePassBuilderClassDef;
extern const ClassDef kPipelineClassDef;
extern const ClassDef kPipelinePassBuilderClassDef;
extern const ClassDef kPipelineBuilderClassDef;
extern const ClassDef kRenderingModuleClassDef;
extern const ClassDef kFactoryClassDef;
} // namespace render_classes

} // namespace jsb::kit
