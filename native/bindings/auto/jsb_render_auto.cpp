#include "bindings/auto/jsb_render_auto.h"

#include <map>
#include <typeinfo>
#include <utility>
#include <vector>

#include "bindings/auto/jsb_render_classes.h"
#include "bindings/auto/jsb_render_native.h"
#include "bindings/kit/jsb_kit_units.h"

// The render unit: the script objects of the builders, and the class table of all its parts
// (jsb_render_auto_pipeline.cpp, jsb_render_auto_queues.cpp and jsb_render_auto_passes.cpp define the entries of
// the classes they bind).

namespace jsb::kit {

namespace {
struct BuilderSlots {
    uint64_t generation{0};
    size_t next{0};
    std::vector<se::Object *> objects; // one reference each: a collected object stays to be seen and replaced
};
using SlotKey = std::pair<const void *, const se::ScriptClass *>;
std::map<SlotKey, BuilderSlots> &builderSlots() {
    static auto *slots = new std::map<SlotKey, BuilderSlots>(); // outlives engines torn down at exit
    return *slots;
}
// The slots found last: a frame hands out builders of two or three classes in turn. The map's entries stay where
// they are until it is cleared, which forgets these too.
struct SeenSlots {
    SlotKey key{nullptr, nullptr};
    BuilderSlots *slots{nullptr};
};
SeenSlots g_seenSlots[2];

BuilderSlots &slotsOf(const void *pipeline, const se::ScriptClass *cls) {
    const SlotKey key{pipeline, cls};
    for (SeenSlots &seen : g_seenSlots) {
        if (seen.slots != nullptr && seen.key == key) return *seen.slots;
    }
    BuilderSlots &slots = builderSlots()[key];
    g_seenSlots[1] = g_seenSlots[0];
    g_seenSlots[0] = SeenSlots{key, &slots};
    return slots;
}

// Before the engine finalizes what is left: the objects are then the collector's alone.
void releaseBuilderSlots() {
    for (auto &entry : builderSlots()) {
        for (se::Object *object : entry.second.objects) object->decRef();
    }
    builderSlots().clear();
    for (SeenSlots &seen : g_seenSlots) seen = SeenSlots{};
}

// A collected builder object goes with its builder at once; the empty object stays in its slot until the slot's next use.
void dropCollectedBuilder(se::Object *object) {
    se::PrivateObjectBase *priv = object->privateObject();
    object->attachPrivateObject(nullptr);
    delete priv;
}
} // namespace

bool wrapBuilderInSlot(void *native, se::ScriptClass *cls, const void *pipeline, uint64_t generation,
                       const WrapType &type, se::Value &out) {
    BuilderSlots &slots = slotsOf(pipeline, cls);
    if (slots.generation != generation) {
        slots.generation = generation;
        slots.next = 0;
    }
    const size_t at = slots.next++;
    if (at < slots.objects.size()) {
        se::Object *object = slots.objects[at];
        se::PrivateObjectBase *old = object->isEmpty() ? nullptr : object->privateObject();
        auto *raw = old != nullptr && typeid(*old) == typeid(se::RawRefPrivateObject)
                        ? static_cast<se::RawRefPrivateObject *>(old)
                        : nullptr;
        if (raw != nullptr && raw->deletesOnCollect() && raw->holds(*type.info, type.destroy)) {
            raw->retarget(native); // the last setup's builder goes
            object->followRetargetedNative();
            out.assignObject(object);
            return true;
        }
        if (old != nullptr) {
            se::NativePtrToSeObjectMap::eraseEntry(old->rawPointer(), object);
            auto *priv = new se::RawRefPrivateObject(native, *type.info, type.destroy);
            priv->grantCollectorOwnership();
            object->attachPrivateObject(priv);
            delete old; // the last setup's builder
            out.assignObject(object);
            return true;
        }
        object->decRef(); // collected, or its native object taken away
    }
    if (at < slots.objects.size()) slots.objects.erase(slots.objects.begin() + static_cast<std::ptrdiff_t>(at));
    --slots.next;
    if (!wrapNative(native, cls, Hold::RawOwned, nullptr, out, type)) return false;
    if (out.isObject()) {
        out.asObject()->incRef();
        out.asObject()->setFinalizeCallback(&dropCollectedBuilder);
        slots.objects.insert(slots.objects.begin() + static_cast<std::ptrdiff_t>(slots.next++), out.asObject());
    }
    return true;
}

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_render_auto.cpp";

// The entries are copied from the parts when the program starts (they are constant data there); the classes
// that others name as parents keep their places (jsb_render_classes.h).
const ClassDef kClasses[] = {
    render_classes::kPipelineRuntimeClassDef,
    render_classes::kPipelineCapabilitiesClassDef,
    render_classes::kRenderNodeClassDef,
    render_classes::kSetterClassDef,
    render_classes::kSceneBuilderClassDef,
    render_classes::kRenderQueueBuilderClassDef,
    render_classes::kBasicRenderPassBuilderClassDef,
    render_classes::kBasicMultisampleRenderPassBuilderClassDef,
    render_classes::kBasicPipelineClassDef,
    render_classes::kRenderSubpassBuilderClassDef,
    render_classes::kMultisampleRenderSubpassBuilderClassDef,
    render_classes::kComputeQueueBuilderClassDef,
    render_classes::kComputeSubpassBuilderClassDef,
    render_classes::kRenderPassBuilderClassDef,
    render_classes::kMultisampleRenderPassBuilderClassDef,
    render_classes::kComputePassBuilderClassDef,
    render_classes::kPipelineClassDef,
    render_classes::kPipelinePassBuilderClassDef,
    render_classes::kPipelineBuilderClassDef,
    render_classes::kRenderingModuleClassDef,
    render_classes::kFactoryClassDef,
};

constinit Unit g_unit{kUnit, "render", "qz_render", kClasses};

} // namespace
} // namespace jsb::kit

static bool registerRenderClasses(se::Object *global);
JSB_UNIT_ENTRY(renderUnit, registerRenderClasses)

bool register_all_render(se::Object *global) {
    // A pipeline about to be deleted takes its script objects with it: their members then do nothing.
    jsb::render_native::detachViewsOfReleasedPipelines();
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) engine->queueBeforeCleanupHook(&jsb::kit::releaseBuilderSlots);
    const bool registered = registerRenderClasses(global);
    jsb::kit::readRenderRecordsInScript(jsb::renderUnit());
    return registered;
}
