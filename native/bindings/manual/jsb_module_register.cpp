#include "bindings/manual/jsb_module_register.h"

#include "2d/renderer/RenderEntity.h"
#include "base/Scheduler.h"
#include "bindings/auto/jsb_2d_auto.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_audio_auto.h"
#include "bindings/auto/jsb_dragonbones_auto.h"
#include "bindings/auto/jsb_editor_support_auto.h"
#include "bindings/auto/jsb_extension_auto.h"
#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/auto/jsb_gi_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_network_auto.h"
#include "bindings/auto/jsb_pipeline_auto.h"
#include "bindings/auto/jsb_render_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/auto/jsb_spine_3_8_auto.h"
#include "bindings/dop/BufferAllocator.h"
#include "bindings/dop/BufferPool.h"
#include "bindings/dop/jsb_dop.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_assets_manual.h"
#include "bindings/manual/jsb_audio_manual.h"
#include "bindings/manual/jsb_dragonbones_manual.h"
#include "bindings/manual/jsb_geometry_manual.h"
#include "bindings/manual/jsb_gfx_manual.h"
#include "bindings/manual/jsb_global.h"
#include "bindings/manual/jsb_nerova_manual.h"
#include "bindings/manual/jsb_network_manual.h"
#include "bindings/manual/jsb_pipeline_manual.h"
#include "bindings/manual/jsb_platform.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "bindings/manual/jsb_spine_manual.h"
#include "bindings/manual/jsb_xmlhttprequest.h"

namespace jsb {

bool registerDopForms(se::Object * /*global*/) {
    se::ScriptClass *allocator = se::ClassRegistry::get<se::BufferAllocator>();
    se::ScriptClass *pool = se::ClassRegistry::get<se::BufferPool>();
    if (allocator && pool) {
        namespace hand = jsb::kit::hand;
        using Buffer = hand::Say<"ArrayBuffer (zero-filled)">;
        using Size = hand::Say<"integer (no negative, fractional or infinite one)">;
        allocator->recordMember({.name = "NativeBufferAllocator",
                                 .kind = se::MemberKind::Constructor,
                                 .declared = &hand::kSignature<void, hand::Say<"any (a type; not read)">>});
        allocator->recordMember(
            {.name = "alloc", .kind = se::MemberKind::Method, .declared = &hand::kSignature<Buffer, uint32_t, Size>});
        allocator->recordMember(
            {.name = "free", .kind = se::MemberKind::Method, .declared = &hand::kSignature<void, uint32_t>});
        pool->recordMember({.name = "NativeBufferPool",
                            .kind = se::MemberKind::Constructor,
                            .declared = &hand::kSignature<void, uint32_t, Size, Size>});
        pool->recordMember(
            {.name = "allocateNewChunk", .kind = se::MemberKind::Method, .declared = &hand::kSignature<Buffer>});
    }
    return true;
}

bool registerModules() {
    auto *engine = se::ScriptEngine::instance();
    if (!engine) {
        return false;
    }
    // The 2D entities that outlive the script context (their scene graph is the engine's) let go of the draw-info
    // objects they hold first, so that the collection below and the tear-down find those objects held by script
    // alone.
    engine->queueBeforeCleanupHook(&qz::RenderEntity::releaseScriptHolds);
    engine->queueBeforeCleanupHook([engine]() {
        for (int i = 0; i < 2; ++i) {
            engine->garbageCollect();
            qz::PendingReleaseList::releaseAll();
        }
    });
#define QZ_QUEUE_MODULE(name) engine->queueRegistration(name);
    QZ_SCRIPT_MODULES(QZ_QUEUE_MODULE)
#undef QZ_QUEUE_MODULE
    engine->queueAfterCleanupHook([]() {
        qz::PendingReleaseList::releaseAll();
        se::ClassRegistry::clear();
    });
    return true;
}

} // namespace jsb
