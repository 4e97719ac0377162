#pragma once

namespace se {
class Object;
}

// The registration callbacks of the later modules. Until a module's own bindings exist, its callback makes sure
// its namespace object exists on the global object and succeeds.
#define QZ_SCRIPT_MODULES(X)                                         \
    X(jsb::registerGlobals, nullptr, false)                          \
    X(register_all_nerova, "jsb", false)                             \
    X(register_all_nerova_manual, "jsb", false)                      \
    X(register_platform_bindings, "jsb", false)                      \
    X(register_all_gfx, "gfx", false)                                \
    X(register_all_gfx_manual, "gfx", false)                         \
    X(register_all_network, "jsb", false)                            \
    X(register_all_network_manual, "jsb", false)                     \
    X(register_all_xmlhttprequest, "jsb", false)                     \
    X(register_all_extension, "jsb", false)                          \
    X(register_all_dop, "jsb", false)                                \
    X(register_all_assets, "jsb", false)                             \
    X(register_all_assets_manual, "jsb", false)                      \
    X(register_all_pipeline, "nr", false)                            \
    X(register_all_pipeline_manual, "nr", false)                     \
    X(register_all_geometry, "ns", false)                            \
    X(register_all_geometry_manual, "ns", false)                     \
    X(register_all_scene, "jsb", false)                              \
    X(register_all_gi, "jsb", false)                                 \
    X(register_all_scene_manual, "jsb", false)                       \
    X(register_all_render, "render", false)                           \
    X(register_all_2d, "n2d", false)                                 \
    X(register_all_audio, "jsb", false)                              \
    X(register_all_audio_manual, "jsb", false)                       \
    X(register_all_editor_support, "middleware", false)              \
    X(register_all_spine, "spine", false)                            \
    X(register_all_spine_manual, "spine", false)                     \
    X(register_all_dragonbones, "dragonBones", false)                \
    X(register_all_dragonbones_manual, "dragonBones", false)

#define QZ_DECLARE_PENDING_MODULE(name, ns, pending) QZ_DECLARE_PENDING_MODULE_##pending(name)
#define QZ_DECLARE_PENDING_MODULE_true(name) bool name(se::Object *global);
#define QZ_DECLARE_PENDING_MODULE_false(name)
QZ_SCRIPT_MODULES(QZ_DECLARE_PENDING_MODULE)
#undef QZ_DECLARE_PENDING_MODULE_true
#undef QZ_DECLARE_PENDING_MODULE_false
#undef QZ_DECLARE_PENDING_MODULE

namespace jsb {

// Queues the 29 module registrations, in their binding order, framed by the two clean-up hooks. Tear-down
// empties the lists, so the application calls it before every boot.
bool registerModules();

} // namespace jsb
